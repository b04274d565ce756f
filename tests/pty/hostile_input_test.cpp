// The real binary on a pseudo-terminal fed input that no user types but a
// terminal or a file can send: every byte value, lines of a megabyte, escape
// sequences cut off or malformed, invalid UTF-8, and a flood of resizes while
// typing. After each: no crash, the normal end with exit status 0, no byte of
// the screen's content on the terminal as a control code, and the screen the
// quiz should show.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pty/hostile_checks.h"
#include "pty/pty_harness.h"
#include "support/code_meaning.h"

namespace {

using hostile::shownAs;
using hostile::Transcript;
using pty_test::Launch;
using pty_test::PtyTerminal;
using pty_test::TerminalOptions;

using hostile::blockShape;
using hostile::underlineShape;

std::vector<std::string> environmentWith(const char* lang) {
  return {"TERM=xterm-256color", std::string("LANG=") + lang, "PATH=/usr/bin:/bin"};
}

class HostileInput : public hostile::QuizOnPty {};

// --- Every byte value typed on the terminal -------------------------------------

// What typing "x", the byte, "y" at an empty line leaves on the prompt's row:
// the row's text, the cursor's column, the bells, and the modes it switched.
struct ByteOutcome {
  std::string row;
  int column;
  int bells = 0;
  bool insertMode = false;
  bool keyLine = false;
};

// The terminal's byte as a key: ESC starts Alt with the "y" after it, which
// beeps; 127 is the Backspace key; a lone byte above 127 is no character in
// UTF-8, nor in ASCII (the C locale). Any other byte is the key that gives it.
ByteOutcome outcomeOfTyped(std::uint8_t byte, bool utf8) {
  using test_support::Meaning;
  if (byte == 27) return {"? x", 4, 1};
  const Meaning meaning = byte == 127   ? Meaning::deleteLeft
                          : byte >= 128 ? Meaning::nothing
                                        : test_support::typedMeaning(byte).meaning;
  const test_support::TypedBetween between =
      test_support::typedBetween(meaning, shownAs(byte, utf8));
  std::string row = "? " + between.line;
  while (row.back() == ' ') row.pop_back();
  const int cells = meaning == Meaning::enters ? 3 : static_cast<int>(between.line.size());
  return {row, 3 + cells, between.bells, between.insertMode, between.keyLine};
}

class EveryByteTyped : public HostileInput, public ::testing::WithParamInterface<bool> {};

// Each byte, 3 (the break key) and 13 (Enter) last, between two characters
// on an empty line; then the line is emptied again with Ctrl+U.
TEST_P(EveryByteTyped, ActsAsItsKeyAndShowsOnlyGlyphs) {
  const bool utf8 = GetParam();
  Launch launch;
  launch.environment = environmentWith(utf8 ? "C.UTF-8" : "C");
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(waitForLine(6, "?", 3));
  for (int code = 0; code < 256; ++code) {
    if (code == 3 || code == 13) continue;
    const auto byte = static_cast<std::uint8_t>(code);
    const ByteOutcome outcome = outcomeOfTyped(byte, utf8);
    const int bells = t().bells();
    t().type(std::string("x") + static_cast<char>(byte) + "y");
    ASSERT_TRUE(t().waitUntil([&] {
      const pty_test::Cursor c = t().cursor();
      return t().row(6) == outcome.row && c.visible && c.row == 6 && c.column == outcome.column &&
             c.shape == (outcome.insertMode ? blockShape : underlineShape) &&
             t().bells() == bells + outcome.bells &&
             t().row(25).starts_with("1 ") == outcome.keyLine;
    })) << "byte "
        << code << ": " << ::testing::PrintToString(t().rows()) << " bells " << t().bells() - bells;
    t().type(outcome.keyLine ? "\x15\x14" : "\x15");
    ASSERT_TRUE(t().waitUntil([&] {
      return t().row(6) == "?" && t().row(25).empty() && t().cursor().column == 3 &&
             t().cursor().shape == underlineShape;
    })) << "after byte "
        << code;
  }
  // Enter ends the line and the next key goes to the next one.
  Transcript transcript;
  t().type("x\ry");
  transcript.reply("x");
  ASSERT_TRUE(waitForLine(11, "? y", 4)) << ::testing::PrintToString(t().rows());
  t().type("\x15");
  ASSERT_TRUE(waitForPromptOf(transcript));
  finishQuiz(transcript, 1);
  hostile::expectNoControlCodeShown(t(), utf8);
}

INSTANTIATE_TEST_SUITE_P(Locales, EveryByteTyped, ::testing::Values(true, false),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param ? "Utf8" : "C");
                         });

