// The end's give-back on a pseudo-terminal whose output is held (XOFF, as a
// line's flow control holds its writer): a signal that ends the run while
// the give-back waits still leaves the terminal in its own mode, with the
// run's settings undone once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"
#include "platform/posix/undo_stack.h"
#include "platform/posix/write_fully.h"
#include "pty/pty_harness.h"

namespace platform::posix {
namespace {

constexpr std::string_view keypadOn = "\x1b[?1h\x1b=";
constexpr std::string_view keypadOff = "\x1b[?1l\x1b>";

// The first number of /proc/PID/syscall: the system call it is blocked in.
std::string blockedIn(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  file >> number;
  return number;
}

// Whether SIGTERM is in the signal mask of `pid`: it is inside a handler,
// whose mask holds every signal the run handles.
bool inSignalHandler(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("SigBlk:", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask & (1ULL << (SIGTERM - 1))) != 0;
    }
  }
  return false;
}

std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// A run in small: raw mode and the keypad's application mode taken, each
// undo pushed; a key ends it with the undo stack's give-back.
int runUntilAKey() {
  installSignalHandlers();
  termios found = {};
  if (tcgetattr(STDIN_FILENO, &found) != 0) return 2;
  UndoStack undo(STDOUT_FILENO);
  undo.pushMode(found);
  const termios raw = rawInputMode(found);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  undo.pushBytes(keypadOff);
  writeFully(STDOUT_FILENO, std::string(keypadOn) + "ready");
  char key;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  undo.run("\x1b[8H");
  releaseSignalHandlers();
  return 0;
}

class SignalWhileOutputIsHeld : public ::testing::TestWithParam<int> {};

TEST_P(SignalWhileOutputIsHeld, GivesTheTerminalBackOnceAndEndsBySignal) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to wait on";
  pty_test::PtyTerminal t;
  const termios before = t.slaveMode();
  t.start({.run = runUntilAKey});
  ASSERT_TRUE(t.waitForText("ready"));
  // Ctrl+S holds the output once IXON is on; the give-back's write waits.
  termios held = t.slaveMode();
  held.c_iflag |= IXON;
  t.setSlaveMode(held);
  t.type("\x13");
  const std::size_t heldAt = t.outputSize();
  t.type("g");
  ASSERT_TRUE(t.waitUntil([&] { return blockedIn(t.pid()) == "1"; }, 10000));
  t.signal(GetParam());
  // The signal is taken while the output is still held: its handler waits
  // in its own write, or the run has already ended without one.
  ASSERT_TRUE(t.waitUntil(
      [&] { return t.exited() || (inSignalHandler(t.pid()) && blockedIn(t.pid()) == "1"); },
      10000));
  t.type("\x11");
  ASSERT_TRUE(t.waitForExit());
  EXPECT_TRUE(WIFSIGNALED(t.waitStatus()) && WTERMSIG(t.waitStatus()) == GetParam())
      << t.waitStatus();
  EXPECT_TRUE(pty_test::sameMode(before, t.slaveMode()));
  const std::string after = t.output().substr(heldAt);
  EXPECT_EQ(occurrences(after, keypadOff), 1u) << ::testing::PrintToString(after);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileOutputIsHeld, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param == SIGTERM ? "Term" : "HangUp");
                         });

}  // namespace
}  // namespace platform::posix
