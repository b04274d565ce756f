#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/display_size.h"
#include "platform/posix/cp437.h"
#include "platform/posix/signals.h"
#include "platform/posix/write_fully.h"

namespace platform::posix {

termios rawInputMode(const termios& found) {
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK    // a break condition arrives, not ignored...
                                        | BRKINT  // ...and raises no SIGINT
                                        | PARMRK  // no marks before bytes with parity errors
                                        | INPCK   // no parity check on input
                                        | ISTRIP  // all 8 bits of every byte (UTF-8, Alt forms)
                                        | INLCR   // NL stays NL
                                        | IGNCR   // CR is not dropped
                                        | ICRNL   // CR stays CR: Enter is 13, Ctrl+J is 10
                                        | IXON    // Ctrl+S and Ctrl+Q are characters...
                                        | IXOFF   // ...and the terminal is never sent them
                                        | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // every byte written reaches the terminal as
                                                 // it is: LF is a line feed, never CR LF
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);  // no parity bit...
  raw.c_cflag |= CS8;                                     // ...and eight data bits
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO              // typed keys are not echoed
                                        | ECHONL          // not even NL
                                        | ICANON          // bytes arrive as typed, not by lines
                                        | ISIG            // Ctrl+C, Ctrl+Z and Ctrl+\ are keys
                                        | IEXTEN);        // Ctrl+V and Ctrl+O are keys too
  raw.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there...
  raw.c_cc[VTIME] = 0;  // ...with no timer (the waits use poll)
  return raw;
}

termios screenOnlyMode(const termios& found) {
  termios mode = rawInputMode(found);
  mode.c_lflag |= found.c_lflag & ISIG;  // Ctrl+C, Ctrl+\ and Ctrl+Z send their signals
  return mode;
}

termios transcriptMode(const termios& found) {
  termios mode = found;
  mode.c_iflag &= ~static_cast<tcflag_t>(INLCR      // NL stays NL...
                                         | IGNCR);  // ...and CR is not dropped...
  mode.c_iflag |= ICRNL;                            // ...but ends the line as NL does
  mode.c_lflag |= ICANON     // the terminal edits the line; a read takes it whole
                  | ISIG     // Ctrl+C breaks off, Ctrl+Z and Ctrl+\ work
                  | IEXTEN;  // Ctrl+V quotes the next key, as in a shell
  return mode;
}

std::optional<DisplaySize> displaySizeFor(TerminalSize terminal) {
  return platform::displaySizeFor(terminal.columns, terminal.rows);
}

std::optional<std::string> refusalFor(TerminalSize terminal) {
  if (!displaySizeFor(terminal)) {
    return "mirvaket-quiz: the terminal has " + std::to_string(terminal.columns) + " columns and " +
           std::to_string(terminal.rows) + " rows; the quiz needs at least 40 columns and 5 rows";
  }
  return std::nullopt;
}

std::optional<std::string> environmentValue(const std::vector<std::string>& environment,
                                            std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::string localeCodeset(const std::vector<std::string>& environment) {
  std::string name;
  for (std::string_view variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::optional<std::string> value = environmentValue(environment, variable);
    if (value && !value->empty()) {
      name = *value;
      break;
    }
  }
  if (name.empty() || name == "C" || name == "POSIX") return "ANSI_X3.4-1968";
  // The set that the name gives, when there is one: the C library loads a
  // locale only when its set is the one its name gives. A UTF-8 one is
  // taken without loading the locale, which reads its files.
  const std::size_t dot = name.find('.');
  const std::size_t end = dot == std::string::npos ? dot : name.find('@', dot);
  std::string named = dot == std::string::npos
                          ? std::string()
                          : name.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
  if (isUtf8Codeset(named)) return "UTF-8";
  if (locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr))) {
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    if (!codeset.empty()) return codeset;
  }
  return named.empty() ? "ANSI_X3.4-1968" : named;
}

Terminal::Terminal(int readFd, bool ownsRead, int writeFd, bool ownsWrite,
                   std::optional<termios> found)
    : readFd_(readFd),
      ownsRead_(ownsRead),
      writeFd_(writeFd),
      ownsWrite_(ownsWrite),
      found_(found ? found : readMode()) {}