// Every code that a UTF-8 terminal can send as a character: the glyphs of the
// page typed as Unicode enter their codes and show as themselves; α, ≡ and ²
// (224, 240, 253) are codes the keyboard cannot enter. The glyphs of control
// codes that are edit commands act as those commands and are left out here.
TEST_F(HostileInput, EveryGlyphTypedAsUnicodeEntersItsCode) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  std::string typed;
  std::string shown;
  int glyphsShown = 0;
  for (int code = 1; code < 256; ++code) {
    const bool enters = test_support::typedMeaning(static_cast<std::uint8_t>(code)).meaning ==
                        test_support::Meaning::enters;
    if ((code >= 32 && code < 127) || (code < 128 && !enters)) continue;
    typed += hostile::utf8(hostile::cp437[code]);
    if (enters) {
      shown += hostile::utf8(hostile::cp437[code]);
      ++glyphsShown;
    }
  }
  t().type(typed);
  Transcript transcript;
  transcript.reply(shown);
  // After "? ": 78 glyphs on the prompt's row, the rest on the next, the
  // cursor after them.
  ASSERT_GT(glyphsShown, 78);
  ASSERT_LT(glyphsShown, 78 + 80);
  const std::vector<std::string> area = transcript.textArea(24);
  ASSERT_TRUE(waitForLine(7, area[6], glyphsShown - 78 + 1))
      << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().row(6), area[5]);
  t().type("\r");
  ASSERT_TRUE(waitForPromptOf(transcript)) << ::testing::PrintToString(t().rows());
  finishQuiz(transcript, 1);
  hostile::expectNoControlCodeShown(t());
}

// --- Lines of a megabyte ---------------------------------------------------------

// Codes that a line can hold: printable ASCII and the control codes that are
// characters, with neither a comma nor a double quote (so that the line is
// one item); with `high`, the codes above 127 that a redirected input enters.
std::string lineAlphabet(bool high) {
  std::string codes;
  for (int c = 1; c < (high ? 256 : 127); ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    const test_support::CodeMeaning meaning =
        c < 127 ? test_support::typedMeaning(code) : test_support::redirectedMeaning(code);
    if (meaning == test_support::CodeMeaning{test_support::Meaning::enters, code} && c != ',' &&
        c != '"') {
      codes.push_back(static_cast<char>(c));
    }
  }
  return codes;
}

std::string megabyteOf(const std::string& alphabet) {
  std::string line(1 << 20, ' ');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = alphabet[i % alphabet.size()];
  return line;
}

