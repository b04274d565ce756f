// The platform of a real POSIX process: standard input and output as byte
// streams, and a display. While no terminal is attached the display is text
// memory with nothing behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_memory.h"

namespace platform::posix {

class PosixPlatform final : public Platform {
 public:
  // `environment` is the process's environment strings, in order.
  explicit PosixPlatform(std::vector<std::string> environment);

  DisplaySize displaySize() const override { return memory_.size(); }
  CellPlace displayCursor() const override { return memory_.cursor; }
  void putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) override {
    memory_.put(at, character, attribute);
  }
  void putRun(CellPlace at, std::span<const std::uint8_t> characters,
              std::uint8_t attribute) override {
    memory_.putRun(at, characters, attribute);
  }
  void scrollUp(int top, int bottom, std::uint8_t fill) override {
    memory_.scrollUp(top, bottom, fill);
  }
  void blankRows(int top, int bottom, std::uint8_t attribute) override {
    memory_.blankRows(top, bottom, attribute);
  }
  void placeCursor(CellPlace at) override { memory_.cursor = at; }
  void showCursor(CursorShape) override {}
  void hideCursor() override {}
  void teletype(std::uint8_t character) override { memory_.teletype(character); }
  void bell() override {}
  void flush() override {}

  Key waitKey() override { return namedKey(KeyName::endOfInput); }
  bool keyWaiting() override { return false; }
  void discardTypedAhead() override {}
  void pause() override {}

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  int readInputByte() override;
  void writeOutput(std::span<const std::uint8_t> bytes) override;

  SystemVersion systemVersion() const override { return {}; }
  std::vector<std::string> environment() const override { return environment_; }
  bool breakChecking() const override { return false; }
  void setBreakChecking(bool) override {}
  void giveBack(CellPlace) override {}

 private:
  TextMemory memory_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  std::vector<std::string> environment_;
  std::uint8_t inputBuffer_[4096];
  std::size_t inputLength_ = 0;
  std::size_t inputPosition_ = 0;
  bool inputEnded_ = false;
};

}  // namespace platform::posix
