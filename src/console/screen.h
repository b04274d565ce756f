// The screen model's operations: printing texts and numbers, the control
// codes, the deferred wrap, the line end and the scroll of the text area.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace console {

enum class LineEnd : bool { none = false, withLineEnd = true };

void putChar(Console& console, std::uint8_t c);
void lineEnd(Console& console);
void ensureRoom(Console& console, std::size_t length);
void printText(Console& console, std::string_view text, LineEnd end);
void printNumber(Console& console, float value);
void clearScreen(Console& console);
// The form with an argument: 0 as without, 1 nothing, 2 the text area only;
// any other value is run-time error 5, raised before anything changes.
void clearScreen(Console& console, int argument);

// putChar on the screen, whatever toStandardOutput says: the echo of the line
// editor and the screen half of a line end both go here.
void putScreenChar(Console& console, std::uint8_t c);
// The cursor to column 1 of the next row; on the last row of the text area
// the area scrolls instead. Always the screen, also with standard output
// redirected (where a line end is written as bytes by putChar instead).
void lineAdvance(Console& console);
// Cursor one column left, from column 1 to column W of the row above.
void cursorBack(Console& console);
// Draws row H: blank, or the key line while it is on.
void drawBottomRow(Console& console);

}  // namespace console
