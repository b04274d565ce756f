// The table of run-time messages: its stored layout and the lookup by code.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"

namespace {

TEST(Messages, TableLayoutAndLookup) {
  const auto table = base::messageTable();
  // The marker takes indexes 0 to 7, so the first record's code starts at index 8.
  EXPECT_EQ(std::string(table.begin(), table.begin() + 8), "<<FMSG>>");
  EXPECT_EQ(table[8], 0x02);  // first record: 0x1002, least significant byte first
  EXPECT_EQ(table[9], 0x10);
  // The table closes with the code 0xFFFF and a zero byte.
  const std::vector<std::uint8_t> end(table.end() - 3, table.end());
  EXPECT_EQ(end, (std::vector<std::uint8_t>{0xFF, 0xFF, 0}));
  struct Row {
    std::uint16_t code;
    const char* text;
  };
  // Codes of run-time errors are 0x1000 plus the error number: error 4 is 0x1004, and error 62 is
  // 0x103E.
  for (const Row& row :
       {Row{0x1002, "Syntax error"}, Row{0x1004, "Out of DATA"},
        Row{0x1005, "Illegal function call"}, Row{0x1006, "Overflow"},
        Row{0x100B, "Division by zero"}, Row{0x100E, "Out of string space"},
        Row{0x1010, "String formula too complex"}, Row{0x103E, "Input past end of file"},
        Row{0x10FF, "Unprintable error"}, Row{0x8000, "Redo from start"},
        Row{0x8007, "Hit any key to return to system"}, Row{0x8008, " in "}, Row{0x800B, "module "},
        Row{0x800C, " at address "}, Row{0x800D, "*Break*"},
        Row{0x9800, "Requires DOS 2.10 or later"}}) {
    EXPECT_EQ(base::messageText(row.code), row.text) << std::hex << row.code;
  }
  // A code without a record gives nullopt rather than a neighbour's text. 0xFFFF must give it too,
  // although those bytes stand in the table, because they mark its end and not a message.
  EXPECT_EQ(base::messageText(0x1001), std::nullopt);
  EXPECT_EQ(base::messageText(0xFFFF), std::nullopt);
}

}  // namespace
