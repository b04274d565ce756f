#include "platform/text_memory.h"

#include <algorithm>
#include <cstddef>

#include "base/control_codes.h"

namespace platform {

namespace control = base::control;

DisplaySize heldSize(DisplaySize size) {
  if (size.width < 1 || size.height < 1) return {0, 0};
  return size;
}

TextMemory::TextMemory(DisplaySize size)
    : size_(heldSize(size)),
      cells_(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height)) {}

bool TextMemory::contains(CellPlace place) const noexcept {
  return place.row >= 1 && place.row <= size_.height && place.column >= 1 &&
         place.column <= size_.width;
}

const Cell& TextMemory::at(CellPlace place) const noexcept {
  static const Cell outside;
  if (!contains(place)) return outside;
  return cells_[index(place)];
}

std::string TextMemory::rowText(int row) const {
  std::string text;
  if (row < 1 || row > size_.height) return text;
  for (int column = 1; column <= size_.width; ++column) {
    text.push_back(static_cast<char>(at({row, column}).character));
  }
  return text;
}

void TextMemory::put(CellPlace place, std::uint8_t character, std::uint8_t attribute) {
  if (contains(place)) cells_[index(place)] = Cell{character, attribute};
}

// A run stops at the row's end and never wraps into the next row; one that
// starts outside the display writes nothing, not even its characters that
// would fall inside, as every side shows it.
void TextMemory::putRun(CellPlace place, std::span<const std::uint8_t> characters,
                        std::uint8_t attribute) {
  if (!contains(place)) return;
  const std::size_t room = static_cast<std::size_t>(size_.width - place.column + 1);
  auto to = cells_.begin() + static_cast<std::ptrdiff_t>(index(place));
  for (std::uint8_t character : characters.first(std::min(characters.size(), room))) {
    *to++ = Cell{character, attribute};
  }
}

// Rows top+1..bottom move up one row and row bottom is filled with blanks of
// `fill`; the rows are cut to the display first, and a range with no row
// inside (upside down, or wholly outside) moves nothing.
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
    for (int column = 1; column <= size_.width; ++column)
      cells_[index({row, column})] = Cell{' ', attribute};
  }
}

// The teletype writes at the cursor and moves it on, wrapping at the row's
// end; a line feed on the last row scrolls every row, the freed one in
// plain blanks whatever the characters' attribute. With the cursor outside
// there is no place to write or to move from: only the bell sounds.
TextMemory::TeletypeStep TextMemory::teletype(std::uint8_t character, std::uint8_t attribute) {
  TeletypeStep step;
  if (!contains(cursor)) {
    step.bell = character == control::bell;
    return step;
  }
  auto lineFeed = [&] {
    if (cursor.row >= size_.height) {
      scrollUp(1, size_.height, plainAttribute);
      step.scrolledAll = true;
    } else {
      ++cursor.row;
    }
  };
  switch (character) {
    case control::bell: step.bell = true; break;  // sounded by the platform
    case control::backspace:
      if (cursor.column > 1) --cursor.column;
      break;
    case control::lineFeed: lineFeed(); break;
    case control::carriageReturn: cursor.column = 1; break;
    default:
      cells_[index(cursor)] = Cell{character, attribute};
      step.wroteCell = true;
      if (++cursor.column > size_.width) {
        cursor.column = 1;
        lineFeed();
      }
  }
  return step;
}

}  // namespace platform
