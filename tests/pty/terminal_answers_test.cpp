// The real binary on terminals that answer its start-up questions as xterm,
// kitty, VTE and the Linux console do, or not at all, late, and cut into
// pieces as a slow link delivers them; and held up while a key's sequence
// arrives. Nothing of an answer may enter the line or reach the shell, and
// no typed key may be lost or changed by a would-be answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pty/hostile_checks.h"
#include "pty/pty_harness.h"

namespace {

using hostile::lastCursorStyle;
using pty_test::Answerer;
using pty_test::AnswerTiming;
using pty_test::Launch;
using pty_test::TerminalOptions;

// A case's name, as the tests' names show it.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class TerminalAnswers : public hostile::QuizOnPty {
 protected:
  // Until every answer has been sent and the program has nothing more to
  // say: answers may bring more questions.
  void letAnswersCome() {
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(t().waitUntil([&] { return !t().answersScheduled(); }, 10000));
      t().settle(150);
    }
  }
  bool promptShown() { return waitForLine(6, "?", 3); }
};

// --- A run that ends before the answers come ------------------------------------

struct EndCase {
  const char* name;
  Answerer answerer;
  AnswerTiming timing;
  std::string input;       // standard input from a file of these bytes; empty: the keyboard
  std::string givenStyle;  // the DECSCUSR given back, when the keyboard is read
  int signal = 0;          // sent at the first prompt instead of typing the replies
};

class RunEndsBeforeTheAnswers : public TerminalAnswers,
                                public ::testing::WithParamInterface<EndCase> {};

std::string wholeQuiz() {
  std::string replies;
  for (const std::string& reply : hostile::rightAnswers) replies += reply + "\r";
  return replies + "\r";
}

// The end waits for the answers still to come and reads them, so that none
// is left for the shell (echoed as ^[[?1;2c and run as a command), and the
// cursor style that arrived at the end is the one given back.
TEST_P(RunEndsBeforeTheAnswers, NothingIsLeftForTheShell) {
  const EndCase& c = GetParam();
  Launch launch;
  std::string file;
  if (!c.input.empty()) {
    file = hostile::temporaryFile(c.input == "-" ? std::string() : c.input);
    launch.inputFile = file;
  }
  startQuiz(TerminalOptions{.answerer = c.answerer, .timing = c.timing}, launch);
  if (c.input.empty()) {
    ASSERT_TRUE(promptShown());
    if (c.signal != 0) {
      t().signal(c.signal);
    } else {
      t().type(wholeQuiz());
    }
  }
  ASSERT_TRUE(t().waitForExit(10000));
  if (!file.empty()) std::remove(file.c_str());
  const std::size_t atExit = t().outputSize();
  letAnswersCome();
  if (c.signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(t().waitStatus()) && WTERMSIG(t().waitStatus()) == c.signal);
  } else {
    EXPECT_TRUE(WIFEXITED(t().waitStatus()) && WEXITSTATUS(t().waitStatus()) == 0);
  }
  // An answer left behind is echoed by the terminal's own mode, and held for
  // the shell's next read.
  EXPECT_EQ(t().output().substr(atExit), "") << "echoed for the shell";
  EXPECT_EQ(t().unreadInput(), 0) << "left for the shell";
  if (c.input.empty()) {
    EXPECT_EQ(lastCursorStyle(t().output()), c.givenStyle);
  }
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, RunEndsBeforeTheAnswers,
    ::testing::Values(
        EndCase{"XtermNoInput", Answerer::xterm, {.delayMs = 400}, "-", ""},
        EndCase{"KittyNoInput", Answerer::kitty, {.delayMs = 400}, "-", ""},
        EndCase{"XtermRepliesFromAFile", Answerer::xterm, {.delayMs = 400}, wholeQuiz(), ""},
        EndCase{"XtermCutAnswersNoInput",
                Answerer::xterm,
                {.delayMs = 100, .cutAfter = 1, .gapMs = 300},
                "-",
                ""},
        EndCase{"XtermTypedAhead", Answerer::xterm, {.delayMs = 400}, "", "2"},
        EndCase{"KittyTypedAhead", Answerer::kitty, {.delayMs = 400}, "", "0"},
        EndCase{"VteTypedAhead", Answerer::vte, {.delayMs = 400}, "", "0"},
        EndCase{"SilentTypedAhead", Answerer::none, {}, "", "0"},
        EndCase{"XtermTerminated", Answerer::xterm, {.delayMs = 400}, "", "2", SIGTERM},
        EndCase{"KittyHungUp", Answerer::kitty, {.delayMs = 400}, "", "0", SIGHUP},
        EndCase{"XtermCutAndQuit",
                Answerer::xterm,
                {.delayMs = 100, .cutAfter = 3, .gapMs = 200},
                "",
                "2",
                SIGQUIT}),
    caseName<EndCase>);

