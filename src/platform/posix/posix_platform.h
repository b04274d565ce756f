// The platform of a real POSIX process: standard input and output as byte
// streams, and a display. When either stream is a terminal, that terminal is
// the display and the keyboard: a terminal session draws the text memory on
// it and reads keys from it. When neither is, no terminal is touched and the
// display is text memory with nothing behind it. A terminal that cannot
// place the cursor is no console: it is written to and read from as the
// redirected streams are, a transcript line by line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_block.h"
#include "platform/platform.h"
#include "platform/posix/terminal_session.h"
#include "platform/side_platform.h"

namespace platform::posix {

class PosixPlatform final : public SidePlatform {
 public:
  // The platform for this process, or the one line that refuses the
  // terminal (a start-up failure: the run must end at once, with status 0).
  struct Opened {
    std::unique_ptr<PosixPlatform> platform;
    std::string refusal;
  };
  // `environment` is the process's environment strings, in order.
  static Opened open(std::vector<std::string> environment);

  // Streams only: the display is text memory with nothing behind it.
  explicit PosixPlatform(std::vector<std::string> environment);
  ~PosixPlatform() override;

  void flush() override { session_->flush(); }

  Key waitKey() override { return session_->waitKey(); }
  bool keyWaiting() override { return session_->keyWaiting(); }
  void discardTypedAhead() override { session_->discardTypedAhead(); }
  void pause() override;

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  int readInputByte() override;
  bool inputByteWaiting() override;
  void writeOutput(std::span<const std::uint8_t> bytes) override;

  void takeOverFaults(std::string_view divisionReport, std::string_view overflowReport) override;
  void giveBack(CellPlace cursor) override;

 private:
  // Which standard streams are terminals.
  struct Consoles {
    bool input = false;
    bool output = false;
  };
  PosixPlatform(std::vector<std::string> environment, DisplaySize size, Consoles consoles);
  static Opened openTranscript(std::unique_ptr<Terminal> terminal,
                               std::vector<std::string> environment, Consoles consoles);
  std::span<const std::uint8_t> withoutEchoedLine(std::span<const std::uint8_t> bytes) const;

  bool inputIsConsole_;
  bool outputIsConsole_;
  // The session draws the display, which the base holds, so it goes first.
  std::unique_ptr<Session> session_;
  // Standard output is the session's terminal: it is written through the
  // teletype, so that nothing reaches the terminal behind the painter's back.
  bool outputThroughTeletype_ = false;

  InputBlock input_;
  // Standard input and output are one terminal that echoes each line as it
  // is typed (the transcript): the bytes read since the last output, so that
  // the line's copy on standard output does not show it a second time.
  bool terminalEchoes_ = false;
  std::string echoedLine_;
};

}  // namespace platform::posix
