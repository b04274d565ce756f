// What the web platform needs of the page that shows it: one draw per flush,
// and the keys the page has queued. The browser's page (browser_page.h)
// draws the text memory as a grid of text and queues keys from its keyboard
// events; the tests put a recording page in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::web {

// One row of the text memory as the page shows it: each cell's glyph as one
// UTF-16 code unit (every glyph of code page 437 is one), and its attribute.
struct RowDrawing {
  int row = 1;
  std::u16string glyphs;
  std::vector<std::uint8_t> attributes;
  bool operator==(const RowDrawing&) const = default;
};

struct CursorView {
  CellPlace place;
  bool visible = false;
  CursorShape shape = CursorShape::underline;
  bool operator==(const CursorView&) const = default;
};

// What one flush changes on the page: the rows whose cells changed, the
// cursor, and whether the bell rang since the last draw.
struct Drawing {
  std::vector<RowDrawing> rows;
  CursorView cursor;
  bool bell = false;
};

class Page {
 public:
  virtual ~Page() = default;
  virtual void draw(const Drawing& drawing) = 0;
  // The next key the page has queued, or none; never waits.
  virtual std::optional<Key> takeKey() = 0;
  // Suspends the program until the page has queued a key.
  virtual void awaitKey() = 0;
  // Suspends the program for `milliseconds`; keys typed meanwhile stay queued.
  virtual void sleep(int milliseconds) = 0;
};

}  // namespace platform::web
