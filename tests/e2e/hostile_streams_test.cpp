// The real binary with both standard streams redirected to input no user
// types and to streams that fail: every byte value and a megabyte line in the
// input file; standard input that fails with an error instead of ending (at
// once, or in the middle of the run); standard output that fails at once, in
// the middle of the run, or is a pipe that takes its bytes only slowly.
// Every run ends with exit status 0, within its time and without spinning.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/code_meaning.h"
#include "support/message_texts.h"

namespace {

using test_support::PrintTo;

using Clock = std::chrono::steady_clock;

// A run of the program, the way it ended, and what it cost.
struct ProgramEnd {
  bool finished = false;  // false: killed when its time was up
  int status = -1;        // the exit status, when it exited
  int signal = 0;         // the signal that ended it, if one did
  long cpuMs = 0;         // user and system CPU time
};

// Runs the program with an environment of its own (no TERM, no locale).
// `arrange` runs in the child before the program starts and sets up its
// standard input and output; `meanwhile` is called in the parent every few
// milliseconds while the program runs, with the program's process. The
// program is killed after `timeoutMs`.
ProgramEnd runProgram(const std::function<void()>& arrange,
                      const std::function<void(pid_t)>& meanwhile = {}, int timeoutMs = 10000) {
  ProgramEnd run;
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, STDERR_FILENO);
    arrange();
    char* const argv[] = {const_cast<char*>(MVQ_BINARY), nullptr};
    char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    execve(MVQ_BINARY, argv, envp);
    _exit(127);
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int raw = 0;
  rusage usage = {};
  for (;;) {
    if (wait4(pid, &raw, WNOHANG, &usage) == pid) {
      run.finished = true;
      break;
    }
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &raw, 0, &usage);
      break;
    }
    if (meanwhile) meanwhile(pid);
    poll(nullptr, 0, 2);
  }
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
  run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
  return run;
}

// The CPU time a whole run may take: the quiz's own work is a few tens of
// milliseconds even with the sanitizers; a wait that spins takes all the
// time there is.
constexpr long runCpuMs = 1500;

void expectNormalEnd(const ProgramEnd& run) {
  EXPECT_TRUE(run.finished) << "still running when its time was up";
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 0);
  EXPECT_LT(run.cpuMs, runCpuMs);
}