// The state letter of process `pid` ("T" while stopped), from /proc.
char processState(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(file, line);
  const std::size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? '?' : line[paren + 2];
}

// A stop from outside before the answers came: they are read while the
// terminal is given back, not left for the shell that takes it meanwhile,
// and the cursor style they brought is the one given back.
TEST_F(TerminalAnswers, AStopWaitsForTheAnswersToo) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
  // A job of a shell with job control, so that the stop is not discarded as
  // it is for a process group that no shell would continue.
  Launch shell;
  shell.arguments = {"/bin/bash", "-m", "-c", std::string(MVQ_BINARY) + "; sleep 30"};
  startQuiz(TerminalOptions{.answerer = Answerer::xterm, .timing = {.delayMs = 400}}, shell);
  ASSERT_TRUE(promptShown());
  const pid_t quiz = t().foregroundGroup();
  ASSERT_NE(quiz, t().pid());
  kill(quiz, SIGTSTP);
  ASSERT_TRUE(t().waitUntil([&] { return processState(quiz) == 'T'; }));
  const std::size_t atStop = t().outputSize();
  letAnswersCome();
  // The shell reports the stop; no answer is echoed after it.
  const std::string afterStop = t().output().substr(atStop);
  EXPECT_EQ(afterStop.find("^["), std::string::npos) << "echoed for the shell: " << afterStop;
  EXPECT_EQ(t().unreadInput(), 0) << "left for the shell";
  EXPECT_EQ(lastCursorStyle(t().output()), "2");
  kill(quiz, SIGKILL);
  t().signal(SIGKILL);
  ASSERT_TRUE(t().waitForExit());
}

// --- An answer cut and its rest delayed ------------------------------------------

// What each terminal's answers make the program do: the setting it then
// switches on, and the cursor style it gives back at the end.
struct AnswerEffect {
  Answerer answerer;
  std::string_view switchedOn;
  std::string_view givenStyle;
};
constexpr AnswerEffect answerEffects[] = {
    {Answerer::xterm, "\x1b[?1036h", "2"},  // metaSendsEscape; the steady block
    {Answerer::kitty, "\x1b[>1u",
     "0"},  // the keyboard protocol; its blinking block: the configured cursor
    {Answerer::vte, "\x1b[?1036h", "0"},  // metaSendsEscape; no style answered
};

const AnswerEffect& effectOf(Answerer answerer) {
  for (const AnswerEffect& e : answerEffects) {
    if (e.answerer == answerer) return e;
  }
  throw std::logic_error("no effect listed for the terminal");
}

struct CutCase {
  const char* name;
  Answerer answerer;
  std::size_t cutAfter;
  // An answer cut right after its ESC, its rest later than the escape
  // delay: the ESC alone was the Esc key, which emptied the line.
  bool escTaken = false;
  AnswerTiming timing = {.delayMs = 300, .gapMs = 200};
};

void PrintTo(const CutCase& c, std::ostream* out) {
  *out << c.name;
}

