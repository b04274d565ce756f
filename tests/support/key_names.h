// The keys by the names that the README and the man page give them
// ("Ctrl+End", "Ctrl+]", "Ins"), both ways: the key a name stands for, as
// the PC's keyboard gives it, and the name of a key, which every test that
// includes this header prints for a platform::Key instead of its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace test_support {

namespace key_names_detail {

using platform::KeyName;

inline constexpr std::array<std::pair<KeyName, std::string_view>, 29> namedKeys{{
    {KeyName::enter, "Enter"},
    {KeyName::escape, "Esc"},
    {KeyName::backspace, "Backspace"},
    {KeyName::tab, "Tab"},
    {KeyName::insert, "Ins"},
    {KeyName::del, "Del"},
    {KeyName::home, "Home"},
    {KeyName::end, "End"},
    {KeyName::pageUp, "PgUp"},
    {KeyName::pageDown, "PgDn"},
    {KeyName::up, "Up"},
    {KeyName::down, "Down"},
    {KeyName::left, "Left"},
    {KeyName::right, "Right"},
    {KeyName::f1, "F1"},
    {KeyName::f2, "F2"},
    {KeyName::f3, "F3"},
    {KeyName::f4, "F4"},
    {KeyName::f5, "F5"},
    {KeyName::f6, "F6"},
    {KeyName::f7, "F7"},
    {KeyName::f8, "F8"},
    {KeyName::f9, "F9"},
    {KeyName::f10, "F10"},
    {KeyName::f11, "F11"},
    {KeyName::f12, "F12"},
    {KeyName::breakKey, "Break"},
    {KeyName::printScreen, "PrtSc"},
    {KeyName::endOfInput, "the end of input"},
}};

// The modifiers in the order the documents write them.
inline constexpr std::array<std::pair<std::uint8_t, std::string_view>, 3> modifiers{{
    {platform::mod::ctrl, "Ctrl+"},
    {platform::mod::alt, "Alt+"},
    {platform::mod::shift, "Shift+"},
}};

// The keys that Ctrl gives a control code with, besides the letters: Ctrl+2
// is 0, Ctrl+[ 27 (as Esc), Ctrl+\ 28, Ctrl+] 29, Ctrl+^ 30, Ctrl+_ 31.
inline constexpr std::string_view controlPunctuation = "[\\]^_";  // from 27

inline std::optional<std::uint8_t> controlCode(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 1);
  if (c == '2') return 0;
  for (std::size_t code = 27; code < 32; ++code) {
    if (controlPunctuation[code - 27] == c) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace key_names_detail

// The key that a name of the documents stands for, as the PC's keyboard
// gives it: Ctrl with a letter or with [ \ ] ^ _ 2 is that control code
// (Ctrl+E is the character 5), Ctrl+Break the break key, Ctrl with a named
// key that key with Ctrl. None for what names no key (`kill -INT`).
inline std::optional<platform::Key> keyNamed(std::string_view name) {
  using namespace key_names_detail;
  std::uint8_t mods = platform::mod::none;
  for (bool more = true; more && name.size() > 1;) {
    more = false;
    for (const auto& [bit, prefix] : modifiers) {
      if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
        mods |= bit;
        name.remove_prefix(prefix.size());
        more = true;
      }
    }
  }
  for (const auto& [key, keyName] : namedKeys) {
    if (name == keyName) return platform::namedKey(key, mods);
  }
  if (name.size() != 1 || static_cast<unsigned char>(name[0]) >= 0x80) return std::nullopt;
  if (mods == platform::mod::ctrl) {
    const std::optional<std::uint8_t> code = controlCode(name[0]);
    if (!code) return std::nullopt;
    return platform::charKey(*code);
  }
  if ((mods & platform::mod::ctrl) != 0) return std::nullopt;
  return platform::charKey(static_cast<std::uint8_t>(name[0]), mods);
}

// The name of a key, in the documents' words where they have one: "Ctrl+End",
// "Ctrl+E" for the character 5, "'a'" for a character, "Alt+'a'", "text 130"
// for a glyph typed or pasted as text.
inline std::string keyName(const platform::Key& key) {
  using namespace key_names_detail;
  std::string name;
  for (const auto& [bit, prefix] : modifiers) {
    if ((key.mods & bit) != 0) name += prefix;
  }
  if (key.name != KeyName::character) {
    for (const auto& [named, namedText] : namedKeys) {
      if (named == key.name) return name + std::string(namedText);
    }
    return name + "key " + std::to_string(static_cast<int>(key.name));
  }
  if (key.text) return name + "text " + std::to_string(key.code);
  if (key.code == 0) return name + "Ctrl+2";
  if (key.code < 27) return name + "Ctrl+" + static_cast<char>('A' + key.code - 1);
  if (key.code < 32) return name + "Ctrl+" + controlPunctuation[key.code - 27];
  if (key.code < 127) return name + "'" + static_cast<char>(key.code) + "'";
  return name + "code " + std::to_string(key.code);
}

}  // namespace test_support

namespace platform {
// GoogleTest prints a key by its name.
inline void PrintTo(const Key& key, std::ostream* os) {
  *os << test_support::keyName(key);
}
}  // namespace platform
