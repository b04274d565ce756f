// The shared display: its guard at and beyond every edge (a write outside
// changes nothing, one that reaches outside is done for its part inside),
// its count of the operations that reached outside, which the program
// fuzzers take as their check of every screen, the teletype, and the change
// notes that every side draws from.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::uint8_t> cells(int count) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(count), 'x');
}

std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The change notes as a reader thinks of them: each row's marks ('x' a
// changed cell) with its span ("3-4", or "-" for a row that did not
// change), then the scrolls in order and whether the bell rang.
std::vector<std::string> notes(const DisplayChanges& changes, DisplaySize size) {
  std::vector<std::string> lines;
  for (int row = 1; row <= size.height; ++row) {
    std::string line;
    for (int column = 1; column <= size.width; ++column) {
      line += changes.cellChanged({row, column}) ? 'x' : '.';
    }
    line += changes.rowChanged(row) ? " " + std::to_string(changes.spanFirst(row)) + "-" +
                                          std::to_string(changes.spanLast(row))
                                    : " -";
    lines.push_back(line);
  }
  std::string scrolls = "scrolls";
  for (const DisplayChanges::Scroll& s : changes.scrolls()) {
    scrolls += " " + std::to_string(s.top) + "-" + std::to_string(s.bottom) + "x" +
               std::to_string(s.count);
  }
  lines.push_back(scrolls);
  lines.push_back(changes.bell() ? "bell" : "no bell");
  lines.push_back(changes.anyCell() ? "some cell changed" : "no cell changed");
  return lines;
}

// The whole display: each row's characters and attributes (two hexadecimal
// digits a cell), the cursor, and the change notes.
std::vector<std::string> picture(const Display& display) {
  const DisplaySize size = display.size();
  std::vector<std::string> lines;
  for (int row = 1; row <= size.height; ++row) {
    std::string attributes;
    for (int column = 1; column <= size.width; ++column) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", display.memory().at({row, column}).attribute);
      attributes += hex;
    }
    lines.push_back(display.memory().rowText(row) + " " + attributes);
  }
  lines.push_back("cursor " + std::to_string(display.cursor().row) + "," +
                  std::to_string(display.cursor().column) +
                  (display.cursorVisible() ? " shown" : " hidden") +
                  (display.cursorShape() == CursorShape::block ? " block" : " underline"));
  for (const std::string& line : notes(display.changes(), size)) lines.push_back(line);
  return lines;
}

