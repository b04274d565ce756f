#include "console/screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/control_codes.h"
#include "base/unwind.h"
#include "console/number_format.h"

namespace console {

namespace {

namespace control = base::control;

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

// Steps 2 to 4 of putChar for a byte shown as a character: the deferred move
// to the next row first, then the cell, then the cursor one column on (to
// W + 1 after the last column).
void showCharacter(Console& console, std::uint8_t c) {
  ScreenState& s = console.screen;
  if (atDeferredWrap(s)) lineAdvance(console);
  beforeDrawing(console);
  console.platform.putCell(cursorPlace(s), c, s.textAttribute);
  ++s.cursorColumn;
}

// clearScreen and code 12: the text area blank, row H blank or the key line,
// the cursor at the top of the text area and hidden.
void clearWholeScreen(Console& console) {
  ScreenState& s = console.screen;
  beforeDrawing(console);
  console.platform.blankRows(s.textTop, s.textBottom, s.fillAttribute);
  drawBottomRow(console);
  s.cursorRow = s.textTop;
  s.cursorColumn = 1;
  console.platform.hideCursor();
}

// putChar with standard output redirected: the bytes as they go to the file
// (buffered until flushOutput), and `outputColumn`: 1 after a line end, 11 or
// 12, the next tab stop after a tab, one more after any other byte. There is
// no wrapping: a line ends only where a line feed or a carriage return asks
// for it, and both are written as CR LF. A byte 0 is left out.
void putOutputByte(Console& console, std::uint8_t c) {
  ScreenState& s = console.screen;
  switch (c) {
    case 0: return;
    case control::lineFeed:
    case control::carriageReturn:
      console.pendingOutput += "\r\n";
      s.outputColumn = 1;
      return;
    case control::home:
    case control::formFeed:
      console.pendingOutput.push_back(static_cast<char>(c));
      s.outputColumn = 1;
      return;
    case control::tab:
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

// Never leaves the text area: at column 1 of its top row the cursor stays.
void cursorBack(Console& console) {
  ScreenState& s = console.screen;
  if (s.cursorColumn > 1) {
    --s.cursorColumn;
  } else if (s.cursorRow > s.textTop) {
    --s.cursorRow;
    s.cursorColumn = s.width;
  }
}

// putChar on the screen. A control code performs its action and writes
// nothing (the cursor moves never scroll); every other byte, 0 to 6, 8, 14 to
// 27 and 32 to 255, is shown as a character by showCharacter. While the line
// editor echoes (`echoMode`) every byte is a character but 13, which still
// ends the row: the typed line shows Ctrl+A as the glyph of code 1.
void putScreenChar(Console& console, std::uint8_t c) {
  ScreenState& s = console.screen;
  if (s.echoMode) {
    if (c == control::carriageReturn) {
      lineAdvance(console);
    } else {
      showCharacter(console, c);
    }
    return;
  }
  switch (c) {
    case control::bell: console.platform.bell(); return;
    case control::tab:
      // Blanks up to the next tab stop (columns 9, 17, ...), at least one; from
      // the deferred-wrap column the first blank starts the next row.
      do {
        showCharacter(console, ' ');
      } while ((s.cursorColumn - 1) % 8 != 0);
      return;
    case control::lineFeed:
    case control::carriageReturn: lineAdvance(console); return;
    case control::home:
      s.cursorRow = s.textTop;
      s.cursorColumn = 1;
      return;
    case control::formFeed: clearWholeScreen(console); return;
    case control::cursorRight:
      // Past the last column to the start of the next row, but not off the
      // bottom of the text area.
      if (s.cursorColumn + 1 <= s.width) {
        ++s.cursorColumn;
      } else if (s.cursorRow != s.textBottom) {
        ++s.cursorRow;
        s.cursorColumn = 1;
      }
      return;
    case control::cursorLeft: cursorBack(console); return;
    case control::cursorUp:
      if (s.cursorRow != s.textTop) --s.cursorRow;
      return;
    case control::cursorDown:
      if (s.cursorRow != s.textBottom) ++s.cursorRow;
      return;
    default: showCharacter(console, c);
  }
}

// To standard output when it is redirected, except the line editor's echo,
// which always goes to the screen.
void putChar(Console& console, std::uint8_t c) {
  if (console.screen.toStandardOutput && !console.screen.echoMode) {
    putOutputByte(console, c);
  } else {
    putScreenChar(console, c);
  }
}

void lineEnd(Console& console) {
  putChar(console, control::carriageReturn);
}

// The room on the row is W - (column - 1): W at column 1, none in the
// deferred-wrap state. An item that does not fit starts on the next row,
// unless it already starts at column 1, where it stays and wraps.
void ensureRoom(Console& console, std::size_t length) {
  const ScreenState& s = console.screen;
  int column = s.toStandardOutput ? s.outputColumn : s.cursorColumn;
  int room = s.width - (column - 1);
  if (static_cast<int>(length) <= room) return;
  if (column > 1) lineEnd(console);
}

// The text through putChar, byte by byte, after ensureRoom. On the screen the
// runs between control codes go to the display a row's share at a time
// (showRuns), with the same result.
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

// The number's text and one blank, placed like a text without line end.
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

// The display's size gives W and H; the text area is every row but the last.
// The cursor starts where the display's stood; on the bottom row it starts
// one row higher, and the text area scrolls once before the first drawing.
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
  console.platform.placeCursor({s.cursorRow, displayColumn(s)});
}

}  // namespace console
