// The platform of a real POSIX process: standard input and output as byte
// streams, and a display. When either stream is a terminal, that terminal is
// the display and the keyboard: a terminal session draws the text memory on
// it and reads keys from it. When neither is, no terminal is touched and the
// display is text memory with nothing behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/terminal_session.h"

namespace platform::posix {

class PosixPlatform final : public Platform {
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

  DisplaySize displaySize() const override { return display_.memory.size(); }
  CellPlace displayCursor() const override { return display_.memory.cursor; }
  void putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) override;
  void putRun(CellPlace at, std::span<const std::uint8_t> characters,
              std::uint8_t attribute) override;
  void scrollUp(int top, int bottom, std::uint8_t fill) override;
  void blankRows(int top, int bottom, std::uint8_t attribute) override;
  void placeCursor(CellPlace at) override { display_.memory.cursor = at; }
  void showCursor(CursorShape shape) override;
  void hideCursor() override { display_.cursorVisible = false; }
  void teletype(std::uint8_t character) override;
  void bell() override { session_->bell(); }
  void flush() override { session_->flush(); }

  Key waitKey() override { return session_->waitKey(); }
  bool keyWaiting() override { return session_->keyWaiting(); }
  void discardTypedAhead() override { session_->discardTypedAhead(); }
  void pause() override;

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  int readInputByte() override;
  void writeOutput(std::span<const std::uint8_t> bytes) override;

  SystemVersion systemVersion() const override { return {}; }
  std::vector<std::string> environment() const override { return environment_; }
  bool breakChecking() const override { return breakChecking_; }
  void setBreakChecking(bool on) override { breakChecking_ = on; }
  void takeOverFaults(std::string_view divisionReport, std::string_view overflowReport) override;
  void giveBack(CellPlace cursor) override;

 private:
  PosixPlatform(std::vector<std::string> environment, DisplaySize size);

  Display display_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  std::vector<std::string> environment_;
  bool breakChecking_ = true;
  // Declared after the display, which it draws, so that it goes first.
  std::unique_ptr<Session> session_;
  // Standard output is the session's terminal: it is written through the
  // teletype, so that nothing reaches the terminal behind the painter's back.
  bool outputThroughTeletype_ = false;

  std::uint8_t inputBuffer_[4096];
  std::size_t inputLength_ = 0;
  std::size_t inputPosition_ = 0;
  bool inputEnded_ = false;
};

}  // namespace platform::posix
