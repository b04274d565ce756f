// The quiz on a pseudo-terminal in the situations a terminal meets besides
// a plain run: stopped and continued by the shell's job control, keys that
// do not come from the terminal (only standard output is the terminal), a
// line typed before the start, a terminal that answers nothing or late, a
// locale that is not UTF-8, a terminal smaller than the display after a
// resize, and the keyboard and cursor settings that the run takes over and
// gives back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm_keycodes.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pty/hostile_checks.h"
#include "pty/pty_harness.h"
#include "support/case_names.h"
#include "support/message_texts.h"

namespace {

using test_support::PrintTo;

using hostile::Transcript;
using pty_test::Launch;
using pty_test::PtyTerminal;
using pty_test::TerminalOptions;

using hostile::blockShape;
using hostile::lastCursorStyle;
using hostile::underlineShape;

class TerminalSituations : public hostile::QuizOnPty {
 protected:
  // The cursor keys' and the keypad's application modes, as the keys the
  // emulator sends show them.
  bool keypadInApplicationMode() {
    return t().keySent(VTERM_KEY_UP) == "\x1bOA" && t().keySent(VTERM_KEY_KP_1) == "\x1bOq";
  }
  bool keypadInNormalMode() {
    return t().keySent(VTERM_KEY_UP) == "\x1b[A" && t().keySent(VTERM_KEY_KP_1) == "1";
  }
  // Ends the run by `signal`, or with 0 by Ctrl+C and a key after the exit
  // prompt's pause.
  void endBy(int signal) {
    if (signal != 0) {
      t().signal(signal);
      return;
    }
    t().type("\x03");
    ASSERT_TRUE(t().waitForText(test_support::hitAnyKey));
    // Past the pause that discards what is typed in it.
    ASSERT_TRUE(t().waitUntil([&] { return pty_test::waitsWithoutTimeLimit(t().programPid()); }));
    t().type("x");
  }
};

// Whether process `pid` is blocked in poll() or ppoll(), with any time limit.
bool blockedInPoll(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  file >> number;
  return number == "7" || number == "271";
}

// --- Job control: stopped by SIGTSTP, continued by the shell's fg -------------------

struct Shell {
  const char* name;
  std::vector<std::string> arguments;
};

class JobControl : public TerminalSituations, public ::testing::WithParamInterface<Shell> {
 protected:
  void TearDown() override {
    if (quiz_ > 0) kill(quiz_, SIGKILL);
  }
  pty_test::Waited waitForShellPrompt() {
    return t().waitUntil([&] {
      return t().foregroundGroup() == t().pid() && t().row(t().cursor().row).ends_with("$");
    });
  }
  pid_t quiz_ = -1;
};

// The quiz runs as a job of an interactive shell, with a line half typed in
// insert mode. `kill -TSTP` stops it: the shell's prompt comes back on a
// terminal in the mode the shell left it, with the whole screen to scroll,
// the cursor shown with the terminal's own style, and every other setting
// of the run given back. `fg` takes the terminal again: the whole
// screen is drawn anew, and the line goes on where it was, in insert mode.
TEST_P(JobControl, StopGivesTheTerminalBackAndFgTakesItAgain) {
  if (access(GetParam().arguments[0].c_str(), X_OK) != 0) GTEST_SKIP() << "no " << GetParam().name;
  terminal_ = std::make_unique<PtyTerminal>(
      TerminalOptions{.rows = 25, .columns = 80, .metaSendsEscapeState = 2});
  before_ = t().slaveMode();
  Launch shell;
  shell.arguments = GetParam().arguments;
  shell.environment = pty_test::standardEnvironment();
  shell.environment.push_back("PS1=$ ");
  shell.environment.push_back("ENV=/dev/null");
  t().start(shell);
  ASSERT_TRUE(waitForShellPrompt()) << ::testing::PrintToString(t().rows());
  t().type(std::string(MVQ_BINARY) + "\r");
  Transcript transcript;
  ASSERT_TRUE(waitForPromptOf(transcript)) << ::testing::PrintToString(t().rows());
  quiz_ = t().foregroundGroup();
  ASSERT_NE(quiz_, t().pid());
  ASSERT_TRUE(t().waitUntil([&] { return keypadInApplicationMode(); }));

  t().type("abcd\x1b[D\x1b[D\x1b[2~");  // Left twice, Insert
  transcript.typing("abcd");
  ASSERT_TRUE(t().waitUntil([&] {
    const pty_test::Cursor c = t().cursor();
    return t().row(6) == "? abcd" && c.visible && c.row == 6 && c.column == 5 &&
           c.shape == blockShape;
  }));
  const std::vector<std::string> quizRows = t().rows();
  const std::size_t beforeStop = t().outputSize();

  ASSERT_EQ(kill(quiz_, SIGTSTP), 0);
  ASSERT_TRUE(waitForShellPrompt()) << ::testing::PrintToString(t().rows());
  if (std::string(GetParam().name) == "sh") {
    // dash leaves the terminal as the job left it: the mode found at the start.
    EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  }
  const pty_test::Cursor stopped = t().cursor();
  EXPECT_TRUE(stopped.visible);
  EXPECT_EQ(stopped.shape, blockShape);  // libvterm's own blinking block
  EXPECT_TRUE(stopped.blink);
  EXPECT_TRUE(keypadInNormalMode());
  const std::string givenBack = t().output().substr(beforeStop);
  for (const char* undo : {"\x1b[>4m", "\x1b[?1036l"}) {
    EXPECT_NE(givenBack.find(undo), std::string::npos) << ::testing::PrintToString(undo);
  }
  // The shell's output scrolls the whole screen, the bottom row included,
  // and each line starts at the left edge.
  t().type("i=0; while [ $i -lt 30 ]; do echo line$i; i=$((i+1)); done\r");
  ASSERT_TRUE(t().waitUntil([&] { return t().row(24) == "line29" && t().row(25) == "$"; }))
      << ::testing::PrintToString(t().rows());

  const std::size_t beforeFg = t().outputSize();
  t().type("fg\r");
  ASSERT_TRUE(t().waitUntil([&] {
    const pty_test::Cursor c = t().cursor();
    return t().rows() == quizRows && c.visible && c.row == 6 && c.column == 5 &&
           c.shape == blockShape;
  })) << ::testing::PrintToString(t().rows());
  const termios running = t().slaveMode();
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_TRUE(keypadInApplicationMode());
  const std::string takenAgain = t().output().substr(beforeFg);
  for (const char* on : {"\x1b[>4;2m", "\x1b[?1036h"}) {
    EXPECT_NE(takenAgain.find(on), std::string::npos) << ::testing::PrintToString(on);
  }

  // Insert mode and the place in the line held; Enter is Enter again.
  t().type("X\r");
  transcript.reply("abXcd");
  ASSERT_TRUE(waitForPromptOf(transcript)) << ::testing::PrintToString(t().rows());

  kill(quiz_, SIGTERM);
  ASSERT_TRUE(waitForShellPrompt()) << ::testing::PrintToString(t().rows());
  quiz_ = -1;
  t().type("exit\r");
  EXPECT_TRUE(t().waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Shells, JobControl,
                         ::testing::Values(Shell{"sh", {"/bin/sh", "-i"}},
                                           Shell{"bash",
                                                 {"/bin/bash", "--norc", "--noprofile", "-i"}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Stopped from outside by SIGSTOP, which no program can catch and which
// gives nothing back: the continue takes the terminal again (a shell may
// have set its own mode meanwhile) and draws the whole screen anew, over
// whatever the terminal showed, and the line goes on.
TEST_F(TerminalSituations, ContinueAfterAnyStopDrawsTheScreenAnew) {
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = true});
  Transcript transcript;
  ASSERT_TRUE(waitForPromptOf(transcript));
  t().type("ab");
  ASSERT_TRUE(waitForLine(6, "? ab", 5));
  t().signal(SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(t().pid(), &status, WUNTRACED), t().pid());
  ASSERT_TRUE(WIFSTOPPED(status));
  t().scribble("\x1b[H\x1b[2J");  // another program's screen meanwhile
  t().signal(SIGCONT);
  ASSERT_TRUE(waitForLine(6, "? ab", 5)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().row(1), "Mirvaket Quiz");
  EXPECT_TRUE(keypadInApplicationMode());
  t().type("\x15");
  finishQuiz(transcript, 0);
  // The kitty protocol's flags were not given back by that stop, so they
  // were not pushed again: one push, one pop.
  auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = t().output().find(what); at != std::string::npos;
         at = t().output().find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("\x1b[>1u"), 1u);
  EXPECT_EQ(count("\x1b[<u"), 1u);
}

// --- A signal at the very start ----------------------------------------------------

// A stop or an end from outside that comes the moment the run has changed
// the terminal's mode finds the terminal given back: run after run, each
// signalled as soon as its mode shows changed, the terminal is left in the
// mode it had (after a stop the shell gets a usable terminal).
struct StartSignal {
  const char* name;
  int signal;
};

class SignalAtStart : public TerminalSituations,
                      public ::testing::WithParamInterface<StartSignal> {};

TEST_P(SignalAtStart, LeavesTheTerminalInItsOwnMode) {
  constexpr int runs = 200;
  int leftChanged = 0;
  for (int run = 0; run < runs; ++run) {
    terminal_ = std::make_unique<PtyTerminal>(TerminalOptions{});
    before_ = t().slaveMode();
    t().start({.arguments = {MVQ_BINARY}, .asJob = true});
    bool changed = false;
    for (int look = 0; look < 10'000'000 && !changed; ++look) {
      changed = !pty_test::sameMode(before_, t().slaveMode());
    }
    ASSERT_TRUE(changed) << "run " << run << ": the mode never changed";
    t().signal(GetParam().signal);
    if (GetParam().signal == SIGTSTP) {
      ASSERT_TRUE(t().waitUntil([&] { return t().programStopped(); })) << "run " << run;
    } else {
      ASSERT_TRUE(t().waitForExit()) << "run " << run;
    }
    if (!pty_test::sameMode(before_, t().slaveMode())) ++leftChanged;
  }
  EXPECT_EQ(leftChanged, 0) << "of " << runs << " runs";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtStart,
                         ::testing::Values(StartSignal{"Stop", SIGTSTP},
                                           StartSignal{"Term", SIGTERM}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- Only standard output is the terminal ---------------------------------------

// Standard input is a pipe that nothing is written to; the keys typed at the
// terminal are not the quiz's. Its signal keys work: Ctrl+C is the break
// ("*Break*", no exit prompt, status 0), Ctrl+\ gives the terminal back and
// ends the run by SIGQUIT, as SIGTERM and SIGHUP from outside do. Nothing
// typed there is echoed over the quiz or left for the shell, and the cursor
// is given back where the shell's output goes on: behind "*Break*", or at
// the prompt whose input was awaited.
struct SignalKey {
  const char* name;
  const char* key;   // null: the signal sent from outside
  int signal;        // 0: the break, a normal exit
  int cursorColumn;  // on the prompt's row
  friend void PrintTo(const SignalKey& c, std::ostream* out) { *out << c.name; }
};

class ScreenOnlyTerminal : public TerminalSituations,
                           public ::testing::WithParamInterface<SignalKey> {
 protected:
  hostile::Fifo fifo_;
};

TEST_P(ScreenOnlyTerminal, SignalKeysWorkAndNothingTypedIsLeftForTheShell) {
  ASSERT_TRUE(fifo_.ok());
  Launch launch;
  launch.inputFile = fifo_.path();
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(t().waitUntil([&] { return t().row(6) == "?" && blockedInPoll(t().pid()); }))
      << ::testing::PrintToString(t().rows());
  ASSERT_TRUE(t().catchUp());
  const std::vector<std::string> shown = t().rows();
  // The program reads nothing there: the terminal's answers wait before it too.
  const int unread = t().unreadInput();
  t().type("ls\r");
  // Taken in by the terminal (and echoed by it, if its mode echoes), not read.
  ASSERT_TRUE(t().waitUntil([&] { return t().unreadInput() == unread + 3; }));
  ASSERT_TRUE(t().catchUp());
  EXPECT_EQ(t().rows(), shown) << "typing was echoed";
  if (GetParam().key != nullptr) {
    t().type(GetParam().key);
  } else {
    t().signal(GetParam().signal);
  }
  ASSERT_TRUE(t().waitForExit()) << ::testing::PrintToString(t().rows());
  if (GetParam().signal == 0) {
    ASSERT_TRUE(WIFEXITED(t().waitStatus()));
    EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
    EXPECT_EQ(t().row(6), "? " + test_support::breakText);
    EXPECT_FALSE(t().screenContains(test_support::hitAnyKey));
  } else {
    ASSERT_TRUE(WIFSIGNALED(t().waitStatus()));
    EXPECT_EQ(WTERMSIG(t().waitStatus()), GetParam().signal);
  }
  EXPECT_EQ(t().unreadInput(), 0) << "typed bytes left for the shell";
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  EXPECT_TRUE(t().cursor().visible);
  EXPECT_EQ(t().cursor().row, 6);
  EXPECT_EQ(t().cursor().column, GetParam().cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(Keys, ScreenOnlyTerminal,
                         ::testing::Values(SignalKey{"CtrlC", "\x03", 0, 10},
                                           SignalKey{"CtrlBackslash", "\x1c", SIGQUIT, 3},
                                           SignalKey{"Sigterm", nullptr, SIGTERM, 3},
                                           SignalKey{"Sighup", nullptr, SIGHUP, 3}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Keys typed at the keyboard after the last line are not left for the shell.
TEST_F(TerminalSituations, KeysTypedAfterTheLastLineAreNotLeftForTheShell) {
  startQuiz();
  Transcript transcript;
  ASSERT_TRUE(waitForPromptOf(transcript));
  std::string all;
  for (const std::string& reply : hostile::rightAnswers) all += reply + "\r";
  t().type(all + "bye\rls\r");
  for (const std::string& reply : hostile::rightAnswers) transcript.reply(reply);
  transcript.reply("bye");
  expectNormalEnd(transcript);
  EXPECT_EQ(t().unreadInput(), 0);
}

// --- A line typed before the start ------------------------------------------------

// Typed while the shell still ran, in the terminal's own mode, where Enter
// arrives as LF: "c", Enter, "b" are the reply "c" and a "b" at the second
// question.
TEST_F(TerminalSituations, LineTypedBeforeTheStartIsTheFirstReply) {
  terminal_ = std::make_unique<PtyTerminal>(TerminalOptions{});
  before_ = t().slaveMode();
  t().type("c\rb");
  t().start({.arguments = {MVQ_BINARY}});
  ASSERT_TRUE(waitForLine(11, "? b", 4)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().row(6), "? c");
  t().type("\x15");
  Transcript fresh;
  fresh.reply("c");
  finishQuiz(fresh, 1);
}

// --- A terminal that answers nothing, or late -------------------------------------

// The first screen is drawn without waiting for the terminal's answers: when
// the program first waits (in poll), the first screen has been written.
TEST_F(TerminalSituations, FirstScreenIsDrawnBeforeTheTerminalAnswers) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to wait on";
  startQuiz({.rows = 25, .columns = 80, .holdAnswers = true});
  ASSERT_TRUE(t().waitUntil([&] { return t().exited() || blockedInPoll(t().pid()); }, 10000));
  ASSERT_TRUE(t().catchUp());
  // Shown now, from what was written before that first wait.
  Transcript transcript;
  const std::vector<std::string> area = transcript.textArea(24);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(t().row(row), area[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  const pty_test::Cursor cursor = t().cursor();
  EXPECT_EQ(t().row(cursor.row), "?");
  EXPECT_EQ(cursor.column, 3);
  EXPECT_NE(t().output().find("\x1b[c"), std::string::npos);  // it did ask
}

// A kitty terminal whose answers come after the first key: the protocol is
// switched on when the answer comes, and the keys before it and after it
// are taken in order.
TEST_F(TerminalSituations, LateKittyAnswerSwitchesTheProtocolOn) {
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = true, .holdAnswers = true});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  t().type("ab");
  ASSERT_TRUE(waitForLine(6, "? ab", 5));
  EXPECT_EQ(t().output().find("\x1b[>1u"), std::string::npos);
  t().releaseAnswers();
  ASSERT_TRUE(t().waitUntil([&] { return t().output().find("\x1b[>1u") != std::string::npos; }));
  t().type(
      "\x1b[27u"
      "c");  // the kitty form of Esc: the line emptied at once
  ASSERT_TRUE(waitForLine(6, "? c", 4)) << ::testing::PrintToString(t().rows());
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  EXPECT_GT(t().output().rfind("\x1b[<u"), t().output().rfind("\x1b[>1u"));
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
}

// --- A locale that is not UTF-8 ---------------------------------------------------

// In an ISO 8859-1 locale the glyphs are that set's characters where it has
// them and "?" where it lacks them; é typed there (byte 233) enters its code
// page 437 code, 130, which is echoed as é again. (libvterm shows no 8-bit
// set, so the echo is read from the bytes the program writes.)
TEST_F(TerminalSituations, Latin1LocaleShowsAndEntersItsOwnCharacters) {
  Launch launch;
  launch.environment = {"TERM=xterm-256color", "LANG=de_DE.ISO-8859-1", "PATH=/usr/bin:/bin"};
  startQuiz({.rows = 25, .columns = 80}, launch);
  Transcript transcript;
  ASSERT_TRUE(waitForPromptOf(transcript));
  ASSERT_NO_FATAL_FAILURE(readAllSent());
  const std::size_t mark = t().outputSize();
  const long long read = t().programBytesRead();
  t().type("\xe9\x01\xb0\xc3");  // é, Ctrl+A (☺), ° (248), Ã (not in the page)
  // Every byte read and the key awaited: all the echo has been written.
  ASSERT_TRUE(t().waitUntil([&] {
    return t().programBytesRead() >= read + 4 && pty_test::waitsWithoutTimeLimit(t().pid());
  }));
  ASSERT_TRUE(t().catchUp());
  EXPECT_EQ(t().cursor().column, 6);
  const std::string echo = t().output().substr(mark);
  EXPECT_NE(echo.find("\xe9?\xb0"), std::string::npos) << ::testing::PrintToString(echo);
  EXPECT_EQ(echo.find('\xc3'), std::string::npos) << "UTF-8 or Ã on the terminal";
  t().type("\x15");
  finishQuiz(transcript, 0);
}

// --- A terminal smaller than the display after a resize ---------------------------

// At 80 x 4 the terminal shows the four rows that end with the cursor's row,
// and follows the cursor to the next question; back at 80 x 25 the whole
// display is drawn in its place.
TEST_F(TerminalSituations, SmallTerminalShowsTheRowsAroundTheCursor) {
  startQuiz();
  Transcript transcript;
  ASSERT_TRUE(waitForPromptOf(transcript));
  t().type("abc");
  transcript.typing("abc");
  ASSERT_TRUE(waitForLine(6, "? abc", 6));
  auto showsLastRowsOf = [&](const Transcript& shown, int column) {
    const std::vector<std::string> area = shown.textArea(24);
    std::vector<std::string> rows;
    std::size_t last = area.size();
    while (last > 0 && area[last - 1].empty()) --last;
    for (std::size_t i = last - 4; i < last; ++i) rows.push_back(area[i]);
    return t().waitUntil([&] {
      const pty_test::Cursor c = t().cursor();
      return t().rows() == rows && c.visible && c.row == 4 && c.column == column;
    });
  };
  t().resize(4, 80);
  ASSERT_TRUE(showsLastRowsOf(transcript, 6)) << ::testing::PrintToString(t().rows());
  t().type(
      "\x15"
      "C\r");
  Transcript next;
  next.reply("C");
  ASSERT_TRUE(showsLastRowsOf(next, 3)) << ::testing::PrintToString(t().rows());
  t().resize(25, 80);
  ASSERT_TRUE(waitForPromptOf(next)) << ::testing::PrintToString(t().rows());
  finishQuiz(next, 1);
}

// --- The cursor style and xterm's keyboard modes, given back --------------------

// The cursor style the terminal answers at the start decides what the end
// gives back: the style itself, or DECSCUSR 0 (the terminal's configured
// cursor) where the answer is the VT's default, a blinking block, which kitty
// answers whatever cursor its configuration sets. A terminal that does not
// answer gets DECSCUSR 0 too.
struct StyleCase {
  const char* name;
  const char* before;  // the DECSCUSR that set the cursor before the run
  bool answers;
  int signal;             // 0: the break and a key at the exit prompt
  const char* givenBack;  // the DECSCUSR number given back
};

class CursorStyleGivenBack : public TerminalSituations,
                             public ::testing::WithParamInterface<StyleCase> {};

TEST_P(CursorStyleGivenBack, AsTheTerminalAnswered) {
  const StyleCase& c = GetParam();
  terminal_ = std::make_unique<PtyTerminal>(
      TerminalOptions{.rows = 25, .columns = 80, .holdAnswers = !c.answers});
  t().scribble(c.before);
  const pty_test::Cursor found = t().cursor();
  before_ = t().slaveMode();
  t().start({.arguments = {MVQ_BINARY}});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  EXPECT_EQ(t().cursor().shape, underlineShape);
  // A key typed after the answers: once it shows, the answers were read.
  t().type("a");
  ASSERT_TRUE(waitForLine(6, "? a", 4));
  ASSERT_NO_FATAL_FAILURE(endBy(c.signal));
  ASSERT_TRUE(t().waitForExit());
  EXPECT_EQ(lastCursorStyle(t().output()), c.givenBack);
  // libvterm's DECSCUSR 0 is its blinking block.
  const pty_test::Cursor after = t().cursor();
  EXPECT_EQ(after.shape, c.answers ? found.shape : blockShape);
  EXPECT_EQ(after.blink, c.answers ? found.blink : true);
  EXPECT_TRUE(after.visible);
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CursorStyleGivenBack,
    ::testing::Values(StyleCase{"SteadyBlockExitPrompt", "\x1b[2 q", true, 0, "2"},
                      StyleCase{"SteadyBlockSigterm", "\x1b[2 q", true, SIGTERM, "2"},
                      StyleCase{"SteadyBlockSighup", "\x1b[2 q", true, SIGHUP, "2"},
                      StyleCase{"BlinkingBarExitPrompt", "\x1b[5 q", true, 0, "5"},
                      StyleCase{"BlinkingBlockExitPrompt", "\x1b[1 q", true, 0, "0"},
                      StyleCase{"BlinkingBlockSigterm", "\x1b[1 q", true, SIGTERM, "0"},
                      StyleCase{"DefaultExitPrompt", "\x1b[0 q", true, 0, "0"},
                      StyleCase{"SilentSigterm", "\x1b[2 q", false, SIGTERM, "0"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// xterm, asked for metaSendsEscape: when it answers that the mode is reset,
// the run sets it and modifyOtherKeys; when set already, only modifyOtherKeys;
// a terminal that does not know it (libvterm) or has the kitty protocol gets
// neither. What was set is given back at the end, by a signal or not.
struct MetaCase {
  const char* name;
  int state;  // the answer, 0 libvterm's own
  bool kitty;
  bool signalEnd;
  bool meta;        // DECSET 1036 expected
  bool modifyKeys;  // modifyOtherKeys expected
};

class XtermKeyboardModes : public TerminalSituations,
                           public ::testing::WithParamInterface<MetaCase> {};

TEST_P(XtermKeyboardModes, SetAsAnsweredAndGivenBack) {
  const MetaCase& c = GetParam();
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = c.kitty, .metaSendsEscapeState = c.state});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  t().type("a");
  ASSERT_TRUE(waitForLine(6, "? a", 4));
  const std::string running = t().output();
  EXPECT_EQ(running.find("\x1b[?1036h") != std::string::npos, c.meta);
  EXPECT_EQ(running.find("\x1b[>4;2m") != std::string::npos, c.modifyKeys);
  // Ctrl+Enter and Ctrl+Backspace in modifyOtherKeys' form.
  t().type("\x1b[27;5;13~\x1b[27;5;127~");
  ASSERT_TRUE(waitForLine(6, "? a\u2302", 5)) << ::testing::PrintToString(t().rows());
  const std::size_t mark = t().outputSize();
  ASSERT_NO_FATAL_FAILURE(endBy(c.signalEnd ? SIGTERM : 0));
  ASSERT_TRUE(t().waitForExit());
  const std::string end = t().output().substr(mark);
  EXPECT_EQ(end.find("\x1b[?1036l") != std::string::npos, c.meta);
  EXPECT_EQ(end.find("\x1b[>4m") != std::string::npos, c.modifyKeys);
  EXPECT_TRUE(keypadInNormalMode());
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
}

INSTANTIATE_TEST_SUITE_P(Answers, XtermKeyboardModes,
                         ::testing::Values(MetaCase{"ResetThenSigterm", 2, false, true, true, true},
                                           MetaCase{"ResetThenExitPrompt", 2, false, false, true,
                                                    true},
                                           MetaCase{"AlreadySet", 1, false, false, false, true},
                                           MetaCase{"Unknown", 0, false, true, false, false},
                                           MetaCase{"KittyProtocol", 2, true, true, false, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The Linux console would take ESC P as a palette change and show DECRQM as
// text: it is asked only its attributes, its keypad is left alone, and its
// cursor gets its own default back.
TEST_F(TerminalSituations, LinuxConsoleIsAskedOnlyItsAttributes) {
  Launch launch;
  launch.environment = {"TERM=linux", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(waitForLine(6, "?", 3));
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  for (const char* absent : {"\x1bP", "\x1b=", "$p", "\x1b[?1h"}) {
    EXPECT_EQ(t().output().find(absent), std::string::npos) << ::testing::PrintToString(absent);
  }
  EXPECT_NE(t().output().find("\x1b[c"), std::string::npos);
  EXPECT_NE(t().output().rfind("\x1b[?0c"), std::string::npos);
}

}  // namespace
