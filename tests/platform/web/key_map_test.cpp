#include "platform/web/key_map.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "support/key_table.h"

namespace platform::web {
namespace {

// The page's modifier flags, by short names for the tables.
constexpr unsigned shift = eventModShift;
constexpr unsigned ctrl = eventModCtrl;
constexpr unsigned alt = eventModAlt;
constexpr unsigned altGraph = eventModAltGraph;
constexpr unsigned meta = eventModMeta;

struct EventCase {
  const char* key;
  const char* code;
  unsigned modifiers;
  std::optional<Key> expected;
};

// keydown events as Chromium reports them, with the key each must give.
const EventCase eventCases[] = {
    // Named keys keep their modifiers; the line editor tells Ctrl+End from End.
    {"Home", "Home", 0, namedKey(KeyName::home)},
    {"End", "End", ctrl, namedKey(KeyName::end, mod::ctrl)},
    {"ArrowLeft", "ArrowLeft", ctrl, namedKey(KeyName::left, mod::ctrl)},
    {"ArrowUp", "ArrowUp", 0, namedKey(KeyName::up)},
    {"Insert", "Insert", 0, namedKey(KeyName::insert)},
    {"Delete", "Delete", 0, namedKey(KeyName::del)},
    {"Enter", "NumpadEnter", ctrl, namedKey(KeyName::enter, mod::ctrl)},
    {"Backspace", "Backspace", ctrl, namedKey(KeyName::backspace, mod::ctrl)},
    {"Tab", "Tab", shift, namedKey(KeyName::tab, mod::shift)},
    {"Escape", "Escape", 0, namedKey(KeyName::escape)},
    {"PageDown", "PageDown", ctrl, namedKey(KeyName::pageDown, mod::ctrl)},
    {"F1", "F1", 0, namedKey(KeyName::f1)},
    {"F12", "F12", alt, namedKey(KeyName::f12, mod::alt)},
    {"PrintScreen", "PrintScreen", ctrl, namedKey(KeyName::printScreen, mod::ctrl)},
    // Ctrl+Break: "Cancel" in Chromium, "Pause" with Ctrl elsewhere.
    {"Cancel", "Pause", ctrl, namedKey(KeyName::breakKey, mod::ctrl)},
    {"Pause", "Pause", ctrl, namedKey(KeyName::breakKey, mod::ctrl)},
    {"Pause", "Pause", 0, std::nullopt},
    // Characters are their codes, the shift already in the character.
    {"a", "KeyA", 0, charKey('a')},
    {"A", "KeyA", shift, charKey('A')},
    {" ", "Space", 0, charKey(' ')},
    {"é", "Digit2", 0, textCharKey(130)},  // a French layout's key
    {"ß", "Minus", 0, textCharKey(225)},   // a German layout's key
    {"€", "KeyE", altGraph, std::nullopt},
    // Ctrl with a letter: the letter of the layout, or of the key's place
    // when the layout's letter is not Latin.
    {"a", "KeyA", ctrl, charKey(1)},
    {"C", "KeyC", ctrl | shift, charKey(3)},
    {"q", "KeyA", ctrl, charKey(17)},
    {"ф", "KeyA", ctrl, charKey(1)},
    // Ctrl with the other keys that give a control code on the PC.
    {"[", "BracketLeft", ctrl, charKey(27)},
    {"\\", "Backslash", ctrl, charKey(28)},
    {"]", "BracketRight", ctrl, charKey(29)},
    {"^", "Digit6", ctrl | shift, charKey(30)},
    {"-", "Minus", ctrl, charKey(31)},
    {"2", "Digit2", ctrl, charKey(0)},
    {" ", "Space", ctrl, charKey(' ')},
    {"1", "Digit1", ctrl, std::nullopt},
    // Alt with a key: the key's own character, whatever the layout gives.
    {"a", "KeyA", alt, charKey('a', mod::alt)},
    {"å", "KeyA", alt, charKey('a', mod::alt)},
    {"1", "Digit1", alt, charKey('1', mod::alt)},
    {"=", "Equal", alt | shift, charKey('=', mod::alt)},
    // AltGr makes the layout's character (Ctrl and Alt together on Windows).
    {"@", "KeyQ", altGraph, charKey('@')},
    {"@", "KeyQ", ctrl | alt, charKey('@')},
    // Not keys of the quiz: left to the browser and the system.
    {"Shift", "ShiftLeft", shift, std::nullopt},
    {"Control", "ControlLeft", ctrl, std::nullopt},
    {"Dead", "BracketLeft", 0, std::nullopt},
    {"Process", "KeyA", 0, std::nullopt},
    {"c", "KeyC", meta, std::nullopt},
    {"Home", "Home", meta, std::nullopt},
};

TEST(KeyFromKeyboardEvent, GivesThePcKeyOfEachEvent) {
  for (const EventCase& c : eventCases) {
    EXPECT_EQ(keyFromKeyboardEvent(c.key, c.code, c.modifiers), c.expected)
        << c.key << " " << c.code << " modifiers " << c.modifiers;
  }
}

// The keydown event of each key that the man page's and the README's key
// tables name, as Chromium reports it on a US layout.
struct KeyEvent {
  std::string key;
  std::string code;
  unsigned modifiers = 0;
};

std::map<std::string, KeyEvent> documentedKeyEvents() {
  std::map<std::string, KeyEvent> events = {
      {"Enter", {"Enter", "Enter"}},
      {"Ctrl+Enter", {"Enter", "Enter", ctrl}},
      {"Backspace", {"Backspace", "Backspace"}},
      {"Ctrl+Backspace", {"Backspace", "Backspace", ctrl}},
      {"Del", {"Delete", "Delete"}},
      {"Esc", {"Escape", "Escape"}},
      {"Home", {"Home", "Home"}},
      {"End", {"End", "End"}},
      {"Ctrl+End", {"End", "End", ctrl}},
      {"Left", {"ArrowLeft", "ArrowLeft"}},
      {"Right", {"ArrowRight", "ArrowRight"}},
      {"Ctrl+Left", {"ArrowLeft", "ArrowLeft", ctrl}},
      {"Ctrl+Right", {"ArrowRight", "ArrowRight", ctrl}},
      {"Tab", {"Tab", "Tab"}},
      {"Ins", {"Insert", "Insert"}},
      {"Ctrl+]", {"]", "BracketRight", ctrl}},
      {"Ctrl+\\", {"\\", "Backslash", ctrl}},
  };
  // Ctrl with a letter: the layout's small letter on the letter's key.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    events[std::string("Ctrl+") + letter] = {std::string(1, static_cast<char>(letter - 'A' + 'a')),
                                             std::string("Key") + letter, ctrl};
  }
  return events;
}

