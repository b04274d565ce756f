#include "platform/windows/key_map.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "support/key_table.h"

namespace platform::windows {
namespace {

constexpr DWORD leftCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD rightCtrl = RIGHT_CTRL_PRESSED;
constexpr DWORD leftAlt = LEFT_ALT_PRESSED;
constexpr DWORD rightAlt = RIGHT_ALT_PRESSED;
constexpr DWORD shift = SHIFT_PRESSED;
constexpr DWORD enhanced = ENHANCED_KEY;
constexpr DWORD numLock = NUMLOCK_ON;

struct RecordCase {
  const char* name;
  WORD virtualKey;
  char16_t character;
  DWORD state;
  std::optional<Key> expected;
};

// Key-down records as the console reports them (a US layout unless said
// otherwise), with the key each must give.
const RecordCase recordCases[] = {
    // Named keys by their virtual key, with their modifiers; the line editor
    // tells Ctrl+End from End. Enter, Esc, Backspace and Tab carry their
    // control characters, which must not make them Ctrl+M, Ctrl+[, ...
    {"Enter", VK_RETURN, u'\r', 0, namedKey(KeyName::enter)},
    {"CtrlEnter", VK_RETURN, u'\n', leftCtrl, namedKey(KeyName::enter, mod::ctrl)},
    {"KeypadEnter", VK_RETURN, u'\r', enhanced, namedKey(KeyName::enter)},
    {"Esc", VK_ESCAPE, 27, 0, namedKey(KeyName::escape)},
    {"Backspace", VK_BACK, 8, 0, namedKey(KeyName::backspace)},
    {"CtrlBackspace", VK_BACK, 127, leftCtrl, namedKey(KeyName::backspace, mod::ctrl)},
    {"Tab", VK_TAB, u'\t', 0, namedKey(KeyName::tab)},
    {"ShiftTab", VK_TAB, u'\t', shift, namedKey(KeyName::tab, mod::shift)},
    {"Ins", VK_INSERT, 0, enhanced, namedKey(KeyName::insert)},
    {"Del", VK_DELETE, 0, enhanced, namedKey(KeyName::del)},
    {"Home", VK_HOME, 0, enhanced, namedKey(KeyName::home)},
    {"KeypadHomeNumLockOff", VK_HOME, 0, 0, namedKey(KeyName::home)},
    {"CtrlHome", VK_HOME, 0, enhanced | rightCtrl, namedKey(KeyName::home, mod::ctrl)},
    {"End", VK_END, 0, enhanced, namedKey(KeyName::end)},
    {"CtrlEnd", VK_END, 0, enhanced | leftCtrl, namedKey(KeyName::end, mod::ctrl)},
    {"PgUp", VK_PRIOR, 0, enhanced, namedKey(KeyName::pageUp)},
    {"CtrlPgDn", VK_NEXT, 0, enhanced | leftCtrl, namedKey(KeyName::pageDown, mod::ctrl)},
    {"Up", VK_UP, 0, enhanced, namedKey(KeyName::up)},
    {"Down", VK_DOWN, 0, enhanced, namedKey(KeyName::down)},
    {"Left", VK_LEFT, 0, enhanced, namedKey(KeyName::left)},
    {"CtrlLeft", VK_LEFT, 0, enhanced | leftCtrl, namedKey(KeyName::left, mod::ctrl)},
    {"CtrlRight", VK_RIGHT, 0, enhanced | rightCtrl, namedKey(KeyName::right, mod::ctrl)},
    {"AltBackspace", VK_BACK, 8, leftAlt, namedKey(KeyName::backspace, mod::alt)},
    {"F1", VK_F1, 0, 0, namedKey(KeyName::f1)},
    {"ShiftF9", VK_F9, 0, shift, namedKey(KeyName::f9, mod::shift)},
    {"AltF12", VK_F12, 0, leftAlt, namedKey(KeyName::f12, mod::alt)},
    {"CtrlPrtSc", VK_SNAPSHOT, 0, enhanced | leftCtrl, namedKey(KeyName::printScreen, mod::ctrl)},
    // Ctrl+Break: VK_CANCEL from the console, VK_PAUSE with Ctrl elsewhere;
    // Pause alone is nothing.
    {"CtrlBreak", VK_CANCEL, 3, enhanced | leftCtrl, namedKey(KeyName::breakKey, mod::ctrl)},
    {"CtrlPause", VK_PAUSE, 0, leftCtrl, namedKey(KeyName::breakKey, mod::ctrl)},
    {"Pause", VK_PAUSE, 0, 0, std::nullopt},
    // Characters are their codes, the shift already in the character.
    {"LetterA", 'A', u'a', 0, charKey('a')},
    {"ShiftA", 'A', u'A', shift, charKey('A')},
    {"Space", VK_SPACE, u' ', 0, charKey(' ')},
    {"KeypadSevenNumLockOn", VK_NUMPAD7, u'7', numLock, charKey('7')},
    {"EAcute", '2', u'é', 0, textCharKey(130)},              // a French layout's key
    {"SharpS", VK_OEM_4, u'ß', 0, textCharKey(225)},         // a German layout's key
    {"Smiley", 0, u'☺', 0, textCharKey(1)},                  // typed or pasted text
    {"Euro", 'E', u'€', leftCtrl | rightAlt, std::nullopt},  // AltGr: not in code page 437
    {"AltGrBackslash", '2', u'\\', leftCtrl | rightAlt, charKey('\\')},  // AltGr on a German layout
    {"AltGrAt", 'Q', u'@', leftCtrl | rightAlt, charKey('@')},
    {"HalfOfASurrogatePair", 0, 0xD83D, 0, std::nullopt},
    {"DeadKeyFirstPress", VK_OEM_6, 0, 0, std::nullopt},
    // Ctrl with a letter: the letter's code by the virtual key.
    {"CtrlA", 'A', 1, leftCtrl, charKey(1)},
    {"CtrlShiftC", 'C', 3, rightCtrl | shift, charKey(3)},
    {"CtrlT", 'T', 20, leftCtrl, charKey(20)},
    // Ctrl with the other keys that give a control code on the PC: by the
    // layout's character where the record has one, by the key otherwise.
    {"CtrlBracketLeft", VK_OEM_4, 27, leftCtrl, charKey(27)},
    {"CtrlBackslash", VK_OEM_5, 28, leftCtrl, charKey(28)},
    {"CtrlBracketRight", VK_OEM_6, 29, leftCtrl, charKey(29)},
    {"Ctrl6", '6', 30, leftCtrl | shift, charKey(30)},
    {"CtrlMinus", VK_OEM_MINUS, 31, leftCtrl | shift, charKey(31)},
    {"Ctrl2", '2', 0, leftCtrl, charKey(0)},
    {"Ctrl6NoCharacter", '6', 0, leftCtrl, charKey(30)},
    {"CtrlComma", VK_OEM_COMMA, 0, leftCtrl, std::nullopt},
    // Alt with a letter, digit, minus or equals: that key's character with
    // Alt, whatever the layout makes of it; Alt with other keys their
    // character with Alt.
    {"AltA", 'A', u'a', leftAlt, charKey('a', mod::alt)},
    {"AltShiftA", 'A', u'A', leftAlt | shift, charKey('a', mod::alt)},
    {"Alt1", '1', u'1', leftAlt, charKey('1', mod::alt)},
    {"AltMinus", VK_OEM_MINUS, u'-', leftAlt, charKey('-', mod::alt)},
    {"AltEquals", VK_OEM_PLUS, u'=', leftAlt, charKey('=', mod::alt)},
    {"AltComma", VK_OEM_COMMA, u',', leftAlt, charKey(',', mod::alt)},
    // The numeric keypad's digits under Alt make a character that comes on
    // Alt's release (below), whether or not the record names the digit.
    {"AltKeypadDigit", VK_NUMPAD2, 0, leftAlt | numLock, std::nullopt},
    {"AltKeypadDigitWithItsCharacter", VK_NUMPAD2, u'2', leftAlt | numLock, std::nullopt},
    // A modifier alone gives nothing.
    {"ShiftAlone", VK_SHIFT, 0, shift, std::nullopt},
    {"CtrlAlone", VK_CONTROL, 0, leftCtrl, std::nullopt},
    {"AltAlone", VK_MENU, 0, leftAlt, std::nullopt},
    {"WindowsKey", VK_LWIN, 0, enhanced, std::nullopt},
    {"CapsLock", VK_CAPITAL, 0, 0, std::nullopt},
};

// Test names and messages show the case's name, never its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordKeys : public testing::TestWithParam<RecordCase> {};

KEY_EVENT_RECORD keyDown(const RecordCase& c) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = TRUE;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = c.virtualKey;
  record.uChar.UnicodeChar = static_cast<WCHAR>(c.character);
  record.dwControlKeyState = c.state;
  return record;
}

TEST_P(RecordKeys, GiveTheirKey) {
  const RecordCase& c = GetParam();
  EXPECT_EQ(keyFromRecord(keyDown(c)), c.expected);
}

// A released key gives nothing; only Alt's release can carry a character
// (below), and Alt pressed alone carries none.
TEST_P(RecordKeys, ReleasedGiveNothing) {
  KEY_EVENT_RECORD record = keyDown(GetParam());
  record.bKeyDown = FALSE;
  EXPECT_EQ(keyFromRecord(record), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Console, RecordKeys, testing::ValuesIn(recordCases),
                         [](const testing::TestParamInfo<RecordCase>& param) {
                           return std::string(param.param.name);
                         });

// The key-down record of each key that the man page's and the README's key
// tables name, as the console reports it on a US layout.
std::map<std::string, RecordCase> documentedKeyRecords() {
  std::map<std::string, RecordCase> records = {
      {"Enter", {"Enter", VK_RETURN, u'\r', 0, {}}},
      {"Ctrl+Enter", {"CtrlEnter", VK_RETURN, u'\n', leftCtrl, {}}},
      {"Backspace", {"Backspace", VK_BACK, 8, 0, {}}},
      {"Ctrl+Backspace", {"CtrlBackspace", VK_BACK, 127, leftCtrl, {}}},
      {"Del", {"Del", VK_DELETE, 0, enhanced, {}}},
      {"Esc", {"Esc", VK_ESCAPE, 27, 0, {}}},
      {"Home", {"Home", VK_HOME, 0, enhanced, {}}},
      {"End", {"End", VK_END, 0, enhanced, {}}},
      {"Ctrl+End", {"CtrlEnd", VK_END, 0, enhanced | leftCtrl, {}}},
      {"Left", {"Left", VK_LEFT, 0, enhanced, {}}},
      {"Right", {"Right", VK_RIGHT, 0, enhanced, {}}},
      {"Ctrl+Left", {"CtrlLeft", VK_LEFT, 0, enhanced | leftCtrl, {}}},
      {"Ctrl+Right", {"CtrlRight", VK_RIGHT, 0, enhanced | rightCtrl, {}}},
      {"Tab", {"Tab", VK_TAB, u'\t', 0, {}}},
      {"Ins", {"Ins", VK_INSERT, 0, enhanced, {}}},
      {"Ctrl+]", {"CtrlBracketRight", VK_OEM_6, 29, leftCtrl, {}}},
      {"Ctrl+\\", {"CtrlBackslash", VK_OEM_5, 28, leftCtrl, {}}},
  };
  // Ctrl with a letter: the letter's key, its control code.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    records[std::string("Ctrl+") + letter] = {"CtrlLetter",
                                              static_cast<WORD>(letter),
                                              static_cast<char16_t>(letter - 'A' + 1),
                                              leftCtrl,
                                              {}};
  }
  return records;
}

