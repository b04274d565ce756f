#include "platform/posix/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {
namespace {

// The one code point that a glyph's UTF-8 text holds, or none when the text is
// not exactly one well-formed character.
std::optional<char32_t> singleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (text.size() != length) return std::nullopt;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

TEST(Cp437Glyph, ShowsTheDisplaysPictures) {
  struct Case {
    int code;
    std::string_view glyph;
  };
  const Case cases[] = {
      {1, "☺"},   {2, "☻"},   {3, "♥"},   {7, "•"},   {8, "◘"},   {13, "♪"},  {27, "←"},
      {31, "▼"},  {32, " "},  {65, "A"},  {126, "~"}, {127, "⌂"}, {128, "Ç"}, {130, "é"},
      {164, "ñ"}, {176, "░"}, {196, "─"}, {219, "█"}, {225, "ß"}, {254, "■"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
  }
}

TEST(Cp437Glyph, ZeroAndTwoFiftyFiveAreBlanks) {
  EXPECT_EQ(cp437Glyph(0), " ");
  EXPECT_EQ(cp437Glyph(255), "\u00A0");  // no-break space
}

// No glyph may reach the terminal as a control code, and each is one character.
TEST(Cp437Glyph, EveryGlyphIsOnePrintableCharacter) {
  for (int code = 0; code < 256; ++code) {
    const std::optional<char32_t> c = singleCodePoint(cp437Glyph(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(c.has_value()) << "code " << code;
    EXPECT_GE(*c, U' ') << "code " << code;
    EXPECT_NE(*c, U'\x7F') << "code " << code;
    EXPECT_FALSE(*c >= 0x80 && *c < 0xA0) << "code " << code;
  }
}

// Codes 32 to 126 are ASCII, and the upper half is what the C library's own
// IBM437 converter makes of it: an independent reference for 128 to 255.
TEST(Cp437Glyph, AgreesWithTheSystemConverter) {
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(code)), std::string(1, static_cast<char>(code)));
  }
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter here";
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    char out[8] = {};
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1))
        << "code " << code << ": errno " << errno;
    EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(code)),
              std::string_view(out, sizeof out - outLeft))
        << "code " << code;
  }
  iconv_close(converter);
}

