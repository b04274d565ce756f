// The display's text memory: W x H cells, each a character and an attribute,
// and the display's own cursor. The display of every platform side keeps
// one (display.h); the simulated PC shows it to the tests, the other sides
// draw it.
#pragma once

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

class TextMemory {
 public:
  explicit TextMemory(DisplaySize size);

  DisplaySize size() const { return size_; }
  const Cell& at(CellPlace place) const;
  Cell& at(CellPlace place);
  // The characters of one row as a text (attributes left out).
  std::string rowText(int row) const;
  bool contains(CellPlace place) const;

  void put(CellPlace place, std::uint8_t character, std::uint8_t attribute);
  void putRun(CellPlace place, std::span<const std::uint8_t> characters, std::uint8_t attribute);
  void scrollUp(int top, int bottom, std::uint8_t fill);
  void blankRows(int top, int bottom, std::uint8_t attribute);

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
  DisplaySize size_;
  std::vector<Cell> cells_;
};

}  // namespace platform
