// The line editor: its commands, key classes, batches, limit and display.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/unwind.h"
#include "console/line_editor.h"
#include "console/prompted_input.h"
#include "console/screen.h"
#include "platform/cp437.h"
#include "platform/sim/sim_pc.h"
#include "support/case_names.h"
#include "support/code_meaning.h"
#include "support/key_table.h"

namespace {

using test_support::PrintTo;

using platform::charKey;
using platform::Key;
using platform::KeyName;
using platform::namedKey;
using platform::textCharKey;
namespace mod = platform::mod;

const Key home = namedKey(KeyName::home);
const Key end = namedKey(KeyName::end);
const Key left = namedKey(KeyName::left);
const Key right = namedKey(KeyName::right);
const Key ins = namedKey(KeyName::insert);
const Key del = namedKey(KeyName::del);
const Key backspace = namedKey(KeyName::backspace);
const Key tab = namedKey(KeyName::tab);
const Key esc = namedKey(KeyName::escape);
const Key enter = namedKey(KeyName::enter);

std::vector<Key> text(const std::string& s) {
  std::vector<Key> keys;
  for (char c : s) keys.push_back(charKey(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Key> operator+(std::vector<Key> a, Key b) {
  a.push_back(b);
  return a;
}

using test_support::Meaning;

// The keys that give the codes of one meaning, from 0 to `below`.
std::vector<Key> codeKeys(Meaning meaning, int below = 256) {
  std::vector<Key> keys;
  for (int code = 0; code < below; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    if (test_support::typedMeaning(byte).meaning == meaning) keys.push_back(charKey(byte));
  }
  return keys;
}

// The bytes of one meaning from a redirected input, from 0 to `below`; of
// `enters`, those that enter themselves.
std::string redirectedBytes(Meaning meaning, int below = 256) {
  std::string bytes;
  for (int code = 0; code < below; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const test_support::CodeMeaning read = test_support::redirectedMeaning(byte);
    if (read.meaning == meaning && (meaning != Meaning::enters || read.entered == byte)) {
      bytes.push_back(static_cast<char>(byte));
    }
  }
  return bytes;
}

std::string codesOf(const std::vector<Key>& keys) {
  std::string codes;
  for (const Key& key : keys) codes.push_back(static_cast<char>(key.code));
  return codes;
}

using test_support::meaningOf;

struct EditorFixture : ::testing::Test {
  platform::sim::SimPc pc;
  console::Console console{pc};
  console::LineEditor editor;
  void SetUp() override {
    console::openConsole(console);
    console::clearScreen(console);
    console::printText(console, "? ", console::LineEnd::none);
    editor = console::startLine(console);
  }
  // Feeds the keys one by one, entering the batch after each as a person
  // typing slowly would see it.
  void type(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      console::feed(console, editor, console::translateKey(key));
      console::enterTypedBatch(console, editor);
    }
  }
};

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string line;
  std::size_t position;
  bool insertMode;
  int bells;
};

class EditCommands : public EditorFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditCommands, ChangeLinePositionAndMode) {
  const EditCase& c = GetParam();
  type(c.keys);
  EXPECT_EQ(editor.inputLine, c.line);
  EXPECT_EQ(editor.editPosition, c.position);
  EXPECT_EQ(editor.insertMode, c.insertMode);
  EXPECT_EQ(pc.bellCount(), c.bells);
  // The screen shows the line after "? " and the cursor on the edit position.
  EXPECT_EQ(pc.row(1).substr(2, c.line.size()), c.line);
  EXPECT_EQ(console.screen.cursorColumn, 3 + c.position);
}

const Key ctrlLeft = namedKey(KeyName::left, mod::ctrl);
const Key ctrlRight = namedKey(KeyName::right, mod::ctrl);

INSTANTIATE_TEST_SUITE_P(
    Editor, EditCommands,
    ::testing::Values(
        EditCase{"overwrite", text("abc") + home + text("x"), "xbc", 1, false, 0},
        EditCase{"insert", text("abc") + home + ins + text("x"), "xabc", 1, true, 0},
        EditCase{"backspaceMiddle", text("abc") + left + backspace, "ac", 1, false, 0},
        EditCase{"backspaceAtZero", text("abc") + home + backspace, "bc", 0, false, 0},
        EditCase{"backspaceEmpty", {backspace}, "", 0, false, 0},
        EditCase{"ctrlH", text("ab") + charKey(8), "a", 1, false, 0},
        EditCase{"delete", text("abc") + home + del, "bc", 0, false, 0},
        EditCase{"deleteAtEnd", text("abc") + del, "abc", 3, false, 0},
        EditCase{"tabFrom5", text("abcde") + tab, "abcde   ", 8, false, 0},
        EditCase{"tabFrom8", text("abcdefgh") + tab, "abcdefgh        ", 16, false, 0},
        EditCase{"tabInsertKeepsMode", text("ab") + home + ins + tab, "        ab", 8, true, 0},
        EditCase{"wordLeft", text("ab, cd") + ctrlLeft, "ab, cd", 4, false, 0},
        EditCase{"wordLeftTwice", text("ab, cd") + ctrlLeft + charKey(2), "ab, cd", 0, false, 0},
        EditCase{"wordRight", text("ab  cd") + home + ctrlRight, "ab  cd", 4, false, 0},
        EditCase{"wordRightToEnd", text("ab..") + home + charKey(6), "ab..", 4, false, 0},
        EditCase{"wordCharactersAreAsciiAlnumOnly",
                 text("a\x82"
                      "b") +
                     ctrlLeft,
                 "a\x82"
                 "b",
                 2, false, 0},
        EditCase{"rightAddsBlankAtEnd", text("ab") + right, "ab ", 3, false, 0},
        EditCase{"rightMoves", text("ab") + home + right, "ab", 1, false, 0},
        EditCase{"eraseToEnd", text("abcd") + left + left + namedKey(KeyName::end, mod::ctrl), "ab",
                 2, false, 0},
        EditCase{"eraseLine", text("abcd") + esc, "", 0, false, 0},
        EditCase{"eraseLineCtrlU", text("abcd") + charKey(21), "", 0, false, 0},
        EditCase{"end", text("abcd") + home + end, "abcd", 4, false, 0},
        EditCase{"ctrlKCtrlN", text("abcd") + charKey(11) + charKey(14), "abcd", 4, false, 0},
        EditCase{"leftAtZero", {left}, "", 0, false, 0},
        EditCase{"ctrlBracketLeft", text("ab") + charKey(29), "ab", 1, false, 0},
        EditCase{"ctrlBackslashRight", text("ab") + charKey(28), "ab ", 3, false, 0},
        // The first eleven commands turn insert mode off; the last five keep it.
        EditCase{"homeEndsInsert", text("ab") + ins + home, "ab", 0, false, 0},
        EditCase{"ctrlJEndsInsert", text("ab") + ins + charKey(10), "ab", 2, false, 0},
        EditCase{"ctrlEnterEndsInsert", text("ab") + ins + namedKey(KeyName::enter, mod::ctrl),
                 "ab", 2, false, 0},
        EditCase{"keepInsert", text("ab") + ins + backspace + del + charKey(20), "a", 1, true, 0},
        EditCase{"upDownBeepKeepInsert",
                 text("ab") + ins + namedKey(KeyName::up) + namedKey(KeyName::down), "ab", 2, true,
                 2},
        EditCase{"ctrlRTogglesTwice", text("ab") + charKey(18) + charKey(18), "ab", 2, false, 0},
        // Keys of no use: the bell, or silence for F1 to F12 alone.
        EditCase{"noUseBeep",
                 {namedKey(KeyName::pageUp), namedKey(KeyName::pageDown),
                  namedKey(KeyName::pageUp, mod::ctrl), namedKey(KeyName::home, mod::ctrl),
                  namedKey(KeyName::tab, mod::shift), charKey('a', mod::alt),
                  charKey('7', mod::alt), charKey('=', mod::alt), namedKey(KeyName::f1, mod::shift),
                  namedKey(KeyName::f12, mod::alt), namedKey(KeyName::printScreen, mod::ctrl)},
                 "",
                 0,
                 false,
                 11},
        EditCase{"noUseCodes", codeKeys(Meaning::beeps), "", 0, false,
                 static_cast<int>(codeKeys(Meaning::beeps).size())},
        EditCase{
            "functionKeysSilent", {namedKey(KeyName::f1), namedKey(KeyName::f12)}, "", 0, false, 0},
        // Dropped keys and codes, as if never pressed.
        EditCase{"dropped",
                 text("a") + namedKey(KeyName::up, mod::ctrl) +
                     namedKey(KeyName::backspace, mod::alt) + codeKeys(Meaning::nothing) +
                     charKey(',', mod::alt) + text("b"),
                 "ab", 2, false, 0},
        // Glyphs typed or pasted as text: those of codes that are characters
        // enter them; those of command codes and keys of no use give nothing
        // and no bell (♥ 3, ♪ 13, • 7, ← 27, ◘ 8), as does α (224).
        EditCase{"glyphsAsText",
                 text("I ") + textCharKey(3) + textCharKey(13) + textCharKey(7) + textCharKey(27) +
                     textCharKey(8) + textCharKey(1) + textCharKey(130) + textCharKey(224) +
                     text("x"),
                 "I \x01\x82x", 5, false, 0},
        // Control characters that are characters, and Ctrl+Backspace.
        EditCase{"controlCharacters",
                 codeKeys(Meaning::enters, 32) + namedKey(KeyName::backspace, mod::ctrl),
                 codesOf(codeKeys(Meaning::enters, 32)) + "\x7f",
                 codeKeys(Meaning::enters, 32).size() + 1, false, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Every code, as the key that gives it and as a redirected byte, means what
// the key table says. A line feed is the reader's (it ends a lone line)
// before a byte is translated, so its translation is left out.
TEST(CodeMeanings, EveryCodeTypedAndRedirectedIsWhatTheKeyTableSays) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(meaningOf(console::translateKey(charKey(byte))), test_support::typedMeaning(byte))
        << "code " << code << " typed";
    EXPECT_EQ(meaningOf(console::translateKey(platform::sim::keyForByte(byte))),
              test_support::typedMeaning(byte))
        << "the key of code " << code;
    if (code == 10) continue;
    EXPECT_EQ(meaningOf(console::translateByte(byte)), test_support::redirectedMeaning(byte))
        << "byte " << code;
  }
}

// Each command of the table is the one the key table gives its code (127
// aside: that code is the character ⌂, and only the Del key deletes); each
// command the key table names has its row; and fed in insert mode, a command
// leaves insert mode on only for the last five commands (toggleInsert flips
// it).
TEST(CommandTable, EachCommandByItsCodeAndWhatItDoesToInsertMode) {
  using console::EditCommand;
  using Kind = console::KeyAction::Kind;
  const std::set<EditCommand> keepInsertMode = {
      EditCommand::deleteLeft, EditCommand::tabToStop, EditCommand::toggleInsert,
      EditCommand::toggleKeyLine, EditCommand::deleteAtCursor};
  std::set<std::uint8_t> codes;
  std::set<Meaning> listed;
  for (const console::EditCommandRow& row : console::editCommandTable()) {
    const auto code = static_cast<std::uint8_t>(row.command);
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_TRUE(codes.insert(code).second) << "listed twice";
    const console::KeyAction command{Kind::command, code};
    const Meaning meaning = meaningOf(command).meaning;
    listed.insert(meaning);
    if (code == 127) {
      EXPECT_EQ(console::translateKey(del), command);
    } else {
      EXPECT_EQ(test_support::typedMeaning(code).meaning, meaning);
      EXPECT_EQ(console::translateKey(textCharKey(code)).kind, Kind::dropped);
    }

    platform::sim::SimPc pc;
    console::Console console(pc);
    console::openConsole(console);
    console::LineEditor editor = console::startLine(console);
    for (const Key& key : text("ab cd") + left + left + ins) {
      console::feed(console, editor, console::translateKey(key));
    }
    ASSERT_TRUE(editor.insertMode);
    try {
      console::feed(console, editor, command);
    } catch (const base::BreakRequest&) {
      EXPECT_EQ(row.command, EditCommand::breakInput);
    }
    const bool keeps = keepInsertMode.contains(row.command);
    EXPECT_EQ(row.keepsInsertMode, keeps);
    EXPECT_EQ(editor.insertMode, keeps && row.command != EditCommand::toggleInsert);
  }
  for (int code = 0; code < 256; ++code) {
    const Meaning meaning = test_support::typedMeaning(static_cast<std::uint8_t>(code)).meaning;
    if (meaning > Meaning::nothing) {
      EXPECT_TRUE(listed.contains(meaning)) << "code " << code;
    }
  }
}

// A glyph typed or pasted as text enters its code when the key that gives
// that code does (⌂, 127, and ■, 254, included), and otherwise gives nothing
// and no bell: the glyphs of the edit commands' codes and of the codes that
// beep, and the three codes that the keyboard cannot enter.
TEST(TypedGlyphs, ThoseOfCodesThatEnterNoCharacterGiveNothing) {
  using Kind = console::KeyAction::Kind;
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const bool enters = test_support::typedMeaning(byte).meaning == Meaning::enters;
    const console::KeyAction expected =
        enters ? console::KeyAction{Kind::character, byte} : console::KeyAction{Kind::dropped, 0};
    EXPECT_EQ(console::translateKey(textCharKey(byte)), expected) << "code " << code;
  }
}

TEST_F(EditorFixture, FullLineInInsertModeRefusesTheNextCharacter) {
  type(std::vector<Key>{ins} + text(std::string(255, 'x')));
  EXPECT_EQ(pc.bellCount(), 0);
  type(text("y"));
  EXPECT_EQ(editor.inputLine, std::string(255, 'x'));
  EXPECT_EQ(pc.bellCount(), 1);
  type({right});  // Right at the end of a full line: a blank that does not fit
  EXPECT_EQ(pc.bellCount(), 2);
  EXPECT_EQ(editor.inputLine.size(), 255u);
}

TEST_F(EditorFixture, FullLineInOverwriteModeTakesCharactersOverExistingOnes) {
  type(text(std::string(255, 'x')) + home + text("ab"));
  EXPECT_EQ(editor.inputLine.substr(0, 3), "abx");
  EXPECT_EQ(pc.bellCount(), 0);
  type({end});
  type(text("z"));
  EXPECT_EQ(pc.bellCount(), 1);
  EXPECT_EQ(editor.inputLine.size(), 255u);
}

TEST_F(EditorFixture, TextThatWrapsIsBlankedWholeByEsc) {
  type(text(std::string(100, 'w')));
  EXPECT_EQ(pc.rowTrimmed(2), std::string(22, 'w'));
  type({esc});
  EXPECT_EQ(pc.rowTrimmed(1), "?");
  EXPECT_EQ(pc.rowTrimmed(2), "");
  EXPECT_EQ(console.screen.cursorRow, 1);
  EXPECT_EQ(console.screen.cursorColumn, 3);
}

TEST_F(EditorFixture, LineReachingLastColumnShowsCursorOnNextRow) {
  type(text(std::string(78, 'e')));
  EXPECT_EQ(pc.memory().at({1, 80}).character, 'e');
  EXPECT_EQ(console.screen.cursorRow, 2);
  EXPECT_EQ(console.screen.cursorColumn, 1);
  type({left});  // back onto the last character of the row above
  EXPECT_EQ(console.screen.cursorRow, 1);
  EXPECT_EQ(console.screen.cursorColumn, 80);
}

TEST_F(EditorFixture, LineReachingLastColumnOfBottomRowScrollsTheTextArea) {
  console.screen.cursorRow = 24;
  console.screen.cursorColumn = 3;
  pc.setCell({24, 1}, '?', 7);
  pc.clearTrace();
  type(text(std::string(78, 'e')));
  // The scroll, then the blank under the cursor in column 1 of the new row.
  const std::vector<std::string> last(pc.trace().end() - 2, pc.trace().end());
  EXPECT_EQ(last, (std::vector<std::string>{"scroll 1-24", "put 24,1  "}));
  EXPECT_EQ(pc.rowTrimmed(23), "? " + std::string(78, 'e'));
  EXPECT_EQ(console.screen.cursorRow, 24);
  EXPECT_EQ(console.screen.cursorColumn, 1);
}

TEST_F(EditorFixture, LeftOnlyMovesTheCursorAndRightRewritesWhatItPasses) {
  type(text("abcd"));
  pc.clearTrace();
  type({left, left});
  EXPECT_TRUE(pc.trace().empty());
  type({right});
  EXPECT_EQ(pc.trace(), (std::vector<std::string>{"put 1,5 c"}));
}

TEST_F(EditorFixture, KeyLineShowsKeyNumbersInFieldsOfEight) {
  type({charKey(20)});
  std::string expected(80, ' ');
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    expected.replace(static_cast<std::size_t>((key - 1) * 8), number.size(), number);
  }
  EXPECT_EQ(pc.row(25), expected);
  EXPECT_EQ(editor.inputLine, "");
  type({charKey(20)});
  EXPECT_EQ(pc.row(25), std::string(80, ' '));
}

