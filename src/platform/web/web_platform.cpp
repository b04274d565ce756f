#include "platform/web/web_platform.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform::web {

WebPlatform::WebPlatform(Page& page, DisplaySize size, std::vector<std::string> environment)
    : SidePlatform(size, false, {.environment = std::move(environment)}), page_(page) {
  // The page starts empty: the first draw shows every row.
  display_.changes().touchAll();
}

void WebPlatform::writeOutput(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) teletype(byte, plainAttribute);
}

// A row is drawn again whole when a cell of it changed or a scroll moved it.
bool WebPlatform::rowToDraw(int row) const {
  const DisplayChanges& changes = display_.changes();
  if (changes.rowChanged(row)) return true;
  const std::vector<DisplayChanges::Scroll>& scrolls = changes.scrolls();
  return std::any_of(scrolls.begin(), scrolls.end(), [row](const DisplayChanges::Scroll& scroll) {
    // Both ends count: a scroll with top 2 and bottom 5 redraws rows 2 to 5.
    return row >= scroll.top && row <= scroll.bottom;
  });
}

// One draw: the rows that changed as glyphs, the cursor, the bell. A flush
// that changes nothing draws nothing.
void WebPlatform::flush() {
  const CursorView cursor{display_.cursor(), display_.cursorVisible(), display_.cursorShape()};
  DisplayChanges& changes = display_.changes();
  if (changes.empty() && drawnOnce_ && cursor == drawnCursor_) return;
  Drawing drawing;
  drawing.cursor = cursor;
  drawing.bell = changes.bell();
  const TextMemory& memory = display_.memory();
  const DisplaySize size = memory.size();
  for (int row = 1; row <= size.height && changes.anyCell(); ++row) {
    if (!rowToDraw(row)) continue;
    RowDrawing& shown = drawing.rows.emplace_back();
    shown.row = row;
    // Sized once and filled by index: the page's build unwinds by
    // JavaScript-based exceptions, where every call that may throw inside a
    // scope with destructors leaves the program and comes back through the
    // page's script; a push_back per cell did so 4,000 times a full screen.
    shown.glyphs.resize(static_cast<std::size_t>(size.width));
    shown.attributes.resize(static_cast<std::size_t>(size.width));
    for (int column = 1; column <= size.width; ++column) {
      const Cell& cell = memory.at({row, column});
      const auto at = static_cast<std::size_t>(column - 1);
      shown.glyphs[at] = static_cast<char16_t>(cp437Unicode(cell.character));
      shown.attributes[at] = cell.attribute;
    }
  }
  changes.clear();
  drawnCursor_ = cursor;
  drawnOnce_ = true;
  page_.draw(drawing);
}

void WebPlatform::takeQueuedKeys() {
  while (std::optional<Key> key = page_.takeKey()) keys_.push_back(*key);
}

// The page shows nothing new until the program waits: the browser draws and
// sounds only between the script's turns, and the program gives up its turn
// only in the wait. A key already queued is taken without a draw, so that
// keys typed ahead (a paste) are drawn once, and the bells they ring sound
// as one, when the program has caught up with them.
Key WebPlatform::waitKey() {
  if (!keyWaiting()) flush();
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
  // Keys still queued at the page would otherwise outlive the clear.
  takeQueuedKeys();
  keys_.clear();
}

void WebPlatform::pause() {
  flush();
  page_.sleep(pauseMs);
}

// Keys typed and not read are dropped, as every side drops them at the end.
void WebPlatform::giveBack(CellPlace cursor) {
  discardTypedAhead();
  display_.placeCursor(cursor);
  display_.hideCursor();
  flush();
}

}  // namespace platform::web
