// Code page 437 against the locale's own character set: the bytes a terminal
// shows for each byte of the screen, and the code that a typed byte enters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform::posix {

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
  // The code that the byte `byte` (128 to 255) stands for: the code of the
  // set's character there when code page 437 has it, -1 when it lacks it or
  // the set has no character there alone (UTF-8, ASCII's upper half). The
  // code may be that of a control code's glyph (¶ is 20).
  int codeOfByte(std::uint8_t byte) const { return byte < 128 ? byte : codes_[byte - 128]; }
  const std::array<std::int16_t, 128>& upperHalf() const { return codes_; }

 private:
  bool utf8_ = false;
  std::array<std::string, 256> glyphs_;
  std::array<std::int16_t, 128> codes_{};
};

}  // namespace platform::posix
