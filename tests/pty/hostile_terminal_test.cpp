// The real binary on a pseudo-terminal whose streams fail: the terminal
// hangs up (its window closed) while the quiz waits, with SIGHUP ignored (so
// that reading the terminal fails) or not (so that the signal ends the run);
// SIGHUP in the middle of a line while the terminal is still there; and
// standard output failing while the terminal is the keyboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty/hostile_checks.h"
#include "pty/pty_harness.h"
#include "support/message_texts.h"

extern char** environ;

namespace {

using hostile::Transcript;
using pty_test::Launch;

// Started by a test with this in its environment, this program is only the
// way to the quiz: it makes the terminal non-blocking, as a program that ran
// in it before may have left it, and starts the quiz in its place.
constexpr const char* nonBlockingWrapper = "MVQ_TEST_NONBLOCKING_TERMINAL";

const bool startedAsWrapper = [] {
  if (std::getenv(nonBlockingWrapper) == nullptr) return false;
  unsetenv(nonBlockingWrapper);
  fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
  char* const argv[] = {const_cast<char*>(MVQ_BINARY), nullptr};
  execve(MVQ_BINARY, argv, environ);
  _exit(127);
}();

// CPU time, user and system, that process `pid` has used so far, in
// milliseconds (the kernel counts it in clock ticks).
long cpuMsSoFar(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(file, line);
  // The fields after the command's name in parentheses: state is the 3rd
  // field of the whole line, utime the 14th and stime the 15th.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int number = 3; number <= 15 && rest >> field; ++number) {
    if (number >= 14) ticks += std::stol(field);
  }
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// A run that ends on its own spends little CPU time after the hang-up: a wait
// that spins on a terminal that is gone would use all of the time until the
// end (the exit prompt's pause alone is half a second).
constexpr long idleEndCpuMs = 150;

class HostileTerminal : public hostile::QuizOnPty {
 protected:
  // The CPU time of the run after `cpuBefore`, once it has been reaped.
  long cpuSince(long reapedBefore, long cpuBefore) {
    return hostile::reapedChildrenCpuMs() - reapedBefore - cpuBefore;
  }
};

// --- The terminal hangs up while the quiz waits for a key ----------------------------

struct HangUpCase {
  const char* name;
  bool outputToFile;
  friend void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }
};

class HangUpIgnored : public HostileTerminal, public ::testing::WithParamInterface<HangUpCase> {};

