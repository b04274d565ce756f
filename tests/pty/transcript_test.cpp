// The quiz on a terminal that cannot place the cursor: a transcript. Its
// texts go out as to a redirected output, each reply is a line that the
// terminal's own line editing made, and the terminal's echo shows it once.
// What the terminal shows is held against the file that a run with both
// streams redirected writes for the same replies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>

#include "pty/pty_harness.h"
#include "support/program_run.h"
#include "support/quiz_script.h"
#include "support/terminfo_entry.h"

namespace {

using pty_test::Launch;
using pty_test::PtyTerminal;
using pty_test::TerminalOptions;
using ::testing::HasSubstr;

constexpr const char* binary = MVQ_BINARY;
const std::vector<std::string> environment = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};

// The terminal's output processing turns each CR LF the program writes into
// CR CR LF, and its echo of Enter is CR LF: both are taken as CR LF.
std::string asWritten(std::string shown) {
  for (std::size_t at = shown.find("\r\r\n"); at != std::string::npos;
       at = shown.find("\r\r\n", at)) {
    shown.erase(at, 1);
  }
  return shown;
}

std::size_t prompts(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\n? "); at != std::string::npos;
       at = text.find("\n? ", at + 1)) {
    ++count;
  }
  return count;
}

class Transcript : public ::testing::Test {
 protected:
  void startQuiz(std::vector<std::string> env, TerminalOptions options = {}) {
    terminal_ = std::make_unique<PtyTerminal>(options);
    before_ = t().slaveMode();
    t().start({.arguments = {binary}, .environment = std::move(env)});
  }
  PtyTerminal& t() { return *terminal_; }

  // Waits for prompt number `count` (from 1), the end of what was written.
  bool waitForPrompt(std::size_t count) {
    return t().waitUntil([&] {
      const std::string& out = t().output();
      return prompts(out) >= count && out.size() >= 2 && out.compare(out.size() - 2, 2, "? ") == 0;
    });
  }
  // Each reply typed once its prompt is there, ended with Enter.
  void answer(const std::vector<std::string>& replies) {
    for (std::size_t i = 0; i < replies.size(); ++i) {
      ASSERT_TRUE(waitForPrompt(i + 1)) << "prompt " << i + 1 << ":\n" << t().output();
      t().type(replies[i] + "\r");
    }
  }
  void expectEndedWithStatusZero() {
    ASSERT_TRUE(t().waitForExit()) << t().output();
    ASSERT_TRUE(WIFEXITED(t().waitStatus())) << "ended by signal " << WTERMSIG(t().waitStatus());
    EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  }
  void expectModeGivenBack() {
    EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()))
        << "the terminal mode after the run differs from before it";
  }

  std::unique_ptr<PtyTerminal> terminal_;
  termios before_ = {};
};

std::string joined(const std::vector<std::string>& replies) {
  std::string input;
  for (const std::string& reply : replies) input += reply + "\r";
  return input;
}

// --- Whole runs, on each kind of terminal that cannot place the cursor -------

struct ReplyRun {
  const char* name;
  const char* term;  // "" leaves TERM unset; "glass" names the entry below
  std::vector<std::string> replies;
};

void PrintTo(const ReplyRun& run, std::ostream* out) {
  *out << run.name;
}

class WholeRun : public Transcript, public ::testing::WithParamInterface<ReplyRun> {};

TEST_P(WholeRun, ShowsWhatARedirectedOutputHoldsAndEndsWithStatusZero) {
  const ReplyRun& run = GetParam();
  // An entry of the terminal database without cursor addressing.
  test_support::TerminfoFolder database({{"glass|a glass teletype", {{1, "\a"}, {12, "\n"}}}});
  std::vector<std::string> env = environment;
  if (*run.term != 0) env.push_back(std::string("TERM=") + run.term);
  env.push_back("TERMINFO=" + database.path());
  startQuiz(env);
  answer(run.replies);
  expectEndedWithStatusZero();
  const test_support::ProgramRun redirected =
      test_support::runProgram(binary, joined(run.replies), env);
  ASSERT_THAT(redirected.output, HasSubstr("Score:  10 /10\r\n"));
  EXPECT_EQ(asWritten(t().output()), redirected.output);
  EXPECT_EQ(t().output().find('\x1b'), std::string::npos) << "an escape sequence went out";
  expectModeGivenBack();
}

std::vector<std::string> withLastLine(std::vector<std::string> replies) {
  replies.emplace_back("bye");
  return replies;
}

