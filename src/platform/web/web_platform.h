// The platform of the quiz in a web browser. Standard input and output are
// the console: the keyboard is the page's keyboard, and what the program
// writes goes to the display's teletype. The text memory is kept here and
// each flush hands the page the rows that changed since the last one, with
// the cursor, in one draw.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_memory.h"
#include "platform/web/page.h"

namespace platform::web {

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(Page& page, DisplaySize size = {80, 25},
                       std::vector<std::string> environment = {});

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
  void bell() override { ++bells_; }
  void flush() override;

  Key waitKey() override;
  bool keyWaiting() override;
  void discardTypedAhead() override;
  void pause() override;

  bool inputIsConsole() const override { return true; }
  bool outputIsConsole() const override { return true; }
  // Standard input is the console, whose keys come through waitKey.
  int readInputByte() override { return endOfInputByte; }
  void writeOutput(std::span<const std::uint8_t> bytes) override;

  SystemVersion systemVersion() const override { return {}; }
  std::vector<std::string> environment() const override { return environment_; }
  bool breakChecking() const override { return breakChecking_; }
  void setBreakChecking(bool on) override { breakChecking_ = on; }
  // The page had no cursor before the run, so none is shown after it.
  void giveBack(CellPlace cursor) override;

  const TextMemory& memory() const { return memory_; }

 private:
  void touchRows(int top, int bottom);
  void takeQueuedKeys();

  Page& page_;
  TextMemory memory_;
  std::vector<std::string> environment_;
  std::vector<bool> changedRows_;
  bool anyRowChanged_ = false;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::underline;
  CursorView drawnCursor_;
  bool drawnOnce_ = false;
  int bells_ = 0;
  bool breakChecking_ = true;
  std::deque<Key> keys_;
};

}  // namespace platform::web
