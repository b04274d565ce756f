#include "platform/display.h"

#include <algorithm>

namespace platform {

DisplayChanges::DisplayChanges(DisplaySize size)
    : size_(heldSize(size)),
      cells_(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height), false),
      rows_(static_cast<std::size_t>(size_.height) + 1, unchangedRow()) {}

// Marks the cells of the run that fall inside the row and widens the row's
// span to cover them; the span lets a side draw a row from its first to its
// last change without reading every mark. The end of the run is reckoned
// wide, as a place far outside may be near the end of int.
void DisplayChanges::touch(CellPlace at, int count) {
  if (at.row < 1 || at.row > size_.height) return;
  const int first = std::max(at.column, 1);
  const int last = static_cast<int>(
      std::min(static_cast<long long>(at.column) + count - 1, static_cast<long long>(size_.width)));
  if (first > last) return;
  for (std::size_t cell = index({at.row, first}),
                   end = cell + static_cast<std::size_t>(last - first);
       cell <= end; ++cell) {
    cells_[cell] = true;
  }
  RowSpan& row = rows_[static_cast<std::size_t>(at.row)];
  row.changed = true;
  row.first = std::min(row.first, first);
  row.last = std::max(row.last, last);
  anyCell_ = true;
}

void DisplayChanges::touchRows(int top, int bottom) {
  for (int row = std::max(top, 1); row <= std::min(bottom, size_.height); ++row) {
    touch({row, 1}, size_.width);
  }
}

void DisplayChanges::touchAll() {
  std::fill(cells_.begin(), cells_.end(), true);
  std::fill(rows_.begin(), rows_.end(), RowSpan{true, 1, size_.width});
  anyCell_ = true;
}

// The marks and spans move with the cells because a side that moves its
// rows as the scrolls did (a terminal, a console) then draws only what the
// marks say the moved picture still lacks. The rows are cut to the display;
// a range with no row inside notes nothing.
void DisplayChanges::scroll(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, size_.height);
  if (top > bottom) return;
  const auto rowStart = [&](int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>(index({row, 1}));
  };
  // The ranges overlap, but copying forward is correct because the destination starts before the
  // source. With rows 3 to 5, rows 4 and 5 land in 3 and 4; with top equal to bottom the range is
  // empty. Cells and row spans must move together, since clear looks for marked cells only in
  // changed rows.
  std::copy(rowStart(top + 1), rowStart(bottom) + size_.width, rowStart(top));
  std::copy(rows_.begin() + top + 1, rows_.begin() + bottom + 1, rows_.begin() + top);
  rows_[static_cast<std::size_t>(bottom)] = unchangedRow();
  touch({bottom, 1}, size_.width);
  // Only the latest entry may be merged, which keeps the order: rows 1 to 24 twice, then 1 to 25,
  // gives counts 2 and 1.
  if (!scrolls_.empty() && scrolls_.back().top == top && scrolls_.back().bottom == bottom) {
    ++scrolls_.back().count;
  } else {
    scrolls_.push_back({top, bottom, 1});
  }
}

// Clears only the rows that changed, so that a flush after an echo of one
// character costs one row, not the whole display.
void DisplayChanges::clear() {
  if (anyCell_) {
    for (int row = 1; row <= size_.height; ++row) {
      RowSpan& span = rows_[static_cast<std::size_t>(row)];
      if (!span.changed) continue;
      span = unchangedRow();
      const auto start = cells_.begin() + static_cast<std::ptrdiff_t>(index({row, 1}));
      std::fill(start, start + size_.width, false);
    }
    anyCell_ = false;
  }
  scrolls_.clear();
  bell_ = false;
}

Display::Display(DisplaySize size, bool cursorVisible)
    : memory_(size), cursorVisible_(cursorVisible), changes_(size) {}

// The count of operations reaching outside, kept for the fuzzers that check
// every screen of the program: an operation that fits exactly is not counted.
void Display::check(CellPlace at, int length) {
  const DisplaySize size = memory_.size();
  if (at.row < 1 || at.row > size.height || at.column < 1 ||
      static_cast<long long>(at.column) + length - 1 > size.width) {
    ++outOfBounds_;
  }
}

void Display::checkRows(int top, int bottom) {
  if (top < 1 || bottom > memory_.size().height || top > bottom) ++outOfBounds_;
}