TEST(EditorWidth40, KeyLineHasFiveKeys) {
  platform::sim::SimPc pc({40, 25});
  console::Console console(pc);
  console::openConsole(console);
  console::LineEditor editor = console::startLine(console);
  console::feed(console, editor, console::translateKey(charKey(20)));
  EXPECT_EQ(pc.rowTrimmed(25), "1       2       3       4       5");
}

TEST_F(EditorFixture, BreakMovesToTheEndAndUnwinds) {
  type(text("abc") + home);
  EXPECT_THROW(type({charKey(3)}), base::BreakRequest);
  EXPECT_EQ(console.screen.cursorColumn, 6);
}

struct ScreenEditFixture : ::testing::Test {
  platform::sim::SimPc pc;
  console::Console console{pc};
  std::string edit() {
    console::openConsole(console);
    console::clearScreen(console);
    console::printText(console, "? ", console::LineEnd::none);
    return console::editLine(console);
  }
};

TEST_F(ScreenEditFixture, KeysWaitingTogetherAreTakenInBatchesOfSixteen) {
  // 250 characters typed one at a time, then 20 at once in insert mode: the
  // first batch of 16 does not fit and is refused whole; the last 4 fit.
  pc.setPacedTyping(true);
  pc.typeKeys(text(std::string(250, 'a')) + ins);
  console::openConsole(console);
  console::clearScreen(console);
  console::LineEditor editor = console::startLine(console);
  for (int i = 0; i < 251; ++i) {
    console::feed(console, editor, console::translateKey(pc.waitKey()));
    console::enterTypedBatch(console, editor);
  }
  for (const Key& key : text(std::string(20, 'b'))) {
    console::feed(console, editor, console::translateKey(key));
  }
  console::enterTypedBatch(console, editor);
  EXPECT_EQ(editor.inputLine, std::string(250, 'a') + "bbbb");
  EXPECT_EQ(pc.bellCount(), 1);
}