Terminal::~Terminal() {
  if (ownsRead_) close(readFd_);
  if (ownsWrite_) close(writeFd_);
}

namespace {

// Another descriptor on the terminal that `fd` is, opened for `flags`.
int openSameTerminal(int fd, int flags) {
  const char* names[] = {ttyname(fd), "/dev/tty"};
  for (const char* name : names) {
    if (name == nullptr) continue;
    int opened;
    do {
      opened = open(name, flags | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened >= 0) return opened;
  }
  return -1;
}

}  // namespace

// When only one of the streams is the terminal, the other direction is
// opened on that same terminal: the screen is the terminal that one of the
// streams is.
// The modes found tell which streams are terminals (as isatty would), and
// standard input's is the terminal's mode, read once.
std::unique_ptr<Terminal> Terminal::openStandard(const StandardStreams& streams) {
  const std::optional<termios>& input = streams.inputMode;
  const std::optional<termios>& output = streams.outputMode;
  if (input && output) {
    return std::make_unique<Terminal>(STDIN_FILENO, false, STDOUT_FILENO, false, input);
  }
  if (input) {
    int writeFd = openSameTerminal(STDIN_FILENO, O_WRONLY);
    if (writeFd < 0) {
      return std::make_unique<Terminal>(STDIN_FILENO, false, STDIN_FILENO, false, input);
    }
    return std::make_unique<Terminal>(STDIN_FILENO, false, writeFd, true, input);
  }
  if (output) {
    // The descriptor opened for reading is asked first, as it reaches the
    // terminal that the keys come from.
    int readFd = openSameTerminal(STDOUT_FILENO, O_RDONLY);
    if (readFd < 0) {
      return std::make_unique<Terminal>(STDOUT_FILENO, false, STDOUT_FILENO, false, output);
    }
    return std::make_unique<Terminal>(readFd, true, STDOUT_FILENO, false);
  }
  return nullptr;
}

StandardStreams StandardStreams::find() {
  StandardStreams streams;
  termios mode = {};
  if (tcgetattr(STDIN_FILENO, &mode) == 0) streams.inputMode = mode;
  if (tcgetattr(STDOUT_FILENO, &mode) == 0) streams.outputMode = mode;
  return streams;
}

TerminalSize Terminal::size(const std::vector<std::string>& environment) const {
  winsize window = {};
  for (int fd : {writeFd_, readFd_}) {
    if (ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
      return {window.ws_col, window.ws_row};
    }
  }
  auto number = [&](std::string_view name, int fallback) {
    std::optional<std::string> value = environmentValue(environment, name);
    if (!value) return fallback;
    try {
      int parsed = std::stoi(*value);
      return parsed > 0 ? parsed : fallback;
    } catch (...) {
      return fallback;
    }
  };
  return {number("COLUMNS", 80), number("LINES", 24)};
}

std::optional<termios> Terminal::readMode() const {
  termios found = {};
  if (tcgetattr(readFd_, &found) == 0) return found;
  if (tcgetattr(writeFd_, &found) == 0) return found;
  return std::nullopt;
}

bool Terminal::setMode(const termios& mode) const {
  for (int fd : {readFd_, writeFd_}) {
    int result;
    do {
      result = tcsetattr(fd, TCSADRAIN, &mode);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return true;
  }
  return false;
}

// The wait lets SIGINT and SIGWINCH in (ppoll with the wait mask): one that
// came before the wait began arrives at once and ends it.
Terminal::Input Terminal::read(std::span<std::uint8_t> into, int timeoutMs) const {
  Input input;
  pollfd watched = {readFd_, POLLIN, 0};
  timespec limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int ready = ppoll(&watched, 1, timeoutMs >= 0 ? &limit : nullptr, waitMask());
  if (ready < 0) {
    // A signal interrupted the wait; its handler has noted it.
    input.signal = errno == EINTR;
    return input;
  }
  if (ready == 0 || (watched.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
    return input;
  }
  ssize_t got;
  do {
    got = ::read(readFd_, into.data(), into.size());
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    input.count = static_cast<std::size_t>(got);
  } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
    input.hungUp = true;
  }
  return input;
}

void Terminal::write(std::string_view bytes) const {
  writeFully(writeFd_, bytes);
}

}  // namespace platform::posix
