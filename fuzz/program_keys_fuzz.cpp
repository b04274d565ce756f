// The whole program on the simulated PC, fed an arbitrary stream of keys.
// Each key is three bytes of the input: its name, its code and its
// modifiers. Every run must end with exit status 0, keep every display
// operation inside the screen, and never hold a line of more than 255
// characters (its echo would then reach past what the text area shows).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/frame.h"
#include "platform/sim/sim_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t setup = data[0];
  platform::sim::SimPc pc((setup & 2) != 0 ? platform::DisplaySize{40, 24}
                                           : platform::DisplaySize{80, 25});
  if ((setup & 1) != 0) pc.redirectOutput();
  pc.setPacedTyping((setup & 4) != 0);
  constexpr int names = static_cast<int>(platform::KeyName::endOfInput);  // endOfInput left out
  std::vector<platform::Key> keys;
  for (std::size_t i = 1; i + 2 < size; i += 3) {
    keys.push_back(platform::Key{static_cast<platform::KeyName>(data[i] % names), data[i + 1],
                                 static_cast<std::uint8_t>(data[i + 2] & 7)});
  }
  pc.typeKeys(keys);
  if (frame::startProgram(pc).value_or(-1) != 0) std::abort();
  if (pc.outOfBounds() != 0) std::abort();
  const platform::CellPlace cursor = pc.cursor();
  const platform::DisplaySize shape = pc.displaySize();
  if (cursor.row < 1 || cursor.row > shape.height || cursor.column < 1 ||
      cursor.column > shape.width) {
    std::abort();
  }
  std::size_t lineLength = 0;
  for (char c : pc.output()) {
    lineLength = (c == '\n' || c == '\r') ? 0 : lineLength + 1;
    if (lineLength > 257) std::abort();
  }
  return 0;
}