TEST_F(ScreenEditFixture, CursorShownOnlyWhileAwaitedAndShapedByMode) {
  pc.setPacedTyping(true);
  pc.typeKeys(text("a") + ins + text("b") + enter);
  EXPECT_EQ(edit(), "ab");
  std::vector<std::string> shapes;
  for (const std::string& t : pc.trace()) {
    if (t.rfind("show", 0) == 0 || t == "hide") shapes.push_back(t);
  }
  // clearScreen hides it first; then it shows only while each key is awaited.
  EXPECT_EQ(shapes, (std::vector<std::string>{"hide", "show underline", "hide", "show underline",
                                              "hide", "show block", "hide", "show block", "hide"}));
  EXPECT_FALSE(pc.cursorVisible());
}

TEST_F(ScreenEditFixture, KeysTypedAheadAreTakenInOrderAcrossLines) {
  pc.typeKeys(text("first") + enter + text("second") + enter);
  EXPECT_EQ(edit(), "first");
  console::lineEnd(console);
  EXPECT_EQ(console::editLine(console), "second");
}

TEST_F(ScreenEditFixture, EnterOnAnUpperRowOfAWrappedLineEndsBelowThatRow) {
  pc.typeKeys(text(std::string(100, 'x')) + home + enter);
  EXPECT_EQ(edit(), std::string(100, 'x'));
  EXPECT_EQ(console.screen.cursorRow, 1);  // set back to where Enter was pressed
}

