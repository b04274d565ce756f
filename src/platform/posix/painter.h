// The drawing of the text memory on a terminal. The painter keeps a shadow of
// what the terminal shows and, at each update, produces the bytes that bring
// the terminal from the shadow to the text memory: cursor moves, runs of
// text, an attribute only when it changes, the terminal's erase for blank
// tails, and the terminal's own scroll (inside a DECSTBM scroll region) for a
// scroll of the text memory. It writes nothing itself; the platform sends the
// bytes in one write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/posix/cp437.h"
#include "platform/posix/escape_sequences.h"
#include "platform/text_memory.h"

namespace platform::posix {

struct TerminalSize {
  int columns = 80;
  int rows = 24;
  bool operator==(const TerminalSize&) const = default;
};

// How a terminal is told the cursor's shape: DECSCUSR, or the Linux
// console's own CSI ? n c.
enum class CursorStyle : std::uint8_t { decscusr, linuxConsole };

struct PainterOptions {
  // The glyphs in the locale's character set.
  LocaleCharacters characters = LocaleCharacters("UTF-8");
  CursorStyle cursorStyle = CursorStyle::decscusr;
};

// The terminal settings that drawing takes over from what the shell left;
// each one taken must be given back at the end of the run.
struct TakenSettings {
  bool cursorVisibility = false;  // the cursor was hidden (DECTCEM)
  bool scrollRegion = false;      // a scroll region was set (DECSTBM)
  bool cursorShape = false;       // a cursor shape was set (DECSCUSR or the Linux console's)
  bool operator==(const TakenSettings&) const = default;
};

// One update: the bytes to send, and the settings that these bytes take
// over for the first time.
struct PainterUpdate {
  std::string bytes;
  TakenSettings taken;
};

// What the terminal's cursor should show once the update is done.
struct CursorWish {
  CellPlace place;
  bool visible = false;
  CursorShape shape = CursorShape::underline;
};

class Painter {
 public:
  Painter(DisplaySize model, TerminalSize terminal, PainterOptions options = {});

  // The terminal's picture is lost (it was resized, or given back during a
  // stop): the next update erases the whole terminal and draws the whole
  // text memory again: every cell counts as changed.
  void forget(TerminalSize terminal, DisplayChanges& changes);
  // The cursor's shape and visibility are not known either (the terminal was
  // given back): the next update sets them again.
  void forgetCursor();

  // The bytes that make the terminal show `model` and `cursor`, drawn from
  // `changes`, the changes of `model` since the last update, which it takes.
  PainterUpdate update(const TextMemory& model, DisplayChanges& changes, const CursorWish& cursor);

  // What the painter believes the terminal shows, for the tests.
  struct ShadowCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;
    bool known = false;
  };
  const ShadowCell& shadowAt(CellPlace place) const { return shownCell(place); }
  TerminalSize terminalSize() const { return terminal_; }
  // Where a place of the text memory is shown on the terminal (within it):
  // on a terminal with fewer rows than the text memory, the rows shown are
  // those around the cursor's row.
  CellPlace shownAt(CellPlace place) const;
  // The text memory's row on the terminal's first row.
  int firstRowShown() const { return std::max(top_, 1); }

 private:
  using PendingScroll = DisplayChanges::Scroll;

  // What the terminal shows of one row, as the painter believes: its cells,
  // and whether they are all blanks of attribute 7 (1 yes, 0 no, -1 not
  // worked out), so that an update looks only at the rows that changed.
  struct ShadowRow {
    std::vector<ShadowCell> cells;
    std::int8_t blank = -1;
  };
  ShadowRow& shownRow(int row) { return shadow_[static_cast<std::size_t>(row)]; }
  const ShadowCell& shownCell(CellPlace place) const {
    return shadow_[static_cast<std::size_t>(place.row)]
        .cells[static_cast<std::size_t>(place.column - 1)];
  }
  void fillShadow(ShadowCell cell, std::int8_t blank);
  int visibleRows() const;
  int visibleColumns() const;
  bool blankSeven(const Cell& cell) const { return cell.character == ' ' && cell.attribute == 7; }
  bool shadowBlankSeven(const ShadowCell& cell) const {
    return cell.known && cell.character == ' ' && cell.attribute == 7;
  }
  // `place` in the text memory against the terminal's row `shownRow`.
  bool differs(const TextMemory& model, CellPlace place, int shownRow) const;
  bool erasable(const TextMemory& model, CellPlace place, int shownRow) const;
  void setShadow(CellPlace place, ShadowCell cell);
  bool rowShownBlank(int row);
  void shiftRowsUp(int top, int bottom);

  // Pieces of the update, each appending to `out_`.
  void startDrawing(int row);
  void hide();
  std::string shownCells(int row, int from, int to) const;
  std::string rowMove(int row, bool fromKnown, int from, int to) const;
  void moveTo(CellPlace place);
  void setAttribute(std::uint8_t attribute);
  void setScrollRegion(int top, int bottom);
  void applyScroll(const TextMemory& model, const PendingScroll& scroll,
                   std::span<const PendingScroll> later);
  void eraseBelow(const TextMemory& model);
  // The steps of drawing a row: its changed cells, where a line erase pays,
  // and how far a run of text goes.
  struct Span {
    int first = 0;
    int last = 0;
  };
  void drawRow(const TextMemory& model, int row, int shown);
  Span markChanges(const TextMemory& model, int row, int shown);
  int lineEraseFrom(const TextMemory& model, int row, int shown, Span changed) const;
  int runEnd(const TextMemory& model, int row, int shown, int start, int limit) const;
  void writeCell(const TextMemory& model, CellPlace place, int shown);
  void eraseLineFrom(CellPlace place);
  void placeCursor(const CursorWish& cursor);
  void takeOver(bool TakenSettings::*setting);
  void losePicture(DisplayChanges& changes);
  void frameRows(int cursorRow);

  DisplaySize model_;
  TerminalSize terminal_;
  PainterOptions options_;
  std::vector<ShadowRow> shadow_;  // from index 1
  std::vector<bool> change_;
  bool eraseAll_ = false;
  // The changes the update being built draws (set only during update).
  DisplayChanges* changes_ = nullptr;
  // The text memory's row shown on the terminal's first row (0: to be framed).
  int top_ = 0;

  // The terminal's state as the bytes sent so far left it.
  CellPlace at_{1, 1};
  bool rowKnown_ = false;
  bool columnKnown_ = false;  // false also in the terminal's own pending wrap
  int attribute_ = -1;        // -1: not known
  int regionTop_ = 0;         // 0: not known
  int regionBottom_ = 0;
  bool visibleKnown_ = false;
  bool visible_ = true;
  bool shapeKnown_ = false;
  CursorShape shape_ = CursorShape::underline;
  TakenSettings taken_;       // by every update so far
  TakenSettings newlyTaken_;  // by the update being built

  // The update being built: whether it draws, and whether it draws away
  // from the row of the cursor it started with.
  bool drawing_ = false;
  bool jumps_ = false;
  int cursorRowAtStart_ = 0;

  std::string out_;
};

}  // namespace platform::posix
