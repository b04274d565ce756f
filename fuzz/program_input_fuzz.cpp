// The whole program on the simulated PC, fed an arbitrary redirected
// standard input. Every run must end with exit status 0, keep every display
// operation inside the screen, and write no typed line longer than 255
// characters (after the "? " it stands behind).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/frame.h"
#include "platform/sim/sim_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses whether standard output is redirected too.
  if (size == 0) return 0;
  platform::sim::SimPc pc;
  const bool outputRedirected = (data[0] & 1) != 0;
  if (outputRedirected) pc.redirectOutput();
  pc.redirectInput(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (frame::startProgram(pc).value_or(-1) != 0) std::abort();
  if (pc.outOfBounds() != 0) std::abort();
  const platform::CellPlace cursor = pc.cursor();
  if (cursor.row < 1 || cursor.row > 25 || cursor.column < 1 || cursor.column > 80) std::abort();
  // Output lines: the question field is 90 characters, a typed line at most
  // 255 behind "? " (257).
  std::size_t lineLength = 0;
  for (char c : pc.output()) {
    lineLength = (c == '\n' || c == '\r') ? 0 : lineLength + 1;
    if (lineLength > 257) std::abort();
  }
  return 0;
}