// Redirected standard input: each byte is the key that gives it.
struct ByteCase {
  const char* name;
  std::string bytes;
  std::string line;
  int bells;
};

class RedirectedBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(RedirectedBytes, AreKeysByTheirCodes) {
  platform::sim::SimPc pc;
  pc.redirectInput(GetParam().bytes);
  console::Console console(pc);
  console::openConsole(console);
  EXPECT_EQ(console::editLine(console), GetParam().line);
  EXPECT_EQ(pc.bellCount(), GetParam().bells);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, RedirectedBytes,
    ::testing::Values(
        ByteCase{"plain", "abc\r", "abc", 0}, ByteCase{"lf", "abc\n", "abc", 0},
        ByteCase{"esc",
                 "abc\x1b"
                 "d\r",
                 "d", 0},
        ByteCase{"backspace", "abc\x08\r", "ab", 0}, ByteCase{"tab", "ab\t|\r", "ab      |", 0},
        ByteCase{"home", "abc\x0bX\r", "Xbc", 0}, ByteCase{"insert", "abc\x0b\x12X\r", "Xabc", 0},
        ByteCase{"commands", "ab cd\x02\x02\x06\x05\r", "ab ", 0},
        ByteCase{"keyLineToggle", "a\x14\x14\r", "a", 0},
        ByteCase{"cursorMoves",
                 "abc\x1d\x1d\x1c"
                 "X\r",
                 "abX", 0},
        ByteCase{"endAfterHome",
                 "abc\x0b\x0e"
                 "d\r",
                 "abcd", 0},
        ByteCase{"eraseCtrlU", "abc\x15\r", "", 0},
        ByteCase{"beeps", "a" + redirectedBytes(Meaning::beeps) + "b\r", "ab",
                 static_cast<int>(redirectedBytes(Meaning::beeps).size())},
        ByteCase{"nulIs254", std::string("a\0b\r", 4),
                 "a\xfe"
                 "b",
                 0},
        ByteCase{"highBytes", "\x7f\xff\xfd\xe0\xf0\r", "\x7f\xff\xfd\xe0\xf0", 0},
        // The control codes that are characters.
        ByteCase{"otherControls", redirectedBytes(Meaning::enters, 32) + "\r",
                 redirectedBytes(Meaning::enters, 32), 0},
        // Batches of 16: 15 fit (240); the 16th would pass 255 and
        // is refused whole, and so is every later one that does not.
        ByteCase{"line256Keeps240", std::string(256, 'z') + "\r", std::string(240, 'z'), 1},
        ByteCase{"overLimitBatchesRefused", std::string(300, 'z') + "\r", std::string(252, 'z'),
                 3}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RedirectedInput, CrLfIsOneLineEndAndInputEndingIsErrorSixtyTwo) {
  platform::sim::SimPc pc;
  pc.redirectInput("c\r\n");
  console::Console console(pc);
  console::openConsole(console);
  EXPECT_EQ(console::editLine(console), "c");
  try {
    console::editLine(console);
    ADD_FAILURE() << "no error";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.code, 62);
  }
}

