// The real binary on a pseudo-terminal, read back through libvterm: what the
// quiz draws, how typing echoes, the scroll, the end, the signals, a resize
// and the kitty keyboard protocol.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm_keycodes.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "pty/pty_harness.h"
#include "support/case_names.h"
#include "support/files.h"
#include "support/message_texts.h"
#include "support/quiz_script.h"

namespace {

using test_support::PrintTo;

using pty_test::Launch;
using pty_test::PtyTerminal;
using pty_test::TerminalOptions;
using test_support::breakText;
using test_support::hitAnyKey;

constexpr const char* binary = MVQ_BINARY;

// The rows of the first screen, as the quiz draws them.
const char* const firstQuestion = script::questions[0].text;
const char* const firstChoices = script::questions[0].choices;
const std::vector<std::string>& answers = script::rightAnswers;

constexpr int underlineShape = 2;  // VTERM_PROP_CURSORSHAPE_UNDERLINE
constexpr int blockShape = 1;

std::string repeat(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

class QuizOnTerminal : public ::testing::Test {
 protected:
  void startQuiz(TerminalOptions options = {}, Launch launch = {}) {
    terminal_ = std::make_unique<PtyTerminal>(options);
    before_ = terminal_->slaveMode();
    launch.arguments = {binary};
    terminal_->start(launch);
  }
  PtyTerminal& t() { return *terminal_; }

  // Waits for the prompt of a reply: the cursor shown right after "? ".
  pty_test::Waited waitForPrompt(int row) {
    return t().waitUntil([&] {
      const pty_test::Cursor c = t().cursor();
      return c.visible && c.row == row && c.column == 3 && t().row(row) == "?";
    });
  }
  pty_test::Waited waitForCursor(int row, int column) {
    return t().waitUntil([&] {
      const pty_test::Cursor c = t().cursor();
      return c.visible && c.row == row && c.column == column;
    });
  }

  // The cursor keys and the keypad send their normal forms again (the run
  // had them in application mode).
  void expectKeypadGivenBack() {
    EXPECT_EQ(t().keySent(VTERM_KEY_UP), "\x1b[A");
    EXPECT_EQ(t().keySent(VTERM_KEY_KP_1), "1");
  }

  void expectModeGivenBack() {
    EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()))
        << "the terminal mode after the run differs from before it";
  }

  std::unique_ptr<PtyTerminal> terminal_;
  termios before_ = {};
};

// --- The first screen, typing and the line's wrap, at 80 x 25 and 80 x 24 ---

