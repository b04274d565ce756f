#include "platform/windows/key_map.h"

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace platform::windows {

namespace {

// The virtual keys of the named keys. The console reports Ctrl+Break as
// VK_CANCEL.
constexpr std::array<std::pair<WORD, KeyName>, 28> namedKeys = {{
    {VK_RETURN, KeyName::enter},    {VK_ESCAPE, KeyName::escape},
    {VK_BACK, KeyName::backspace},  {VK_TAB, KeyName::tab},
    {VK_INSERT, KeyName::insert},   {VK_DELETE, KeyName::del},
    {VK_HOME, KeyName::home},       {VK_END, KeyName::end},
    {VK_PRIOR, KeyName::pageUp},    {VK_NEXT, KeyName::pageDown},
    {VK_UP, KeyName::up},           {VK_DOWN, KeyName::down},
    {VK_LEFT, KeyName::left},       {VK_RIGHT, KeyName::right},
    {VK_F1, KeyName::f1},           {VK_F2, KeyName::f2},
    {VK_F3, KeyName::f3},           {VK_F4, KeyName::f4},
    {VK_F5, KeyName::f5},           {VK_F6, KeyName::f6},
    {VK_F7, KeyName::f7},           {VK_F8, KeyName::f8},
    {VK_F9, KeyName::f9},           {VK_F10, KeyName::f10},
    {VK_F11, KeyName::f11},         {VK_F12, KeyName::f12},
    {VK_CANCEL, KeyName::breakKey}, {VK_SNAPSHOT, KeyName::printScreen},
}};

// Keys that only change what the others give.
constexpr std::array<WORD, 10> modifierKeys = {
    VK_SHIFT,   VK_CONTROL, VK_MENU,   VK_LWIN, VK_RWIN,
    VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, VK_APPS, VK_PAUSE,
};

// The control codes of Ctrl with a key other than a letter whose record
// carries no control character, by the key, as the PC's keyboard gives them.
constexpr std::array<std::pair<WORD, std::uint8_t>, 4> controlKeys = {{
    {'2', 0},            // Ctrl+@
    {'6', 30},           // Ctrl+^
    {VK_OEM_MINUS, 31},  // Ctrl+_
    {VK_SPACE, 32},
}};

std::uint8_t platformMods(DWORD state) {
  std::uint8_t mods = mod::none;
  if ((state & SHIFT_PRESSED) != 0) mods |= mod::shift;
  if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) mods |= mod::ctrl;
  if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0) mods |= mod::alt;
  return mods;
}

bool isLetterKey(WORD key) {
  return key >= 'A' && key <= 'Z';
}
bool isDigitKey(WORD key) {
  return key >= '0' && key <= '9';
}

// A character of the layout: its code page 437 code, marked as text beyond
// ASCII (a typed ♥ has the code 3 but is not Ctrl+C), or none.
std::optional<Key> layoutCharacter(char16_t c) {
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;  // no character, or half of one
  if (c < 128) return charKey(static_cast<std::uint8_t>(c));
  const int code = cp437FromUnicode(c);
  if (code < 0) return std::nullopt;
  return textCharKey(static_cast<std::uint8_t>(code));
}

std::optional<Key> controlKey(WORD key, char16_t c) {
  if (isLetterKey(key)) return charKey(static_cast<std::uint8_t>(key & 0x1F));
  // Ctrl+[, Ctrl+\ and Ctrl+] by the layout's own places for them.
  if (c >= 1 && c < 32) return charKey(static_cast<std::uint8_t>(c));
  for (const auto& [controlKeyCode, code] : controlKeys) {
    if (controlKeyCode == key) return charKey(code);
  }
  return std::nullopt;
}

std::optional<Key> altKey(WORD key, char16_t c) {
  std::uint8_t base = 0;
  if (isLetterKey(key)) base = static_cast<std::uint8_t>(key - 'A' + 'a');
  if (isDigitKey(key)) base = static_cast<std::uint8_t>(key);
  if (key == VK_OEM_MINUS) base = '-';
  if (key == VK_OEM_PLUS) base = '=';
  if (base == 0 && c >= 32 && c < 127) base = static_cast<std::uint8_t>(c);
  if (base == 0) return std::nullopt;
  return charKey(base, mod::alt);
}

// A character that the console composed and gives on the Alt key's release:
// typed as its code on the numeric keypad with Alt held, or pasted into a
// classic console window without a key of the layout. It is text, so that a
// composed ♪ (code 13) is no Enter.
std::optional<Key> composedCharacter(char16_t c) {
  std::optional<Key> key = layoutCharacter(c);
  if (key) key->text = true;
  return key;
}

bool isKeypadDigit(WORD key) {
  return key >= VK_NUMPAD0 && key <= VK_NUMPAD9;
}

}  // namespace

std::optional<Key> keyFromRecord(const KEY_EVENT_RECORD& record) {
  const WORD key = record.wVirtualKeyCode;
  const auto c = static_cast<char16_t>(record.uChar.UnicodeChar);
  if (!record.bKeyDown) return key == VK_MENU ? composedCharacter(c) : std::nullopt;
  const DWORD state = record.dwControlKeyState;
  std::uint8_t mods = platformMods(state);
  for (const WORD modifier : modifierKeys) {
    // Ctrl+Pause is the break key; Pause alone and the modifiers give nothing.
    if (modifier == key && !(key == VK_PAUSE && (mods & mod::ctrl) != 0)) return std::nullopt;
  }
  if (key == VK_PAUSE) return namedKey(KeyName::breakKey, mods);
  for (const auto& [virtualKey, name] : namedKeys) {
    if (virtualKey == key) return namedKey(name, mods);
  }

  const bool ctrl = (mods & mod::ctrl) != 0;
  const bool alt = (mods & mod::alt) != 0;
  // AltGr is Ctrl and Alt together (right Alt with left Ctrl); what it makes
  // is a character of the layout, which the record carries.
  if (ctrl && alt) return c >= 32 ? layoutCharacter(c) : std::nullopt;
  if (ctrl) return controlKey(key, c);
  // The keypad's digits under Alt make the character that Alt's release
  // gives.
  if (alt && isKeypadDigit(key)) return std::nullopt;
  if (alt) return altKey(key, c);
  return layoutCharacter(c);
}

}  // namespace platform::windows