class CutAnswers : public TerminalAnswers, public ::testing::WithParamInterface<CutCase> {};

// Keys typed before the answers, the answers cut after a few bytes with
// their rest 200 ms later, then another key: the line holds the keys alone
// (or, where the ESC came alone, what was typed after it), no bell rang, and
// each answer was taken.
TEST_P(CutAnswers, AreTakenWholeAndTypeNothing) {
  const CutCase& c = GetParam();
  const AnswerEffect& effect = effectOf(c.answerer);
  startQuiz(TerminalOptions{.answerer = c.answerer,
                            .timing = {.delayMs = c.timing.delayMs,
                                       .cutAfter = c.cutAfter,
                                       .gapMs = c.timing.gapMs,
                                       .byteGapMs = c.timing.byteGapMs}});
  ASSERT_TRUE(promptShown());
  t().type("ab");
  ASSERT_TRUE(waitForLine(6, "? ab", 5));
  letAnswersCome();
  t().type("c");
  const std::string line = c.escTaken ? "? c" : "? abc";
  ASSERT_TRUE(waitForLine(6, line, static_cast<int>(line.size()) + 1))
      << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().bells(), 0);
  EXPECT_NE(t().output().find(effect.switchedOn), std::string::npos) << "the answer was lost";
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  EXPECT_EQ(lastCursorStyle(t().output()), effect.givenStyle);
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
}

// The answers that start a second or more after their questions, cut after
// ESC [ (or their ESC) with the rest 60 ms later, and a relay that holds the
// terminal's bytes, then passes one every 60 or 100 ms.
constexpr AnswerTiming late = {.delayMs = 1000, .gapMs = 60};
constexpr AnswerTiming relay60 = {.delayMs = 1500, .byteGapMs = 60};
constexpr AnswerTiming relay100 = {.delayMs = 1500, .byteGapMs = 100};

INSTANTIATE_TEST_SUITE_P(
    Scripted, CutAnswers,
    ::testing::Values(CutCase{"XtermAfterEsc", Answerer::xterm, 1, true},
                      CutCase{"XtermAfterIntroducer", Answerer::xterm, 2},
                      CutCase{"XtermAfterThree", Answerer::xterm, 3},
                      CutCase{"XtermInTheMiddle", Answerer::xterm, 6},
                      CutCase{"XtermBeforeTheEnd", Answerer::xterm, 9},
                      CutCase{"KittyAfterEsc", Answerer::kitty, 1, true},
                      CutCase{"KittyAfterThree", Answerer::kitty, 3},
                      CutCase{"VteAfterEsc", Answerer::vte, 1, true},
                      CutCase{"VteInTheMiddle", Answerer::vte, 5},
                      CutCase{"XtermLateAfterIntroducer", Answerer::xterm, 2, false, late},
                      CutCase{"XtermLateAfterEsc", Answerer::xterm, 1, true, late},
                      CutCase{"KittyLateAfterIntroducer", Answerer::kitty, 2, false, late},
                      CutCase{"VteLateAfterIntroducer", Answerer::vte, 2, false, late},
                      CutCase{"XtermRelayed", Answerer::xterm, 0, true, relay60},
                      CutCase{"KittyRelayed", Answerer::kitty, 0, true, relay100}),
    caseName<CutCase>);

// --- Esc right before an answer ---------------------------------------------------

struct EscCase {
  const char* name;
  std::string answer;
};

void PrintTo(const EscCase& c, std::ostream* out) {
  *out << c.name;
}

class EscBeforeALateAnswer : public TerminalAnswers,
                             public ::testing::WithParamInterface<EscCase> {};

