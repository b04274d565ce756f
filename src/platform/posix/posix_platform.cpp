#include "platform/posix/posix_platform.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

#include "platform/posix/fault_handler.h"
#include "platform/posix/terminfo.h"
#include "platform/posix/transcript_session.h"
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
  if (!terminalPlacesCursor(term, environment)) {
    return openTranscript(std::move(terminal), std::move(environment), consoles);
  }
  const TerminalSize size = terminal->size(environment);
  if (std::optional<std::string> refusal = refusalFor(size)) {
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

// Neither stream is the console, so the quiz takes the redirected streams'
// ways: its texts as bytes with CR LF line ends and no escape sequence, each
// reply a line read byte by byte, which the terminal's line editing made. The
// terminal's size does not matter: nothing is drawn.
PosixPlatform::Opened PosixPlatform::openTranscript(std::unique_ptr<Terminal> terminal,
                                                    std::vector<std::string> environment,
                                                    Consoles consoles) {
  std::unique_ptr<PosixPlatform> platform(
      new PosixPlatform(std::move(environment), DisplaySize{80, 25}, consoles));
  const bool keyboard = platform->inputIsConsole_;
  platform->terminalEchoes_ = platform->inputIsConsole_ && platform->outputIsConsole_;
  platform->inputIsConsole_ = false;
  platform->outputIsConsole_ = false;
  platform->session_ = transcriptSession(std::move(terminal), keyboard, platform->display_);
  Opened opened;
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
    if (got <= 0) return 0;
    if (terminalEchoes_) echoedLine_.append(reinterpret_cast<const char*>(into.data()), got);
    return static_cast<std::size_t>(got);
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

// The terminal's echo has shown the line typed and its end: a whole line
// read since the last output, which the output now begins with as its copy
// and a CR LF, is left out of it. A line that the quiz took otherwise than it
// was typed (a Tab, an Esc) is shown as taken.
std::span<const std::uint8_t> PosixPlatform::withoutEchoedLine(
    std::span<const std::uint8_t> bytes) const {
  if (echoedLine_.empty() || echoedLine_.back() != '\n') return bytes;
  const std::string copy = echoedLine_.substr(0, echoedLine_.size() - 1) + "\r\n";
  const std::string_view written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (written.substr(0, copy.size()) != copy) return bytes;
  return bytes.subspan(copy.size());
}

void PosixPlatform::writeOutput(std::span<const std::uint8_t> bytes) {
  if (terminalEchoes_) {
    bytes = withoutEchoedLine(bytes);
    echoedLine_.clear();
  }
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
