// Code page 437, the display's character set, against Unicode: the glyph
// that a terminal or a web page shows for each byte of the screen, and the
// code that a typed character enters.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The UTF-8 text of the glyph of `code`: 1 ☺, 3 ♥, 176 ░, 219 █, 254 ■;
// 32 to 126 themselves; 0 a blank (space) and 255 a blank (no-break space).
// Every glyph is a printable character, never a control code.
std::string_view cp437Glyph(std::uint8_t code);
// The same glyph as one code point (all of them lie in the Basic Multilingual
// Plane).
char32_t cp437Unicode(std::uint8_t code) noexcept;

// The code 1 to 255 whose glyph is `c`, or -1 when code page 437 has no such
// character. Control characters (below 32, and 127) are not characters of the
// page and give -1; the keys that send them are decoded elsewhere.
int cp437FromUnicode(char32_t c);

}  // namespace platform