TEST(KeyFromRecord, GivesTheDocumentedKeysWhatTheirRowsSay) {
  test_support::expectDocumentedKeys(documentedKeyRecords(),
                                     [](const RecordCase& c) { return keyFromRecord(keyDown(c)); });
}

// Key-up records: the console gives a character that it composed (a code
// typed on the numeric keypad with Alt held, or a character pasted into a
// classic console window that the layout has no key for) on the Alt key's
// release. It is text: a composed ♪ or CR (code 13) is no Enter. Every
// other release gives nothing, so that no key is taken twice.
const RecordCase releaseCases[] = {
    {"AltWithEAcute", VK_MENU, u'é', numLock, textCharKey(130)},
    {"AltWithSmiley", VK_MENU, u'☺', 0, textCharKey(1)},
    {"AltWithLetter", VK_MENU, u'A', 0, textCharKey('A')},
    {"AltWithNote", VK_MENU, u'♪', 0, textCharKey(13)},
    {"AltWithCarriageReturn", VK_MENU, u'\r', 0, textCharKey(13)},
    {"AltWithEuroNotInTheCodePage", VK_MENU, u'€', 0, std::nullopt},
    {"AltWithNothing", VK_MENU, 0, numLock, std::nullopt},
    {"LetterWithItsCharacter", 'A', u'a', 0, std::nullopt},
    {"TextWithItsCharacter", 0, u'é', 0, std::nullopt},
    {"KeypadDigitUnderAlt", VK_NUMPAD3, 0, leftAlt | numLock, std::nullopt},
};

class ReleaseRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(ReleaseRecords, GiveOnlyAComposedCharacter) {
  KEY_EVENT_RECORD record = keyDown(GetParam());
  record.bKeyDown = FALSE;
  EXPECT_EQ(keyFromRecord(record), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Console, ReleaseRecords, testing::ValuesIn(releaseCases),
                         [](const testing::TestParamInfo<RecordCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace platform::windows