// A 6 x 4 display with a letter in every cell, the cursor at 2,3 and no
// change noted: what an operation changes shows against it.
Display lettered() {
  Display display({6, 4}, true);
  display.putRun({1, 1}, bytes("abcdef"), 7);
  display.putRun({2, 1}, bytes("ghijkl"), 7);
  display.putRun({3, 1}, bytes("mnopqr"), 7);
  display.putRun({4, 1}, bytes("stuvwx"), 7);
  display.placeCursor({2, 3});
  display.changes().clear();
  return display;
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

// Every operation aimed wholly outside the display, at each edge, beyond it
// and at the ends of int, changes nothing: no cell, no note, no cursor, no
// cursor state. Each is counted as a fault of the caller. A run that starts
// outside writes nothing, even the characters that would fall inside.
TEST(DisplayGuard, AWriteOutsideChangesNothing) {
  using AtAPlace = std::function<void(Display&, CellPlace)>;
  const std::vector<std::pair<std::string, AtAPlace>> atAPlace = {
      {"cell", [](Display& d, CellPlace p) { d.putCell(p, 'Q', 0x1e); }},
      {"run", [](Display& d, CellPlace p) { d.putRun(p, bytes("QRS"), 0x1e); }},
      {"cursor", [](Display& d, CellPlace p) { d.placeCursor(p); }},
      {"cursor reset", [](Display& d, CellPlace p) { d.resetCursor(p, false); }},
      {"adoption",
       [](Display& d, CellPlace p) {
         d.adoptCell(p, Cell{'Q', 0x1e});
       }},
  };
  // Each row at and beyond the edges with each such column, but for the
  // places inside.
  const std::vector<int> rows = {INT_MIN, -1, 0, 1, 4, 5, INT_MAX};
  const std::vector<int> columns = {INT_MIN, -1, 0, 1, 6, 7, INT_MAX};
  std::vector<CellPlace> placesOutside;
  for (int row : rows) {
    for (int column : columns) {
      if (row < 1 || row > 4 || column < 1 || column > 6) placesOutside.push_back({row, column});
    }
  }
  using OnRows = std::function<void(Display&, int, int)>;
  const std::vector<std::pair<std::string, OnRows>> onRows = {
      {"scroll", [](Display& d, int top, int bottom) { d.scrollUp(top, bottom, 0x1e); }},
      {"blank", [](Display& d, int top, int bottom) { d.blankRows(top, bottom, 0x1e); }},
  };
  const std::vector<std::pair<int, int>> rowsOutside = {
      {5, 9}, {-3, 0}, {3, 2}, {4, 1}, {INT_MAX, INT_MAX}, {INT_MIN, 0}, {INT_MAX, INT_MIN}};
  auto expectUnchanged = [](const std::function<void(Display&)>& operation,
                            const std::string& what) {
    Display display = lettered();
    const std::vector<std::string> before = picture(display);
    operation(display);
    EXPECT_EQ(picture(display), before) << what;
    EXPECT_EQ(display.outOfBounds(), 1) << what;
  };
  for (const auto& [name, operation] : atAPlace) {
    for (const CellPlace place : placesOutside) {
      expectUnchanged(
          [&run = operation, place](Display& d) { run(d, place); },
          name + " at " + std::to_string(place.row) + "," + std::to_string(place.column));
    }
  }
  for (const auto& [name, operation] : onRows) {
    for (const std::pair<int, int>& span : rowsOutside) {
      expectUnchanged(
          [&run = operation, span](Display& d) { run(d, span.first, span.second); },
          name + " of rows " + std::to_string(span.first) + "-" + std::to_string(span.second));
    }
  }
}

// An operation that reaches past an edge is done for its part inside, and
// noted as exactly that part.
TEST(DisplayGuard, AWriteReachingOutsideChangesOnlyWhatIsInside) {
  struct Case {
    std::string what;
    std::function<void(Display&)> operation;
    std::vector<std::string> picture;
  };
  const std::vector<Case> cases = {
      {"a run past the row's end stops there",
       [](Display& d) {
         d.putRun({2, 5}, bytes("WXYZ"), 0x1e);
       },
       {"abcdef 070707070707", "ghijWX 070707071e1e", "mnopqr 070707070707", "stuvwx 070707070707",
        "cursor 2,3 shown underline", "...... -", "....xx 5-6", "...... -", "...... -", "scrolls",
        "no bell", "some cell changed"}},
      {"a scroll from above the first row scrolls from row 1",
       [](Display& d) { d.scrollUp(-1, 2, 0x1e); },
       {"ghijkl 070707070707", "       1e1e1e1e1e1e", "mnopqr 070707070707", "stuvwx 070707070707",
        "cursor 2,3 shown underline", "...... -", "xxxxxx 1-6", "...... -", "...... -",
        "scrolls 1-2x1", "no bell", "some cell changed"}},
      {"a scroll past the last row scrolls to row 4",
       [](Display& d) { d.scrollUp(3, 99, 0x1e); },
       {"abcdef 070707070707", "ghijkl 070707070707", "stuvwx 070707070707", "       1e1e1e1e1e1e",
        "cursor 2,3 shown underline", "...... -", "...... -", "...... -", "xxxxxx 1-6",
        "scrolls 3-4x1", "no bell", "some cell changed"}},
      {"a blank from above the first row blanks from row 1",
       [](Display& d) { d.blankRows(INT_MIN, 1, 0x1e); },
       {"       1e1e1e1e1e1e", "ghijkl 070707070707", "mnopqr 070707070707", "stuvwx 070707070707",
        "cursor 2,3 shown underline", "xxxxxx 1-6", "...... -", "...... -", "...... -", "scrolls",
        "no bell", "some cell changed"}},
      {"a blank past the last row blanks to row 4",
       [](Display& d) { d.blankRows(4, INT_MAX, 0x1e); },
       {"abcdef 070707070707", "ghijkl 070707070707", "mnopqr 070707070707", "       1e1e1e1e1e1e",
        "cursor 2,3 shown underline", "...... -", "...... -", "...... -", "xxxxxx 1-6", "scrolls",
        "no bell", "some cell changed"}},
  };
  for (const Case& c : cases) {
    Display display = lettered();
    c.operation(display);
    EXPECT_EQ(picture(display), c.picture) << c.what;
    EXPECT_EQ(display.outOfBounds(), 1) << c.what;
  }
}

// A cursor placed outside stays where it stood, so that the teletype's next
// character goes there and not past the text memory.
TEST(DisplayGuard, TheTeletypeAfterACursorPlacedOutsideWritesWhereTheCursorStayed) {
  for (const CellPlace outside : {CellPlace{0, 1}, CellPlace{5, 1}, CellPlace{1, 0},
                                  CellPlace{1, 7}, CellPlace{4, 7}, CellPlace{INT_MAX, 1}}) {
    Display display = lettered();
    display.placeCursor({4, 6});
    display.placeCursor(outside);
    display.teletype('Q', 0x1e);
    const std::string where = std::to_string(outside.row) + "," + std::to_string(outside.column);
    // The last corner's character wrapped and scrolled the whole display.
    EXPECT_EQ(display.memory().rowText(3), "stuvwQ") << where;
    EXPECT_EQ(display.memory().at({3, 6}), (Cell{'Q', 0x1e})) << where;
    EXPECT_EQ(display.memory().rowText(4), "      ") << where;
    EXPECT_EQ(display.cursor(), (CellPlace{4, 1})) << where;
    EXPECT_EQ(display.outOfBounds(), 1) << where;
  }
}

// A cursor that stands outside the text memory (set so by hand: the
// display never places it there) gives the teletype no place to write or
// to move from; only the bell sounds.
TEST(TextMemoryGuard, TheTeletypeWithItsCursorOutsideOnlyRings) {
  for (const CellPlace outside : {CellPlace{5, 1}, CellPlace{4, 7}, CellPlace{0, 0}}) {
    TextMemory memory({6, 4});
    memory.cursor = outside;
    const TextMemory before = memory;
    for (int code = 0; code < 256; ++code) {
      const TextMemory::TeletypeStep step = memory.teletype(static_cast<std::uint8_t>(code), 7);
      EXPECT_EQ(step.bell, code == 7) << code;
      EXPECT_FALSE(step.wroteCell || step.scrolledAll) << code;
    }
    EXPECT_TRUE(memory == before) << outside.row << "," << outside.column;
  }
}

// A size without a row or a column is the empty display: no operation has a
// place to write, none fails, and only the bell is noted.
TEST(DisplayGuard, ADisplayOfNoSizeHoldsNothingAndTakesEveryOperation) {
  for (const DisplaySize size :
       {DisplaySize{0, 0}, DisplaySize{0, 4}, DisplaySize{6, 0}, DisplaySize{-6, 4},
        DisplaySize{6, -4}, DisplaySize{-6, -4}, DisplaySize{INT_MIN, INT_MIN}}) {
    const std::string what = std::to_string(size.width) + " x " + std::to_string(size.height);
    Display display(size, true);
    display.adoptCell({1, 1}, {'Q', 7});
    display.putCell({1, 1}, 'Q', 7);
    display.putRun({1, 1}, bytes("QR"), 7);
    display.scrollUp(1, 4, 7);
    display.blankRows(1, 4, 7);
    display.placeCursor({1, 1});
    for (int code = 0; code < 256; ++code) display.teletype(static_cast<std::uint8_t>(code), 7);
    EXPECT_EQ(display.size(), (DisplaySize{0, 0})) << what;
    EXPECT_EQ(display.memory().rowText(1), "") << what;
    EXPECT_EQ(display.memory().at({1, 1}), (Cell{' ', 7})) << what;
    EXPECT_EQ(notes(display.changes(), display.size()),
              (std::vector<std::string>{"scrolls", "bell", "no cell changed"}))
        << what;
  }
}

// The console's cells found at start-up go into the text memory without a
// change note: they are shown already, and the first flush redraws only
// what the run wrote.
TEST(DisplayAdoption, AnAdoptedCellIsHeldButNotNotedAsAChange) {
  Display display({6, 4}, true);
  display.adoptCell({1, 1}, {'p', 0x1e});
  display.adoptCell({4, 6}, {'$', 7});
  display.putCell({2, 2}, 'q', 7);
  EXPECT_EQ(display.memory().at({1, 1}), (Cell{'p', 0x1e}));
  EXPECT_EQ(display.memory().at({4, 6}), (Cell{'$', 7}));
  EXPECT_EQ(notes(display.changes(), display.size()),
            (std::vector<std::string>{"...... -", ".x.... 2-2", "...... -", "...... -", "scrolls",
                                      "no bell", "some cell changed"}));
  EXPECT_EQ(display.outOfBounds(), 0);
}

// The change notes by themselves: each row's changed cells and span, the
// scrolls in the order they came, the bells, and what a scroll does to the
// marks made before it.
TEST(DisplayChanges, NoteTheCellsEachRowsSpanTheScrollsInOrderAndTheBells) {
  struct Case {
    std::string what;
    std::function<void(DisplayChanges&)> steps;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"nothing changed",
       [](DisplayChanges&) {},
       {"...... -", "...... -", "...... -", "...... -", "scrolls", "no bell", "no cell changed"}},
      {"a row's span reaches from its first change to its last; the marks are the cells",
       [](DisplayChanges& c) {
         c.touch({2, 5}, 1);
         c.touch({2, 2}, 2);
       },
       {"...... -", ".xx.x. 2-5", "...... -", "...... -", "scrolls", "no bell",
        "some cell changed"}},
      {"touches reaching outside are cut to the display",
       [](DisplayChanges& c) {
         c.touch({1, -2}, 4);
         c.touch({3, 5}, 9);
         c.touch({0, 1}, 6);
         c.touch({5, 1}, 6);
         c.touch({4, INT_MAX}, 2);
         c.touch({4, 3}, 0);
       },
       {"x..... 1-1", "...... -", "....xx 5-6", "...... -", "scrolls", "no bell",
        "some cell changed"}},
      {"rows touched whole, cut to the display",
       [](DisplayChanges& c) { c.touchRows(3, 9); },
       {"...... -", "...... -", "xxxxxx 1-6", "xxxxxx 1-6", "scrolls", "no bell",
        "some cell changed"}},
      {"a scroll of every row moves each mark and span up and notes the freed row",
       [](DisplayChanges& c) {
         c.touch({1, 6}, 1);  // scrolled off the top
         c.touch({2, 1}, 1);
         c.touch({3, 2}, 1);
         c.touch({3, 5}, 1);
         c.scroll(1, 4);
       },
       {"x..... 1-1", ".x..x. 2-5", "...... -", "xxxxxx 1-6", "scrolls 1-4x1", "no bell",
        "some cell changed"}},
      {"a scroll of some rows leaves the rows around it",
       [](DisplayChanges& c) {
         c.touch({1, 1}, 1);
         c.touch({3, 3}, 1);
         c.touch({4, 6}, 1);
         c.scroll(2, 3);
       },
       {"x..... 1-1", "..x... 3-3", "xxxxxx 1-6", ".....x 6-6", "scrolls 2-3x1", "no bell",
        "some cell changed"}},
      {"a cell written after a scroll stays where it was written",
       [](DisplayChanges& c) {
         c.scroll(1, 4);
         c.touch({2, 4}, 1);
       },
       {"...... -", "...x.. 4-4", "...... -", "xxxxxx 1-6", "scrolls 1-4x1", "no bell",
        "some cell changed"}},
      {"scrolls of the same rows in a row are one; others follow in order",
       [](DisplayChanges& c) {
         c.scroll(1, 4);
         c.scroll(1, 4);
         c.scroll(2, 3);
         c.scroll(1, 4);
       },
       {"xxxxxx 1-6", "xxxxxx 1-6", "xxxxxx 1-6", "xxxxxx 1-6", "scrolls 1-4x2 2-3x1 1-4x1",
        "no bell", "some cell changed"}},
      {"a scroll is cut to the display; one with no row inside is no scroll",
       [](DisplayChanges& c) {
         c.scroll(-5, 2);
         c.scroll(5, 9);
         c.scroll(3, 2);
       },
       {"...... -", "xxxxxx 1-6", "...... -", "...... -", "scrolls 1-2x1", "no bell",
        "some cell changed"}},
      {"a bell alone",
       [](DisplayChanges& c) { c.ring(); },
       {"...... -", "...... -", "...... -", "...... -", "scrolls", "bell", "no cell changed"}},
      {"a burst of bells, one bell",
       [](DisplayChanges& c) {
         for (int i = 0; i < 3; ++i) c.ring();
       },
       {"...... -", "...... -", "...... -", "...... -", "scrolls", "bell", "no cell changed"}},
  };
  for (const Case& c : cases) {
    DisplayChanges changes({6, 4});
    c.steps(changes);
    EXPECT_EQ(notes(changes, {6, 4}), c.notes) << c.what;
    EXPECT_EQ(changes.empty(), c.what == "nothing changed") << c.what;
    // Once drawn, no change is left, and the next notes start afresh.
    changes.clear();
    EXPECT_TRUE(changes.empty()) << c.what;
    c.steps(changes);
    EXPECT_EQ(notes(changes, {6, 4}), c.notes) << c.what << ", after a clear";
  }
}

}  // namespace
}  // namespace platform