class QuizAtSize : public QuizOnTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(QuizAtSize, FirstScreenShowsTitleQuestionChoicesAndPrompt) {
  startQuiz({.rows = GetParam(), .columns = 80});
  ASSERT_TRUE(waitForPrompt(6)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().row(1), "Mirvaket Quiz");
  EXPECT_EQ(t().row(2), "");
  EXPECT_EQ(t().row(3), firstQuestion);
  EXPECT_EQ(t().row(4), "");
  EXPECT_EQ(t().row(5), firstChoices);
  for (int row = 7; row <= GetParam(); ++row) EXPECT_EQ(t().row(row), "") << "row " << row;
  const pty_test::Cursor c = t().cursor();
  EXPECT_EQ(c.shape, underlineShape);
  EXPECT_TRUE(t().cellHasDefaultColours(1, 1));
  // The normal screen: the program never switches to the alternate one.
  EXPECT_EQ(t().output().find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(t().output().find("\x1b[?47h"), std::string::npos);
}

TEST_P(QuizAtSize, TypedKeysEchoAndControlCodesShowAsGlyphs) {
  startQuiz({.rows = GetParam(), .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  t().type("abc");
  ASSERT_TRUE(waitForCursor(6, 6));
  EXPECT_EQ(t().row(6), "? abc");
  // Ctrl+A is a character: the glyph of code 1, never the raw byte.
  t().type("\x01");
  ASSERT_TRUE(waitForCursor(6, 7));
  EXPECT_EQ(t().row(6), "? abc\u263A");
  // Backspace takes it away again; Ins switches to the block cursor.
  t().type("\x7f");
  ASSERT_TRUE(waitForCursor(6, 6));
  EXPECT_EQ(t().row(6), "? abc");
  t().type("\x1b[2~");
  ASSERT_TRUE(t().waitUntil([&] { return t().cursor().shape == blockShape; }));
}

TEST_P(QuizAtSize, LineReachingColumn80PutsCursorAtColumn1OfNextRow) {
  startQuiz({.rows = GetParam(), .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  t().type(repeat('x', 78));
  ASSERT_TRUE(waitForCursor(7, 1)) << t().cursor().row << "," << t().cursor().column;
  EXPECT_EQ(t().row(6), "? " + repeat('x', 78));
  EXPECT_EQ(t().row(7), "");
  t().type("y");
  ASSERT_TRUE(waitForCursor(7, 2));
  EXPECT_EQ(t().row(7), "y");
}

INSTANTIATE_TEST_SUITE_P(Terminals, QuizAtSize, ::testing::Values(25, 24),
                         [](const auto& testInfo) {
                           return "Rows" + std::to_string(testInfo.param);
                         });

// --- The scroll of the text area ---

// Questions take five rows each from row 2 on; the fifth question's rows
// scroll the text area. The key line, switched on with Ctrl+T, stands on the
// bottom row, which the scroll never moves.
TEST_F(QuizOnTerminal, ScrollMovesTextAreaAndLeavesBottomRow) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  t().type("\x14");  // Ctrl+T: the key line on row 25
  ASSERT_TRUE(t().waitUntil([&] { return t().row(25).rfind("1", 0) == 0; }));
  const std::string keyLine = t().row(25);
  EXPECT_THAT(keyLine, ::testing::StartsWith("1       2       3"));
  for (int q = 0; q < 3; ++q) {
    t().type(answers[q] + "\r");
    ASSERT_TRUE(waitForPrompt(11 + 5 * q)) << q;
  }
  // The fifth question's five rows need two rows more than the text area has.
  const std::size_t before = t().outputSize();
  t().type(answers[3] + "\r");
  ASSERT_TRUE(waitForPrompt(24)) << ::testing::PrintToString(t().rows());
  // "Mirvaket Quiz" and the empty row below it went up and away.
  EXPECT_EQ(t().row(1), firstQuestion);
  EXPECT_EQ(t().row(2), "");
  EXPECT_THAT(t().row(21), ::testing::StartsWith("5. At what temperature"));
  EXPECT_EQ(t().row(25), keyLine);
  // A scroll inside the region of rows 1 to 24, not a redraw of the area.
  const std::string scrollBytes = t().output().substr(before);
  EXPECT_NE(scrollBytes.find("\x1b[1;24r"), std::string::npos);
  EXPECT_LT(scrollBytes.size(), 400u) << "the scroll redrew the text area";
}

// --- The end of a run ---

TEST_F(QuizOnTerminal, NormalEndLeavesLastScreenAndGivesTerminalBack) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  for (const std::string& answer : answers) {
    t().type(answer + "\r");
    t().waitUntil([&] { return t().cursor().visible && t().cursor().column == 3; });
  }
  ASSERT_TRUE(t().waitForText("Code: kavro"));
  t().type("bye\r");
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  // What the quiz drew stays; the cursor stands below the last reply.
  int scoreRow = 0;
  for (int row = 1; row <= 25; ++row) {
    if (t().row(row) == "Score:  10 /10") scoreRow = row;
  }
  ASSERT_NE(scoreRow, 0) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().row(scoreRow + 1), "Thank you for playing our little game! :)");
  EXPECT_EQ(t().row(scoreRow + 4), "? bye");
  const pty_test::Cursor c = t().cursor();
  EXPECT_EQ(c.row, scoreRow + 5);
  EXPECT_EQ(c.column, 1);
  EXPECT_TRUE(c.visible);
  expectModeGivenBack();
  // No scroll region is left behind: the last DECSTBM written resets it.
  EXPECT_NE(t().output().rfind("\x1b[r"), std::string::npos);
  EXPECT_GT(t().output().rfind("\x1b[r"), t().output().rfind("\x1b[1;24r"));
  expectKeypadGivenBack();
}

class QuizEndedBySignal : public QuizOnTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(QuizEndedBySignal, GivesTerminalBackThenEndsBySameSignal) {
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = true});
  ASSERT_TRUE(waitForPrompt(6));
  t().type("ab");
  ASSERT_TRUE(waitForCursor(6, 5));
  const std::size_t before = t().outputSize();
  t().signal(GetParam());
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFSIGNALED(t().waitStatus()));
  EXPECT_EQ(WTERMSIG(t().waitStatus()), GetParam());
  expectModeGivenBack();
  const std::string end = t().output().substr(before);
  EXPECT_NE(end.find("\x1b[<u"), std::string::npos) << "kitty keyboard mode left on";
  EXPECT_EQ(t().cursor().shape, blockShape) << "cursor shape not given back";
  EXPECT_TRUE(t().cursor().blink);
  EXPECT_TRUE(t().cursor().visible);
  EXPECT_EQ(t().row(6), "? ab");
  expectKeypadGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuizEndedBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param == SIGTERM  ? "Term"
                                              : testInfo.param == SIGHUP ? "Hup"
                                                                         : "Quit");
                         });