void Display::adoptCell(CellPlace at, Cell cell) {
  check(at, 1);
  memory_.put(at, cell.character, cell.attribute);
}

void Display::putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) {
  check(at, 1);
  memory_.put(at, character, attribute);
  changes_.touch(at, 1);
}

void Display::putRun(CellPlace at, std::span<const std::uint8_t> characters,
                     std::uint8_t attribute) {
  const int length = static_cast<int>(characters.size());
  check(at, length);
  if (!memory_.contains(at)) return;
  memory_.putRun(at, characters, attribute);
  changes_.touch(at, length);
}

void Display::scrollUp(int top, int bottom, std::uint8_t fill) {
  checkRows(top, bottom);
  memory_.scrollUp(top, bottom, fill);
  changes_.scroll(top, bottom);
}

void Display::blankRows(int top, int bottom, std::uint8_t attribute) {
  checkRows(top, bottom);
  memory_.blankRows(top, bottom, attribute);
  changes_.touchRows(top, bottom);
}

void Display::placeCursor(CellPlace at) {
  check(at, 1);
  if (memory_.contains(at)) memory_.cursor = at;
}

void Display::showCursor(CursorShape shape) {
  cursorVisible_ = true;
  cursorShape_ = shape;
}

void Display::resetCursor(CellPlace at, bool visible) {
  check(at, 1);
  if (!memory_.contains(at)) return;
  memory_.cursor = at;
  cursorVisible_ = visible;
  cursorShape_ = CursorShape::underline;
}

// The teletype's step is noted as the other operations are: the cell it
// wrote, and a line feed on the last row as a scroll of the whole display,
// which a terminal then scrolls too.
void Display::teletype(std::uint8_t character, std::uint8_t attribute) {
  // Taken first, because the teletype step moves the cursor away from the cell it writes.
  const CellPlace at = memory_.cursor;
  const TextMemory::TeletypeStep step = memory_.teletype(character, attribute);
  if (step.bell) changes_.ring();
  // Marked before the scroll is noted, so that a step that does both has its mark carried up with
  // the character.
  if (step.wroteCell) changes_.touch(at, 1);
  if (step.scrolledAll) changes_.scroll(1, memory_.size().height);
}

// Each operation is done on the display first, then told to the side's
// record, which so sees the display as the operation left it.
void DisplayPlatform::putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) {
  display_.putCell(at, character, attribute);
  // The span points at this call's own parameter, so an override of displayed must copy the
  // character if it wants to keep it.
  displayed({.kind = Operation::Kind::cell,
             .at = at,
             .characters = std::span(&character, 1),
             .attribute = attribute});
}

void DisplayPlatform::putRun(CellPlace at, std::span<const std::uint8_t> characters,
                             std::uint8_t attribute) {
  display_.putRun(at, characters, attribute);
  displayed(
      {.kind = Operation::Kind::run, .at = at, .characters = characters, .attribute = attribute});
}

void DisplayPlatform::scrollUp(int top, int bottom, std::uint8_t fill) {
  display_.scrollUp(top, bottom, fill);
  displayed({.kind = Operation::Kind::scroll, .top = top, .bottom = bottom, .attribute = fill});
}

void DisplayPlatform::blankRows(int top, int bottom, std::uint8_t attribute) {
  display_.blankRows(top, bottom, attribute);
  displayed({.kind = Operation::Kind::blank, .top = top, .bottom = bottom, .attribute = attribute});
}

void DisplayPlatform::placeCursor(CellPlace at) {
  display_.placeCursor(at);
  displayed({.kind = Operation::Kind::cursor, .at = at});
}

void DisplayPlatform::showCursor(CursorShape shape) {
  display_.showCursor(shape);
  displayed({.kind = Operation::Kind::show, .shape = shape});
}

void DisplayPlatform::hideCursor() {
  display_.hideCursor();
  displayed({.kind = Operation::Kind::hide});
}

void DisplayPlatform::teletype(std::uint8_t character, std::uint8_t attribute) {
  // Read before the step, so the record names where the character was sent, not where the cursor
  // ended up.
  const CellPlace at = display_.cursor();
  display_.teletype(character, attribute);
  displayed({.kind = Operation::Kind::teletype,
             .at = at,
             .characters = std::span(&character, 1),
             .attribute = attribute});
}

void DisplayPlatform::bell() {
  display_.bell();
  displayed({.kind = Operation::Kind::bell});
}

}  // namespace platform