std::vector<std::string> withRedo() {
  std::vector<std::string> replies = script::rightAnswers;
  replies.insert(replies.begin() + 3, "A,B");  // two items: asked again
  replies.insert(replies.begin() + 7, "B,C");
  return withLastLine(replies);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, WholeRun,
    ::testing::Values(ReplyRun{"Dumb", "dumb", withLastLine(script::rightAnswers)},
                      ReplyRun{"TermUnset", "", withLastLine(script::rightAnswers)},
                      ReplyRun{"NoCursorAddress", "glass", withRedo()},
                      ReplyRun{"DumbRedo", "dumb", withRedo()}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The terminal's line editing edits the reply (Backspace, Ctrl+U, Ctrl+W):
// the quiz takes the line as edited.
TEST_F(Transcript, TheTerminalEditsEachReply) {
  std::vector<std::string> env = environment;
  env.emplace_back("TERM=dumb");
  startQuiz(env);
  std::vector<std::string> replies;
  for (const std::string& answer : script::rightAnswers) {
    replies.push_back(std::string("x\x7f") + "no\x15" + "a b\x17\x17" + answer);
  }
  answer(withLastLine(replies));
  expectEndedWithStatusZero();
  EXPECT_THAT(t().output(), HasSubstr("Score:  10 /10\r"));
  EXPECT_THAT(t().output(), ::testing::Not(HasSubstr("Redo from start")));
  expectModeGivenBack();
}

// A terminal left in raw mode by an earlier program: the run edits lines
// all the same, and gives the raw mode back.
TEST_F(Transcript, ATerminalFoundRawGetsItsModeBack) {
  std::vector<std::string> env = environment;
  env.emplace_back("TERM=dumb");
  startQuiz(env, {.rawMode = true});
  ASSERT_EQ(before_.c_lflag & ICANON, 0u);
  answer(withLastLine(script::rightAnswers));
  expectEndedWithStatusZero();
  EXPECT_THAT(t().output(), HasSubstr("Score:  10 /10\r\n"));
  expectModeGivenBack();
}

// --- The break and the end of the input ----------------------------------------

// Ctrl+C breaks off as with a redirected output: "*Break*" right behind the
// line typed (and the terminal's ^C), no exit prompt, status 0.
TEST_F(Transcript, CtrlCBreaksOffWithoutTheExitPrompt) {
  std::vector<std::string> env = environment;
  env.emplace_back("TERM=dumb");
  startQuiz(env);
  ASSERT_TRUE(waitForPrompt(1));
  // Typed as a person types: the break comes after the echo (a break
  // discards the terminal's echo not yet sent).
  t().type("ab");
  ASSERT_TRUE(t().waitUntil([&] { return t().output().ends_with("? ab"); }));
  t().type("\x03");
  expectEndedWithStatusZero();
  const std::string shown = t().output();
  EXPECT_EQ(shown.substr(shown.rfind("? ")), "? ab^C*Break*") << shown;
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("Hit any key")));
  expectModeGivenBack();
}

// Ctrl+D at the start of a line, or twice after some text, ends the input:
// the report of a redirected input that ran out, after what was typed.
struct InputEnd {
  const char* name;
  std::string typed;  // shown by the echo
  std::string keys;
};

void PrintTo(const InputEnd& end, std::ostream* out) {
  *out << end.name;
}

class InputEnds : public Transcript, public ::testing::WithParamInterface<InputEnd> {};

TEST_P(InputEnds, ReportsInputPastEndOfFile) {
  std::vector<std::string> env = environment;
  env.emplace_back("TERM=dumb");
  startQuiz(env);
  ASSERT_TRUE(waitForPrompt(1));
  t().type(GetParam().typed + GetParam().keys);
  expectEndedWithStatusZero();
  std::string expected = test_support::runProgram(binary, GetParam().typed, env).output;
  ASSERT_THAT(expected, HasSubstr("Input past end of file in module MV_QUIZ  at address "));
  expected.insert(expected.rfind("? ") + 2, GetParam().typed);
  EXPECT_EQ(asWritten(t().output()), expected);
  expectModeGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Lines, InputEnds,
                         ::testing::Values(InputEnd{"AtLineStart", "", "\x04"},
                                           InputEnd{"AfterText", "ab", "\x04\x04"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- A stop -----------------------------------------------------------------------

// Ctrl+Z gives the terminal its own mode while the quiz is stopped; after
// the continue the replies are lines again.
TEST_F(Transcript, AStopGivesTheModeBackAndTheContinueTakesItAgain) {
  terminal_ = std::make_unique<PtyTerminal>(TerminalOptions{.rawMode = true});
  before_ = t().slaveMode();
  std::vector<std::string> env = environment;
  env.emplace_back("TERM=dumb");
  t().start({.arguments = {binary}, .environment = env, .asJob = true});
  ASSERT_TRUE(waitForPrompt(1));
  t().type("\x1a");
  ASSERT_TRUE(t().waitUntil([&] { return t().programStopped(); }));
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode())) << "stopped in the run's mode";
  t().signal(SIGCONT);
  ASSERT_TRUE(t().waitUntil([&] { return (t().slaveMode().c_lflag & ICANON) != 0; }));
  answer(withLastLine(script::rightAnswers));
  expectEndedWithStatusZero();
  EXPECT_THAT(t().output(), HasSubstr("Score:  10 /10\r\n"));
  expectModeGivenBack();
}

}  // namespace
