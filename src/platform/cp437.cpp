#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

// The glyph of every code, as the PC's display draws it. Codes 1 to 31 and
// 127 are the display's pictures for the control codes; 0 and 255 are blanks.
// clang-format off
constexpr std::array<char32_t, 256> glyphTable = {
    // 0-15
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 16-31
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 32-127: ASCII, and the house for 127
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 128-143
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 144-159
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 160-175
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 176-191
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 192-207
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 208-223
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224-239
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 240-255
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Characters that people type for a glyph of the page although Unicode gives
// the glyph another code point: the page's 225 served as German sharp s and
// Greek beta, 230 as micro sign and Greek mu, and so on.
constexpr std::pair<char32_t, std::uint8_t> lookAlikes[] = {
    {U'\u03B2', 225},  // Greek beta
    {U'\u03BC', 230},  // Greek mu
    {U'\u2126', 234},  // ohm sign
    {U'\u2211', 228},  // n-ary summation
    {U'\u2205', 237},  // empty set
    {U'\u03D5', 237},  // phi symbol
    {U'\u2208', 238},  // element of
    {U'\u220A', 238},  // small element of
};
// clang-format on

// Each glyph as UTF-8, in a fixed slot of four bytes plus its length.
struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

constexpr Utf8Glyph encodeUtf8(char32_t c) {
  Utf8Glyph g;
  if (c < 0x80) {
    g.bytes[0] = static_cast<char>(c);
    g.length = 1;
  } else if (c < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    g.length = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    g.length = 3;
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> utf8Glyphs = [] {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = encodeUtf8(glyphTable[i]);
  return table;
}();

using Reverse = std::pair<char32_t, std::uint8_t>;
constexpr std::size_t reverseSize = 255 - 95 + std::size(lookAlikes);  // codes 1-31, 127-255

// Code point to code for every glyph that is not plain ASCII, sorted by code
// point for a binary search. Code 0's glyph is the ASCII space and stays out.
constexpr std::array<Reverse, reverseSize> reverseTable = [] {
  std::array<Reverse, reverseSize> table{};
  std::size_t n = 0;
  for (int code = 1; code < 256; ++code) {
    if (code >= 32 && code < 127) continue;
    table[n++] = {glyphTable[code], static_cast<std::uint8_t>(code)};
  }
  for (const Reverse& r : lookAlikes) table[n++] = r;
  std::sort(table.begin(), table.end());
  return table;
}();

}  // namespace

std::string_view cp437Glyph(std::uint8_t code) {
  const Utf8Glyph& g = utf8Glyphs[code];
  return {g.bytes.data(), g.length};
}

char32_t cp437Unicode(std::uint8_t code) noexcept {
  return glyphTable[code];
}

int cp437FromUnicode(char32_t c) {
  if (c < 32 || c == 127) return -1;
  if (c < 127) return static_cast<int>(c);
  auto it = std::lower_bound(reverseTable.begin(), reverseTable.end(), c,
                             [](const Reverse& r, char32_t key) { return r.first < key; });
  if (it == reverseTable.end() || it->first != c) return -1;
  return it->second;
}

}  // namespace platform