// A megabyte typed without a line end, as fast as the terminal takes it. The
// line takes batches of typed keys until one would pass 255 characters (so
// at least 240 of them, in order), and every later batch that would is
// refused with a bell; the screen then shows the line, and the rest of the
// run goes on as usual.
TEST_F(HostileInput, MegabyteLineTypedAsFastAsTheTerminalTakesIt) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  const std::string alphabet = lineAlphabet(false);
  const std::string flood = megabyteOf(alphabet);
  ASSERT_NO_FATAL_FAILURE(readAllSent());
  const long long read = t().programBytesRead();
  ASSERT_TRUE(hostile::typeFlood(t(), flood));
  // Every key taken, and the next one awaited: the line's end, where the
  // cursor stands once the last key is taken, is all written.
  ASSERT_TRUE(t().waitUntil(
      [&] {
        return t().programBytesRead() >= read + static_cast<long long>(flood.size()) &&
               hostile::waitsWithoutTimeLimit(t().pid());
      },
      20000));
  ASSERT_TRUE(t().catchUp());
  ASSERT_TRUE(t().cursor().visible && t().cursor().row == 9 && t().bells() > 0)
      << ::testing::PrintToString(t().rows());
  const pty_test::Cursor end = t().cursor();
  const int length = (end.row - 6) * 80 + end.column - 3;
  EXPECT_GE(length, 240);
  EXPECT_LE(length, 255);
  Transcript transcript;
  transcript.reply(shownAs(flood.substr(0, 240)));
  const std::vector<std::string> area = transcript.textArea(24);
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(t().row(row), area[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_TRUE(t().row(9).starts_with(area[8])) << t().row(9);
  for (int column = 3; column < end.column; ++column) {
    const char32_t c = t().cellCharacter(9, column);
    bool inAlphabet = false;
    for (char code : alphabet)
      inAlphabet = inAlphabet || hostile::cp437[static_cast<std::uint8_t>(code)] == c;
    EXPECT_TRUE(inAlphabet) << "column " << column;
  }
  // Emptied, and the quiz goes on.
  t().type("\x15");
  ASSERT_TRUE(t().waitUntil([&] {
    return t().row(6) == "?" && t().row(7).empty() && t().row(9).empty() &&
           t().cursor().column == 3;
  }));
  Transcript fresh;
  finishQuiz(fresh, 0);
  hostile::expectNoControlCodeShown(t());
}

// --- Escape sequences cut off or malformed, and invalid UTF-8 ------------------------

struct TypedCase {
  const char* name;
  std::string typed;  // at an empty line
  std::string row;    // the prompt's row afterwards
  int column;
  int bells = 0;
};

std::vector<TypedCase> malformedInput() {
  const std::string many(200, '9');
  std::string manyFields;
  for (int i = 0; i < 100; ++i) manyFields += "1;";
  return {
      // Complete sequences that are no key: dropped whole, never entered.
      {"UnknownTildeNumber", "a\x1b[99~b", "? ab", 5},
      {"UnknownFinalByte", "a\x1b[1;5Xb", "? ab", 5},
      {"TooManyParameters", "a\x1b[1;2;3;4;5;6;7Ab", "? ab", 5},
      {"HugeParameter", "a\x1b[" + many + "~b", "? ab", 5},
      {"OverLongSequence", "a\x1b[" + manyFields + "Ab", "? ab", 5},
      {"OverLongReply", "a\x1b[?" + manyFields + "cb", "? ab", 5},
      {"IntermediateBytes", "a\x1b[1 !Db", "? ab", 5},
      {"MarkerInsideParameters", "a\x1b[1<2Db", "? ab", 5},
      {"DeviceAttributesReply", "a\x1b[?62;22cb", "? ab", 5},
      {"SecondaryAttributesReply", "a\x1b[>1;10;0cb", "? ab", 5},
      {"KittyFlagsReply", "a\x1b[?1ub", "? ab", 5},
      {"UnexpectedCursorReport", "a\x1b[12;40Rb", "? ab", 5},
      {"PageCursorReport", "a\x1b[?12;40;1Rb", "? ab", 5},
      {"MousePress", "a\x1b[<0;10;5Mb", "? ab", 5},
      {"MouseRelease", "a\x1b[<0;10;5mb", "? ab", 5},
      {"FocusIn", "a\x1b[Ib", "? ab", 5},
      {"FocusOut", "a\x1b[Ob", "? ab", 5},
      {"UnknownSs3", "a\x1bOzb", "? ab", 5},
      {"Ss3WithThreeParameters", "a\x1bO1;2;3Pb", "? ab", 5},
      {"UnknownLinuxConsoleKey", "a\x1b[[Zb", "? ab", 5},
      {"KittyBeyondUnicode", "a\x1b[99999999ub", "? ab", 5},
      {"KittySurrogate", "a\x1b[55296ub", "? ab", 5},
      {"KittyPrivateUseKey", "a\x1b[57441;2ub", "? ab", 5},
      {"KittyKeyRelease", "a\x1b[97;1:3ub", "? ab", 5},
      {"KittyKeyZero", "a\x1b[0ub", "? ab", 5},
      {"CtrlWithoutControlCode", "a\x1b[27;5;8364~b", "? ab", 5},
      {"PasteMarkers", "a\x1b[200~xyz\x1b[201~b", "? axyzb", 8},
      // Sequences cut off by a byte that cannot continue them: the part
      // before is dropped and the byte is taken afresh.
      {"CsiCutByCharacter", "a\x1b[1;5\xC3\xA9", "? a\u00E9", 5},
      {"CsiIntroducerCutByCharacter", "a\x1b[\xC3\xA9", "? a\u00E9", 5},
      {"LinuxIntroducerCutByCharacter", "a\x1b[[\xC3\xA9", "? a\u00E9", 5},
      {"ReplyCutByCharacter", "a\x1b[?1\xC3\xA9", "? a\u00E9", 5},
      {"OverLongCutByCharacter", "a\x1b[" + many + "\xC3\xA9", "? a\u00E9", 5},
      {"CsiCutByControlCharacter", "a\x1b[1;5\x01", "? a\u263A", 5},
      {"CsiCutByNextKey", "a\x1b[1;5\x1b[Db", "? b", 4},
      {"Ss3CutByCharacter", "a\x1bO\xC3\xA9", "? a\u00E9", 5, 1},  // Alt+O
      {"Ss3CutByNextKey", "a\x1bO\x1b[Db", "? b", 4, 1},
      // Invalid UTF-8 gives no character; what follows it is taken as usual.
      {"LoneContinuationBytes",
       "a\x80\xBF\x9B\x8F"
       "b",
       "? ab", 5},
      {"OverlongSlash",
       "a\xC0\xAF"
       "b",
       "? ab", 5},
      {"OverlongNul",
       "a\xC0\x80"
       "b",
       "? ab", 5},
      {"OverlongThreeBytes",
       "a\xE0\x80\xAF"
       "b",
       "? ab", 5},
      {"Surrogate",
       "a\xED\xA0\x80"
       "b",
       "? ab", 5},
      {"BeyondUnicode",
       "a\xF4\x90\x80\x80"
       "b",
       "? ab", 5},
      {"InvalidLeadBytes",
       "a\xF5\xF8\xFC\xFE\xFF"
       "b",
       "? ab", 5},
      {"TruncatedTwoBytes",
       "a\xC3"
       "b",
       "? ab", 5},
      {"TruncatedThreeBytes",
       "a\xE2\x96"
       "b",
       "? ab", 5},
      {"TruncatedFourBytes",
       "a\xF0\x9F\x98"
       "b",
       "? ab", 5},
      {"CharactersNotInThePage", "a\u20AC\U0001F600b", "? ab", 5},
      {"CodesTheKeyboardCannotEnter", "a\u03B1\u2261\u00B2b", "? ab", 5},
      {"ValidAroundInvalid",
       "a\xC3\xA9\xC3"
       "b\xC3\xB1",
       "? a\u00E9b\u00F1", 7},
  };
}

TEST_F(HostileInput, MalformedSequencesAndInvalidUtf8EnterNothing) {
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  for (const TypedCase& c : malformedInput()) {
    SCOPED_TRACE(c.name);
    const int bells = t().bells();
    t().type(c.typed);
    ASSERT_TRUE(t().waitUntil([&] {
      const pty_test::Cursor at = t().cursor();
      return t().row(6) == c.row && at.visible && at.row == 6 && at.column == c.column &&
             t().bells() == bells + c.bells;
    })) << ::testing::PrintToString(t().rows())
        << " bells " << t().bells() - bells;
    t().type("\x15");
    ASSERT_TRUE(waitForLine(6, "?", 3));
  }
  Transcript transcript;
  finishQuiz(transcript, 0);
  hostile::expectNoControlCodeShown(t());
}

// A sequence cut off with nothing after it is decided once the escape delay
// has passed: a key where the bytes so far are one (ESC alone is Esc, ESC O
// is Alt+O), nothing otherwise. Each is typed after "a"; once the program
// waits with nothing held, "b" follows.
TEST_F(HostileInput, SequencesCutOffAreDecidedAfterTheEscapeDelay) {
  struct CutOff {
    const char* name;
    std::string typed;
    std::string decided;  // the prompt's row once decided
    int bells;
    std::string row;  // after "b"
    int column;
  };
  const CutOff cases[] = {
      {"CsiParameters", "a\x1b[1;", "? a", 0, "? ab", 5},
      {"CsiIntroducer", "a\x1b[", "? a", 0, "? ab", 5},
      {"ReplyIntroducer", "a\x1b[?", "? a", 0, "? ab", 5},
      {"LinuxIntroducer", "a\x1b[[", "? a", 0, "? ab", 5},
      {"OverLongParameters", "a\x1b[" + std::string(100, '1'), "? a", 0, "? ab", 5},
      {"Ss3Introducer", "a\x1bO", "? a", 1, "? ab", 5},
      {"LoneEsc", "a\x1b", "?", 0, "? b", 4},
      {"TwoEscs", "a\x1b\x1b", "?", 0, "? b", 4},
      {"TwoOfThreeUtf8Bytes", "a\xE2\x96", "? a", 0, "? ab", 5},
      {"OneOfTwoUtf8Bytes", "a\xC3", "? a", 0, "? ab", 5},
      {"ThreeOfFourUtf8Bytes", "a\xF0\x9F\x98", "? a", 0, "? ab", 5},
  };
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to wait on";
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  ASSERT_NO_FATAL_FAILURE(readAllSent());
  for (const CutOff& c : cases) {
    SCOPED_TRACE(c.name);
    const int bells = t().bells();
    const long long read = t().programBytesRead();
    t().type(c.typed);
    // Decided: the program has read every byte typed and waits with no time
    // limit (a held byte would make it wait for the escape delay). The row
    // alone can hold the expected text before the bytes are even read, so it
    // is read once all that the program wrote by then has come.
    ASSERT_TRUE(t().waitUntil([&] {
      return t().programBytesRead() >= read + static_cast<long long>(c.typed.size()) &&
             hostile::waitsWithoutTimeLimit(t().pid());
    })) << ::testing::PrintToString(t().rows());
    ASSERT_TRUE(t().catchUp());
    ASSERT_EQ(t().row(6), c.decided);
    ASSERT_EQ(t().bells(), bells + c.bells);
    t().type("b");
    ASSERT_TRUE(waitForLine(6, c.row, c.column)) << ::testing::PrintToString(t().rows());
    t().type("\x15");
    ASSERT_TRUE(waitForLine(6, "?", 3));
  }
  Transcript transcript;
  finishQuiz(transcript, 0);
  hostile::expectNoControlCodeShown(t());
}

// --- The terminal's answers to the start-up's questions -------------------------------

// Answers that no terminal should give, in place of the real ones: a cursor
// report far outside any screen and an over-long device attributes reply,
// with keys typed before and between them. The keys are kept, in order.
TEST_F(HostileInput, HostileAnswersAtStartUpKeepTheTypedKeys) {
  startQuiz({.rows = 25, .columns = 80, .holdAnswers = true});
  ASSERT_TRUE(t().waitUntil([&] { return t().output().find("\x1b[c") != std::string::npos; }));
  std::string attributes = "\x1b[?";
  for (int i = 0; i < 100; ++i) attributes += "62;";
  t().type(
      "x\x1b[999999999;999999999R"
      "y" +
      attributes +
      "c"
      "z");
  ASSERT_TRUE(waitForLine(6, "? xyz", 6)) << ::testing::PrintToString(t().rows());
  t().type("\x15");
  ASSERT_TRUE(waitForLine(6, "?", 3));
  Transcript fresh;
  finishQuiz(fresh, 0);
  hostile::expectNoControlCodeShown(t());
}

// A terminal that answers only after the first screen is up: its answers to
// the start-up questions (the cursor style, the device attributes) arrive
// among the keys and enter nothing, sound nothing.
TEST_F(HostileInput, LateAnswersEnterNothing) {
  startQuiz({.rows = 25, .columns = 80, .holdAnswers = true});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  const int bells = t().bells();
  t().releaseAnswers();
  t().type("ab");
  ASSERT_TRUE(waitForLine(6, "? ab", 5)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().bells(), bells);
  t().type("\x15");
  ASSERT_TRUE(waitForLine(6, "?", 3));
  Transcript transcript;
  finishQuiz(transcript, 0);
  hostile::expectNoControlCodeShown(t());
}

// --- A flood of resizes while typing ------------------------------------------------

// Each typed key comes with a resize to another size, tiny ones and ones the
// display cannot use included, and some with a bare SIGWINCH or a size the
// emulator does not follow (none at all, or absurdly large). Back at 80 x 25
// the whole model is drawn again: every key arrived, in order.
TEST_F(HostileInput, ResizeFloodWhileTypingKeepsEveryKeyAndRedraws) {
  struct Size {
    int rows;
    int columns;
  };
  const Size sizes[] = {{24, 80}, {10, 40}, {3, 10},  {1, 1},   {50, 132},
                        {25, 79}, {5, 39},  {4, 200}, {30, 100}};
  startQuiz({.rows = 25, .columns = 80});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  std::string typed;
  for (int i = 0; i < 120; ++i) {
    const char key = static_cast<char>('a' + i % 26);
    typed += key;
    t().type(std::string(1, key));
    const Size& size = sizes[static_cast<std::size_t>(i) % std::size(sizes)];
    t().resize(size.rows, size.columns);
    if (i % 3 == 0) t().signal(SIGWINCH);
    if (i % 10 == 5) {
      // A size the terminal reports without the emulator following it.
      winsize odd = {};
      if (i % 20 == 5) {
        odd.ws_row = 65535;
        odd.ws_col = 65535;
      }
      ioctl(t().masterFd(), TIOCSWINSZ, &odd);
    }
    t().pump(0);
  }
  t().resize(25, 80);
  Transcript transcript;
  transcript.reply(typed);
  std::vector<std::string> area = transcript.textArea(24);
  // Still in the line: the cursor after its last key, at row 7, column 43.
  ASSERT_TRUE(t().waitUntil([&] {
    for (int row = 1; row <= 7; ++row) {
      if (t().row(row) != area[static_cast<std::size_t>(row - 1)]) return false;
    }
    const pty_test::Cursor c = t().cursor();
    return c.visible && c.row == 7 && c.column == 43;
  })) << ::testing::PrintToString(t().rows());
  for (int row = 8; row <= 25; ++row) EXPECT_EQ(t().row(row), "") << "row " << row;
  t().type("\r");
  ASSERT_TRUE(waitForPromptOf(transcript));
  finishQuiz(transcript, 1);
  hostile::expectNoControlCodeShown(t());
}

// --- The same from a redirected input, drawn on the terminal --------------------------

// Every byte value from a file, each between two characters on a line that
// is then refused ("x", the byte, "y,z" holds two items): the echo of every
// byte that enters a character shows as that character's glyph, and the quiz
// then goes on to its normal end. The bytes that break off or end a line are
// left out.
TEST_F(HostileInput, EveryByteFromARedirectedInputShowsAsItsGlyph) {
  using test_support::Meaning;
  std::string input;
  std::vector<std::pair<int, std::uint8_t>> characters;  // a byte, the character it enters
  for (int code = 0; code < 256; ++code) {
    const test_support::CodeMeaning meaning =
        test_support::redirectedMeaning(static_cast<std::uint8_t>(code));
    if (meaning.meaning == Meaning::breakInput || meaning.meaning == Meaning::finishLine) continue;
    input += std::string("x") + static_cast<char>(code) + "y,z\r";
    if (meaning.meaning == Meaning::enters) characters.emplace_back(code, meaning.entered);
  }
  for (const std::string& answer : hostile::rightAnswers) input += answer + "\r";
  input += "bye\r";
  Launch launch;
  launch.inputFile = hostile::temporaryFile(input);
  startQuiz({.rows = 25, .columns = 80}, launch);
  Transcript transcript;
  for (const std::string& answer : hostile::rightAnswers) transcript.reply(answer);
  transcript.reply("bye");
  expectNormalEnd(transcript);
  hostile::expectNoControlCodeShown(t());
  for (const auto& [code, character] : characters) {
    const std::string shown = shownAs(character, true);
    EXPECT_NE(t().output().find("x" + shown + "y,z"), std::string::npos) << "code " << code;
  }
  std::remove(launch.inputFile.c_str());
}

// A megabyte as the final line of a redirected input: its first 240
// characters are the line (15 batches of 16; every later batch is refused),
// shown over four rows, and the run ends normally.
TEST_F(HostileInput, MegabyteLineFromARedirectedInputShowsItsFirst240Characters) {
  const std::string flood = megabyteOf(lineAlphabet(true));
  std::string input;
  for (const std::string& answer : hostile::rightAnswers) input += answer + "\r";
  input += flood + "\r";
  Launch launch;
  launch.inputFile = hostile::temporaryFile(input);
  startQuiz({.rows = 25, .columns = 80}, launch);
  Transcript transcript;
  for (const std::string& answer : hostile::rightAnswers) transcript.reply(answer);
  transcript.reply(shownAs(flood.substr(0, 240)));
  ASSERT_TRUE(t().waitForExit(20000));
  expectNormalEnd(transcript);
  EXPECT_GT(t().bells(), 0);
  hostile::expectNoControlCodeShown(t());
  std::remove(launch.inputFile.c_str());
}

}  // namespace
