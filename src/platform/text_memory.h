// The display's text memory: W x H cells, each a character and an attribute,
// and the display's own cursor. The display of every platform side keeps
// one (display.h); the simulated PC shows it to the tests, the other sides
// draw it.
//
// The text memory guards itself: a write at a place outside it changes
// nothing, a run that reaches past the row's end is cut there, and a range
// of rows that reaches outside is done for the rows inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

// The size a display of `size` holds: a size without a row or without a
// column (zero or negative) is the empty display, 0 x 0, which has no place
// to write.
DisplaySize heldSize(DisplaySize size);

class TextMemory {
 public:
  explicit TextMemory(DisplaySize size);

  DisplaySize size() const { return size_; }
  // A place outside reads as a blank of attribute 7.
  const Cell& at(CellPlace place) const noexcept;
  // The characters of one row as a text (attributes left out); no text for a
  // row outside.
  std::string rowText(int row) const;
  bool contains(CellPlace place) const noexcept;
  bool operator==(const TextMemory&) const = default;

  void put(CellPlace place, std::uint8_t character, std::uint8_t attribute);
  void putRun(CellPlace place, std::span<const std::uint8_t> characters, std::uint8_t attribute);
  void scrollUp(int top, int bottom, std::uint8_t fill);
  void blankRows(int top, int bottom, std::uint8_t attribute);

  // The teletype's cursor. The display keeps it inside; a cursor outside
  // (the empty display's, or one set so by hand) writes and moves nothing.
  CellPlace cursor;
  // What one character through the teletype did, for a platform that shows
  // the text memory: code 7 rings the bell and 8, 10 and 13 move the cursor,
  // all without writing a cell; every other code is written at the cursor.
  struct TeletypeStep {
    bool bell = false;
    bool wroteCell = false;    // at the cursor's place before the step
    bool scrolledAll = false;  // a line feed on the last row scrolled every row
  };
  // The teletype: writes at `cursor` in `attribute` and moves it.
  TeletypeStep teletype(std::uint8_t character, std::uint8_t attribute);

 private:
  std::size_t index(CellPlace place) const {  // of a place inside
    return static_cast<std::size_t>((place.row - 1) * size_.width + (place.column - 1));
  }

  DisplaySize size_;
  std::vector<Cell> cells_;
};

}  // namespace platform