TEST(Cp437FromUnicode, EveryGlyphGivesItsCodeBack) {
  for (int code = 1; code < 256; ++code) {
    const std::optional<char32_t> c = singleCodePoint(cp437Glyph(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(cp437FromUnicode(*c), code) << "code " << code;
  }
  // Code 0's blank is the space, which is code 32.
  EXPECT_EQ(cp437FromUnicode(*singleCodePoint(cp437Glyph(0))), 32);
}

TEST(Cp437FromUnicode, ControlsAndForeignCharactersGiveNothing) {
  for (char32_t c : {U'\0', U'\x01', U'\x1B', U'\x1F', U'\x7F', U'\x80', U'\x9F', U'€', U'Ā', U'😀',
                     char32_t{0xD800}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    EXPECT_EQ(cp437FromUnicode(c), -1) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Cp437FromUnicode, LookAlikesEnterTheirGlyph) {
  EXPECT_EQ(cp437FromUnicode(U'\u03B2'), 225);  // Greek beta, drawn as the sharp s
  EXPECT_EQ(cp437FromUnicode(U'\u03BC'), 230);  // Greek mu, drawn as the micro sign
  EXPECT_EQ(cp437FromUnicode(U'\u2126'), 234);  // ohm sign, drawn as omega
  EXPECT_EQ(cp437FromUnicode(U'\u2208'), 238);  // element of, drawn as epsilon
}

// What each set shows for a few codes and what its bytes enter: the glyph
// where the set has it, "?" where it lacks it, never a control byte.
TEST(LocaleCharacters, GlyphsAndTypedBytesInTheLocalesOwnSet) {
  struct Case {
    const char* codeset;
    int code;
    std::string_view glyph;  // the bytes that show `code`
  };
  const Case cases[] = {
      {"ISO-8859-1", 130, "\xE9"},  // é
      {"ISO-8859-1", 156, "\xA3"},  // £
      {"ISO-8859-1", 255, "\xA0"},  // the no-break space
      {"ISO-8859-1", 1, "?"},       // ☺
      {"ISO-8859-1", 176, "?"},     // ░
      {"ISO-8859-1", 65, "A"},      {"ISO-8859-15", 130, "\xE9"},
      {"CP1252", 159, "\x83"},  // ƒ
      {"KOI8-R", 196, "\x80"},  // ─
      {"KOI8-R", 219, "\x8D"},  // █
      {"KOI8-R", 130, "?"},     // é
      {"ANSI_X3.4-1968", 130, "?"}, {"ANSI_X3.4-1968", 0, " "},
      {"ANSI_X3.4-1968", 255, " "}, {"EUC-JP", 227, "\xA6\xD0"},  // π
      {"UTF-8", 130, "é"},          {"UTF-8", 1, "☺"},
      {"no-such-set", 130, "?"},
  };
  for (const Case& c : cases) {
    const LocaleCharacters set(c.codeset);
    EXPECT_EQ(set.glyph(static_cast<std::uint8_t>(c.code)), c.glyph)
        << c.codeset << " code " << c.code;
  }
  for (const char* codeset : {"ISO-8859-1", "KOI8-R", "EUC-JP", "ANSI_X3.4-1968", "UTF-8"}) {
    const LocaleCharacters set(codeset);
    for (int code = 0; code < 256; ++code) {
      const std::string& glyph = set.glyph(static_cast<std::uint8_t>(code));
      ASSERT_FALSE(glyph.empty());
      for (char byte : glyph) {
        const auto b = static_cast<unsigned char>(byte);
        EXPECT_TRUE(b >= 32 && b != 127) << codeset << " code " << code;
      }
    }
  }
}

TEST(LocaleCharacters, Utf8ByItsNames) {
  EXPECT_TRUE(isUtf8Codeset("UTF-8"));
  EXPECT_TRUE(isUtf8Codeset("utf8"));
  EXPECT_FALSE(isUtf8Codeset("ISO-8859-1"));
  EXPECT_TRUE(LocaleCharacters("UTF-8").utf8());
  EXPECT_FALSE(LocaleCharacters("ISO-8859-1").utf8());
}

// The sets in which some byte alone only begins a character keep their
// conversion for what is typed; the others decide each byte alone.
TEST(LocaleCharacters, MultibyteSetsByTheirOwnRules) {
  for (const char* codeset : {"EUC-JP", "SHIFT_JIS", "GB18030", "BIG5", "BIG5-HKSCS", "EUC-KR"}) {
    EXPECT_NE(LocaleCharacters(codeset).multibyte(), nullptr) << codeset;
  }
  for (const char* codeset :
       {"UTF-8", "ISO-8859-1", "KOI8-R", "CP1252", "ANSI_X3.4-1968", "no-such-set"}) {
    EXPECT_EQ(LocaleCharacters(codeset).multibyte(), nullptr) << codeset;
  }
}

TEST(LocaleCharacters, TypedUpperBytesEnterTheirCodePageCode) {
  struct Case {
    const char* codeset;
    int byte;
    int code;  // -1: nothing
  };
  const Case cases[] = {
      {"ISO-8859-1", 0xE9, 130},                           // é
      {"ISO-8859-1", 0xC7, 128},                           // Ç
      {"ISO-8859-1", 0xB5, 230},                           // µ
      {"ISO-8859-1", 0xA0, 255},                           // the no-break space
      {"ISO-8859-1", 0xC3, -1},                            // Ã, which the page lacks
      {"ISO-8859-1", 0x85, -1},                            // a C1 control
      {"KOI8-R", 0x80, 196},                               // ─
      {"KOI8-R", 0xC1, -1},                                // а
      {"ANSI_X3.4-1968", 0xE9, -1}, {"EUC-JP", 0xA6, -1},  // the first byte of two, alone
      {"UTF-8", 0xC3, -1},                                 // taken as UTF-8 by the key decoder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleCharacters(c.codeset).codeOfByte(static_cast<std::uint8_t>(c.byte)), c.code)
        << c.codeset << " byte " << c.byte;
  }
  // Glyph and byte agree both ways in a set that has many of the page's glyphs.
  const LocaleCharacters latin("ISO-8859-1");
  for (int code = 128; code < 255; ++code) {
    const std::string& glyph = latin.glyph(static_cast<std::uint8_t>(code));
    if (glyph == "?") continue;
    ASSERT_EQ(glyph.size(), 1u);
    EXPECT_EQ(latin.codeOfByte(static_cast<std::uint8_t>(glyph[0])), code) << "code " << code;
  }
}

}  // namespace
}  // namespace platform::posix
