#include "platform/posix/posix_platform.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

#include "platform/posix/fault_handler.h"
#include "platform/posix/write_fully.h"

namespace platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PosixPlatform::PosixPlatform(std::vector<std::string> environment)
    : PosixPlatform(std::move(environment), DisplaySize{80, 25},
                    {isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1}) {}

PosixPlatform::PosixPlatform(std::vector<std::string> environment, DisplaySize size,
                             Consoles consoles)
    : SidePlatform(size, false, {.environment = std::move(environment)}),
      inputIsConsole_(consoles.input),
      outputIsConsole_(consoles.output),
      session_(noTerminal(display_)) {
  // A closed pipe on standard output must not end the run: the bytes are lost.
  std::signal(SIGPIPE, SIG_IGN);
}

PosixPlatform::~PosixPlatform() = default;

PosixPlatform::Opened PosixPlatform::open(std::vector<std::string> environment) {
  Opened opened;
  const StandardStreams streams = StandardStreams::find();
  const Consoles consoles{streams.input(), streams.output()};
  std::unique_ptr<Terminal> terminal = Terminal::openStandard(streams);
  if (!terminal) {
    opened.platform.reset(new PosixPlatform(std::move(environment), DisplaySize{80, 25}, consoles));
    return opened;
  }

  const std::string term = environmentValue(environment, "TERM").value_or("");
  const TerminalSize size = terminal->size(environment);
  if (std::optional<std::string> refusal = refusalFor(term, size)) {
    opened.refusal = std::move(*refusal);
    return opened;
  }

  std::unique_ptr<PosixPlatform> platform(
      new PosixPlatform(std::move(environment), *displaySizeFor(size), consoles));
  // The locale's glyph table is worked out here once and moved to the session.
  SessionOptions options{.characters = LocaleCharacters(localeCodeset(platform->environment())),
                         .cursorStyle = term.rfind("linux", 0) == 0 ? CursorStyle::linuxConsole
                                                                    : CursorStyle::decscusr,
                         .keyboard = platform->inputIsConsole_};
  auto session = std::make_unique<TerminalSession>(std::move(terminal), size, std::move(options),
                                                   platform->display_, platform->environment());
  platform->setBreakChecking(session->breakCheckingFound());
  session->askTerminal();
  platform->outputThroughTeletype_ = platform->outputIsConsole_;
  platform->session_ = std::move(session);
  opened.platform = std::move(platform);
  return opened;
}

// No key is awaited during the pause: a SIGINT let in here ends the run as
// SIGTERM would.
void PosixPlatform::pause() {
  flush();
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(pauseMs);
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now).count();
    const timespec wait{static_cast<time_t>(left / 1000000000),
                        static_cast<long>(left % 1000000000)};
    ppoll(nullptr, 0, &wait, session_->waitMask());
  }
  session_->noticeSignals();
}

// An input left non-blocking (a parent may leave a pipe so) that is empty
// has not ended: the wait comes before every read. Ctrl+C at a terminal that
// is only the screen (or SIGINT from outside) while the input is awaited is
// the break.
int PosixPlatform::readInputByte() {
  return input_.next([this](std::span<std::uint8_t> into) -> std::optional<std::size_t> {
    ssize_t got;
    do {
      if (!session_->awaitInput(STDIN_FILENO)) return std::nullopt;
      got = read(STDIN_FILENO, into.data(), into.size());
    } while (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK));
    // An error (a hung-up terminal) ends the input like its end.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  });
}

// Bytes read and not yet taken, the end of the input, or an input that a
// read would take from without waiting (poll lets no signal in).
bool PosixPlatform::inputByteWaiting() {
  if (input_.answersAtOnce()) return true;
  pollfd readable = {STDIN_FILENO, POLLIN, 0};
  int ready;
  while ((ready = poll(&readable, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready != 0;
}

void PosixPlatform::writeOutput(std::span<const std::uint8_t> bytes) {
  if (outputThroughTeletype_) {
    for (std::uint8_t byte : bytes) teletype(byte, plainAttribute);
    return;
  }
  // A failed write loses its bytes; a full one waits for room.
  writeFully(STDOUT_FILENO, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// The reports go where standard output goes; the handler gives the terminal
// back first, so that on the terminal a report starts at the model's cursor.
void PosixPlatform::takeOverFaults(std::string_view divisionReport,
                                   std::string_view overflowReport) {
  installFaultHandler(divisionReport, overflowReport, STDOUT_FILENO);
}

void PosixPlatform::giveBack(CellPlace cursor) {
  display_.placeCursor(cursor);
  session_->giveBack();
}

}  // namespace platform::posix
