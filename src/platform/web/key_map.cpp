#include "platform/web/key_map.h"

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace platform::web {

namespace {

// The `key` values of the named keys. Ctrl+Break reaches a page as "Cancel".
constexpr std::array<std::pair<std::string_view, KeyName>, 27> namedKeys = {{
    {"Enter", KeyName::enter},
    {"Escape", KeyName::escape},
    {"Backspace", KeyName::backspace},
    {"Tab", KeyName::tab},
    {"Insert", KeyName::insert},
    {"Delete", KeyName::del},
    {"Home", KeyName::home},
    {"End", KeyName::end},
    {"PageUp", KeyName::pageUp},
    {"PageDown", KeyName::pageDown},
    {"ArrowUp", KeyName::up},
    {"ArrowDown", KeyName::down},
    {"ArrowLeft", KeyName::left},
    {"ArrowRight", KeyName::right},
    {"F1", KeyName::f1},
    {"F2", KeyName::f2},
    {"F3", KeyName::f3},
    {"F4", KeyName::f4},
    {"F5", KeyName::f5},
    {"F6", KeyName::f6},
    {"F7", KeyName::f7},
    {"F8", KeyName::f8},
    {"F9", KeyName::f9},
    {"F10", KeyName::f10},
    {"F11", KeyName::f11},
    {"F12", KeyName::f12},
    {"Cancel", KeyName::breakKey},
}};

// The control codes of Ctrl with a key other than a letter, by the key's
// place (`code`), as the PC's keyboard gives them.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 7> controlKeys = {{
    {"BracketLeft", 27},
    {"Backslash", 28},
    {"BracketRight", 29},
    {"Digit6", 30},  // Ctrl+^
    {"Minus", 31},   // Ctrl+_
    {"Digit2", 0},   // Ctrl+@
    {"Space", 32},
}};

std::uint8_t platformMods(unsigned modifiers) {
  std::uint8_t mods = mod::none;
  if ((modifiers & eventModShift) != 0) mods |= mod::shift;
  if ((modifiers & eventModCtrl) != 0) mods |= mod::ctrl;
  if ((modifiers & eventModAlt) != 0) mods |= mod::alt;
  return mods;
}

// The one code point of a UTF-8 text, or none when it holds more or less.
std::optional<char32_t> singleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  char32_t c = lead;
  if (lead >= 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0x80) {
    return std::nullopt;
  }
  if (text.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  return c;
}

// "KeyA" to "KeyZ": the letter in lower case; otherwise 0.
char letterOfCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  return 0;
}

// "Digit0" to "Digit9": the digit; otherwise 0.
char digitOfCode(std::string_view code) {
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  return 0;
}

bool isAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<Key> controlKey(char32_t c, std::string_view code) {
  if (isAsciiLetter(c)) return charKey(static_cast<std::uint8_t>(c & 0x1F));
  if (const char letter = letterOfCode(code))
    return charKey(static_cast<std::uint8_t>(letter & 0x1F));
  for (const auto& [place, controlCode] : controlKeys) {
    if (place == code) return charKey(controlCode);
  }
  return std::nullopt;
}

std::optional<Key> altKey(char32_t c, std::string_view code) {
  char base = letterOfCode(code);
  if (base == 0) base = digitOfCode(code);
  if (base == 0 && code == "Minus") base = '-';
  if (base == 0 && code == "Equal") base = '=';
  if (base != 0) return charKey(static_cast<std::uint8_t>(base), mod::alt);
  if (c >= 32 && c < 127) return charKey(static_cast<std::uint8_t>(c), mod::alt);
  return std::nullopt;
}

}  // namespace

std::optional<Key> keyFromKeyboardEvent(std::string_view key, std::string_view code,
                                        unsigned modifiers) {
  if ((modifiers & eventModMeta) != 0) return std::nullopt;
  const std::uint8_t mods = platformMods(modifiers);
  for (const auto& [name, keyName] : namedKeys) {
    if (name == key) return namedKey(keyName, mods);
  }
  if (key == "Pause" && (mods & mod::ctrl) != 0) return namedKey(KeyName::breakKey, mods);
  if (key == "PrintScreen") return namedKey(KeyName::printScreen, mods);

  const std::optional<char32_t> c = singleCodePoint(key);
  if (!c) return std::nullopt;
  const bool ctrl = (mods & mod::ctrl) != 0;
  const bool alt = (mods & mod::alt) != 0;
  // AltGr (Ctrl and Alt together on some systems) makes a character of the
  // layout: the key's value is that character.
  if ((modifiers & eventModAltGraph) != 0 || (ctrl && alt)) return keyFromCharacter(*c);
  if (ctrl) return controlKey(*c, code);
  if (alt) return altKey(*c, code);
  return keyFromCharacter(*c);
}

std::optional<Key> keyFromCharacter(char32_t c) {
  const int code = cp437FromUnicode(c);
  if (code < 0) return std::nullopt;
  // A glyph beyond ASCII stands for itself, not for the key that gives its
  // code (a typed heart is code 3, which Ctrl+C gives): what it enters is
  // the line editor's decision.
  if (c >= 128) return textCharKey(static_cast<std::uint8_t>(code));
  return charKey(static_cast<std::uint8_t>(code));
}

// A word's deletion is one character's: the line editor has no key that
// deletes a word, and the keys it has for the word's start (Ctrl+Left,
// Ctrl+B) do not delete, so no keys would do it without the page knowing
// the line.
std::optional<Key> keyFromDeletion(std::string_view inputType) {
  if (inputType == "deleteContentBackward" || inputType == "deleteWordBackward") {
    return namedKey(KeyName::backspace);
  }
  if (inputType == "deleteContentForward" || inputType == "deleteWordForward") {
    return namedKey(KeyName::del);
  }
  return std::nullopt;
}

}  // namespace platform::web
