/*
 * Packs the rows into one byte table and answers lookups by walking those bytes, not the rows. The
 * table is built on the first call and never changed after that, so the texts handed out are views
 * into it and need no copy. A lookup is linear and ends at the first match or at the 0xFFFF
 * record.
 */
#include "base/messages.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace base {

namespace {

struct Row {
  std::uint16_t code;
  std::string_view text;
};

// Every message the system can show. Run-time errors are kept under class
// 0x10; the dialogue's own texts under 0x80; start-up failures under 0x98.
constexpr std::array<Row, 17> rows{{
    {0x1002, "Syntax error"},
    {0x1004, "Out of DATA"},
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x100B, "Division by zero"},
    {0x100E, "Out of string space"},
    {0x1010, "String formula too complex"},
    {0x103E, "Input past end of file"},
    {0x10FF, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x9800, "Requires DOS 2.10 or later"},
    {0xFFFF, ""},
}};

std::vector<std::uint8_t> buildTable() {
  std::vector<std::uint8_t> bytes;
  for (char c : std::string_view("<<FMSG>>")) bytes.push_back(static_cast<std::uint8_t>(c));
  for (const Row& row : rows) {
    // Low byte first, as messageText puts it together again: 0x1002 is stored as 2, then 16.
    bytes.push_back(static_cast<std::uint8_t>(row.code & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(row.code >> 8));
    // A text must hold no 0 byte itself, since the lookup ends the text at the first one.
    for (char c : row.text) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace

std::span<const std::uint8_t> messageTable() {
  static const std::vector<std::uint8_t> table = buildTable();
  return table;
}

std::optional<std::string_view> messageText(std::uint16_t code) {
  std::span<const std::uint8_t> table = messageTable();
  std::size_t position = 8;  // past the tag
  while (position + 2 <= table.size()) {
    const std::uint16_t recordCode =
        static_cast<std::uint16_t>(table[position] | (table[position + 1] << 8));
    position += 2;
    const std::size_t start = position;
    while (position < table.size() && table[position] != 0) ++position;
    // Tested before the match, so asking for 0xFFFF gives none, not the end record's empty text.
    if (recordCode == 0xFFFF) break;
    if (recordCode == code) {
      return std::string_view(reinterpret_cast<const char*>(table.data()) + start,
                              position - start);
    }
    // Otherwise the next code would be read one byte too early.
    ++position;  // the 0 byte
  }
  return std::nullopt;
}

}  // namespace base
