/*
 * Holds the screen as one vector of cells, row after row, with places counted from 1. The put,
 * scroll and blank methods clip or ignore what lies outside the screen, but at() does not check,
 * so its callers must. teletype() is the only method here that uses the cursor, and it scrolls
 * through scrollUp() when a line feed finds no row below.
 */
#include "platform/text_memory.h"

#include <algorithm>
#include <cstddef>

#include "base/control_codes.h"

namespace platform {

namespace control = base::control;

TextMemory::TextMemory(DisplaySize size)
    : size_(size), cells_(static_cast<std::size_t>(size.width * size.height)) {}

bool TextMemory::contains(CellPlace place) const {
  return place.row >= 1 && place.row <= size_.height && place.column >= 1 &&
         place.column <= size_.width;
}

// With 80 columns, row 2, column 3 is index 1 * 80 + 2 = 82.
const Cell& TextMemory::at(CellPlace place) const {
  return cells_[static_cast<std::size_t>((place.row - 1) * size_.width + (place.column - 1))];
}

Cell& TextMemory::at(CellPlace place) {
  return cells_[static_cast<std::size_t>((place.row - 1) * size_.width + (place.column - 1))];
}

std::string TextMemory::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= size_.width; ++column) {
    text.push_back(static_cast<char>(at({row, column}).character));
  }
  return text;
}

void TextMemory::put(CellPlace place, std::uint8_t character, std::uint8_t attribute) {
  if (contains(place)) at(place) = Cell{character, attribute};
}

void TextMemory::putRun(CellPlace place, std::span<const std::uint8_t> characters,
                        std::uint8_t attribute) {
  for (std::uint8_t character : characters) {
    // The run is cut at the right edge and never wraps; one that starts outside writes nothing.
    if (!contains(place)) break;
    at(place) = Cell{character, attribute};
    ++place.column;
  }
}

void TextMemory::scrollUp(int top, int bottom, std::uint8_t fill) {
  top = std::max(top, 1);
  bottom = std::min(bottom, size_.height);
  if (top > bottom) return;
  auto rowStart = [&](int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>((row - 1) * size_.width);
  };
  // For rows 1 to 3, rows 2 and 3 move to 1 and 2, then row 3 is blanked. Copying forward is sound
  // on this overlap because the target starts before the source. A single row copies nothing and
  // is only blanked.
  std::copy(rowStart(top + 1), rowStart(bottom + 1), rowStart(top));
  std::fill(rowStart(bottom), rowStart(bottom + 1), Cell{' ', fill});
}

void TextMemory::blankRows(int top, int bottom, std::uint8_t attribute) {
  for (int row = std::max(top, 1); row <= std::min(bottom, size_.height); ++row) {
    for (int column = 1; column <= size_.width; ++column) at({row, column}) = Cell{' ', attribute};
  }
}

TextMemory::TeletypeStep TextMemory::teletype(std::uint8_t character, std::uint8_t attribute) {
  TeletypeStep step;
  auto lineFeed = [&] {
    if (cursor.row >= size_.height) {
      // The cursor stays on the last row, and the new row gets attribute 7 whatever the
      // character's attribute.
      scrollUp(1, size_.height, 7);
      step.scrolledAll = true;
    } else {
      ++cursor.row;
    }
  };
  switch (character) {
    case control::bell: step.bell = true; break;  // sounded by the platform
    case control::backspace:
      // Moves without erasing, and stops at column 1.
      if (cursor.column > 1) --cursor.column;
      break;
    case control::lineFeed: lineFeed(); break;
    case control::carriageReturn: cursor.column = 1; break;
    default:
      // Needs the cursor to be inside the screen.
      at(cursor) = Cell{character, attribute};
      step.wroteCell = true;
      // Wraps at once after the last column; on the last row this also scrolls, so the cell just
      // written is then one row higher.
      if (++cursor.column > size_.width) {
        cursor.column = 1;
        lineFeed();
      }
  }
  return step;
}

}  // namespace platform
