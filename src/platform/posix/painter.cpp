#include "platform/posix/painter.h"

#include <algorithm>
#include <utility>

#include "platform/posix/cp437.h"

namespace platform::posix {

namespace {

// The most bytes of an update that a terminal takes in one piece: well
// within one read of its pseudo-terminal (4 KiB) and one packet of an SSH
// connection (about 1400 bytes).
constexpr std::size_t atOnceBytes = 1024;

// A move of n columns right; none for no columns.
std::string cursorForward(int n) {
  return n <= 0 ? std::string() : sequence::cursorForward(n);
}

// A move of n columns left; one column is a backspace.
std::string cursorBackward(int n) {
  if (n <= 0) return {};
  if (n == 1) return "\b";
  return sequence::cursorBackward(n);
}

}  // namespace

Painter::Painter(DisplaySize model, TerminalSize terminal, PainterOptions options)
    : model_(model),
      terminal_(terminal),
      options_(std::move(options)),
      shadow_(static_cast<std::size_t>(model.height) + 1,
              ShadowRow{std::vector<ShadowCell>(static_cast<std::size_t>(model.width)), -1}),
      change_(static_cast<std::size_t>(model.width) + 2, false),
      // The terminal is taken to have the whole screen as its scroll region,
      // as a shell leaves it.
      regionTop_(1),
      regionBottom_(terminal.rows) {}

int Painter::visibleRows() const {
  return std::min(model_.height, terminal_.rows);
}
int Painter::visibleColumns() const {
  return std::min(model_.width, terminal_.columns);
}

// After a resize nothing of the terminal's picture is known; the rows shown
// are framed afresh around the cursor.
void Painter::forget(TerminalSize terminal, DisplayChanges& changes) {
  terminal_ = terminal;
  top_ = 0;
  losePicture(changes);
  // A terminal may or may not reset its scroll region when resized.
  regionTop_ = 0;
  regionBottom_ = 0;
}

void Painter::forgetCursor() {
  visibleKnown_ = false;
  shapeKnown_ = false;
}

// The next update erases the whole terminal and draws all it shows again.
void Painter::losePicture(DisplayChanges& changes) {
  eraseAll_ = true;
  fillShadow(ShadowCell{}, 0);
  changes.touchAll();
  changes.clearScrolls();
  rowKnown_ = false;
  columnKnown_ = false;
  attribute_ = -1;
}

// A terminal with fewer rows than the text memory shows the stretch of rows
// that holds the cursor's row, so that the typed line is always in sight:
// framed afresh with the cursor's row at the bottom, and moved, the whole
// terminal drawn again, only when the cursor leaves it.
void Painter::frameRows(int cursorRow) {
  const int rows = visibleRows();
  int top = 1;
  if (rows < model_.height) {
    const int row = std::clamp(cursorRow, 1, model_.height);
    top = top_ == 0 ? row - rows + 1 : std::clamp(top_, row - rows + 1, row);
    top = std::clamp(top, 1, model_.height - rows + 1);
  }
  if (top_ != 0 && top != top_) losePicture(*changes_);
  top_ = top;
}

CellPlace Painter::shownAt(CellPlace place) const {
  const int top = std::max(top_, 1);
  return {std::clamp(place.row - top + 1, 1, std::max(visibleRows(), 1)),
          std::clamp(place.column, 1, std::max(visibleColumns(), 1))};
}

bool Painter::differs(const TextMemory& model, CellPlace place, int shownRow) const {
  if (!changes_->cellChanged(place)) return false;
  const ShadowCell& shown = shownCell({shownRow, place.column});
  const Cell& wanted = model.at(place);
  return !shown.known || shown.character != wanted.character || shown.attribute != wanted.attribute;
}

// A cell that the terminal's erase may blank: the text memory holds a blank
// of attribute 7 there, and either the cell was changed or the terminal
// already shows such a blank. A cell that nothing touched and whose picture
// is unknown keeps what the terminal shows.
bool Painter::erasable(const TextMemory& model, CellPlace place, int shownRow) const {
  if (!blankSeven(model.at(place))) return false;
  return changes_->cellChanged(place) || shadowBlankSeven(shownCell({shownRow, place.column}));
}

// Every change of the shadow goes through here, so that the row's blank
// note stays true.
void Painter::setShadow(CellPlace place, ShadowCell cell) {
  ShadowRow& row = shownRow(place.row);
  row.cells[static_cast<std::size_t>(place.column - 1)] = cell;
  std::int8_t& blank = row.blank;
  const bool cellBlank = shadowBlankSeven(cell);
  if (blank == 1 && !cellBlank) blank = 0;
  if (blank == 0 && cellBlank) blank = -1;
}

bool Painter::rowShownBlank(int row) {
  std::int8_t& blank = shownRow(row).blank;
  if (blank < 0) {
    blank = 1;
    for (int column = 1; column <= visibleColumns() && blank == 1; ++column) {
      if (!shadowBlankSeven(shownCell({row, column}))) blank = 0;
    }
  }
  return blank == 1;
}

// The shadow of rows top+1..bottom moves up one row; row bottom shows the
// blanks a terminal scroll leaves.
void Painter::shiftRowsUp(int top, int bottom) {
  const auto first = shadow_.begin() + top;
  std::rotate(first, first + 1, shadow_.begin() + bottom + 1);
  ShadowRow& freed = shownRow(bottom);
  std::fill(freed.cells.begin(), freed.cells.end(), ShadowCell{' ', 7, true});
  freed.blank = 1;
}

// Every cell of the shadow, and every row's blank note.
void Painter::fillShadow(ShadowCell cell, std::int8_t blank) {
  for (ShadowRow& row : shadow_) {
    std::fill(row.cells.begin(), row.cells.end(), cell);
    row.blank = blank;
  }
}

// Drawing on a row other than the one where the visible cursor stands, or
// a scroll or erase of many rows, makes the cursor jump about. An update
// within the cursor's own row (the echo of typing, a deletion) moves it only
// along that row, as a shell's line editor does.
void Painter::startDrawing(int row) {
  drawing_ = true;
  if (row == 0 || row != cursorRowAtStart_) jumps_ = true;
}

// The shown glyphs of cells from..to-1 of `row`, written again to move the
// cursor over them; empty when that is not shorter than a move, or when one
// of them is not known or has another attribute than the current one.
std::string Painter::shownCells(int row, int from, int to) const {
  if (to - from > 3 || to > visibleColumns() + 1) return {};
  std::string text;
  for (int column = from; column < to; ++column) {
    const ShadowCell& cell = shownCell({row, column});
    if (!cell.known || cell.attribute != attribute_) return {};
    text += options_.characters.glyph(cell.character);
  }
  return text;
}

// Within `row`: from `from` (when known) to `to`, the shortest of a carriage
// return and a move right, a relative move, and the shown cells written
// again.
std::string Painter::rowMove(int row, bool fromKnown, int from, int to) const {
  if (fromKnown && from == to) return {};
  std::string best = "\r" + cursorForward(to - 1);
  if (fromKnown) {
    std::string relative = to > from ? cursorForward(to - from) : cursorBackward(from - to);
    if (relative.size() < best.size()) best = relative;
    if (to > from) {
      std::string again = shownCells(row, from, to);
      if (!again.empty() && again.size() < best.size()) best = again;
    }
  }
  return best;
}

// The cheapest of an absolute move (CUP), a move within the row, and line
// feeds to a row a little further down. A line feed is only used where it
// cannot scroll: not on the bottom row of the scroll region, nor on the
// terminal's last row.
void Painter::moveTo(CellPlace place) {
  if (rowKnown_ && columnKnown_ && at_ == place) return;
  std::string best = sequence::cursorPosition(place);
  if (rowKnown_ && at_.row == place.row) {
    std::string move = rowMove(place.row, columnKnown_, at_.column, place.column);
    if (move.size() < best.size()) best = move;
  } else if (rowKnown_ && place.row < at_.row) {
    // CUU: rows up, then within the row.
    const int up = at_.row - place.row;
    std::string move =
        sequence::cursorUp(up) + rowMove(place.row, columnKnown_, at_.column, place.column);
    if (move.size() < best.size()) best = move;
  } else if (rowKnown_ && place.row > at_.row && place.row - at_.row <= 4 && regionTop_ != 0) {
    bool safe = true;
    for (int row = at_.row; row < place.row && safe; ++row) {
      safe = row != regionBottom_ && row < terminal_.rows;
    }
    if (safe) {
      const std::string feeds(static_cast<std::size_t>(place.row - at_.row), '\n');
      // In the terminal's pending wrap the carriage return comes first.
      std::string move = "\r" + feeds + rowMove(place.row, true, 1, place.column);
      if (columnKnown_) {
        std::string straight = feeds + rowMove(place.row, true, at_.column, place.column);
        if (straight.size() < move.size()) move = straight;
      }
      if (move.size() < best.size()) best = move;
    }
  }
  out_ += best;
  at_ = place;
  rowKnown_ = true;
  columnKnown_ = true;
}

void Painter::setAttribute(std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  out_ += sequence::rendition(attribute);
  attribute_ = attribute;
}

// DECSTBM; it also puts the cursor at the top left.
void Painter::setScrollRegion(int top, int bottom) {
  if (regionTop_ == top && regionBottom_ == bottom) return;
  if (top == 1 && bottom == terminal_.rows) {
    out_ += sequence::resetScrollRegion;
  } else {
    out_ += sequence::scrollRegion(top, bottom);
  }
  regionTop_ = top;
  regionBottom_ = bottom;
  takeOver(&TakenSettings::scrollRegion);
  at_ = {1, 1};
  rowKnown_ = true;
  columnKnown_ = true;
}

// A scroll of rows top..bottom becomes the terminal's own: the scroll region
// is set to those rows and a line feed on its bottom row scrolls them, so
// that the rows outside never move. The terminal fills the freed row with
// blanks of its default colours, which is attribute 7. Rows the terminal
// does not have, or a scroll past the whole region, are drawn instead: the
// rows it moved are marked changed where the scrolls after it (`later`) carry them.
//
// For the last scroll of an update, each row that comes in at the bottom is
// drawn there as soon as it has come in, as a teletype writes its lines: the
// scrolls still to come carry it to its place. That spares the moves up to
// the new rows afterwards.
void Painter::applyScroll(const TextMemory& model, const PendingScroll& scroll,
                          std::span<const PendingScroll> later) {
  const int height = scroll.bottom - scroll.top + 1;
  if (scroll.bottom > terminal_.rows || scroll.count >= height || top_ != 1) {
    for (int row = scroll.top; row <= scroll.bottom; ++row) {
      // Where the later scrolls carry the row, unless one scrolls it off.
      int now = row;
      for (const PendingScroll& next : later) {
        if (now < next.top || now > next.bottom) continue;
        now -= next.count;
        if (now < next.top) {
          now = 0;
          break;
        }
      }
      if (now >= 1) changes_->touch({now, 1}, model_.width);
    }
    return;
  }
  const bool drawAlong = later.empty();
  startDrawing(0);
  setScrollRegion(scroll.top, scroll.bottom);
  if (!rowKnown_ || at_.row != scroll.bottom) moveTo({scroll.bottom, 1});
  for (int step = 1; step <= scroll.count; ++step) {
    // A line feed fills the freed row with the current colours: the defaults.
    setAttribute(7);
    if (!columnKnown_) moveTo({scroll.bottom, 1});
    out_ += '\n';
    shiftRowsUp(scroll.top, scroll.bottom);
    if (drawAlong) drawRow(model, scroll.bottom - (scroll.count - step), scroll.bottom);
  }
}

// When every row from some row down to the bottom is to be blank, or is to
// be written anyway, one erase below the cursor (ED) blanks them all, and the
// terminal's cells below and right of the model with them; what is to show
// there is then written on the blanks. A cell already showing what it is to
// show, other than a blank, keeps a row out of the erase, since it would be
// written again for nothing. Below the last changed row only whether the
// terminal shows the rows blank matters.
void Painter::eraseBelow(const TextMemory& model) {
  if (!changes_->anyCell() || top_ != 1) return;
  const int rows = visibleRows();
  const int columns = visibleColumns();
  int first = rows + 1;
  for (int row = rows; row >= 1; --row) {
    bool whole;
    if (!changes_->rowChanged(row)) {
      whole = rowShownBlank(row);
    } else {
      whole = true;
      for (int column = 1; column <= columns && whole; ++column) {
        whole = erasable(model, {row, column}, row) || differs(model, {row, column}, row);
      }
    }
    if (!whole) break;
    first = row;
  }
  if (first > rows) return;
  // The erase pays when it blanks more than a few cells that are to be blank.
  int cells = 0;
  int rowsToBlank = 0;
  for (int row = first; row <= rows; ++row) {
    if (!changes_->rowChanged(row)) continue;
    int inRow = 0;
    for (int column = 1; column <= columns; ++column) {
      inRow += differs(model, {row, column}, row) && blankSeven(model.at({row, column}));
    }
    cells += inRow;
    rowsToBlank += inRow > 0;
  }
  if (cells == 0 || (rowsToBlank == 1 && cells <= 3)) return;
  startDrawing(0);
  moveTo({first, 1});
  setAttribute(7);
  out_ += sequence::eraseBelow;
  for (int row = first; row <= rows; ++row) {
    ShadowRow& shown = shownRow(row);
    std::fill(shown.cells.begin(), shown.cells.begin() + columns, ShadowCell{' ', 7, true});
    shown.blank = 1;
  }
}

// The changed cells of one row as runs of text. A short stretch of unchanged
// cells between two changes is written again when that is shorter than a
// cursor move over it; a blank tail of the row is the terminal's line erase
// (EL) when that is shorter than writing its blanks. The text memory's row
// `row` is drawn on the terminal's row `shown`.
void Painter::drawRow(const TextMemory& model, int row, int shown) {
  if (!changes_->rowChanged(row)) return;
  const Span changed = markChanges(model, row, shown);
  if (changed.first == 0) return;
  const int eraseFrom = lineEraseFrom(model, row, shown, changed);
  const int limit = eraseFrom != 0 ? eraseFrom - 1 : changed.last;
  int column = changed.first;
  while (column <= limit) {
    if (!change_[static_cast<std::size_t>(column)]) {
      ++column;
      continue;
    }
    const int end = runEnd(model, row, shown, column, limit);
    startDrawing(shown);
    moveTo({shown, column});
    for (int cell = column; cell <= end; ++cell) writeCell(model, {row, cell}, shown);
    column = end + 1;
  }
  if (eraseFrom != 0) eraseLineFrom({shown, eraseFrom});
}

// Which cells of the row's changed span differ from what the terminal
// shows (in `change_`), and the first and last of them (0 when none).
Painter::Span Painter::markChanges(const TextMemory& model, int row, int shown) {
  const int spanLast = std::min(changes_->spanLast(row), visibleColumns());
  Span changed;
  for (int column = changes_->spanFirst(row); column <= spanLast; ++column) {
    const bool differing = differs(model, {row, column}, shown);
    change_[static_cast<std::size_t>(column)] = differing;
    if (!differing) continue;
    if (changed.first == 0) changed.first = column;
    changed.last = column;
  }
  return changed;
}

// Where the row's line erase starts, or 0 when none pays: it blanks the tail
// of cells that may be blank, and pays from more than three changed cells
// of that tail on.
int Painter::lineEraseFrom(const TextMemory& model, int row, int shown, Span changed) const {
  if (changed.last - changed.first + 1 <= 3) return 0;
  int tail = visibleColumns() + 1;
  while (tail > 1 && erasable(model, {row, tail - 1}, shown)) --tail;
  Span inTail;
  for (int column = std::max(tail, changed.first); column <= changed.last; ++column) {
    if (!change_[static_cast<std::size_t>(column)]) continue;
    if (inTail.first == 0) inTail.first = column;
    inTail.last = column;
  }
  return inTail.first != 0 && inTail.last - inTail.first + 1 > 3 ? inTail.first : 0;
}

// The last cell of the run that starts at the changed cell `start`: the
// next change joins it while the unchanged cells between are known on the
// terminal, have the run's attribute, and cost no more bytes written again
// than a move over them.
int Painter::runEnd(const TextMemory& model, int row, int shown, int start, int limit) const {
  int end = start;
  for (;;) {
    int next = end + 1;
    while (next <= limit && !change_[static_cast<std::size_t>(next)]) ++next;
    if (next > limit) return end;
    std::size_t gapBytes = 0;
    const std::uint8_t attribute = model.at({row, end}).attribute;
    for (int gap = end + 1; gap < next; ++gap) {
      const Cell& cell = model.at({row, gap});
      if (!shownCell({shown, gap}).known || cell.attribute != attribute) return end;
      gapBytes += options_.characters.glyph(cell.character).size();
    }
    if (gapBytes > cursorForward(next - end - 1).size()) return end;
    end = next;
  }
}

void Painter::writeCell(const TextMemory& model, CellPlace place, int shown) {
  const Cell& cell = model.at(place);
  setAttribute(cell.attribute);
  out_ += options_.characters.glyph(cell.character);
  setShadow({shown, place.column}, ShadowCell{cell.character, cell.attribute, true});
  ++at_.column;
  // After the terminal's last column the terminal waits to wrap; where its
  // cursor then stands differs between terminals.
  if (at_.column > terminal_.columns) columnKnown_ = false;
}

// EL from `place` to the end of the row, in the default colours.
void Painter::eraseLineFrom(CellPlace place) {
  startDrawing(place.row);
  moveTo(place);
  setAttribute(7);
  out_ += sequence::eraseLineRight;
  for (int column = place.column; column <= visibleColumns(); ++column) {
    setShadow({place.row, column}, ShadowCell{' ', 7, true});
  }
}

// The cursor after the update: shown at its place with its shape (DECSCUSR,
// blinking as the PC's cursor blinks), or hidden.
void Painter::placeCursor(const CursorWish& cursor) {
  if (!cursor.visible) {
    hide();
    return;
  }
  moveTo(shownAt(cursor.place));
  if (!shapeKnown_ || shape_ != cursor.shape) {
    const bool block = cursor.shape == CursorShape::block;
    if (options_.cursorStyle == CursorStyle::linuxConsole) {
      out_ += block ? sequence::linuxBlockCursor : sequence::linuxUnderlineCursor;
    } else {
      out_ += sequence::cursorStyle(block ? 1 : 3);
    }
    shapeKnown_ = true;
    shape_ = cursor.shape;
    takeOver(&TakenSettings::cursorShape);
  }
  if (!visibleKnown_ || !visible_) {
    out_ += sequence::showCursor;
    visible_ = true;
    visibleKnown_ = true;
  }
}

void Painter::hide() {
  if (!visibleKnown_ || visible_) {
    out_ += sequence::hideCursor;
    visible_ = false;
    visibleKnown_ = true;
    takeOver(&TakenSettings::cursorVisibility);
  }
}

void Painter::takeOver(bool TakenSettings::*setting) {
  if (taken_.*setting) return;
  taken_.*setting = true;
  newlyTaken_.*setting = true;
}

PainterUpdate Painter::update(const TextMemory& model, DisplayChanges& changes,
                              const CursorWish& cursor) {
  changes_ = &changes;
  frameRows(cursor.place.row);
  out_.clear();
  newlyTaken_ = {};
  if (changes.bell()) out_ += '\a';
  changes.clearBell();
  const std::size_t bodyStart = out_.size();
  drawing_ = false;
  jumps_ = false;
  cursorRowAtStart_ = rowKnown_ ? at_.row : 0;
  if (eraseAll_) {
    startDrawing(0);
    setAttribute(7);
    out_ += sequence::cursorHome;
    out_ += sequence::eraseBelow;
    at_ = {1, 1};
    rowKnown_ = true;
    columnKnown_ = true;
    fillShadow(ShadowCell{' ', 7, true}, 1);
    eraseAll_ = false;
  }
  const std::vector<PendingScroll>& scrolls = changes.scrolls();
  for (std::size_t i = 0; i < scrolls.size(); ++i) {
    applyScroll(model, scrolls[i], std::span(scrolls).subspan(i + 1));
  }
  changes.clearScrolls();
  eraseBelow(model);
  if (changes.anyCell()) {
    for (int row = 1; row <= visibleRows(); ++row) drawRow(model, top_ + row - 1, row);
  }
  changes.clear();
  // An update that jumps about is sent with the cursor hidden when it may be
  // shown in parts; a small one reaches the terminal in one piece and is
  // shown at once, so the cursor never stands visibly where it passes.
  if (drawing_ && jumps_ && out_.size() - bodyStart > atOnceBytes && (!visibleKnown_ || visible_)) {
    out_.insert(bodyStart, sequence::hideCursor);
    visible_ = false;
    visibleKnown_ = true;
    takeOver(&TakenSettings::cursorVisibility);
  }
  placeCursor(cursor);
  changes_ = nullptr;
  return {std::move(out_), newlyTaken_};
}

}  // namespace platform::posix