// A break while a byte of the redirected input is awaited (Ctrl+C at the
// console that is only the screen) is Ctrl+C's command, as the byte 3 is:
// the cursor to the line's end, then the break; nothing after it is read.
TEST(RedirectedInput, BreakWhileAByteIsAwaitedBreaksOffAsTheByteThreeDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::size_t> breakAfter;
  };
  for (const Case& c : {Case{"byte 3",
                             "abc\x0b\x03"
                             "d\r",
                             std::nullopt},
                        Case{"break event",
                             "abc\x0b"
                             "d\r",
                             4}}) {
    platform::sim::SimPc pc;
    pc.redirectInput(c.bytes);
    if (c.breakAfter) pc.breakInputAfter(*c.breakAfter);
    console::Console console(pc);
    console::openConsole(console);
    EXPECT_THROW(console::editLine(console), base::BreakRequest) << c.name;
    EXPECT_EQ(pc.rowTrimmed(1), "abc") << c.name;
    EXPECT_EQ(console.screen.cursorColumn, 4) << c.name;
    EXPECT_EQ(pc.readInputByte(), 'd') << c.name;
  }
}

TEST(RedirectedInput, LoneLineFeedsEndLinesEachButNotAfterCarriageReturn) {
  platform::sim::SimPc pc;
  pc.redirectInput("a\n\nb\r\n\r\rc\n");
  console::Console console(pc);
  console::openConsole(console);
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) lines.push_back(console::editLine(console));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "", "", "c"}));
}

