// The console record: the screen model, the console facts, the open input and
// the state of the line editor that outlives one line. One exists for the run;
// every console operation takes it explicitly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace console {

struct ScreenState {
  std::uint8_t width = 80;   // W
  std::uint8_t height = 25;  // H
  std::uint8_t textTop = 1;
  std::uint8_t textBottom = 24;
  std::uint8_t cursorRow = 1;
  std::uint8_t cursorColumn = 1;  // W + 1: the last column was just written
  std::uint8_t textAttribute = 7;
  std::uint8_t fillAttribute = 7;
  bool toStandardOutput = false;
  std::uint8_t outputColumn = 1;
  // While the line editor echoes, every byte but 13 is shown as a character.
  bool echoMode = false;
  // The display's cursor stood on the bottom row at start-up: the text area
  // scrolls up one row the first time anything is drawn or cleared.
  bool scrollBeforeFirstDraw = false;
  // Something was drawn or cleared, so the display must be given back.
  bool usedForScreenOutput = false;
};

// The deferred wrap: the last column of the row has just been written, and
// the move to the next row waits for the next character or line end.
inline bool atDeferredWrap(const ScreenState& s) {
  return s.cursorColumn == s.width + 1;
}
// The column where the display shows the cursor: in the deferred-wrap state
// the last column, since the display has no column W + 1.
inline int displayColumn(const ScreenState& s) {
  return atDeferredWrap(s) ? s.width : s.cursorColumn;
}

// Whether standard input and standard output are the console, settled once
// when the console record is made at start-up; nothing changes them later.
struct ConsoleFacts {
  bool inputIsConsole = true;
  bool outputIsConsole = true;
};

// The items of an accepted typed line, from promptedInput until endInput.
struct OpenInput {
  bool open = false;
  std::vector<std::string> items;
  std::size_t taken = 0;
};

struct Console {
  explicit Console(platform::Platform& p)
      : platform(p), facts{p.inputIsConsole(), p.outputIsConsole()} {}

  platform::Platform& platform;
  ScreenState screen;
  ConsoleFacts facts;
  OpenInput input;
  // The key line on row H, switched by Ctrl+T; it lives on between lines.
  bool keyLine = false;
  // The last byte read from a redirected standard input was 13, so a 10 right
  // after it belongs to the same line end.
  bool afterCarriageReturn = false;
  // Bytes for standard output not yet handed to the platform.
  std::string pendingOutput;
  // The most text storage a single text may take; a larger one is run-time
  // error 14. Tests lower it to reach that error.
  std::size_t stringSpace = 65535;
};

// Sets up the screen model from the display and the console facts. Nothing is
// drawn.
void openConsole(Console& console);

// Hands the buffered standard-output bytes to the platform.
void flushOutput(Console& console);

// Puts the display's cursor where the model's cursor is (a deferred-wrap
// column shows as the last column).
void syncDisplayCursor(Console& console);

}  // namespace console
