// The platform of a real POSIX process: standard input and output as byte
// streams, and a display. When either stream is a terminal, that terminal is
// the display and the keyboard: the text memory is drawn on it and keys are
// read from it. When neither is, no terminal is touched and the display is
// text memory with nothing behind it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/painter.h"
#include "platform/posix/terminal.h"
#include "platform/posix/undo_stack.h"
#include "platform/text_memory.h"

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

  DisplaySize displaySize() const override { return memory_.size(); }
  CellPlace displayCursor() const override { return memory_.cursor; }
  void putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) override;
  void putRun(CellPlace at, std::span<const std::uint8_t> characters,
              std::uint8_t attribute) override;
  void scrollUp(int top, int bottom, std::uint8_t fill) override;
  void blankRows(int top, int bottom, std::uint8_t attribute) override;
  void placeCursor(CellPlace at) override { memory_.cursor = at; }
  void showCursor(CursorShape shape) override;
  void hideCursor() override { cursorVisible_ = false; }
  void teletype(std::uint8_t character) override;
  void bell() override;
  void flush() override;

  Key waitKey() override;
  bool keyWaiting() override;
  void discardTypedAhead() override;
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
  // What is needed to draw on and read from the terminal.
  struct Screen {
    std::unique_ptr<Terminal> terminal;
    UndoStack undo;
    Painter painter;
    KeyDecoder decoder;
    bool keyboard = false;  // keys are read from it (standard input is the terminal)
    bool hungUp = false;
    std::chrono::steady_clock::time_point lastByte;
    bool drained = false;  // the last read took all there was, and nothing was drawn since
  };

  PosixPlatform(std::vector<std::string> environment, DisplaySize size);
  void takeOverTerminal(std::unique_ptr<Terminal> terminal, TerminalSize size, bool utf8,
                        CursorStyle style);
  void askTerminal();
  // Reads what the terminal sent, waiting up to `timeoutMs` (-1: no limit),
  // and decodes it.
  Terminal::Input pump(int timeoutMs, bool forKeys = false);
  void takeKeys();
  int settleHeldBytes();
  bool handleSignals();
  void awaitInput();
  void pushUndoOfNewSettings();

  TextMemory memory_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  std::vector<std::string> environment_;
  bool breakChecking_ = true;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::underline;
  std::unique_ptr<Screen> screen_;
  std::deque<Key> keys_;
  bool interrupted_ = false;
  bool givenBack_ = false;
  bool regionUndone_ = false;
  bool shapeUndone_ = false;
  bool visibilityUndone_ = false;
  CursorStyle cursorStyle_ = CursorStyle::decscusr;

  std::uint8_t inputBuffer_[4096];
  std::size_t inputLength_ = 0;
  std::size_t inputPosition_ = 0;
  bool inputEnded_ = false;
};

}  // namespace platform::posix