// A redirected input that comes a byte at a time, the screen the console's:
// before each wait for the next byte the screen shows the line as it stands
// and the cursor, shaped by the mode, at the edit position, as for a key.
// Characters stay in the typed batch until a command enters them.
TEST(RedirectedInput, EachWaitShowsTheLineAndTheCursor) {
  platform::sim::SimPc pc;
  pc.redirectInput("abc\x0b\x12X\x14\r");  // Home, Ins, X, Ctrl+T, Enter
  pc.setPacedInput(true);
  console::Console console(pc);
  console::openConsole(console);
  console::clearScreen(console);
  console::printText(console, "? ", console::LineEnd::none);
  EXPECT_EQ(console::editLine(console), "Xabc");

  using platform::CursorShape;
  const std::string keyLine =
      "1       2       3       4       5       6       7       8       9       10";
  struct Wait {
    const char* after;
    std::string row;
    int column;
    CursorShape shape;
    std::string bottomRow;
  };
  const Wait waits[] = {
      {"the prompt", "?", 3, CursorShape::underline, ""},
      {"a", "?", 3, CursorShape::underline, ""},
      {"b", "?", 3, CursorShape::underline, ""},
      {"c", "?", 3, CursorShape::underline, ""},
      {"Home", "? abc", 3, CursorShape::underline, ""},
      {"Ins", "? abc", 3, CursorShape::block, ""},
      {"X", "? abc", 3, CursorShape::block, ""},
      {"Ctrl+T", "? Xabc", 4, CursorShape::block, keyLine},
  };
  const auto& shown = pc.shownAtInputWaits();
  ASSERT_EQ(shown.size(), std::size(waits));
  auto trimmed = [](std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Wait& w = waits[i];
    EXPECT_EQ(trimmed(shown[i].memory.rowText(1)), w.row) << "after " << w.after;
    EXPECT_TRUE(shown[i].cursorVisible) << "after " << w.after;
    EXPECT_EQ(shown[i].memory.cursor, (platform::CellPlace{1, w.column})) << "after " << w.after;
    EXPECT_EQ(shown[i].cursorShape, w.shape) << "after " << w.after;
    EXPECT_EQ(trimmed(shown[i].memory.rowText(25)), w.bottomRow) << "after " << w.after;
  }
  EXPECT_FALSE(pc.cursorVisible());
}

