// The platform contract on the POSIX side, on a pseudo-terminal read back
// through a terminal emulator: each case's body runs in a child process
// whose standard streams are the terminal (or a file, where the case
// redirects one), on the platform that the program itself would open.
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/posix_platform.h"
#include "pty/pty_harness.h"
#include "support/files.h"
#include "support/platform_contract.h"

namespace platform::contract {
namespace {

// The child's steps: each note a line on the report pipe, and "ready" as a
// line of its own.
class PipeSteps final : public Steps {
 public:
  explicit PipeSteps(int fd) : fd_(fd) {}
  void ready() override { send("\x01ready"); }
  void note(const std::string& line) override { send(line); }
  void send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t wrote = write(fd_, text.data() + done, text.size() - done);
      if (wrote <= 0) return;
      done += static_cast<std::size_t>(wrote);
    }
  }

 private:
  int fd_;
};

struct PosixSide {
  static constexpr bool redirects = true;

  static Shown run(const ContractCase& how, const Body& body) {
    pty_test::PtyTerminal terminal;
    int report[2];
    int go[2];
    if (pipe(report) != 0 || pipe(go) != 0) throw std::runtime_error("pipe failed");
    pty_test::Launch launch;
    if (how.input) launch.inputFile = test_support::temporaryFile(*how.input);
    if (how.outputRedirected) launch.outputFile = test_support::temporaryFile("");
    launch.run = [&] {
      close(report[0]);
      close(go[1]);
      posix::PosixPlatform::Opened opened =
          posix::PosixPlatform::open(pty_test::standardEnvironment());
      PipeSteps steps(report[1]);
      if (!opened.platform) {
        steps.note("refused: " + opened.refusal);
      } else {
        body(*opened.platform, steps);
        opened.platform->flush();
      }
      steps.send(
          "\x01"
          "done");
      // The picture is read before the run ends and gives the terminal back.
      char byte;
      while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
      }
      return 0;
    };
    terminal.start(launch);
    close(report[1]);
    close(go[0]);

    Shown shown;
    std::string pending;
    bool done = false;
    while (!done) {
      pollfd readable = {report[0], POLLIN, 0};
      if (poll(&readable, 1, 10) > 0) {
        char buffer[256];
        const ssize_t got = read(report[0], buffer, sizeof buffer);
        if (got <= 0) break;  // the child ended early
        pending.append(buffer, static_cast<std::size_t>(got));
      }
      terminal.pump(0);
      for (std::size_t end; !done && (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line == "\x01ready") {
          terminal.type(how.typed);
        } else if (line ==
                   "\x01"
                   "done") {
          done = true;
        } else {
          shown.notes.push_back(line);
        }
      }
    }
    terminal.settle(50);
    for (int row = 1; row <= terminal.rowsCount(); ++row) {
      std::string text = terminal.row(row);
      std::string ascii;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 128) {
          ascii += static_cast<char>(byte);
        } else if ((byte & 0xc0) != 0x80) {
          ascii += '?';  // the first byte of a UTF-8 glyph
        }
      }
      shown.rows.push_back(trimmed(ascii));
    }
    const pty_test::Cursor cursor = terminal.cursor();
    shown.cursor = {cursor.row, cursor.column};
    shown.cursorVisible = cursor.visible;
    shown.cursorShape = cursor.shape == 2 ? CursorShape::underline : CursorShape::block;
    shown.bells = terminal.bells();
    close(go[1]);
    close(report[0]);
    EXPECT_TRUE(terminal.waitForExit()) << "the child did not end";
    if (how.outputRedirected) {
      shown.output = test_support::fileText(launch.outputFile);
      std::remove(launch.outputFile.c_str());
    }
    if (how.input) std::remove(launch.inputFile.c_str());
    EXPECT_TRUE(done) << "the child ended before its report";
    return shown;
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, PlatformContract, PosixSide);

}  // namespace platform::contract