// Started with SIGHUP ignored (as nohup does), the program reads a terminal
// that is gone: that ends the input as its end would, with the report of
// error 62 (on standard output when it is a file) and status 0.
TEST_P(HangUpIgnored, EndsAsAtTheEndOfInputWithoutSpinning) {
  Launch launch;
  launch.ignoreHangUp = true;
  if (GetParam().outputToFile) launch.outputFile = hostile::temporaryFile("");
  startQuiz({.rows = 25, .columns = 80}, launch);
  ASSERT_TRUE(t().waitUntil(
      [&] { return t().cursor().visible && t().cursor().shape == hostile::underlineShape; }));
  t().type("ab");
  ASSERT_TRUE(t().waitForText("ab"));
  const long reapedBefore = hostile::reapedChildrenCpuMs();
  const long cpuBefore = cpuMsSoFar(t().pid());
  t().hangUp();
  ASSERT_TRUE(t().waitForExit(5000)) << "still running after the hang-up";
  ASSERT_TRUE(WIFEXITED(t().waitStatus())) << "ended by signal " << WTERMSIG(t().waitStatus());
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  EXPECT_LT(cpuSince(reapedBefore, cpuBefore), idleEndCpuMs);
  if (GetParam().outputToFile) {
    const std::string output = hostile::fileText(launch.outputFile);
    const std::string report =
        "? \r\n" + test_support::reportLine(base::error::inputPastEndOfFile, "0F3D:00A1") + "\r\n";
    ASSERT_GE(output.size(), report.size());
    EXPECT_EQ(output.substr(output.size() - report.size()), report) << output;
    std::remove(launch.outputFile.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, HangUpIgnored,
                         ::testing::Values(HangUpCase{"ToTheTerminal", false},
                                           HangUpCase{"ToAFile", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A terminal that hangs up before it answered the start-up's questions.
TEST_F(HostileTerminal, HangUpBeforeTheTerminalAnswersEndsTheRun) {
  Launch launch;
  launch.ignoreHangUp = true;
  startQuiz({.rows = 25, .columns = 80, .holdAnswers = true}, launch);
  ASSERT_TRUE(t().waitUntil([&] { return t().output().find("\x1b[c") != std::string::npos; }));
  const long reapedBefore = hostile::reapedChildrenCpuMs();
  const long cpuBefore = cpuMsSoFar(t().pid());
  t().hangUp();
  ASSERT_TRUE(t().waitForExit(5000));
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  EXPECT_LT(cpuSince(reapedBefore, cpuBefore), idleEndCpuMs);
}

// The usual hang-up: the system sends SIGHUP, and the run ends by it at once.
TEST_F(HostileTerminal, HangUpSignalEndsTheRunAtOnce) {
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = true});
  ASSERT_TRUE(waitForLine(6, "?", 3));
  t().type("ab");
  ASSERT_TRUE(waitForLine(6, "? ab", 5));
  const long reapedBefore = hostile::reapedChildrenCpuMs();
  const long cpuBefore = cpuMsSoFar(t().pid());
  t().hangUp();
  ASSERT_TRUE(t().waitForExit(5000));
  ASSERT_TRUE(WIFSIGNALED(t().waitStatus()));
  EXPECT_EQ(WTERMSIG(t().waitStatus()), SIGHUP);
  EXPECT_LT(cpuSince(reapedBefore, cpuBefore), idleEndCpuMs);
}

// --- SIGHUP in the middle of a line, the terminal still there ------------------------

// Everything the run took over is in use: raw input, the kitty keyboard mode,
// the scroll region (the text area has scrolled), the block cursor of insert
// mode, and a line that wraps onto the bottom row of the text area. SIGHUP
// gives it all back, leaves the screen as it was with the cursor shown at
// the line's end, and then ends the run by that signal.
TEST_F(HostileTerminal, HangUpSignalMidLineGivesEverythingBack) {
  startQuiz({.rows = 25, .columns = 80, .kittyKeyboard = true});
  Transcript transcript;
  ASSERT_TRUE(waitForPromptOf(transcript));
  for (int q = 0; q < 4; ++q) {
    t().type(hostile::rightAnswers[static_cast<std::size_t>(q)] + "\r");
    transcript.reply(hostile::rightAnswers[static_cast<std::size_t>(q)]);
    ASSERT_TRUE(waitForPromptOf(transcript)) << ::testing::PrintToString(t().rows());
  }
  std::string line;
  for (int i = 0; i < 100; ++i) line.push_back(static_cast<char>('a' + i % 26));
  t().type("\x1b[2~" + line + "\x14");  // Ins, the line, Ctrl+T
  transcript.typing(line);
  const std::vector<std::string> area = transcript.textArea(24);
  ASSERT_TRUE(t().waitUntil([&] {
    const pty_test::Cursor c = t().cursor();
    return c.visible && c.row == 24 && c.column == 23 && c.shape == hostile::blockShape &&
           t().row(24) == area[23] && t().row(25).starts_with("1 ");
  })) << ::testing::PrintToString(t().rows());
  const std::size_t before = t().outputSize();
  t().signal(SIGHUP);
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFSIGNALED(t().waitStatus()));
  EXPECT_EQ(WTERMSIG(t().waitStatus()), SIGHUP);
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  const std::string end = t().output().substr(before);
  for (const char* undo : {"\x1b[r", "\x1b[<u", "\x1b[?25h"}) {
    EXPECT_NE(end.find(undo), std::string::npos) << ::testing::PrintToString(std::string(undo));
  }
  // The cursor style the terminal answered at the start: libvterm's blinking block.
  EXPECT_EQ(t().cursor().shape, hostile::blockShape);
  EXPECT_TRUE(t().cursor().blink);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(t().row(row), area[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  const pty_test::Cursor c = t().cursor();
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.row, 24);
  EXPECT_EQ(c.column, 23);
  hostile::expectNoControlCodeShown(t());
}

// --- A redirected input that comes slowly, the terminal the screen ---------------

// Standard input is a pipe whose writer sends one reply at a time; the
// terminal is the screen. The program waits for the pipe as it waits for
// keys: a resize (after which this terminal shows nothing) is drawn again at
// once, and a SIGINT is the break.
class SlowInput : public HostileTerminal {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fifo_.ok());
    Launch launch;
    launch.inputFile = fifo_.path();
    startQuiz({.rows = 25, .columns = 80}, launch);
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(fifo_.writer(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  pty_test::Waited waitForArea(const Transcript& transcript) {
    const std::vector<std::string> area = transcript.textArea(24);
    return t().waitUntil([&] {
      for (int row = 1; row <= 24; ++row) {
        if (t().row(row) != area[static_cast<std::size_t>(row - 1)]) return false;
      }
      return true;
    });
  }

  hostile::Fifo fifo_;
};

TEST_F(SlowInput, ResizeIsDrawnWhileTheInputIsAwaited) {
  Transcript transcript;
  ASSERT_TRUE(waitForArea(transcript)) << ::testing::PrintToString(t().rows());
  t().resize(30, 100);
  t().scribble("\x1b[H\x1b[2J");
  ASSERT_TRUE(waitForArea(transcript)) << ::testing::PrintToString(t().rows());
  for (const std::string& reply : hostile::rightAnswers) {
    send(reply + "\n");
    transcript.reply(reply);
  }
  send("bye\n");
  transcript.reply("bye");
  fifo_.closeWriter();
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  const std::vector<std::string> area = transcript.textArea(24);
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(t().row(row), row <= 24 ? area[static_cast<std::size_t>(row - 1)] : "") << row;
  }
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  hostile::expectNoControlCodeShown(t());
}

// Bytes that come one at a time show as they come: before the next is
// awaited, the line as it stands and the cursor shown at the edit position
// in the shape of the mode, as for a key; Ctrl+T's key line at once.
TEST_F(SlowInput, EachByteIsShownBeforeTheNextIsAwaited) {
  Transcript transcript;
  ASSERT_TRUE(waitForArea(transcript)) << ::testing::PrintToString(t().rows());
  ASSERT_TRUE(waitForLine(6, "?", 3));
  send("abc\x0b");  // Home
  ASSERT_TRUE(waitForLine(6, "? abc", 3)) << ::testing::PrintToString(t().rows());
  EXPECT_EQ(t().cursor().shape, hostile::underlineShape);
  send("\x12");  // Ins
  ASSERT_TRUE(t().waitUntil(
      [&] { return t().cursor().visible && t().cursor().shape == hostile::blockShape; }));
  send("X\x14");  // X, and Ctrl+T enters it
  ASSERT_TRUE(waitForLine(6, "? Xabc", 4)) << ::testing::PrintToString(t().rows());
  ASSERT_TRUE(t().waitUntil([&] { return t().row(25).starts_with("1       2       3"); }));
  send("\x14\r");
  transcript.reply("Xabc");
  ASSERT_TRUE(waitForArea(transcript)) << ::testing::PrintToString(t().rows());
  ASSERT_TRUE(waitForLine(11, "?", 3));
  EXPECT_EQ(t().row(25), "");
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  hostile::expectNoControlCodeShown(t());
}

// Ctrl+C at the terminal, which sends SIGINT there, or SIGINT from outside:
// the line awaited from the input is broken off as by the byte 3.
TEST_F(SlowInput, InterruptWhileTheInputIsAwaitedIsTheBreak) {
  Transcript transcript;
  send("C\n");
  transcript.reply("C");
  ASSERT_TRUE(waitForArea(transcript)) << ::testing::PrintToString(t().rows());
  t().signal(SIGINT);
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus()));
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  EXPECT_TRUE(t().screenContains("? " + test_support::breakText))
      << ::testing::PrintToString(t().rows());
  EXPECT_FALSE(t().screenContains(test_support::hitAnyKey));
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  EXPECT_TRUE(t().cursor().visible);
}

// --- A terminal left non-blocking --------------------------------------------------

// Whether process `pid` is blocked in a system call that waits (a write, or
// a poll), rather than running.
bool blockedInWait(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  file >> number;
  return number == "1" || number == "7" || number == "271";
}

// The terminal's file is non-blocking and the terminal reads slowly: each
// SIGWINCH draws the whole screen again, many times more than the terminal
// buffers. A write that finds the terminal full must wait for it, never drop
// bytes the painter then takes as shown: once the terminal reads again, the
// screen is the quiz's and a typed key echoes.
TEST_F(HostileTerminal, NonBlockingTerminalThatReadsSlowlyLosesNoUpdate) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  Launch launch;
  launch.arguments = {self};
  launch.environment = pty_test::standardEnvironment();
  launch.environment.push_back(std::string(nonBlockingWrapper) + "=1");
  startQuiz({.rows = 25, .columns = 80}, launch);
  Transcript transcript;
  ASSERT_TRUE(waitForPromptOf(transcript)) << ::testing::PrintToString(t().rows());
  for (int q = 0; q < 5; ++q) {
    t().type(hostile::rightAnswers[static_cast<std::size_t>(q)] + "\r");
    transcript.reply(hostile::rightAnswers[static_cast<std::size_t>(q)]);
    ASSERT_TRUE(waitForPromptOf(transcript));
  }
  // A full screen drawn again and again while the terminal reads nothing.
  for (int i = 0; i < 150; ++i) {
    t().signal(SIGWINCH);
    for (int waited = 0; waited < 100 && !blockedInWait(t().pid()); ++waited) {
      poll(nullptr, 0, 1);
    }
  }
  t().type("x");
  for (int waited = 0; waited < 100 && !blockedInWait(t().pid()); ++waited) poll(nullptr, 0, 1);
  transcript.typing("x");
  const std::vector<std::string> area = transcript.textArea(24);
  EXPECT_TRUE(t().waitUntil([&] {
    for (int row = 1; row <= 24; ++row) {
      if (t().row(row) != area[static_cast<std::size_t>(row - 1)]) return false;
    }
    return t().cursor().visible && t().cursor().column == 4;
  })) << ::testing::PrintToString(t().rows());
  t().signal(SIGTERM);
  ASSERT_TRUE(t().waitForExit());
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
}

