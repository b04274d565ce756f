// The display's count of operations that reached outside it, which the
// program fuzzers take as their check of every screen: each kind of
// operation is counted when any part of it falls outside, and not when it
// fits exactly.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::uint8_t> cells(int count) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(count), 'x');
}

TEST(DisplayBounds, OperationsReachingOutsideAreCountedAndThoseThatFitAreNot) {
  struct Case {
    std::string what;
    std::function<void(Display&)> operation;
    int outOfBounds;
  };
  const std::vector<Case> cases = {
      {"run up to the row's end",
       [](Display& d) {
         d.putRun({1, 78}, cells(3), 7);
       },
       0},
      {"run past the row's end",
       [](Display& d) {
         d.putRun({1, 78}, cells(6), 7);
       },
       1},
      {"run from column 0",
       [](Display& d) {
         d.putRun({1, 0}, cells(2), 7);
       },
       1},
      {"run below the last row",
       [](Display& d) {
         d.putRun({26, 1}, cells(2), 7);
       },
       1},
      {"cell in the last corner",
       [](Display& d) {
         d.putCell({25, 80}, 'x', 7);
       },
       0},
      {"cell past the row's end",
       [](Display& d) {
         d.putCell({1, 81}, 'x', 7);
       },
       1},
      {"cell above the first row",
       [](Display& d) {
         d.putCell({0, 1}, 'x', 7);
       },
       1},
      {"scroll of every row", [](Display& d) { d.scrollUp(1, 25, 7); }, 0},
      {"scroll from row 0", [](Display& d) { d.scrollUp(0, 5, 7); }, 1},
      {"scroll past the last row", [](Display& d) { d.scrollUp(20, 26, 7); }, 1},
      {"blank of rows upside down", [](Display& d) { d.blankRows(3, 2, 7); }, 1},
      {"cursor below the last row",
       [](Display& d) {
         d.placeCursor({26, 1});
       },
       1},
      {"cursor in the last corner",
       [](Display& d) {
         d.placeCursor({25, 80});
       },
       0},
  };
  for (const Case& c : cases) {
    Display display({80, 25}, true);
    c.operation(display);
    EXPECT_EQ(display.outOfBounds(), c.outOfBounds) << c.what;
  }
}

// The teletype writes its characters in the attribute it is given; the row
// its scroll brings in at the bottom is blank in attribute 7, whatever the
// attribute of the characters.
TEST(DisplayTeletype, WritesInItsAttributeAndScrollsInPlainBlanks) {
  Display display({80, 25}, true);
  display.placeCursor({25, 1});
  for (char c : std::string("ab\r\nc")) display.teletype(static_cast<std::uint8_t>(c), 0x1e);
  EXPECT_EQ(display.memory().at({24, 1}), (Cell{'a', 0x1e}));
  EXPECT_EQ(display.memory().at({24, 2}), (Cell{'b', 0x1e}));
  EXPECT_EQ(display.memory().at({25, 1}), (Cell{'c', 0x1e}));
  EXPECT_EQ(display.memory().at({25, 2}), (Cell{' ', 7}));
  EXPECT_EQ(display.changes().scrolls().size(), 1u);
}

}  // namespace
}  // namespace platform
