// The display half that every platform side shares: the text memory, the
// cursor's place, shape and visibility, and the changes since the last
// flush. The display operations of `Platform` are written here once; a side
// writes only its flush, which draws the changes and takes them (its keys,
// streams and process services are told in side_platform.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "platform/text_memory.h"

namespace platform {

// What changed in the text memory since the side last drew it: the cells
// written (each row's changed cells, with the span from its first to its
// last), the scrolls in the order they came, and whether the bell rang.
//
// The bells rung between two flushes sound as one bell, on every side: the
// program can ring several before the user hears any (a batch refused and
// the key of no use that came after it, keys typed ahead that ring one
// after the other), and tones started at one instant are one louder tone,
// not more bells. A terminal sounds a burst of its own bells once too.
class DisplayChanges {
 public:
  explicit DisplayChanges(DisplaySize size);

  struct Scroll {
    int top;
    int bottom;
    int count;  // line feeds of rows top..bottom, one after the other
  };

  // Cells at..at+count-1 of one row changed; the places outside the display
  // are left out.
  void touch(CellPlace at, int count);
  void touchRows(int top, int bottom);
  void touchAll();
  // Rows top+1..bottom moved up one row. The marks move with the cells, so
  // that a cell written before the scroll is still drawn in its new row; the
  // freed bottom row changed as a whole. Scrolls of the same rows one after
  // the other are one scroll of several lines.
  void scroll(int top, int bottom);
  void ring() { bell_ = true; }

  bool anyCell() const { return anyCell_; }
  // A row or a cell outside the display never changed.
  bool rowChanged(int row) const { return span(row).changed; }
  // The first and last changed column of a changed row.
  int spanFirst(int row) const { return span(row).first; }
  int spanLast(int row) const { return span(row).last; }
  bool cellChanged(CellPlace place) const {
    return place.row >= 1 && place.row <= size_.height && place.column >= 1 &&
           place.column <= size_.width && cells_[index(place)];
  }
  const std::vector<Scroll>& scrolls() const { return scrolls_; }
  // The bell to sound at this flush: one, however many were rung.
  bool bell() const { return bell_; }
  bool empty() const { return !anyCell_ && scrolls_.empty() && !bell_; }

  void clearScrolls() { scrolls_.clear(); }
  void clearBell() { bell_ = false; }
  // Everything was drawn: no change is left.
  void clear();

 private:
  struct RowSpan {
    bool changed = false;
    int first = 0;
    int last = 0;
  };
  std::size_t index(CellPlace place) const {
    return static_cast<std::size_t>((place.row - 1) * size_.width + (place.column - 1));
  }
  RowSpan unchangedRow() const { return {false, size_.width + 1, 0}; }
  RowSpan span(int row) const {
    return row >= 1 && row <= size_.height ? rows_[static_cast<std::size_t>(row)] : unchangedRow();
  }

  DisplaySize size_;
  std::vector<bool> cells_;
  std::vector<RowSpan> rows_;  // from index 1
  bool anyCell_ = false;
  std::vector<Scroll> scrolls_;
  bool bell_ = false;
};

// The display's state and its operations, as `Platform` promises them: runs
// and cells stop at the row's end, places outside the display change nothing,
// and every change is noted for the next flush. The display owns its text
// memory and its change notes: a side reads the memory and takes the notes,
// and writes cells only through these operations.
class Display {
 public:
  Display(DisplaySize size, bool cursorVisible);

  DisplaySize size() const { return memory_.size(); }
  const TextMemory& memory() const { return memory_; }
  CellPlace cursor() const { return memory_.cursor; }
  bool cursorVisible() const { return cursorVisible_; }
  CursorShape cursorShape() const { return cursorShape_; }
  DisplayChanges& changes() { return changes_; }
  const DisplayChanges& changes() const { return changes_; }
  // Operations that reached outside the display (a fault in the caller);
  // what was inside was done.
  int outOfBounds() const { return outOfBounds_; }

  // A cell that a console already showed before the run: it goes into the
  // text memory without a change note, since it is drawn already, so that
  // what the run writes before its first clearing redraws only its own
  // cells. A place outside changes nothing.
  void adoptCell(CellPlace at, Cell cell);

  void putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute);
  void putRun(CellPlace at, std::span<const std::uint8_t> characters, std::uint8_t attribute);
  void scrollUp(int top, int bottom, std::uint8_t fill);
  void blankRows(int top, int bottom, std::uint8_t attribute);
  // A place outside changes nothing: the cursor stays where it stood.
  void placeCursor(CellPlace at);
  void showCursor(CursorShape shape);
  void hideCursor() { cursorVisible_ = false; }
  // The cursor as the run found it or leaves it: visible or not, underlined.
  // A place outside changes nothing.
  void resetCursor(CellPlace at, bool visible);
  void teletype(std::uint8_t character, std::uint8_t attribute);
  void bell() { changes_.ring(); }

 private:
  void check(CellPlace at, int length);
  void checkRows(int top, int bottom);

  TextMemory memory_;
  bool cursorVisible_;
  CursorShape cursorShape_ = CursorShape::underline;
  DisplayChanges changes_;
  int outOfBounds_ = 0;
};

// The platform base of every side: the display operations done on its
// `Display`. A side that records the operations one by one (the simulated
// PC's trace) hears of each through `displayed`.
class DisplayPlatform : public Platform {
 public:
  DisplayPlatform(DisplaySize size, bool cursorVisible) : display_(size, cursorVisible) {}

  DisplaySize displaySize() const final { return display_.size(); }
  CellPlace displayCursor() const final { return display_.cursor(); }
  void putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) final;
  void putRun(CellPlace at, std::span<const std::uint8_t> characters, std::uint8_t attribute) final;
  void scrollUp(int top, int bottom, std::uint8_t fill) final;
  void blankRows(int top, int bottom, std::uint8_t attribute) final;
  void placeCursor(CellPlace at) final;
  void showCursor(CursorShape shape) final;
  void hideCursor() final;
  void teletype(std::uint8_t character, std::uint8_t attribute) final;
  void bell() final;

  const Display& display() const { return display_; }

 protected:
  // One display operation, as the side's record of it sees it.
  struct Operation {
    enum class Kind : std::uint8_t { cell, run, scroll, blank, cursor, show, hide, teletype, bell };
    Kind kind;
    CellPlace at{};
    int top = 0;
    int bottom = 0;
    std::span<const std::uint8_t> characters{};
    std::uint8_t attribute = 7;
    CursorShape shape = CursorShape::underline;
  };
  // Optional: called after each display operation was done. By default
  // nothing is recorded.
  virtual void displayed(const Operation& operation) { (void)operation; }

  Display display_;
};

}  // namespace platform
