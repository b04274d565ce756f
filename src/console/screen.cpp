#include "console/screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/unwind.h"
#include "console/number_format.h"

namespace console {

namespace {

platform::CellPlace cursorPlace(const ScreenState& s) {
  return {s.cursorRow, s.cursorColumn};
}

// Every drawing or clearing goes through here first, so that a cursor found
// on the bottom row at start-up scrolls the text area once, before anything
// else changes.
void beforeDrawing(Console& console) {
  ScreenState& s = console.screen;
  s.usedForScreenOutput = true;
  if (s.scrollBeforeFirstDraw) {
    s.scrollBeforeFirstDraw = false;
    console.platform.scrollUp(s.textTop, s.textBottom, s.fillAttribute);
  }
}

void showCharacter(Console& console, std::uint8_t c) {
  ScreenState& s = console.screen;
  if (atDeferredWrap(s)) lineAdvance(console);
  beforeDrawing(console);
  console.platform.putCell(cursorPlace(s), c, s.textAttribute);
  ++s.cursorColumn;
}

void clearWholeScreen(Console& console) {
  ScreenState& s = console.screen;
  beforeDrawing(console);
  console.platform.blankRows(s.textTop, s.textBottom, s.fillAttribute);
  drawBottomRow(console);
  s.cursorRow = s.textTop;
  s.cursorColumn = 1;
  console.platform.hideCursor();
}

// Standard-output mode: the byte as it goes to the file, and the column count.
void putOutputByte(Console& console, std::uint8_t c) {
  ScreenState& s = console.screen;
  switch (c) {
    case 0: return;
    case 10:
    case 13:
      console.pendingOutput += "\r\n";
      s.outputColumn = 1;
      return;
    case 11:
    case 12:
      console.pendingOutput.push_back(static_cast<char>(c));
      s.outputColumn = 1;
      return;
    case 9:
      console.pendingOutput.push_back('\t');
      s.outputColumn = static_cast<std::uint8_t>(((s.outputColumn - 1) / 8 + 1) * 8 + 1);
      return;
    default: console.pendingOutput.push_back(static_cast<char>(c)); ++s.outputColumn;
  }
}

// The characters of `text` (none below 32) on the screen, each row's share in
// one run: the same cells as putChar one by one would give.
void showRuns(Console& console, std::string_view text) {
  ScreenState& s = console.screen;
  while (!text.empty()) {
    if (atDeferredWrap(s)) lineAdvance(console);
    beforeDrawing(console);
    std::size_t room = static_cast<std::size_t>(s.width - s.cursorColumn + 1);
    std::size_t count = std::min(room, text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    console.platform.putRun(cursorPlace(s), {bytes, count}, s.textAttribute);
    s.cursorColumn = static_cast<std::uint8_t>(s.cursorColumn + count);
    text.remove_prefix(count);
  }
}

}  // namespace

void lineAdvance(Console& console) {
  ScreenState& s = console.screen;
  s.cursorColumn = 1;
  if (s.cursorRow == s.textBottom) {
    beforeDrawing(console);
    console.platform.scrollUp(s.textTop, s.textBottom, s.fillAttribute);
  } else {
    ++s.cursorRow;
  }
}

void cursorBack(Console& console) {
  ScreenState& s = console.screen;
  if (s.cursorColumn > 1) {
    --s.cursorColumn;
  } else if (s.cursorRow > s.textTop) {
    --s.cursorRow;
    s.cursorColumn = s.width;
  }
}

void putScreenChar(Console& console, std::uint8_t c) {
  ScreenState& s = console.screen;
  if (s.echoMode) {
    if (c == 13) {
      lineAdvance(console);
    } else {
      showCharacter(console, c);
    }
    return;
  }
  switch (c) {
    case 7: console.platform.bell(); return;
    case 9: do { showCharacter(console, ' ');
      } while ((s.cursorColumn - 1) % 8 != 0);
      return;
    case 10:
    case 13: lineAdvance(console); return;
    case 11:
      s.cursorRow = s.textTop;
      s.cursorColumn = 1;
      return;
    case 12: clearWholeScreen(console); return;
    case 28:
      if (s.cursorColumn + 1 <= s.width) {
        ++s.cursorColumn;
      } else if (s.cursorRow != s.textBottom) {
        ++s.cursorRow;
        s.cursorColumn = 1;
      }
      return;
    case 29: cursorBack(console); return;
    case 30:
      if (s.cursorRow != s.textTop) --s.cursorRow;
      return;
    case 31:
      if (s.cursorRow != s.textBottom) ++s.cursorRow;
      return;
    default: showCharacter(console, c);
  }
}

void putChar(Console& console, std::uint8_t c) {
  if (console.screen.toStandardOutput && !console.screen.echoMode) {
    putOutputByte(console, c);
  } else {
    putScreenChar(console, c);
  }
}

void lineEnd(Console& console) {
  putChar(console, 13);
}

void ensureRoom(Console& console, std::size_t length) {
  const ScreenState& s = console.screen;
  int column = s.toStandardOutput ? s.outputColumn : s.cursorColumn;
  int room = s.width - (column - 1);
  if (static_cast<int>(length) <= room) return;
  if (column > 1) lineEnd(console);
}

void printText(Console& console, std::string_view text, LineEnd end) {
  ensureRoom(console, text.size());
  if (console.screen.toStandardOutput) {
    for (char c : text) putOutputByte(console, static_cast<std::uint8_t>(c));
  } else {
    // Runs of characters go to the display row by row; control codes act.
    while (!text.empty()) {
      auto control = std::find_if(text.begin(), text.end(),
                                  [](char c) { return static_cast<std::uint8_t>(c) < 32; });
      std::size_t plain = static_cast<std::size_t>(control - text.begin());
      showRuns(console, text.substr(0, plain));
      text.remove_prefix(plain);
      if (!text.empty()) {
        putScreenChar(console, static_cast<std::uint8_t>(text.front()));
        text.remove_prefix(1);
      }
    }
  }
  if (end == LineEnd::withLineEnd) lineEnd(console);
}

void printNumber(Console& console, float value) {
  std::string text = formatSingle(value) + " ";
  ensureRoom(console, text.size());
  for (char c : text) putChar(console, static_cast<std::uint8_t>(c));
}

void clearScreen(Console& console) {
  clearWholeScreen(console);
}

void clearScreen(Console& console, int argument) {
  switch (argument) {
    case 0: clearWholeScreen(console); return;
    case 1: return;
    case 2: {
      ScreenState& s = console.screen;
      beforeDrawing(console);
      console.platform.blankRows(s.textTop, s.textBottom, s.fillAttribute);
      s.cursorRow = s.textTop;
      s.cursorColumn = 1;
      return;
    }
    default: base::runtimeError(base::error::illegalFunctionCall);
  }
}

void drawBottomRow(Console& console) {
  ScreenState& s = console.screen;
  beforeDrawing(console);
  if (!console.keyLine) {
    console.platform.blankRows(s.height, s.height, s.fillAttribute);
    return;
  }
  // Keys 1 to W/8 in fields of 8 columns: the number, then its blank text.
  std::vector<std::uint8_t> row(s.width, ' ');
  for (int key = 1; key <= s.width / 8; ++key) {
    std::string number = std::to_string(key);
    std::copy(number.begin(), number.end(), row.begin() + (key - 1) * 8);
  }
  console.platform.putRun({s.height, 1}, row, s.textAttribute);
}

void openConsole(Console& console) {
  platform::Platform& p = console.platform;
  ScreenState& s = console.screen;
  platform::DisplaySize size = p.displaySize();
  s = ScreenState{};
  s.width = static_cast<std::uint8_t>(size.width);
  s.height = static_cast<std::uint8_t>(size.height);
  s.textTop = 1;
  s.textBottom = static_cast<std::uint8_t>(size.height - 1);
  platform::CellPlace at = p.displayCursor();
  int row = std::clamp(at.row, 1, size.height);
  if (row == size.height) {
    row = size.height - 1;
    s.scrollBeforeFirstDraw = true;
  }
  s.cursorRow = static_cast<std::uint8_t>(row);
  s.cursorColumn = static_cast<std::uint8_t>(std::clamp(at.column, 1, size.width));
  s.toStandardOutput = !console.facts.outputIsConsole;
}

void flushOutput(Console& console) {
  if (console.pendingOutput.empty()) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(console.pendingOutput.data());
  console.platform.writeOutput({bytes, console.pendingOutput.size()});
  console.pendingOutput.clear();
}

void syncDisplayCursor(Console& console) {
  const ScreenState& s = console.screen;
  int column = std::min<int>(s.cursorColumn, s.width);
  console.platform.placeCursor({s.cursorRow, column});
}

}  // namespace console
