// Code page 437, the display's character set, against Unicode and against
// the locale's own character set: the glyph a terminal shows for each byte of
// the screen, and the code that a typed character enters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::posix {

// The UTF-8 text of the glyph of `code`: 1 ☺, 3 ♥, 176 ░, 219 █, 254 ■;
// 32 to 126 themselves; 0 a blank (space) and 255 a blank (no-break space).
// Every glyph is a printable character, never a control code.
std::string_view cp437Glyph(std::uint8_t code);

// The code 1 to 255 whose glyph is `c`, or -1 when code page 437 has no such
// character. Control characters (below 32, and 127) are not characters of the
// page and give -1; the keys that send them are decoded elsewhere.
int cp437FromUnicode(char32_t c);

// Whether a character set name is UTF-8 ("UTF-8", "utf8", "UTF_8").
bool isUtf8Codeset(std::string_view codeset);

// Code page 437 in the locale's character set, worked out once by the C
// library's converters: the bytes that show each code, and the code that
// each byte 128 to 255 typed at the terminal enters. Codes 32 to 126 and
// bytes below 128 are ASCII in every set this program meets.
class LocaleCharacters {
 public:
  // The set `codeset` (a converter name); a set that the converters do not
  // know is taken as ASCII.
  explicit LocaleCharacters(std::string_view codeset);

  bool utf8() const { return utf8_; }
  // The bytes that show `code`: its glyph in the set, "?" where the set
  // lacks it; 0 and 255 are blanks. Never a control code.
  const std::string& glyph(std::uint8_t code) const { return glyphs_[code]; }
  // The code that the byte `byte` (128 to 255) enters: the code of the
  // set's character there when code page 437 has it, -1 when it lacks it or
  // the set has no character there alone (UTF-8, ASCII's upper half).
  int codeOfByte(std::uint8_t byte) const { return byte < 128 ? byte : codes_[byte - 128]; }
  const std::array<std::int16_t, 128>& upperHalf() const { return codes_; }

 private:
  bool utf8_ = false;
  std::array<std::string, 256> glyphs_;
  std::array<std::int16_t, 128> codes_{};
};

}  // namespace platform::posix