TEST(KeyFromKeyboardEvent, GivesTheDocumentedKeysWhatTheirRowsSay) {
  test_support::expectDocumentedKeys(documentedKeyEvents(), [](const KeyEvent& e) {
    return keyFromKeyboardEvent(e.key, e.code, e.modifiers);
  });
}

// What the text field receives: characters composed with a dead key or an
// input method.
TEST(KeyFromCharacter, GivesTheCodePage437CodeMarkedAsTextOrNothing) {
  // clang-format off
  const std::pair<char32_t, std::optional<Key>> cases[] = {
      {U'A', charKey('A')},
      {U'\u00E9', textCharKey(130)},  // é
      {U'\u00A0', textCharKey(255)},  // no-break space
      {U'\u2302', textCharKey(127)},  // ⌂
      {U'\u2554', textCharKey(201)},  // ╔
      {U'\u03B2', textCharKey(225)},  // β, drawn as the sharp s
      {U'\u2665', textCharKey(3)},    // ♥: the glyph of code 3, not Ctrl+C
      {U'\u20AC', std::nullopt},      // € is no character of the page
      {U'\n', std::nullopt},
  };
  // clang-format on
  for (const auto& [c, expected] : cases) {
    EXPECT_EQ(keyFromCharacter(c), expected) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

// A soft keyboard's deletions through the empty text field, by input type:
// a word's deletion is one character's, since the line editor has no key
// that deletes a word; other input is no key.
TEST(KeyFromDeletion, GivesBackspaceOrDelByTheDeletionsDirection) {
  const std::pair<const char*, std::optional<Key>> cases[] = {
      {"deleteContentBackward", namedKey(KeyName::backspace)},
      {"deleteContentForward", namedKey(KeyName::del)},
      {"deleteWordBackward", namedKey(KeyName::backspace)},
      {"deleteWordForward", namedKey(KeyName::del)},
      {"deleteSoftLineBackward", std::nullopt},
      {"deleteByCut", std::nullopt},
      {"insertText", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [inputType, expected] : cases) {
    EXPECT_EQ(keyFromDeletion(inputType), expected) << inputType;
  }
}

}  // namespace
}  // namespace platform::web