// A terminal that hangs up (its window closed) under a program that ignores
// SIGHUP: the key wait ends with the end of input and the run ends with its
// report and status 0. (A hung-up terminal has no mode left to compare.)
TEST_F(QuizOnTerminal, HangUpEndsTheRunWithStatusZero) {
  Launch launch;
  launch.ignoreHangUp = true;
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(waitForPrompt(6));
  t().type("ab");
  ASSERT_TRUE(waitForCursor(6, 5));
  t().hangUp();
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
}

// --- A resize: the whole model drawn again, the model keeping its size ---

TEST_F(QuizOnTerminal, ResizeDrawsWholeModelAgain) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  t().type("abc");
  ASSERT_TRUE(waitForCursor(6, 6));
  const std::vector<std::string> shown = t().rows();
  t().resize(30, 100);
  // A terminal may lose its picture when resized; this one loses all of it.
  t().scribble("\x1b[H\x1b[2J");
  ASSERT_TRUE(t().waitUntil([&] { return t().row(1) == "Mirvaket Quiz"; }));
  ASSERT_TRUE(waitForCursor(6, 6));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(t().row(row), shown[row - 1]) << "row " << row;
  // Typing goes on in the model of 80 columns.
  t().type(repeat('z', 75));
  ASSERT_TRUE(waitForCursor(7, 1));
}

// --- The kitty keyboard protocol ---

TEST_F(QuizOnTerminal, KittyTerminalGetsDisambiguateModeAndEscIsImmediate) {
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = true});
  ASSERT_TRUE(waitForPrompt(6));
  // Switched on when the terminal's answer comes, which the first screen
  // does not wait for.
  EXPECT_TRUE(t().waitUntil([&] { return t().output().find("\x1b[>1u") != std::string::npos; }));
  t().type("abc");
  ASSERT_TRUE(waitForCursor(6, 6));
  t().type("\x1b[27u");  // Esc, as the protocol sends it
  ASSERT_TRUE(waitForCursor(6, 3));
  EXPECT_EQ(t().row(6), "?");
}

TEST_F(QuizOnTerminal, TerminalWithoutKittyKeepsLegacyKeysAndLoneEscIsEsc) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  EXPECT_EQ(t().output().find("\x1b[>1u"), std::string::npos);
  t().type("abc");
  ASSERT_TRUE(waitForCursor(6, 6));
  t().type("\x1b");
  ASSERT_TRUE(waitForCursor(6, 3));
  EXPECT_EQ(t().row(6), "?");
}

// Keys typed while the start-up's questions to the terminal are still
// unanswered are kept, in order, for the first line.
class AnswersAwaited : public QuizOnTerminal, public ::testing::WithParamInterface<bool> {};

TEST_P(AnswersAwaited, KeysTypedMeanwhileAreKeptInOrder) {
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = GetParam(), .holdAnswers = true});
  ASSERT_TRUE(t().waitUntil([&] { return t().output().find("\x1b[c") != std::string::npos; }));
  t().type("xyz");
  t().releaseAnswers();
  ASSERT_TRUE(waitForCursor(6, 6)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().row(6), "? xyz");
  // The kitty protocol is switched on when its answer comes: before a key
  // typed after the answers is echoed.
  t().type("q");
  ASSERT_TRUE(waitForCursor(6, 7)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().row(6), "? xyzq");
  EXPECT_EQ(t().output().find("\x1b[>1u") != std::string::npos, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Terminals, AnswersAwaited, ::testing::Values(false, true),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param ? "Kitty" : "Legacy");
                         });

// --- SIGINT from outside ---

