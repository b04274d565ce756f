#include "pty/typed_keys.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "support/key_names.h"

namespace pty_test {

namespace {

using platform::Key;
using platform::KeyName;
namespace mod = platform::mod;

constexpr char esc = '\x1b';

// The keys that end in a letter, after CSI or SS3: the cursor keys, Home and
// End, and F1 to F4.
constexpr std::array<std::pair<char, KeyName>, 10> letterKeys{{
    {'A', KeyName::up},
    {'B', KeyName::down},
    {'C', KeyName::right},
    {'D', KeyName::left},
    {'H', KeyName::home},
    {'F', KeyName::end},
    {'P', KeyName::f1},
    {'Q', KeyName::f2},
    {'R', KeyName::f3},
    {'S', KeyName::f4},
}};

// The keys of CSI n ~, by n.
constexpr std::array<std::pair<int, KeyName>, 20> tildeKeys{{
    {1, KeyName::home},   {2, KeyName::insert},   {3, KeyName::del},  {4, KeyName::end},
    {5, KeyName::pageUp}, {6, KeyName::pageDown}, {7, KeyName::home}, {8, KeyName::end},
    {11, KeyName::f1},    {12, KeyName::f2},      {13, KeyName::f3},  {14, KeyName::f4},
    {15, KeyName::f5},    {17, KeyName::f6},      {18, KeyName::f7},  {19, KeyName::f8},
    {20, KeyName::f9},    {21, KeyName::f10},     {23, KeyName::f11}, {24, KeyName::f12},
}};

// xterm's modifier parameter: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl.
std::uint8_t modsOf(int parameter) {
  const int bits = parameter - 1;
  std::uint8_t mods = mod::none;
  if ((bits & 1) != 0) mods |= mod::shift;
  if ((bits & 2) != 0) mods |= mod::alt;
  if ((bits & 4) != 0) mods |= mod::ctrl;
  return mods;
}

// The key of a character code with modifiers, as kitty's CSI u gives it:
// Enter, Esc, Tab and Backspace by their codes, Ctrl with a letter as the
// control code it types.
std::optional<Key> keyOfCode(int code, std::uint8_t mods) {
  switch (code) {
    case '\r': return platform::namedKey(KeyName::enter, mods);
    case esc: return platform::namedKey(KeyName::escape, mods);
    case '\t': return platform::namedKey(KeyName::tab, mods);
    case 0x7F: return platform::namedKey(KeyName::backspace, mods);
    default: break;
  }
  if (code < 0 || code >= 0x7F) return std::nullopt;
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if ((mods & mod::ctrl) != 0 && letter) {
    return platform::charKey(static_cast<std::uint8_t>(code & 0x1F),
                             static_cast<std::uint8_t>(mods & ~mod::ctrl));
  }
  return platform::charKey(static_cast<std::uint8_t>(code), mods);
}

// The numbers of a CSI's parameters ("1;5" is {1, 5}), each up to its first
// ':' (kitty's sub-parameters); none for a private or malformed one.
std::optional<std::array<int, 2>> numbersOf(std::string_view parameters) {
  std::array<int, 2> numbers{1, 1};
  std::size_t field = 0;
  bool inSub = false;
  bool any = false;
  for (char c : parameters) {
    if (c == ';') {
      if (++field >= numbers.size()) return std::nullopt;
      numbers[field] = 1;
      inSub = false;
      any = false;
    } else if (c == ':') {
      inSub = true;
    } else if (c >= '0' && c <= '9') {
      if (inSub) continue;
      numbers[field] = (any ? numbers[field] * 10 : 0) + (c - '0');
      any = true;
      if (numbers[field] > 0x10FFFF) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The key of a whole CSI sequence, or none.
std::optional<Key> keyOfCsi(std::string_view parameters, char final) {
  const std::optional<std::array<int, 2>> numbers = numbersOf(parameters);
  if (!numbers) return std::nullopt;
  const auto [first, second] = *numbers;
  if (final == 'u') return keyOfCode(first, modsOf(second));
  if (final == '~') {
    for (const auto& [n, key] : tildeKeys) {
      if (n == first) return platform::namedKey(key, modsOf(second));
    }
    return std::nullopt;
  }
  if (first != 1) return std::nullopt;
  for (const auto& [letter, key] : letterKeys) {
    if (letter == final) return platform::namedKey(key, modsOf(second));
  }
  return std::nullopt;
}

// The length of the UTF-8 character at the start of `bytes`, 0 if none is.
std::size_t utf8Length(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                             : lead >= 0xE0                ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                                                           : 0;
  if (length == 0 || bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

struct Piece {
  std::size_t length;          // the bytes it takes
  std::optional<Key> key;      // the key they stand for
  std::string_view character;  // or a printable character, as typed
};

// The first key of `bytes` (which are not empty).
Piece firstPiece(std::string_view bytes) {
  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (bytes[0] == esc && bytes.size() > 1) {
    if (bytes[1] == '[') {
      std::size_t end = 2;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
      if (end < bytes.size() && bytes[end] >= 0x40 && bytes[end] <= 0x7E) {
        return {end + 1, keyOfCsi(bytes.substr(2, end - 2), bytes[end]), {}};
      }
      return {end, std::nullopt, {}};
    }
    if (bytes[1] == 'O' && bytes.size() > 2) {
      for (const auto& [letter, key] : letterKeys) {
        if (letter == bytes[2]) return {3, platform::namedKey(key), {}};
      }
    }
    // ESC before a key is that key with Alt.
    const Piece next = firstPiece(bytes.substr(1));
    if (next.key && (next.key->mods & mod::alt) == 0) {
      Key key = *next.key;
      key.mods |= mod::alt;
      return {next.length + 1, key, {}};
    }
    if (!next.character.empty()) {
      return {next.length + 1, std::nullopt, bytes.substr(0, next.length + 1)};
    }
  }
  if (byte < 0x20 || byte == 0x7F) return {1, keyOfCode(byte, mod::none), {}};
  if (byte < 0x7F) return {1, platform::charKey(byte), bytes.substr(0, 1)};
  const std::size_t length = utf8Length(bytes);
  if (length == 0) return {1, std::nullopt, {}};
  return {length, std::nullopt, bytes.substr(0, length)};
}

}  // namespace

std::string bytesShown(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == esc) {
      shown += "ESC";
    } else if (byte < 0x20 || byte >= 0x7F) {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
      shown += hex.data();
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string keyNamesOf(std::string_view bytes) {
  std::string names;
  std::string text;  // printable characters in a row, shown as one quoted run
  auto add = [&names](std::string_view name) {
    if (!names.empty()) names += ' ';
    names += name;
  };
  auto endText = [&] {
    if (!text.empty()) add("\"" + text + "\"");
    text.clear();
  };
  while (!bytes.empty()) {
    const Piece piece = firstPiece(bytes);
    if (!piece.character.empty() && piece.character[0] != esc) {
      text += piece.character;
    } else {
      endText();
      if (!piece.character.empty()) {
        add("Alt+'" + std::string(piece.character.substr(1)) + "'");
      } else if (piece.key) {
        add(test_support::keyName(*piece.key));
      } else if (piece.length == 1 && static_cast<unsigned char>(bytes[0]) >= 0x80) {
        std::array<char, 16> byte{};
        std::snprintf(byte.data(), byte.size(), "byte 0x%02X",
                      static_cast<unsigned char>(bytes[0]));
        add(byte.data());
      } else {
        add(bytesShown(bytes.substr(0, piece.length)));
      }
    }
    bytes.remove_prefix(piece.length);
  }
  endText();
  return names;
}

}  // namespace pty_test
