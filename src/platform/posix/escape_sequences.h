// The terminal's control sequences that the painter and the terminal
// session send, by name: the fixed ones as constants, the ones with numbers
// as constructors. Each is written here once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::posix::sequence {

inline constexpr std::string_view hideCursor = "\x1b[?25l";         // DECTCEM off
inline constexpr std::string_view showCursor = "\x1b[?25h";         // DECTCEM on
inline constexpr std::string_view resetScrollRegion = "\x1b[r";     // DECSTBM, whole screen
inline constexpr std::string_view defaultCursorShape = "\x1b[0 q";  // DECSCUSR 0
inline constexpr std::string_view linuxDefaultCursor = "\x1b[?0c";
// The Linux console's own cursor shapes: 2 underline, 4 the lower half.
inline constexpr std::string_view linuxUnderlineCursor = "\x1b[?2c";
inline constexpr std::string_view linuxBlockCursor = "\x1b[?4c";
inline constexpr std::string_view eraseBelow = "\x1b[J";        // ED from the cursor
inline constexpr std::string_view eraseLineRight = "\x1b[K";    // EL from the cursor
inline constexpr std::string_view cursorHome = "\x1b[H";        // CUP 1;1
inline constexpr std::string_view defaultRendition = "\x1b[m";  // SGR 0

// A control sequence with one number: CSI n final.
inline std::string withNumber(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

// CUF, CUB, CUU: n columns right or left, n rows up (n of 1 left out).
inline std::string cursorForward(int n) {
  return n == 1 ? std::string("\x1b[C") : withNumber(n, 'C');
}
inline std::string cursorBackward(int n) {
  return n == 1 ? std::string("\x1b[D") : withNumber(n, 'D');
}
inline std::string cursorUp(int n) {
  return n == 1 ? std::string("\x1b[A") : withNumber(n, 'A');
}

// CUP to row and column, the shortest form: the defaults of 1 left out.
inline std::string cursorPosition(CellPlace place) {
  if (place.row == 1 && place.column == 1) return std::string(cursorHome);
  if (place.column == 1) return withNumber(place.row, 'H');
  return "\x1b[" + std::to_string(place.row) + ";" + std::to_string(place.column) + "H";
}

// CUP with the row always written, the column only when it is not 1.
inline std::string cursorToRow(CellPlace place) {
  if (place.column == 1) return withNumber(place.row, 'H');
  return cursorPosition(place);
}

// DECSTBM: the scroll region from row top to row bottom.
inline std::string scrollRegion(int top, int bottom) {
  return "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
}

// DECSCUSR: the cursor's style (1 a blinking block, 3 a blinking underline).
inline std::string cursorStyle(int style) {
  return "\x1b[" + std::to_string(style) + " q";
}

// SGR for a PC attribute. Attribute 7, light grey on black, is the
// terminal's default colours; the others are the eight colours (the PC's
// order of blue, green and red bits differs from the terminal's), bright as
// bold and the top bit as blink.
inline std::string rendition(std::uint8_t attribute) {
  if (attribute == plainAttribute) return std::string(defaultRendition);
  static constexpr int terminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string text = "\x1b[0";
  if ((attribute & 0x08) != 0) text += ";1";
  if ((attribute & 0x80) != 0) text += ";5";
  text += ";3" + std::to_string(terminalColour[attribute & 7]);
  text += ";4" + std::to_string(terminalColour[(attribute >> 4) & 7]);
  return text + "m";
}

}  // namespace platform::posix::sequence
