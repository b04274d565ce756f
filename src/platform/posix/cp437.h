// Code page 437 against the locale's own character set: the bytes a terminal
// shows for each byte of the screen, and the code that a typed byte enters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform::posix {

// Whether a character set name is UTF-8 ("UTF-8", "utf8", "UTF_8").
bool isUtf8Codeset(std::string_view codeset);

class Converter;

// A character set whose characters take one byte or more (EUC-JP,
// Shift-JIS, GB18030, Big5), as the C library's converter reads it: where a
// typed character ends and the code page 437 code it enters. The later
// bytes of a character may be any byte from 0x30 up, ASCII digits and
// letters included, so only the set's own rules tell them from characters
// typed after it.
class MultibyteSet {
 public:
  // What the bytes at the front of a text come to.
  struct Character {
    bool complete = false;   // false: the bytes so far begin a character that later ones finish
    std::size_t length = 0;  // bytes taken: the character's, or those that are none
    int code = -1;           // its code page 437 code; -1 when the page lacks it, or no character
  };

  // The set `codeset` (a converter name); ok() is false when the converters
  // do not know it.
  explicit MultibyteSet(std::string_view codeset);
  ~MultibyteSet();
  MultibyteSet(const MultibyteSet&) = delete;
  MultibyteSet& operator=(const MultibyteSet&) = delete;
  bool ok() const;

  // The character at the front of `bytes`. Bytes that cannot be one are taken
  // up to the first that cannot continue what came before it, which is left
  // to be read afresh (a lone first byte that begins nothing is taken alone).
  Character front(std::string_view bytes) const;

 private:
  std::unique_ptr<Converter> converter_;
};

// Code page 437 in the locale's character set, worked out once by the C
// library's converters: the bytes that show each code, and the code that
// each byte 128 to 255 typed at the terminal enters, or, in a set of more
// than one byte a character, the conversion that reads them. Codes 32 to 126
// and bytes below 128 are ASCII in every set this program meets.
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
  // The set's conversion where a character may take more than one byte
  // (some byte alone only begins one); null in UTF-8, which the key decoder
  // reads itself, and in the sets of one byte a character.
  const std::shared_ptr<const MultibyteSet>& multibyte() const { return multibyte_; }

 private:
  bool utf8_ = false;
  std::shared_ptr<const MultibyteSet> multibyte_;
  std::array<std::string, 256> glyphs_;
  std::array<std::int16_t, 128> codes_{};
};

}  // namespace platform::posix
