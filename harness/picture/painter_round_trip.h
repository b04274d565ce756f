// The painter's round trip: the display's operations, which note their
// changes as on every platform side, then the painter's update fed to a terminal
// emulator, whose picture must then equal the text memory: every cell, the
// cursor's place, shape and visibility, and the bells. Shared by the seeded
// test and the fuzz target, which both describe the operations as bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/terminal_picture.h"
#include "platform/display.h"
#include "platform/posix/painter.h"
#include "platform/text_memory.h"

namespace platform::posix {

class PainterRoundTrip {
 public:
  PainterRoundTrip(DisplaySize model, TerminalSize terminal, bool utf8);

  // The display that the operations change. The bells, from the bell and
  // from the teletype's code 7, go through here too, so that they are
  // counted apart from the display's own note of them.
  Display& display() { return display_; }
  void bell();
  void teletype(std::uint8_t character, std::uint8_t attribute);
  // The terminal's window changed its size: the emulator takes the new size
  // at once, and the painter hears of it as the platform does.
  void resize(TerminalSize terminal);

  // The update, fed to the emulator; what the picture shows otherwise than
  // the text memory and the cursor hold, or empty when it agrees.
  std::string update();

  const TextMemory& memory() const { return display_.memory(); }
  const TerminalPicture& picture() const { return picture_; }
  const std::string& lastBytes() const { return lastBytes_; }

 private:
  Display display_;
  Painter painter_;
  TerminalPicture picture_;
  bool utf8_;
  int bellsRung_ = 0;
  std::string lastBytes_;
};

// Reads `bytes` as a display, a terminal and a sequence of operations, and
// runs them, updating now and then and at the end. Returns the first
// disagreement, preceded by the operations that led to it, or empty.
std::string runPainterOperations(std::span<const std::uint8_t> bytes);

}  // namespace platform::posix
