// The terminal device behind the standard streams: which file descriptors
// reach it, its mode, its size, and reading from it while watching for
// signals. The rules that decide from the terminal what the display is
// (its size, whether it can be used at all) are plain functions here.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/painter.h"

namespace platform::posix {

// Raw input: every key reaches the program as the bytes the terminal sends,
// nothing is echoed, and the bytes the program writes reach the terminal
// unchanged.
termios rawInputMode(const termios& found);
// The mode of a terminal that is only the screen (standard input is
// redirected): as raw input, so that nothing typed is echoed over the quiz
// and the terminal's answers arrive at once, but with the terminal's signal
// keys left as they were found, since its keys are not read.
termios screenOnlyMode(const termios& found);

// The mode of a terminal that cannot place the cursor, on which the quiz
// runs as a transcript: the terminal's own line editing (canonical input)
// with its signal keys, Enter as the line's end, and the echo and the output
// as found.
termios transcriptMode(const termios& found);

// The display a terminal of this size gets (platform::displaySizeFor).
std::optional<DisplaySize> displaySizeFor(TerminalSize terminal);

// The one line that refuses a terminal too small for the display, or none
// when it can be used.
std::optional<std::string> refusalFor(TerminalSize terminal);

// The value of `name` among environment strings "NAME=value", or none.
std::optional<std::string> environmentValue(const std::vector<std::string>& environment,
                                            std::string_view name);
// The character set of the locale that the environment strings name (the
// first set of LC_ALL, LC_CTYPE and LANG), as the C library's converters
// name it: "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" (ASCII) for C and POSIX.
// A locale that is not installed is taken by the set its name gives
// ("de_DE.ISO-8859-1"); one whose name gives none is ASCII.
std::string localeCodeset(const std::vector<std::string>& environment);

// Which standard streams are terminals: each one's mode when it is one.
struct StandardStreams {
  std::optional<termios> inputMode;
  std::optional<termios> outputMode;
  bool input() const { return inputMode.has_value(); }
  bool output() const { return outputMode.has_value(); }
  static StandardStreams find();
};

class Terminal {
 public:
  // `readFd` and `writeFd` reach the same terminal; the ones marked owned
  // were opened for the run and are closed with it. `found` is the mode
  // already read from one of them; without it the mode is read here.
  Terminal(int readFd, bool ownsRead, int writeFd, bool ownsWrite,
           std::optional<termios> found = std::nullopt);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Opens the terminal of the standard streams: the one that is a terminal,
  // or both. None when neither is.
  static std::unique_ptr<Terminal> openStandard(const StandardStreams& streams);

  int readFd() const { return readFd_; }
  int writeFd() const { return writeFd_; }

  // The size by TIOCGWINSZ; a terminal that reports none is taken from
  // COLUMNS and LINES, else as 80 x 24.
  TerminalSize size(const std::vector<std::string>& environment) const;

  // The mode the terminal had when it was opened; none when it has none.
  const std::optional<termios>& mode() const { return found_; }
  bool setMode(const termios& mode) const;

  // Waits up to `timeoutMs` (-1: as long as it takes) for bytes or one of
  // the signals that only a wait lets in.
  struct Input {
    std::size_t count = 0;  // bytes read into the buffer
    bool signal = false;    // a signal handler woke the wait
    bool hungUp = false;    // the terminal is gone: end of input or an error
  };
  Input read(std::span<std::uint8_t> into, int timeoutMs) const;

  // All of `bytes` in one write().
  void write(std::string_view bytes) const;

 private:
  int readFd_;
  bool ownsRead_;
  int writeFd_;
  bool ownsWrite_;
  std::optional<termios> found_;

  std::optional<termios> readMode() const;
};

}  // namespace platform::posix
