// The quiz's .exe in a Windows console, typed into and read back through the
// console API: the screen, the keys, the cursor, the ends and what they give
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/message_texts.h"
#include "support/quiz_script.h"
#include "windows/console_bed.h"

namespace bed {
namespace {

using test_support::PrintTo;

using namespace keys;

constexpr DWORD underline = 12;
constexpr DWORD halfBlock = 50;

// The row of the first question's reply, and its first column.
constexpr int replyRow = 6;
constexpr int replyColumn = 3;

bool firstScreenShown(const Screen& s) {
  return s.row(replyRow) == "?" && s.cursorVisible;
}

TEST(ConsoleScreen, FirstQuestionWithTheCursorAfterThePrompt) {
  Console console;
  console.start();
  const Screen screen = console.waitFor(firstScreenShown);
  std::vector<std::string> expected(25);
  expected[0] = script::title;
  expected[2] = questionRow(1);
  expected[4] = choicesRow(1);
  expected[5] = "?";
  EXPECT_EQ(screen.rows, expected) << describe(screen);
  EXPECT_EQ(screen.cursorRow, replyRow);
  EXPECT_EQ(screen.cursorColumn, replyColumn);
  EXPECT_EQ(screen.cursorSize, underline);
  EXPECT_TRUE(screen.cursorVisible);
}

// The reply row as typed so far ("? " and the line) with the cursor's column.
std::string replyLine(const std::string& line) {
  return line.empty() ? "?" : "? " + line;
}

// The key event records of a case: keys pressed and released, or records as
// they are (either converts, so that a row of the table names either).
struct Typed {
  std::vector<KeyRecord> records;
  Typed(const std::vector<TypedKey>& keys) : records(pressed(keys)) {}
  Typed(std::vector<KeyRecord> as) : records(std::move(as)) {}
};

// A key of the README's key table typed into the first reply, with keys
// before and after it that show what it did: the reply row, the cursor's
// column and its size (underline in overwrite mode, the lower half in
// insert mode) once the screen has stopped changing.
struct KeyCase {
  const char* name;
  Typed keys;
  std::string line;  // the reply as the row shows it
  int cursorColumn;  // where the cursor then stands
  DWORD cursorSize = underline;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<TypedKey> typed(const std::u16string& text) {
  std::vector<TypedKey> keys;
  for (char16_t c : text) keys.push_back(keys::text(c));
  return keys;
}

template <typename Record>
std::vector<Record> operator+(std::vector<Record> a, const std::vector<Record>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A character that the console composes comes on the Alt key's release
// alone: Alt held while a code is typed on the numeric keypad (with a
// leading 0 the system's code page, without it the OEM one), and a character
// pasted into a classic console window that the layout has no key for, sent
// the same way. The keypad's digits under Alt give nothing themselves.
std::vector<KeyRecord> composedWithAlt(const std::string& keypadDigits, char16_t composed) {
  const DWORD numLock = NUMLOCK_ON;
  std::vector<TypedKey> digits;
  for (const char digit : keypadDigits) {
    digits.push_back({static_cast<WORD>(VK_NUMPAD0 + (digit - '0')), 0, alt | numLock});
  }
  return std::vector<KeyRecord>{{TypedKey{VK_MENU, 0, alt | numLock}, true}} + pressed(digits) +
         std::vector<KeyRecord>{{TypedKey{VK_MENU, composed, numLock}, false}};
}

const std::vector<KeyCase> keyCases = {
    {"Backspace", typed(u"abc") + std::vector{backspace}, "ab", 5},
    {"CtrlH", typed(u"abc") + std::vector{ctrlLetter('H')}, "ab", 5},
    {"Del", typed(u"abc") + std::vector{home, del}, "bc", 3},
    {"Esc", typed(u"abc") + std::vector{esc}, "", 3},
    {"CtrlU", typed(u"abc") + std::vector{ctrlLetter('U')}, "", 3},
    {"CtrlEnd", typed(u"abcd") + std::vector{left, left, ctrlEnd}, "ab", 5},
    {"CtrlE", typed(u"abcd") + std::vector{left, left, ctrlLetter('E')}, "ab", 5},
    {"Home", typed(u"abc") + std::vector{home} + typed(u"X"), "Xbc", 4},
    {"CtrlK", typed(u"abc") + std::vector{ctrlLetter('K')} + typed(u"X"), "Xbc", 4},
    {"End", typed(u"abc") + std::vector{home, end} + typed(u"X"), "abcX", 7},
    {"CtrlN", typed(u"abc") + std::vector{home, ctrlLetter('N')} + typed(u"X"), "abcX", 7},
    {"Left", typed(u"abc") + std::vector{left} + typed(u"X"), "abX", 6},
    {"CtrlBracketRight", typed(u"abc") + std::vector{ctrlBracketRight} + typed(u"X"), "abX", 6},
    {"Right", typed(u"abc") + std::vector{home, right} + typed(u"X"), "aXc", 5},
    {"RightAtTheEnd", typed(u"ab") + std::vector{right} + typed(u"X"), "ab X", 7},
    {"CtrlBackslash", typed(u"abc") + std::vector{home, ctrlBackslash} + typed(u"X"), "aXc", 5},
    {"CtrlLeft", typed(u"ab cd") + std::vector{ctrlLeft} + typed(u"X"), "ab Xd", 7},
    {"CtrlB", typed(u"ab cd") + std::vector{ctrlLetter('B')} + typed(u"X"), "ab Xd", 7},
    {"CtrlRight", typed(u"ab cd") + std::vector{home, ctrlRight} + typed(u"X"), "ab Xd", 7},
    {"CtrlF", typed(u"ab cd") + std::vector{home, ctrlLetter('F')} + typed(u"X"), "ab Xd", 7},
    {"Tab", typed(u"ab") + std::vector{tab} + typed(u"X"), "ab      X", 12},
    {"CtrlI", typed(u"ab") + std::vector{ctrlLetter('I')} + typed(u"X"), "ab      X", 12},
    {"Ins", typed(u"abc") + std::vector{home, ins} + typed(u"X"), "Xabc", 4, halfBlock},
    {"CtrlR", typed(u"abc") + std::vector{home, ctrlLetter('R')} + typed(u"X"), "Xabc", 4,
     halfBlock},
    {"InsTwice", typed(u"abc") + std::vector{home, ins, ins} + typed(u"X"), "Xbc", 4},
    {"CtrlEnterEndsInsertMode", typed(u"abc") + std::vector{home, ins, ctrlEnter} + typed(u"X"),
     "Xbc", 4},
    {"CtrlJ", typed(u"abc") + std::vector{home, ins, ctrlLetter('J')} + typed(u"X"), "Xbc", 4},
    {"CtrlBackspace", typed(u"ab") + std::vector{ctrlBackspace}, "ab⌂", 6},
    // Characters: Ctrl+A and the other control characters as their glyphs,
    // typed text by its code page 437 code, AltGr by the layout's character.
    {"CtrlA", std::vector{ctrlLetter('A'), ctrlLetter('Z')}, "☺→", 5},
    {"EAcute", typed(u"é"), "é", 4},
    {"Smiley", typed(u"☺"), "☺", 4},
    {"AltGrAt", std::vector{TypedKey{'Q', u'@', altGr}}, "@", 4},
    {"EuroIsNotInTheCodePage", typed(u"a€b"), "ab", 5},
    {"AltKeypad0233", composedWithAlt("0233", u'é'), "é", 4},
    {"AltKeypad130", composedWithAlt("130", u'é'), "é", 4},
    {"PastedEAcuteAndSmiley", composedWithAlt("0233", u'é') + composedWithAlt("1", u'☺'), "é☺", 5},
    {"AltReleaseAloneWithItsCharacter", std::vector<KeyRecord>{{TypedKey{VK_MENU, u'é', 0}, false}},
     "é", 4},
    // Composed, a glyph is text: ♪ (code 13) is no Enter.
    {"ComposedNoteIsNoEnter",
     pressed(typed(u"a")) + composedWithAlt("13", u'♪') + pressed(typed(u"b")), "ab", 5},
    // Keys of no use: nothing on the line (they sound the bell or do nothing).
    {"Up", typed(u"ab") + std::vector{up} + typed(u"c"), "abc", 6},
    {"UpRingsTheBellWithoutAGlyph", typed(u"ab") + std::vector{up}, "ab", 5},
    {"Down", typed(u"ab") + std::vector{down} + typed(u"c"), "abc", 6},
    {"PgUp", typed(u"ab") + std::vector{pgUp} + typed(u"c"), "abc", 6},
    {"PgDn", typed(u"ab") + std::vector{pgDn} + typed(u"c"), "abc", 6},
    {"CtrlHome", typed(u"ab") + std::vector{ctrlHome} + typed(u"c"), "abc", 6},
    {"ShiftTab", typed(u"ab") + std::vector{shiftTab} + typed(u"c"), "abc", 6},
    {"AltA", typed(u"ab") + std::vector{altA} + typed(u"c"), "abc", 6},
    {"Alt1", typed(u"ab") + std::vector{alt1} + typed(u"c"), "abc", 6},
    {"CtrlF9", typed(u"ab") + std::vector{ctrlF9} + typed(u"c"), "abc", 6},
    {"ShiftF9", typed(u"ab") + std::vector{shiftF9} + typed(u"c"), "abc", 6},
    {"F1", typed(u"ab") + std::vector{f1} + typed(u"c"), "abc", 6},
    {"F5", typed(u"ab") + std::vector{f5} + typed(u"c"), "abc", 6},
    {"F12", typed(u"ab") + std::vector{f12} + typed(u"c"), "abc", 6},
    {"CtrlG", typed(u"ab") + std::vector{ctrlLetter('G')} + typed(u"c"), "abc", 6},
    {"Ctrl2", typed(u"ab") + std::vector{ctrl2} + typed(u"c"), "abc", 6},
    {"ShiftAlone", typed(u"ab") + std::vector{shiftAlone} + typed(u"c"), "abc", 6},
};

class ConsoleKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeys, EditTheReply) {
  const KeyCase& c = GetParam();
  Console console;
  console.start();
  console.waitFor(firstScreenShown);
  console.typeRecords(c.keys.records);
  const std::string wanted = replyLine(c.line);
  const Screen screen = console.waitFor([&](const Screen& s) {
    return s.row(replyRow) == wanted && s.cursorColumn == c.cursorColumn && s.cursorVisible;
  });
  EXPECT_EQ(screen.row(replyRow), wanted) << describe(screen);
  EXPECT_EQ(screen.row(replyRow + 1), "") << describe(screen);
  EXPECT_EQ(screen.cursorRow, replyRow);
  EXPECT_EQ(screen.cursorColumn, c.cursorColumn);
  EXPECT_EQ(screen.cursorSize, c.cursorSize);
  EXPECT_TRUE(screen.cursorVisible);
}

INSTANTIATE_TEST_SUITE_P(KeyTable, ConsoleKeys, testing::ValuesIn(keyCases),
                         [](const testing::TestParamInfo<KeyCase>& param) {
                           return std::string(param.param.name);
                         });

// The bell goes through the console's own output, which writes it into a
// cell as a character when its processed output is off: whatever output
// mode the console was found in, the bell is no glyph, and the mode found is
// given back.
struct OutputModeCase {
  const char* name;
  DWORD mode;
};

class ConsoleBell : public testing::TestWithParam<OutputModeCase> {};

TEST_P(ConsoleBell, IsNoGlyphWhateverOutputModeWasFound) {
  Settings before = Console::defaultSettings();
  before.outputMode = GetParam().mode;
  Console console(Geometry{}, before);
  ASSERT_EQ(console.settings(), before);
  console.start();
  console.waitFor(firstScreenShown);
  console.type(typed(u"ab") + std::vector{up});
  const Screen screen = console.waitFor([](const Screen& s) {
    return s.row(replyRow) == "? ab" && s.cursorColumn == 5 && s.cursorVisible;
  });
  EXPECT_EQ(screen.row(replyRow), "? ab") << describe(screen);
  EXPECT_EQ(screen.cursorColumn, 5);
  console.type({ctrlLetter('C')});
  EXPECT_EQ(console.typeUntilExit(keys::text(u'x')), 0);
  EXPECT_EQ(console.settings(), before);
}

INSTANTIATE_TEST_SUITE_P(FoundMode, ConsoleBell,
                         testing::Values(OutputModeCase{"NoFlags", 0},
                                         OutputModeCase{"WrapAlone", ENABLE_WRAP_AT_EOL_OUTPUT},
                                         OutputModeCase{"Processed", ENABLE_PROCESSED_OUTPUT}),
                         [](const testing::TestParamInfo<OutputModeCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(ConsoleKeys, EnterFinishesTheReplyAndTheNextQuestionFollows) {
  Console console;
  console.start();
  console.waitFor(firstScreenShown);
  console.type(typed(u"c") + std::vector{enter});
  const Screen screen = console.waitFor([](const Screen& s) { return s.row(11) == "?"; });
  EXPECT_EQ(screen.row(replyRow), "? c") << describe(screen);
  EXPECT_EQ(screen.row(7), "");
  EXPECT_EQ(screen.row(8), questionRow(2));
  EXPECT_EQ(screen.row(10), choicesRow(2));
  EXPECT_EQ(screen.cursorRow, 11);
  EXPECT_EQ(screen.cursorColumn, replyColumn);
}

// The key line's numbers 1 to 10 in fields of 8 columns on the bottom row.
const std::string keyLine =
    "1       2       3       4       5       6       7       8       9       10";

TEST(ConsoleScreen, CtrlTShowsAndHidesTheKeyLine) {
  Console console;
  console.start();
  console.waitFor(firstScreenShown);
  console.type({ctrlLetter('T')});
  Screen screen = console.waitFor([](const Screen& s) { return !s.row(25).empty(); });
  EXPECT_EQ(screen.row(25), keyLine) << describe(screen);
  EXPECT_EQ(screen.cursorRow, replyRow);
  EXPECT_EQ(screen.cursorColumn, replyColumn);
  console.type({ctrlLetter('T')});
  screen = console.waitFor([](const Screen& s) { return s.row(25).empty(); });
  EXPECT_EQ(screen.row(25), "") << describe(screen);
}

// A reply that reaches past the last column goes on at column 1 of the next
// row, and Esc blanks both rows and brings the cursor back after the prompt.
TEST(ConsoleScreen, ReplyWrapsAtTheRightEdge) {
  Console console;
  console.start();
  console.waitFor(firstScreenShown);
  console.typeText(std::u16string(78, u'x') + u"yz");
  Screen screen = console.waitFor([](const Screen& s) { return s.row(replyRow + 1) == "yz"; });
  EXPECT_EQ(screen.row(replyRow), "? " + std::string(78, 'x')) << describe(screen);
  EXPECT_EQ(screen.row(replyRow + 1), "yz");
  EXPECT_EQ(screen.cursorRow, replyRow + 1);
  EXPECT_EQ(screen.cursorColumn, 3);
  console.type({esc});
  screen = console.waitFor([](const Screen& s) { return s.row(replyRow) == "?"; });
  EXPECT_EQ(screen.row(replyRow + 1), "") << describe(screen);
  EXPECT_EQ(screen.cursorRow, replyRow);
  EXPECT_EQ(screen.cursorColumn, replyColumn);
}

std::vector<TypedKey> answers(int count) {
  std::vector<TypedKey> keys;
  for (int i = 0; i < count; ++i) {
    keys.push_back(keys::text(static_cast<char16_t>(script::questions[i].answer[0])));
    keys.push_back(enter);
  }
  return keys;
}

// The text area scrolls under the key line, which stays on the bottom row.
TEST(ConsoleScreen, TextAreaScrollsUnderTheKeyLine) {
  Console console;
  console.start();
  console.waitFor(firstScreenShown);
  console.type(std::vector{ctrlLetter('T')} + answers(5));
  // The sixth question's prompt on the last row of the text area.
  const Screen screen = console.waitFor(
      [](const Screen& s) { return s.row(24) == "?" && s.row(23) == choicesRow(6); });
  EXPECT_EQ(screen.row(21), questionRow(6)) << describe(screen);
  EXPECT_EQ(screen.row(19), "? A");
  EXPECT_EQ(screen.row(25), keyLine);
  EXPECT_NE(screen.row(1), script::title);
  EXPECT_EQ(screen.cursorRow, 24);
  EXPECT_EQ(screen.cursorColumn, replyColumn);
}

// A resize of the window draws the whole display again, at the window's
// corner, with the line and the cursor as they were.
TEST(ConsoleScreen, ResizeRedraws) {
  Console console;
  console.start();
  console.waitFor(firstScreenShown);
  console.typeText(u"ab");
  console.waitFor([](const Screen& s) { return s.row(replyRow) == "? ab"; });
  console.reshape(Geometry{100, 30, 100, 30});
  const Screen screen = console.waitFor([](const Screen& s) { return s.row(1) == script::title; });
  EXPECT_EQ(screen.row(3), questionRow(1)) << describe(screen);
  EXPECT_EQ(screen.row(replyRow), "? ab");
  EXPECT_EQ(screen.cursorRow, replyRow);
  EXPECT_EQ(screen.cursorColumn, 5);
  console.typeText(u"c");
  EXPECT_EQ(
      console.waitFor([](const Screen& s) { return s.row(replyRow) == "? abc"; }).row(replyRow),
      "? abc");
}

// A 40-column window gets the 40-column display: the question wraps at 40.
TEST(ConsoleScreen, NarrowWindowGetsFortyColumns) {
  Console console(Geometry{60, 25, 60, 25});
  console.start();
  const Screen screen =
      console.waitFor([](const Screen& s) { return s.cursorVisible && s.row(s.cursorRow) == "?"; });
  const std::string question = script::questions[0].text;
  EXPECT_EQ(screen.row(3), question.substr(0, 40)) << describe(screen);
  EXPECT_EQ(screen.row(4), question.substr(40));
  EXPECT_EQ(screen.cursorRow, 8);  // the 90 characters take three rows
}

// Windows' own default console: a tall buffer behind a 120 x 30 window. The
// quiz takes the window's top left 80 x 25; what the window shows beside
// and below it is there again after the run, and the console's modes, code
// pages and cursor are as they were.
TEST(ConsoleEnds, WholeRunEndsWithStatusZeroAndGivesTheConsoleBack) {
  Console console(Geometry{120, 9001, 120, 30});
  for (int row = 1; row <= 30; ++row) console.write(row, 81, "right " + std::to_string(row));
  for (int row = 26; row <= 30; ++row) console.write(row, 1, "below " + std::to_string(row));
  const Screen found = console.read();
  const Settings before = console.settings();
  console.start();
  console.waitFor([](const Screen& s) { return s.row(replyRow).substr(0, 3) == "?  "; });
  // While the quiz runs, the console's code pages are the display's
  // character set, so that what the system writes to the console shows in it.
  const Settings during = console.settings();
  EXPECT_EQ(during.inputCodePage, 437U);
  EXPECT_EQ(during.outputCodePage, 437U);
  console.type(answers(10) + typed(u"bye") + std::vector{enter});
  EXPECT_EQ(console.waitForExit(), 0);
  const Screen screen = console.read();
  EXPECT_EQ(console.settings(), before);
  // The end writes nothing: the final reply is the last row with text, the
  // cursor at the start of the row below it.
  EXPECT_EQ(screen.row(23).substr(0, 5), "? bye") << describe(screen);
  EXPECT_EQ(screen.row(22).substr(0, 11), script::credit);
  EXPECT_EQ(screen.row(19).substr(0, 14), "Score:  10 /10");
  EXPECT_EQ(screen.row(24).substr(0, 80), std::string(80, ' '));
  EXPECT_EQ(screen.cursorRow, 24);
  EXPECT_EQ(screen.cursorColumn, 1);
  for (int row = 1; row <= 30; ++row) {
    const std::string& shown = screen.row(row);
    EXPECT_EQ(shown.size() > 80 ? shown.substr(80) : "", "right " + std::to_string(row)) << row;
  }
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(screen.row(row), found.row(row));
}

// A break ends the run with "*Break*" behind the typed text and the exit
// prompt below it; a key then ends it with status 0 and the console as it
// was found.
struct BreakCase {
  const char* name;
  std::function<void(Console&)> breakOff;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(ConsoleBreaks, ShowTheExitPromptAndGiveTheConsoleBack) {
  Console console;
  const Settings before = console.settings();
  console.start();
  console.waitFor(firstScreenShown);
  console.typeText(u"abc");
  console.waitFor([](const Screen& s) { return s.row(replyRow) == "? abc"; });
  GetParam().breakOff(console);
  const Screen screen = console.waitFor(
      [](const Screen& s) { return s.row(replyRow + 1) == test_support::hitAnyKey; });
  EXPECT_EQ(screen.row(replyRow + 1), test_support::hitAnyKey) << describe(screen);
  EXPECT_EQ(screen.row(replyRow), "? abc" + test_support::breakText) << describe(screen);
  EXPECT_TRUE(console.running());
  EXPECT_EQ(console.typeUntilExit(keys::text(u'x')), 0);
  const Screen after = console.read();
  EXPECT_EQ(after.cursorRow, replyRow + 2) << describe(after);
  EXPECT_EQ(after.cursorColumn, 1);
  EXPECT_EQ(console.settings(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Break, ConsoleBreaks,
    testing::Values(BreakCase{"CtrlCKey", [](Console& c) { c.type({ctrlLetter('C')}); }},
                    BreakCase{"CtrlBreakKey", [](Console& c) { c.type({ctrlBreak}); }},
                    BreakCase{"CtrlCEvent", [](Console& c) { c.sendCtrlC(); }}),
    [](const testing::TestParamInfo<BreakCase>& param) { return std::string(param.param.name); });

// An inheritable pipe: the quiz gets one end, the test keeps the other.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  Pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    CreatePipe(&read, &write, &inherit, 65536);
  }
  ~Pipe() {
    if (read != nullptr) CloseHandle(read);
    if (write != nullptr) CloseHandle(write);
  }
};

// With standard input a pipe that brings nothing, the console is only the
// screen: Ctrl+C there (a control event) breaks off the wait for the input
// as the byte 3 does, with no exit prompt, since the input is not the
// console.
TEST(ConsoleStreams, CtrlCBreaksOffAWaitForRedirectedInput) {
  Console console;
  const Settings before = console.settings();
  Pipe input;
  console.start(input.read, console.outputHandle());
  console.waitFor([](const Screen& s) { return s.row(replyRow) == "?"; });
  EXPECT_TRUE(console.running());
  console.sendCtrlC();
  EXPECT_EQ(console.waitForExit(), 0);
  const Screen screen = console.read();
  EXPECT_EQ(screen.row(replyRow), "? " + test_support::breakText) << describe(screen);
  EXPECT_EQ(screen.row(replyRow + 1), "");
  EXPECT_EQ(console.settings(), before);
}

// With standard input a pipe, the console is only the screen: keys typed
// into it during the run are nobody's, and every end discards them, so that
// the shell does not take them as its own command after the quiz.
struct TypedAheadEnd {
  const char* name;
  std::function<void(Console&, Pipe&)> end;
};

void PrintTo(const TypedAheadEnd& c, std::ostream* os) {
  *os << c.name;
}

void closeWriteEnd(Pipe& pipe) {
  CloseHandle(pipe.write);
  pipe.write = nullptr;
}

class ConsoleTypedAhead : public testing::TestWithParam<TypedAheadEnd> {};

TEST_P(ConsoleTypedAhead, IsDiscardedAtEveryEndWithTheInputAPipe) {
  Console console;
  Pipe input;
  // The quiz holds no writer of its input, so that closing this one ends it.
  SetHandleInformation(input.write, HANDLE_FLAG_INHERIT, 0);
  console.start(input.read, console.outputHandle());
  console.waitFor([](const Screen& s) { return s.row(replyRow) == "?"; });
  console.type(typed(u"dir") + std::vector{enter});
  ASSERT_EQ(console.recordsWaiting(), 8U);
  GetParam().end(console, input);
  EXPECT_EQ(console.waitForExit(), 0);
  EXPECT_EQ(console.recordsWaiting(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ConsoleTypedAhead,
    testing::Values(TypedAheadEnd{"InputEnds", [](Console&, Pipe& p) { closeWriteEnd(p); }},
                    TypedAheadEnd{"NormalEnd",
                                  [](Console&, Pipe& p) {
                                    std::string replies;
                                    for (const auto& question : script::questions) {
                                      replies += std::string(question.answer) + "\r";
                                    }
                                    replies += "bye\r";
                                    DWORD written = 0;
                                    WriteFile(p.write, replies.data(),
                                              static_cast<DWORD>(replies.size()), &written,
                                              nullptr);
                                    closeWriteEnd(p);
                                  }},
                    TypedAheadEnd{"CtrlCEvent", [](Console& c, Pipe&) { c.sendCtrlC(); }}),
    [](const testing::TestParamInfo<TypedAheadEnd>& param) {
      return std::string(param.param.name);
    });

// With standard output a pipe, the keys typed at the console still echo on
// it (where the cleared screen left the cursor: the prompt went to the
// output), and the finished line goes to the output with its line end.
TEST(ConsoleStreams, RedirectedOutputGetsTheLinesWhileTheConsoleShowsTheEcho) {
  Console console;
  Pipe output;
  console.start(console.inputHandle(), output.write);
  CloseHandle(output.write);
  output.write = nullptr;
  console.typeText(u"xy");
  const Screen screen =
      console.waitFor([](const Screen& s) { return s.cursorVisible && s.row(1) == "xy"; });
  EXPECT_EQ(screen.row(1), "xy") << describe(screen);
  EXPECT_EQ(screen.row(2), "");
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorColumn, 3);
  console.type({enter, ctrlLetter('C')});
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(output.read, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    bytes.append(buffer, got);
  }
  EXPECT_EQ(console.waitForExit(), 0);
  const std::string start = std::string(script::title) + "\r\n\r\n";
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  EXPECT_NE(bytes.find("\r\n? xy\r\n"), std::string::npos) << bytes;
  const std::string ending = "? " + test_support::breakText;
  EXPECT_EQ(bytes.substr(bytes.size() - std::min(bytes.size(), ending.size())), ending) << bytes;
}

}  // namespace
}  // namespace bed