class TemporaryFiles {
 public:
  TemporaryFiles() {
    char name[] = "/tmp/mvq-hostile-XXXXXX";
    if (mkdtemp(name) != nullptr) dir_ = name;
  }
  ~TemporaryFiles() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
    return path(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string dir_;
};

// In the child: `path` opened with `flags` as descriptor `fd`.
void openAs(int fd, const std::string& path, int flags) {
  const int opened = open(path.c_str(), flags, 0644);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

const std::string perfectReplies = "C\nB\nC\nA\nA\nB\nC\nB\nC\nA\n";

// The whole output of a run with `input` and an output file that takes it.
std::string outputFor(const std::string& input) {
  TemporaryFiles files;
  const std::string in = files.write("in", input);
  const std::string out = files.path("out");
  runProgram([&] {
    openAs(STDIN_FILENO, in, O_RDONLY);
    openAs(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
  });
  return files.read("out");
}

// The end of every run whose input fails at one of the ten questions.
const std::string endOfInputReport =
    "? \r\n" + test_support::reportLine(base::error::inputPastEndOfFile, "0F3D:00A1") + "\r\n";

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --- Input no user types ---------------------------------------------------------------

// Every byte value, each between two characters on a line that holds two
// items and is refused ("x", the byte, "y,z"); 3 breaks off and 10 and 13
// end lines, so they are left out. The whole line goes to the output as it
// was edited, byte for byte, and the quiz then runs as usual.
TEST(HostileInputFile, EveryByteValueIsEditedAsItsKey) {
  std::string probes;
  std::string refused;
  for (int code = 0; code < 256; ++code) {
    const test_support::CodeMeaning meaning =
        test_support::redirectedMeaning(static_cast<std::uint8_t>(code));
    using test_support::Meaning;
    if (meaning.meaning == Meaning::breakInput || meaning.meaning == Meaning::finishLine) continue;
    const char byte = static_cast<char>(code);
    probes += std::string("x") + byte + "y,z\n";
    const std::string glyph(1, static_cast<char>(meaning.entered));
    const std::string line = test_support::typedBetween(meaning.meaning, glyph).line + ",z";
    refused += "? " + line + "\r\n\r\n" + test_support::redoFromStart + "\r\n";
  }
  const std::string plain = outputFor(perfectReplies + "bye\n");
  ASSERT_NE(plain.find("? C\r\n"), std::string::npos) << plain;
  std::string expected = plain;
  expected.insert(expected.find("? C\r\n"), refused);

  TemporaryFiles files;
  const std::string in = files.write("in", probes + perfectReplies + "bye\n");
  const std::string out = files.path("out");
  const ProgramEnd run = runProgram([&] {
    openAs(STDIN_FILENO, in, O_RDONLY);
    openAs(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
  });
  expectNormalEnd(run);
  EXPECT_EQ(files.read("out"), expected);
}

// A reply of a megabyte without a comma or a double quote: its first 240
// characters are the line (15 batches of 16; every later batch would pass
// 255 characters and is refused), and the quiz goes on unchanged.
TEST(HostileInputFile, MegabyteLineKeepsItsFirst240Characters) {
  std::string alphabet;
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const bool entersItself = test_support::redirectedMeaning(byte) ==
                              test_support::CodeMeaning{test_support::Meaning::enters, byte};
    if (entersItself && code != ',' && code != '"') alphabet.push_back(static_cast<char>(code));
  }
  std::string megabyte(1 << 20, ' ');
  for (std::size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = alphabet[i % alphabet.size()];
  const std::string rest = perfectReplies.substr(2) + "bye\n";

  std::string expected = outputFor(perfectReplies + "bye\n");
  expected.replace(expected.find("? C\r\n"), 5, "? " + megabyte.substr(0, 240) + "\r\n");
  expected.replace(expected.find("Score:  10 /10"), 14, "Score:  9 /10");

  TemporaryFiles files;
  const std::string in = files.write("in", megabyte + "\n" + rest);
  const std::string out = files.path("out");
  const ProgramEnd run = runProgram([&] {
    openAs(STDIN_FILENO, in, O_RDONLY);
    openAs(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
  });
  expectNormalEnd(run);
  EXPECT_EQ(files.read("out"), expected);
}

// --- Standard input that fails ---------------------------------------------------------

struct FailingInput {
  const char* name;
  std::function<void(const TemporaryFiles&)> arrange;  // in the child: descriptor 0
};

class InputFails : public ::testing::TestWithParam<FailingInput> {};

// A read that fails ends the input as its end does: the first prompt gets
// the report of error 62, and the run ends with status 0.
TEST_P(InputFails, EndsAsAtTheEndOfInput) {
  TemporaryFiles files;
  files.write("file", perfectReplies);
  const std::string out = files.path("out");
  const ProgramEnd run = runProgram([&] {
    openAs(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
    GetParam().arrange(files);
  });
  expectNormalEnd(run);
  const std::string output = files.read("out");
  EXPECT_TRUE(output.starts_with("Mirvaket Quiz\r\n")) << output;
  EXPECT_TRUE(endsWith(output, endOfInputReport)) << output;
  EXPECT_EQ(output.find("? \r\n"), output.size() - endOfInputReport.size());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputFails,
    ::testing::Values(FailingInput{"Closed", [](const TemporaryFiles&) { close(STDIN_FILENO); }},
                      FailingInput{"OpenForWritingOnly",
                                   [](const TemporaryFiles& files) {
                                     openAs(STDIN_FILENO, files.path("file"), O_WRONLY);
                                   }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A connection reset by its peer in the middle of the run: the replies sent
// before it are taken, and the next read fails (ECONNRESET) at the third
// question, which ends the input there.
TEST(InputFailsMidway, ConnectionResetEndsTheInputAtTheNextQuestion) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    GTEST_SKIP() << "no loopback network here";
  }
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  close(listener);

  TemporaryFiles files;
  const std::string out = files.path("out");
  const std::string plain = outputFor(perfectReplies + "bye\n");
  const std::string third = "3. Which is the largest ocean on Earth?";
  const std::string upToThirdPrompt = plain.substr(0, plain.find("\r\n? ", plain.find(third)) + 4);
  ASSERT_TRUE(send(peer, "C\nB\n", 4, 0) == 4);
  bool reset = false;
  const ProgramEnd run = runProgram(
      [&] {
        dup2(accepted, STDIN_FILENO);
        openAs(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
      },
      [&](pid_t) {
        if (reset || files.read("out") != upToThirdPrompt) return;
        // The program has taken both replies and waits for the third.
        linger abort = {1, 0};
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(peer);
        reset = true;
      });
  close(accepted);
  if (!reset) close(peer);
  EXPECT_TRUE(reset) << files.read("out");
  expectNormalEnd(run);
  const std::string output = files.read("out");
  EXPECT_EQ(output, upToThirdPrompt.substr(0, upToThirdPrompt.size() - 2) + endOfInputReport);
}

// A non-blocking pipe as standard input, as a parent may leave it, whose
// writer sends one reply at a time: a read that finds it empty must wait for
// the next bytes. It is neither the end of the input nor an error.
TEST(InputSlow, NonBlockingPipeGetsEveryReply) {
  const std::string input = perfectReplies + "bye\n";
  const std::string plain = outputFor(input);
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  TemporaryFiles files;
  const std::string out = files.path("out");
  std::size_t sent = 0;
  const ProgramEnd run = runProgram(
      [&] {
        dup2(ends[0], STDIN_FILENO);
        openAs(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
      },
      [&](pid_t) {
        if (ends[1] < 0) return;
        // The next reply once the program has asked for it.
        if (!endsWith(files.read("out"), "? ")) return;
        const std::size_t end = input.find('\n', sent) + 1;
        if (write(ends[1], input.data() + sent, end - sent) > 0) sent = end;
        if (sent == input.size()) {
          close(ends[1]);
          ends[1] = -1;
        }
      });
  close(ends[0]);
  if (ends[1] >= 0) close(ends[1]);
  expectNormalEnd(run);
  EXPECT_EQ(files.read("out"), plain);
}

// --- A break from outside ------------------------------------------------------------------

// `kill -INT` while the program waits for its redirected input is the break,
// as the byte 3 is: "*Break*" ends the output, after the prompt whose line
// was being read, and the status is 0, as at every end. A program started
// with SIGINT ignored (a script's background job) keeps it ignored and goes
// on to the end of its input.
struct InterruptCase {
  const char* name;
  std::string sent;  // before the interrupt
  bool ignoredAtStart;
  std::string ending;  // the output's last bytes
  friend void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }
};

class InterruptFromOutside : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptFromOutside, WhileTheInputIsAwaited) {
  const InterruptCase& c = GetParam();
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(write(ends[1], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
  TemporaryFiles files;
  const std::string out = files.path("out");
  // The prompt of the line that the sent bytes leave open.
  const auto prompts = static_cast<std::size_t>(std::count(c.sent.begin(), c.sent.end(), '\n')) + 1;
  auto promptsShown = [](const std::string& output) {
    std::size_t n = 0;
    for (std::size_t at = output.find("\r\n? "); at != std::string::npos;
         at = output.find("\r\n? ", at + 1)) {
      ++n;
    }
    return n;
  };
  bool interrupted = false;
  const ProgramEnd run = runProgram(
      [&] {
        dup2(ends[0], STDIN_FILENO);
        openAs(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
        if (c.ignoredAtStart) signal(SIGINT, SIG_IGN);
      },
      [&](pid_t pid) {
        if (interrupted) return;
        const std::string output = files.read("out");
        if (promptsShown(output) < prompts || !endsWith(output, "? ")) return;
        kill(pid, SIGINT);
        interrupted = true;
        // Ignored, it leaves the program waiting: the input's end ends it.
        if (c.ignoredAtStart) {
          close(ends[1]);
          ends[1] = -1;
        }
      });
  close(ends[0]);
  if (ends[1] >= 0) close(ends[1]);
  EXPECT_TRUE(interrupted);
  expectNormalEnd(run);
  const std::string output = files.read("out");
  EXPECT_TRUE(endsWith(output, c.ending))
      << output.substr(output.size() - std::min<std::size_t>(output.size(), 80));
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptFromOutside,
                         ::testing::Values(InterruptCase{"AtTheFirstReply", "", false,
                                                         "\r\n? " + test_support::breakText},
                                           InterruptCase{"InTheSecondReply", "C\nab", false,
                                                         "\r\n? " + test_support::breakText},
                                           InterruptCase{"IgnoredAtTheStart", "", true,
                                                         endOfInputReport}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- Standard output that fails ----------------------------------------------------------

struct FailingOutput {
  const char* name;
  std::function<void()> arrange;  // in the child: descriptor 1
};

class OutputFails : public ::testing::TestWithParam<FailingOutput> {};

// Standard output that can take no byte from the start: status 0, no hang.
TEST_P(OutputFails, RunEndsNormally) {
  TemporaryFiles files;
  const std::string in = files.write("in", perfectReplies + "bye\n");
  const ProgramEnd run = runProgram([&] {
    openAs(STDIN_FILENO, in, O_RDONLY);
    GetParam().arrange();
  });
  expectNormalEnd(run);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputFails,
    ::testing::Values(FailingOutput{"Closed", [] { close(STDOUT_FILENO); }},
                      FailingOutput{"OpenForReadingOnly",
                                    [] { openAs(STDOUT_FILENO, "/dev/null", O_RDONLY); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Many refused lines make an output several times a small pipe's size.
std::string longRunInput() {
  std::string input;
  for (int i = 0; i < 600; ++i) input += "c,d\n";
  return input + perfectReplies + "bye\n";
}

// A pipe that the program's output fills, on standard output: `nonBlocking`
// as a parent may leave it. Returns the two ends.
std::pair<int, int> smallPipe(bool nonBlocking) {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return {-1, -1};
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  if (nonBlocking) fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  return {ends[0], ends[1]};
}

// The reader takes the first 300 bytes and goes away while the program still
// has most of its output to write: the writes fail (EPIPE, no SIGPIPE) and
// the run goes on to its normal end.
TEST(OutputFailsMidway, ReaderGoneAfterTheFirstBytes) {
  const std::string input = longRunInput();
  const std::string plain = outputFor(input);
  ASSERT_GT(plain.size(), 3 * 4096u);
  TemporaryFiles files;
  const std::string in = files.write("in", input);
  auto [reader, writer] = smallPipe(false);
  ASSERT_GE(reader, 0);
  std::string received;
  const ProgramEnd run = runProgram(
      [&] {
        openAs(STDIN_FILENO, in, O_RDONLY);
        dup2(writer, STDOUT_FILENO);
      },
      [&](pid_t) {
        if (reader < 0) return;
        char buffer[300];
        const ssize_t got = read(reader, buffer, sizeof buffer - received.size());
        if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
        if (received.size() == sizeof buffer) {
          close(reader);
          reader = -1;
        }
      });
  close(writer);
  if (reader >= 0) close(reader);
  expectNormalEnd(run);
  EXPECT_EQ(received, plain.substr(0, 300));
}

// A non-blocking pipe that the reader empties only slowly: a write that finds
// it full must wait until there is room again, not lose the bytes.
TEST(OutputSlow, NonBlockingPipeGetsTheWholeOutput) {
  const std::string input = longRunInput();
  const std::string plain = outputFor(input);
  TemporaryFiles files;
  const std::string in = files.write("in", input);
  auto [reader, writer] = smallPipe(true);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
  std::string received;
  auto take = [&] {
    char buffer[512];
    const ssize_t got = read(reader, buffer, sizeof buffer);
    if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
  };
  const ProgramEnd run = runProgram(
      [&] {
        openAs(STDIN_FILENO, in, O_RDONLY);
        dup2(writer, STDOUT_FILENO);
      },
      [&](pid_t) { take(); }, 20000);
  close(writer);
  // What is left in the pipe, up to its end.
  for (std::size_t before = received.size() + 1; before != received.size();) {
    before = received.size();
    take();
  }
  close(reader);
  expectNormalEnd(run);
  EXPECT_EQ(received.size(), plain.size()) << "bytes lost";
  EXPECT_TRUE(received == plain) << "the output differs from that of a run into a file";
}

}  // namespace
