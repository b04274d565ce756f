#include "platform/web/browser_page.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/web/key_map.h"
#include "platform/web/page_constants.h"

// The page's side of each call is in page.js (mvqPage).

// clang-format off
EM_JS(void, mvqDraw, (const std::uint16_t* rows, int rowCount, int width, int cursorRow,
                      int cursorColumn, int cursorVisible, int cursorBlock, int bell), {
  mvqPage.draw(rows, rowCount, width, cursorRow, cursorColumn, cursorVisible, cursorBlock, bell);
});

// The page's next queued event, one of the kinds of page_constants.h.
EM_JS(int, mvqTakeEvent, (char* key, int keySize, char* code, int codeSize), {
  return mvqPage.takeEvent(key, keySize, code, codeSize);
});

EM_ASYNC_JS(void, mvqAwaitKey, (), {
  await mvqPage.keyArrival();
});

EM_ASYNC_JS(void, mvqSleep, (int milliseconds), {
  await new Promise(resolve => setTimeout(resolve, milliseconds));
});
// clang-format on

namespace platform::web {

namespace {
std::optional<Key> keyOfEvent(int event, const char* key, const char* code) {
  if (event >= textEvent) return keyFromCharacter(static_cast<char32_t>(event - textEvent));
  if (event == deletionEvent) return keyFromDeletion(key);
  return keyFromKeyboardEvent(key, code, static_cast<unsigned>(event));
}
}  // namespace

// The rows go over as one block of 16-bit units: for each row its number,
// its glyphs, then its attributes.
void BrowserPage::draw(const Drawing& drawing) {
  // Every row of a flush is the display's width. The block is sized once
  // and filled in place (no call that may throw per row).
  const std::size_t width = drawing.rows.empty() ? 0 : drawing.rows.front().glyphs.size();
  buffer_.resize(drawing.rows.size() * (1 + 2 * width));
  std::uint16_t* out = buffer_.data();
  for (const RowDrawing& row : drawing.rows) {
    *out++ = static_cast<std::uint16_t>(row.row);
    out = std::copy_n(row.glyphs.begin(), width, out);
    out = std::copy_n(row.attributes.begin(), width, out);
  }
  const CursorView& c = drawing.cursor;
  mvqDraw(buffer_.data(), static_cast<int>(drawing.rows.size()), static_cast<int>(width),
          c.place.row, c.place.column, c.visible ? 1 : 0, c.shape == CursorShape::block ? 1 : 0,
          drawing.bell ? 1 : 0);
}

// Events that are no key of the quiz (a modifier alone, a dead key, a
// deletion of a kind the quiz has no key for) are passed over.
std::optional<Key> BrowserPage::takeKey() {
  char key[64];
  char code[64];
  for (;;) {
    const int event = mvqTakeEvent(key, sizeof key, code, sizeof code);
    if (event == noEvent) return std::nullopt;
    if (const std::optional<Key> found = keyOfEvent(event, key, code)) return found;
  }
}

void BrowserPage::awaitKey() {
  mvqAwaitKey();
}

void BrowserPage::sleep(int milliseconds) {
  mvqSleep(milliseconds);
}

}  // namespace platform::web