// --- Standard output failing, the terminal the keyboard ------------------------------

struct FailingOutput {
  const char* name;
  enum Kind { regularFile, fullDevice, pipeWithoutReader } kind;
  friend void PrintTo(const FailingOutput& c, std::ostream* out) { *out << c.name; }
};

class OutputFails : public HostileTerminal, public ::testing::WithParamInterface<FailingOutput> {};

// The texts go to standard output, where they are lost; the echo of the keys
// and the line ends after them go to the terminal as with a file that takes
// them, and the run goes on to its normal end with status 0.
TEST_P(OutputFails, RestOfTheRunUnchanged) {
  Launch launch;
  int reader = -1;
  std::string fifo;
  switch (GetParam().kind) {
    case FailingOutput::regularFile: launch.outputFile = hostile::temporaryFile(""); break;
    case FailingOutput::fullDevice: launch.outputFile = "/dev/full"; break;
    case FailingOutput::pipeWithoutReader:
      fifo = hostile::temporaryFile("");
      std::remove(fifo.c_str());
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      // A reader for the program's open of the pipe; it goes away below.
      reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      launch.outputFile = fifo;
      break;
  }
  startQuiz({.rows = 25, .columns = 80}, launch);
  // The quiz's cursor (the terminal's own is a block): the program is past
  // its start-up and has its standard output open.
  ASSERT_TRUE(t().waitUntil(
      [&] { return t().cursor().visible && t().cursor().shape == hostile::underlineShape; }));
  if (reader >= 0) close(reader);
  std::vector<std::string> replies = hostile::rightAnswers;
  replies.push_back("bye");
  for (std::size_t i = 0; i < replies.size(); ++i) {
    t().type(replies[i] + "\r");
    const int row = static_cast<int>(i) + 1;
    ASSERT_TRUE(t().waitUntil([&] {
      return t().row(row) == replies[i] && (i + 1 == replies.size() || t().cursor().row == row + 1);
    })) << "reply "
        << i + 1 << ": " << ::testing::PrintToString(t().rows());
  }
  ASSERT_TRUE(t().waitForExit());
  ASSERT_TRUE(WIFEXITED(t().waitStatus())) << "ended by signal " << WTERMSIG(t().waitStatus());
  EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(t().row(row), row <= 11 ? replies[static_cast<std::size_t>(row - 1)] : "")
        << "row " << row;
  }
  EXPECT_EQ(t().cursor().row, 12);
  EXPECT_EQ(t().cursor().column, 1);
  EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  hostile::expectNoControlCodeShown(t());
  if (GetParam().kind == FailingOutput::regularFile) {
    EXPECT_NE(hostile::fileText(launch.outputFile).find("Score:  10 /10\r\n"), std::string::npos);
  }
  if (GetParam().kind != FailingOutput::fullDevice) std::remove(launch.outputFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputFails,
                         ::testing::Values(FailingOutput{"RegularFile", FailingOutput::regularFile},
                                           FailingOutput{"FullDevice", FailingOutput::fullDevice},
                                           FailingOutput{"PipeWithoutReader",
                                                         FailingOutput::pipeWithoutReader}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