// On a terminal that answers late (here one that has not answered yet, so
// that every question is outstanding), Esc and an answer that comes with it
// are the Esc key and the answer: the line is emptied, nothing is typed and
// no bell rings.
TEST_P(EscBeforeALateAnswer, IsTheEscKey) {
  const EscCase& c = GetParam();
  startQuiz(TerminalOptions{.answerer = Answerer::none});
  ASSERT_TRUE(promptShown());
  t().type("ab");
  ASSERT_TRUE(waitForLine(6, "? ab", 5));
  t().type("\x1b" + c.answer);
  EXPECT_TRUE(waitForLine(6, "?", 3)) << ::testing::PrintToString(t().rows());
  t().type("c");
  ASSERT_TRUE(waitForLine(6, "? c", 4)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().bells(), 0);
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Scripted, EscBeforeALateAnswer,
                         ::testing::Values(EscCase{"KittyFlags", "\x1b[?0u"},
                                           EscCase{"ModeState", "\x1b[?1036;2$y"},
                                           EscCase{"DeviceAttributes", "\x1b[?62;22c"},
                                           EscCase{"CursorStyle", "\x1bP1$r2 q\x1b\\"}),
                         caseName<EscCase>);

// Keys typed while the shell still ran, Esc last, and the terminal's
// answers at once (as tmux answers, the first a control sequence): the Esc
// empties what was typed before it.
TEST_F(TerminalAnswers, EscTypedBeforeTheStartIsTheEscKey) {
  Launch launch;
  // The shell takes one byte in raw mode, then the quiz starts with the rest
  // of what was typed waiting.
  launch.arguments = {"/bin/sh", "-c",
                      "dd bs=1 count=1 of=/dev/null 2>/dev/null; exec " + std::string(MVQ_BINARY)};
  startQuiz(TerminalOptions{.rawMode = true, .answerer = Answerer::kitty}, launch);
  t().type("xab\x1b");
  ASSERT_TRUE(promptShown());
  t().type("c");
  EXPECT_TRUE(waitForLine(6, "? c", 4)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().bells(), 0);
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
}

// --- Alt+P while the cursor style's answer may still come ------------------------

struct AltPCase {
  const char* name;
  Answerer answerer;
  int delayMs;
  std::string typed;
  std::string line;
  int bells;
};

class AltPWhileAnswersAwaited : public TerminalAnswers,
                                public ::testing::WithParamInterface<AltPCase> {};

// ESC P begins the cursor style's answer, and is Alt+P (a bell) as soon as
// a byte shows that no answer follows: nothing typed behind it is held or
// dropped.
TEST_P(AltPWhileAnswersAwaited, IsAltPAndKeepsTheKeysBehind) {
  const AltPCase& c = GetParam();
  startQuiz(TerminalOptions{.answerer = c.answerer, .timing = {.delayMs = c.delayMs}});
  ASSERT_TRUE(promptShown());
  t().type(c.typed);
  ASSERT_TRUE(t().waitUntil([&] { return t().bells() >= c.bells && t().row(6) == c.line; }))
      << ::testing::PrintToString(t().rows()) << " bells " << t().bells();
  letAnswersCome();
  EXPECT_EQ(t().row(6), c.line);
  EXPECT_EQ(t().bells(), c.bells);
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
}

std::string repeated(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, AltPWhileAnswersAwaited,
    ::testing::Values(AltPCase{"SilentThenLetters", Answerer::none, 0,
                               "\x1bP" + std::string(70, 'a'), "? " + std::string(70, 'a'), 1},
                      AltPCase{"SilentHeldDown", Answerer::none, 0, repeated("\x1bP", 10), "?", 10},
                      AltPCase{"SilentWithCtrlG", Answerer::none, 0, "\x1bP\x07", "?", 2},
                      AltPCase{"SilentThenDigits", Answerer::none, 0, "\x1bP1x", "? 1x", 1},
                      AltPCase{"DistantXterm", Answerer::xterm, 500, "\x1bP" + std::string(20, 'a'),
                               "? " + std::string(20, 'a'), 1}),
    caseName<AltPCase>);

// --- The program held up while a key's sequence arrives --------------------------