TEST(RedirectedOutput, KeyboardEchoOnScreenLineOnceToOutputLineEndToBoth) {
  platform::sim::SimPc pc;
  pc.redirectOutput();
  pc.typeKeys(text("ab") + backspace + text("c") + enter);
  console::Console console(pc);
  console::openConsole(console);
  console::clearScreen(console);
  console::promptedInput(console, "", console::oneTextItem);
  console::flushOutput(console);
  EXPECT_EQ(pc.output(), "? ac\r\n");
  EXPECT_EQ(pc.rowTrimmed(1), "ac");  // the echo, without the prompt that went to the file
  EXPECT_EQ(console.screen.cursorRow, 2);
}

TEST(RedirectedBoth, EchoGoesNowhere) {
  platform::sim::SimPc pc;
  pc.redirectOutput();
  pc.redirectInput("abc\r");
  console::Console console(pc);
  console::openConsole(console);
  const platform::TextMemory before = pc.memory();
  pc.clearTrace();
  EXPECT_EQ(console::editLine(console), "abc");
  for (const std::string& t : pc.trace()) EXPECT_EQ(t.rfind("put", 0), std::string::npos) << t;
  // Not a cell of the display changed, nor its cursor: the echo went nowhere.
  EXPECT_TRUE(pc.memory() == before) << "row 1: " << pc.rowTrimmed(1);
  EXPECT_EQ(pc.cursor(), before.cursor);
}

}  // namespace
