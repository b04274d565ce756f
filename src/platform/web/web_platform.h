// The platform of the quiz in a web browser. Standard input and output are
// the console: the keyboard is the page's keyboard, and what the program
// writes goes to the display's teletype. Each flush hands the page the rows
// that changed since the last one, with the cursor, in one draw.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/side_platform.h"
#include "platform/text_memory.h"
#include "platform/web/page.h"
#include "platform/web/page_constants.h"

namespace platform::web {

class WebPlatform final : public SidePlatform {
 public:
  explicit WebPlatform(Page& page, DisplaySize size = {gridColumns, gridRows},
                       std::vector<std::string> environment = {});

  void flush() override;

  Key waitKey() override;
  bool keyWaiting() override;
  void discardTypedAhead() override;
  void pause() override;

  bool inputIsConsole() const override { return true; }
  bool outputIsConsole() const override { return true; }
  // Standard input is the console, whose keys come through waitKey.
  int readInputByte() override { return endOfInputByte; }
  bool inputByteWaiting() override { return true; }
  void writeOutput(std::span<const std::uint8_t> bytes) override;

  // WebAssembly has no arithmetic fault to hand over: its division by zero
  // traps, and the browser reports the trap itself.
  void takeOverFaults(std::string_view, std::string_view) override {}
  // The page had no cursor before the run, so none is shown after it.
  void giveBack(CellPlace cursor) override;

  const TextMemory& memory() const { return display_.memory(); }

 private:
  bool rowToDraw(int row) const;
  void takeQueuedKeys();

  Page& page_;
  CursorView drawnCursor_;
  bool drawnOnce_ = false;
  std::deque<Key> keys_;
};

}  // namespace platform::web