struct HoldUpCase {
  const char* name;
  std::string first;  // read by the program before it is held up
  std::string rest;   // arrives while it is held up
  std::string line;   // after "abc", the key and "x"
};

// Whether process `pid` is blocked in ppoll() with a time limit, as while it
// holds the beginning of a key, or without one, as while it waits for the
// next key (read from /proc, tried for up to a second).
bool waitsInPoll(pid_t pid, bool withTimeLimit) {
  constexpr int ppollCall = 271;
  for (int tries = 0; tries < 1'000'000; ++tries) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    int number = 0;
    std::string fds;
    std::string count;
    std::string limit;
    if (file >> number >> fds >> count >> limit && number == ppollCall &&
        (limit != "0x0") == withTimeLimit) {
      return true;
    }
  }
  return false;
}

bool waitsWithTimeLimit(pid_t pid) {
  return waitsInPoll(pid, true);
}

class HeldUpBetweenReads : public TerminalAnswers,
                           public ::testing::WithParamInterface<HoldUpCase> {};

// The program reads the first part of a key, is stopped for 100 ms while the
// rest arrives, and goes on: the rest was waiting when it looked again, so
// the key is whole (not Esc, or Alt with a letter, and the rest typed).
TEST_P(HeldUpBetweenReads, TheKeyIsWhole) {
  const HoldUpCase& c = GetParam();
  startQuiz();
  ASSERT_TRUE(promptShown());
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    t().type(
        "\x15"
        "abc");  // Ctrl+U empties the line of the trial before
    ASSERT_TRUE(waitForLine(6, "? abc", 6));
    t().type(c.first);
    // Stopped once it has read the first part and waits for the rest.
    ASSERT_TRUE(waitsWithTimeLimit(t().pid()));
    t().signal(SIGSTOP);
    t().type(c.rest);
    usleep(100'000);
    t().signal(SIGCONT);
    t().type("x");
    EXPECT_TRUE(t().waitUntil([&] { return t().row(6) == c.line; }))
        << ::testing::PrintToString(t().rows());
  }
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Scripted, HeldUpBetweenReads,
                         ::testing::Values(HoldUpCase{"Left", "\x1b", "OD", "? abx"},
                                           HoldUpCase{"LeftCutLater", "\x1bO", "D", "? abx"},
                                           HoldUpCase{"Home", "\x1b", "OH", "? xbc"},
                                           HoldUpCase{"Del", "\x1bOD\x1b[3", "~", "? abx"}),
                         caseName<HoldUpCase>);

// --- A character whose bytes come apart ---------------------------------------

// In a set of more than one byte a character, the first byte of one is held
// however long the next takes: the program waits for it with no time limit,
// and the character is whole when it comes (Shift-JIS's ±, 0x81 and "}").
TEST_F(TerminalAnswers, ACharacterWaitsForItsNextByteWithoutLimit) {
  const std::string locales = MVQ_TEST_LOCALES;
  if (locales.empty()) GTEST_SKIP() << "no locales generated (install locales)";
  Launch launch;
  launch.environment = {"TERM=xterm-256color", "LANG=ja_JP.SJIS", "LOCPATH=" + locales,
                        "PATH=/usr/bin:/bin"};
  launch.outputFile = hostile::temporaryFile("");
  startQuiz(TerminalOptions{.answerer = Answerer::xterm}, launch);
  ASSERT_TRUE(t().waitUntil([&] { return t().cursor().visible; }));
  t().type("a\x81");
  ASSERT_TRUE(t().waitUntil([&] { return t().unreadInput() == 0; }));
  EXPECT_TRUE(waitsInPoll(t().pid(), false));
  t().type("}z\r");
  const std::string line = "? a\xF1z\r\n";
  EXPECT_TRUE(t().waitUntil([&] {
    return hostile::fileText(launch.outputFile).find(line) != std::string::npos;
  })) << ::testing::PrintToString(hostile::fileText(launch.outputFile));
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  std::remove(launch.outputFile.c_str());
}

}  // namespace