// While a line is typed it is the break key: "*Break*" behind the typed
// text and the exit prompt below it. During the prompt's pause no key is
// awaited, and a second SIGINT ends the run as SIGTERM would.
TEST_F(QuizOnTerminal, InterruptWhileTypingIsBreakAndOtherwiseEndsTheRun) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  t().type("abc");
  ASSERT_TRUE(waitForCursor(6, 6));
  t().signal(SIGINT);
  ASSERT_TRUE(t().waitForText(hitAnyKey));
  EXPECT_EQ(t().row(6), "? abc" + breakText);
  EXPECT_EQ(t().row(7), hitAnyKey);
  t().signal(SIGINT);
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFSIGNALED(t().waitStatus()));
  EXPECT_EQ(WTERMSIG(t().waitStatus()), SIGINT);
  expectModeGivenBack();
}

TEST_F(QuizOnTerminal, KeyAfterThePauseEndsTheExitPromptWithStatusZero) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForPrompt(6));
  t().type("ab\x03");  // Ctrl+C, a key in raw input
  ASSERT_TRUE(t().waitForText(hitAnyKey));
  EXPECT_EQ(t().row(6), "? ab" + breakText);
  // Past the prompt's pause, which discards the keys typed in it: the
  // program waits for a key.
  ASSERT_TRUE(t().waitUntil([&] { return pty_test::waitsWithoutTimeLimit(t().programPid()); }));
  t().type("x");
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  EXPECT_EQ(t().cursor().row, 8);
  EXPECT_EQ(t().cursor().column, 1);
  expectModeGivenBack();
}

// --- A terminal of 40 to 79 columns gets the 40-column display ---

TEST_F(QuizOnTerminal, FortyColumnDisplayOnNarrowTerminal) {
  startQuiz({.rows = 20, .columns = 60});
  ASSERT_TRUE(waitForPrompt(8)) << ::testing::PrintToString(t().rows());
  const std::string question = firstQuestion;
  EXPECT_EQ(t().row(3), question.substr(0, 40));
  EXPECT_EQ(t().row(4), question.substr(40));
  EXPECT_EQ(t().row(6), firstChoices);
  EXPECT_EQ(t().row(8), "?");
  for (int row = 1; row <= 20; ++row) EXPECT_LE(t().row(row).size(), 40u) << "row " << row;
}

// --- Terminals too small, which are refused, and runs that touch no terminal ---
// (A terminal that cannot place the cursor runs a transcript: transcript_test.)

struct Refused {
  const char* name;
  int rows;
  int columns;
  const char* term;
  const char* says;
};

