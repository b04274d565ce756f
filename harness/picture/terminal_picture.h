// A terminal emulator (libvterm) without a pseudo-terminal: the painter's
// bytes go in, and what a terminal would show comes out, cell by cell, with
// the cursor. The painter's tests compare that picture, not the bytes, so
// that any correct output passes and any output that draws wrong fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/text_memory.h"

struct VTerm;
struct VTermScreen;

namespace platform::posix {

// One cell as the terminal shows it.
struct ShownCell {
  char32_t glyph = U' ';
  bool defaultColours = true;
  int foreground = -1;  // the palette index of an indexed colour, else -1
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const ShownCell&) const = default;
};

struct ShownCursor {
  CellPlace place;
  bool visible = true;
  CursorShape shape = CursorShape::underline;  // as DECSCUSR set it (block or underline)
};

class TerminalPicture {
 public:
  TerminalPicture(int rows, int columns);
  ~TerminalPicture();
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;

  void feed(std::string_view bytes);
  // Bytes written to the terminal by something else (a shell's picture
  // before the run).
  void scribble(std::string_view bytes) { feed(bytes); }
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  ShownCell cell(CellPlace place) const;
  // A row's glyphs in UTF-8, without trailing blanks.
  std::string row(int row) const;
  ShownCursor cursor() const;
  int bells() const { return bells_; }
  // Whether the cursor was hidden at some moment of the last feed.
  bool hiddenDuringFeed() const { return hiddenDuringFeed_; }

 private:
  friend struct PictureCallbacks;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool visible_ = true;
  CursorShape shape_ = CursorShape::underline;
  int bells_ = 0;
  bool hiddenDuringFeed_ = false;
};

// What a terminal shows for a cell of the text memory: its glyph (code page
// 437 in UTF-8, or ASCII stand-ins) in the colours of its attribute.
ShownCell expectedCell(const Cell& cell, bool utf8);

// The first cell, within the part of the text memory that the terminal has,
// that the picture shows otherwise than the text memory holds it, described;
// empty when they agree. `firstRow` is the text memory's row that the
// terminal shows on its first row (a terminal with fewer rows shows the rows
// around the cursor's).
std::string firstDifference(const TextMemory& memory, const TerminalPicture& picture, bool utf8,
                            int firstRow = 1);

}  // namespace platform::posix
