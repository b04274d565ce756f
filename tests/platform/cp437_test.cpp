#include "platform/posix/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace
}  // namespace platform::posix
