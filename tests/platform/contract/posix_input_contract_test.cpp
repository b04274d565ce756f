// The input contract on the POSIX side, on a pseudo-terminal: each case's
// body runs in a child process on the platform that the program itself
// would open, and each typing reaches it as a terminal sends it: a key's
// bytes, a composed character's or a paste's UTF-8 bytes (its line end a
// carriage return), SIGINT from outside. What is left is what the child
// has not read from the terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include "platform/posix/posix_platform.h"
#include "pty/pty_harness.h"
#include "support/files.h"
#include "support/input_contract.h"
#include "support/quiz_script.h"

namespace platform::contract {
namespace {

// The bytes an xterm sends for a key (a terminal has no Ctrl+Break).
std::string bytesFor(const Key& key) {
  const bool ctrl = (key.mods & mod::ctrl) != 0;
  switch (key.name) {
    case KeyName::enter: return "\r";
    case KeyName::left: return ctrl ? "\x1b[1;5D" : "\x1b[D";
    case KeyName::home: return "\x1b[H";
    case KeyName::end: return "\x1b[F";
    case KeyName::f1: return "\x1bOP";
    case KeyName::character: break;
    default: ADD_FAILURE() << "no bytes for " << arrival(key); return "";
  }
  const std::string c(1, static_cast<char>(key.code));
  return (key.mods & mod::alt) != 0 ? "\x1b" + c : c;
}

// The child's steps: each note a line on the report pipe, "ready" a line of
// its own, after which it waits for the parent's word that all is typed.
class PipeSteps final : public Steps {
 public:
  PipeSteps(int report, int typed) : report_(report), typed_(typed) {}
  void ready() override {
    send("\x01ready");
    char byte;
    while (read(typed_, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  void note(const std::string& line) override { send(line); }
  void send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t wrote = write(report_, text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return;
      done += static_cast<std::size_t>(wrote);
    }
  }

 private:
  int report_;
  int typed_;
};

constexpr std::string_view doneLine =
    "\x01"
    "done";

struct PosixSide {
  static constexpr bool redirects = true;
  static constexpr bool terminalMergesBells = true;
  static constexpr bool hasBreakKey = false;
  static constexpr bool interrupts = true;
  static const char* knownFault(std::string_view) { return nullptr; }

  // Whether the child waits in a poll of its input: for keys, or for a
  // redirected input.
  static bool polling(pid_t pid) {
    std::FILE* wchan = std::fopen(("/proc/" + std::to_string(pid) + "/wchan").c_str(), "r");
    if (wchan == nullptr) return false;
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, wchan) != nullptr;
    std::fclose(wchan);
    return read && std::string_view(name).find("poll") != std::string_view::npos;
  }

  // Whether a SIGINT sent to the child waits to be taken, by its state in
  // /proc.
  static bool interruptPending(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const unsigned long bit = 1UL << (SIGINT - 1);
    for (std::string line; std::getline(status, line);) {
      if ((line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) &&
          (std::stoul(line.substr(7), nullptr, 16) & bit) != 0) {
        return true;
      }
    }
    return false;
  }

  // Types one stage and waits until the terminal holds all of it unread,
  // then tells the child (`go`). An interrupt is sent once the child was
  // told and waits for its input, since outside that wait SIGINT ends the
  // run.
  static void type(pty_test::PtyTerminal& terminal, const Stage& stage,
                   const std::function<void()>& go) {
    bool gone = false;
    for (const Typing& typing : stage) {
      std::string bytes;
      switch (typing.kind) {
        case Typing::Kind::press: bytes = bytesFor(typing.key); break;
        case Typing::Kind::compose: bytes = script::utf8(typing.text.at(0)); break;
        case Typing::Kind::paste:
          forEachPasted(typing.text, [&](char32_t c) {
            bytes += c == U'\n' ? std::string("\r") : script::utf8(c);
          });
          break;
        case Typing::Kind::interrupt:
          if (!gone) go();
          gone = true;
          terminal.waitUntil([&] { return polling(terminal.programPid()); });
          terminal.signal(SIGINT);
          // What comes after it is typed once the child took it: a key
          // that ends the wait at the same moment would leave it pending.
          terminal.waitUntil([&] { return !interruptPending(terminal.programPid()); });
          continue;
      }
      const int before = terminal.unreadInput();
      terminal.type(bytes);
      // Once the child was told, it reads what comes as it comes.
      terminal.waitUntil([&] {
        return gone || terminal.unreadInput() >= before + static_cast<int>(bytes.size());
      });
    }
    if (!gone) go();
  }

  static Arrived run(const InputCase& how, const Body& body) {
    pty_test::PtyTerminal terminal;
    int report[2];
    int typed[2];
    if (pipe(report) != 0 || pipe(typed) != 0) throw std::runtime_error("pipe failed");
    pty_test::Launch launch;
    if (how.input) launch.inputFile = test_support::temporaryFile(*how.input);
    // An open pipe with nothing in it: a named one that this process holds
    // open for writing.
    int heldWriter = -1;
    if (how.inputHeld) {
      launch.inputFile = test_support::temporaryFile("");
      std::remove(launch.inputFile.c_str());
      if (mkfifo(launch.inputFile.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
      heldWriter = open(launch.inputFile.c_str(), O_RDWR | O_NONBLOCK);
    }
    if (how.outputRedirected) launch.outputFile = test_support::temporaryFile("");
    launch.run = [&] {
      close(report[0]);
      close(typed[1]);
      posix::PosixPlatform::Opened opened =
          posix::PosixPlatform::open(pty_test::standardEnvironment());
      PipeSteps steps(report[1], typed[0]);
      if (!opened.platform) {
        steps.note("refused: " + opened.refusal);
      } else {
        body(*opened.platform, steps);
        opened.platform->giveBack(opened.platform->displayCursor());
      }
      steps.send(std::string(doneLine));
      return 0;
    };
    terminal.start(launch);
    close(report[1]);
    close(typed[0]);

    Arrived arrived;
    std::string pending;
    std::size_t stage = 0;
    bool done = false;
    bool ended = false;
    while (!done && !ended) {
      const bool reported = terminal.waitUntil(
          [&] {
            pollfd readable = {report[0], POLLIN, 0};
            return poll(&readable, 1, 0) > 0;
          },
          20000);
      if (!reported) {
        ADD_FAILURE() << "the child reported nothing for 20 s";
        terminal.signal(SIGKILL);
        break;
      }
      char buffer[256];
      const ssize_t got = read(report[0], buffer, sizeof buffer);
      if (got <= 0) ended = true;  // the child ended early
      if (got > 0) pending.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end; !done && (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line == "\x01ready") {
          const auto go = [&] { ended = write(typed[1], "", 1) != 1; };
          if (stage < how.stages.size()) {
            type(terminal, how.stages[stage++], go);
          } else {
            go();
          }
        } else if (line == doneLine) {
          done = true;
        } else {
          arrived.notes.push_back(line);
        }
      }
    }
    arrived.left = terminal.unreadInput();
    close(typed[1]);
    close(report[0]);
    EXPECT_TRUE(terminal.waitForExit()) << "the child did not end";
    arrived.bells = terminal.bells();
    if (heldWriter >= 0) close(heldWriter);
    if (!launch.inputFile.empty()) std::remove(launch.inputFile.c_str());
    if (how.outputRedirected) std::remove(launch.outputFile.c_str());
    EXPECT_TRUE(done) << "the child ended before its report";
    return arrived;
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, InputContract, PosixSide);

}  // namespace platform::contract
