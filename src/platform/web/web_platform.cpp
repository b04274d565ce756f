#include "platform/web/web_platform.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform::web {

WebPlatform::WebPlatform(Page& page, DisplaySize size, std::vector<std::string> environment)
    : page_(page),
      memory_(size),
      environment_(std::move(environment)),
      changedRows_(static_cast<std::size_t>(size.height) + 1, false) {
  // The page starts empty: the first draw shows every row.
  touchRows(1, size.height);
}

void WebPlatform::touchRows(int top, int bottom) {
  for (int row = std::max(top, 1); row <= std::min(bottom, memory_.size().height); ++row) {
    changedRows_[static_cast<std::size_t>(row)] = true;
    anyRowChanged_ = true;
  }
}

void WebPlatform::putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) {
  memory_.put(at, character, attribute);
  touchRows(at.row, at.row);
}

void WebPlatform::putRun(CellPlace at, std::span<const std::uint8_t> characters,
                         std::uint8_t attribute) {
  memory_.putRun(at, characters, attribute);
  touchRows(at.row, at.row);
}

void WebPlatform::scrollUp(int top, int bottom, std::uint8_t fill) {
  memory_.scrollUp(top, bottom, fill);
  touchRows(top, bottom);
}

void WebPlatform::blankRows(int top, int bottom, std::uint8_t attribute) {
  memory_.blankRows(top, bottom, attribute);
  touchRows(top, bottom);
}

void WebPlatform::showCursor(CursorShape shape) {
  cursorVisible_ = true;
  cursorShape_ = shape;
}

// The teletype writes at the display's cursor; a line feed on the last row
// scrolls the whole display.
void WebPlatform::teletype(std::uint8_t character) {
  const int row = memory_.cursor.row;
  const TextMemory::TeletypeStep step = memory_.teletype(character);
  if (step.bell) bell();
  if (step.scrolledAll) {
    touchRows(1, memory_.size().height);
  } else if (step.wroteCell) {
    touchRows(row, row);
  }
}

void WebPlatform::writeOutput(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) teletype(byte);
}

// One draw: the rows that changed as glyphs, the cursor, the bells. A flush
// that changes nothing draws nothing.
void WebPlatform::flush() {
  const CursorView cursor{memory_.cursor, cursorVisible_, cursorShape_};
  if (!anyRowChanged_ && bells_ == 0 && drawnOnce_ && cursor == drawnCursor_) return;
  Drawing drawing;
  drawing.cursor = cursor;
  drawing.bells = bells_;
  const DisplaySize size = memory_.size();
  for (int row = 1; row <= size.height && anyRowChanged_; ++row) {
    if (!changedRows_[static_cast<std::size_t>(row)]) continue;
    changedRows_[static_cast<std::size_t>(row)] = false;
    RowDrawing& shown = drawing.rows.emplace_back();
    shown.row = row;
    shown.glyphs.reserve(static_cast<std::size_t>(size.width));
    shown.attributes.reserve(static_cast<std::size_t>(size.width));
    for (int column = 1; column <= size.width; ++column) {
      const Cell& cell = memory_.at({row, column});
      shown.glyphs.push_back(static_cast<char16_t>(cp437Unicode(cell.character)));
      shown.attributes.push_back(cell.attribute);
    }
  }
  anyRowChanged_ = false;
  bells_ = 0;
  drawnCursor_ = cursor;
  drawnOnce_ = true;
  page_.draw(drawing);
}

void WebPlatform::takeQueuedKeys() {
  while (std::optional<Key> key = page_.takeKey()) keys_.push_back(*key);
}

Key WebPlatform::waitKey() {
  flush();
  takeQueuedKeys();
  while (keys_.empty()) {
    page_.awaitKey();
    takeQueuedKeys();
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool WebPlatform::keyWaiting() {
  takeQueuedKeys();
  return !keys_.empty();
}

void WebPlatform::discardTypedAhead() {
  takeQueuedKeys();
  keys_.clear();
}

void WebPlatform::pause() {
  flush();
  page_.sleep(pauseMs);
}

void WebPlatform::giveBack(CellPlace cursor) {
  memory_.cursor = cursor;
  cursorVisible_ = false;
  flush();
}

}  // namespace platform::web