class RefusedTerminal : public QuizOnTerminal, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedTerminal, OneLineAndStatusZeroAndModeUntouched) {
  const Refused& r = GetParam();
  Launch launch;
  launch.environment = {"LANG=C.UTF-8"};
  if (*r.term != 0) launch.environment.push_back(std::string("TERM=") + r.term);
  startQuiz({.rows = r.rows, .columns = r.columns}, launch);
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  EXPECT_THAT(t().output(), ::testing::HasSubstr(r.says));
  EXPECT_EQ(std::count(t().output().begin(), t().output().end(), '\n'), 1) << t().output();
  expectModeGivenBack();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RefusedTerminal,
    ::testing::Values(Refused{"Narrow", 25, 39, "xterm", "needs at least 40 columns and 5 rows"},
                      Refused{"Low", 4, 80, "xterm", "needs at least 40 columns and 5 rows"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

using test_support::fileText;
using test_support::temporaryFile;

TEST_F(QuizOnTerminal, NeitherStreamATerminalTouchesNoTerminal) {
  Launch launch;
  launch.inputFile = temporaryFile("C\rB\rC\rA\rA\rB\rC\rB\rC\rA\rx\r");
  launch.outputFile = temporaryFile("");
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(t().waitForExit());
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  EXPECT_EQ(t().output(), "");
  EXPECT_THAT(fileText(launch.outputFile), ::testing::HasSubstr("Score:  10 /10\r\n"));
  expectModeGivenBack();
  std::remove(launch.inputFile.c_str());
  std::remove(launch.outputFile.c_str());
}

// Standard input from a file, standard output the terminal: the screen is
// the terminal and shows the whole quiz, the replies echoed from the file.
TEST_F(QuizOnTerminal, RedirectedInputDrawsOnTheTerminal) {
  Launch launch;
  launch.inputFile = temporaryFile("C\rB\rC\rA\rA\rB\rC\rB\rC\rA\rbye\r");
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  EXPECT_TRUE(t().screenContains("Score:  10 /10")) << ::testing::PrintToString(t().rows());
  EXPECT_TRUE(t().screenContains("? bye"));
  expectModeGivenBack();
  std::remove(launch.inputFile.c_str());
}

// Standard output to a file, the keyboard the terminal: the texts go to the
// file, the echo of the typed keys to the terminal.
TEST_F(QuizOnTerminal, RedirectedOutputEchoesOnTheTerminal) {
  Launch launch;
  launch.outputFile = temporaryFile("");
  startQuiz({.rows = 25, .columns = 80}, launch);
  // The cursor drawn by the quiz, not the terminal's own (a block).
  ASSERT_TRUE(t().waitUntil([&] { return t().cursor().shape == underlineShape; }));
  t().type("abc");
  ASSERT_TRUE(t().waitForText("abc"));
  EXPECT_FALSE(t().screenContains("Mirvaket Quiz"));
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  EXPECT_THAT(fileText(launch.outputFile), ::testing::HasSubstr("Mirvaket Quiz\r\n"));
  expectModeGivenBack();
  std::remove(launch.outputFile.c_str());
}

// --- Typing in the locale's character set ---------------------------------------

// A reply typed in a locale's own set, and the bytes of the line that
// standard output (a file) receives: each character that code page 437
// holds as its code, one that the page lacks (日) as nothing, and no byte of
// a character of more than one byte as a character of its own.
struct TypedInLocale {
  const char* name;
  const char* locale;
  bool generated;     // one of the locales the build generates
  std::string typed;  // between "a" and "z"
  std::string line;   // between "a" and "z"
};

void PrintTo(const TypedInLocale& c, std::ostream* out) {
  *out << c.locale;
}

class TypingInLocale : public QuizOnTerminal,
                       public ::testing::WithParamInterface<TypedInLocale> {};

TEST_P(TypingInLocale, EachCharacterEntersItsCodePageCode) {
  const TypedInLocale& c = GetParam();
  const std::string locales = MVQ_TEST_LOCALES;
  if (c.generated && locales.empty()) GTEST_SKIP() << "no locales generated (install locales)";
  Launch launch;
  launch.environment = {"TERM=xterm-256color", std::string("LANG=") + c.locale,
                        "LOCPATH=" + locales, "PATH=/usr/bin:/bin"};
  launch.outputFile = temporaryFile("");
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(t().waitUntil([&] { return t().cursor().shape == underlineShape; }));
  t().type("a" + c.typed + "z\r");
  const std::string line = "? a" + c.line + "z\r\n";
  EXPECT_TRUE(t().waitUntil([&] {
    return fileText(launch.outputFile).find(line) != std::string::npos;
  })) << ::testing::PrintToString(fileText(launch.outputFile));
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  expectModeGivenBack();
  std::remove(launch.outputFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TypingInLocale,
    ::testing::Values(
        // é, 日
        TypedInLocale{"Utf8", "C.UTF-8", false, "\xC3\xA9\xE6\x97\xA5", "\x82"},
        TypedInLocale{"Ascii", "C", false, "\xE9", ""},
        TypedInLocale{"Latin1", "de_DE.ISO-8859-1", false, "\xE9", "\x82"},
        TypedInLocale{"Koi8r", "ru_RU.KOI8-R", false, "\x80", "\xC4"},  // ─
        TypedInLocale{"EucJp", "ja_JP.EUC-JP", true, "\x8F\xAB\xB1\xC6\xFC", "\x82"},
        // ± (0x81 "}"), 日; Shift-JIS has no é
        TypedInLocale{"ShiftJis", "ja_JP.SJIS", true, "\x81\x7D\x93\xFA", "\xF1"},
        // é, Ç (0x81 "0" 0x87 "5"), 日
        TypedInLocale{"Gb18030", "zh_CN.GB18030", true, "\xA8\xA6\x81\x30\x87\x35\xC8\xD5",
                      "\x82\x80"},
        // ° (0xA2 "X"), 日; Big5 has no é, and the locale's name no set
        TypedInLocale{"Big5", "zh_TW", true, "\xA2\x58\xA4\xE9", "\xF8"},
        TypedInLocale{"Big5Hkscs", "zh_HK.BIG5-HKSCS", true, "\x88\x6D", "\x82"}),  // é
    [](const ::testing::TestParamInfo<TypedInLocale>& param) { return param.param.name; });

}  // namespace
