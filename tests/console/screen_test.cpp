// The screen model: wrap, deferred wrap, line end, scroll, ensureRoom, the
// control codes and the standard-output byte table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unwind.h"
#include "console/screen.h"
#include "platform/sim/sim_pc.h"
#include "support/case_names.h"

namespace {

using test_support::PrintTo;

using console::LineEnd;
using platform::CellPlace;

// Checks where text, line ends and control codes leave the cursor, and which cells or bytes they
// produce. The fixture tests set the cursor in the console's own model, call a console function,
// then read back the simulated PC's memory, trace or bell count. Rows and columns count from 1,
// and column 81 means a full row whose wrap has not happened yet. SetUp clears the trace last, so
// it holds only what the test itself draws. The standard-output tests use a redirected PC and
// compare bytes and a running column count instead of cells.
struct ScreenFixture : ::testing::Test {
  platform::sim::SimPc pc;
  console::Console console{pc};
  void SetUp() override {
    console::openConsole(console);
    console::clearScreen(console);
    pc.clearTrace();
  }
  // Changes only the model's cursor and draws nothing. Columns are not checked, which lets a case
  // start at 81, the deferred-wrap state.
  void at(int row, int column) {
    console.screen.cursorRow = static_cast<std::uint8_t>(row);
    console.screen.cursorColumn = static_cast<std::uint8_t>(column);
  }
  CellPlace cursor() const { return {console.screen.cursorRow, console.screen.cursorColumn}; }
};

struct PrintCase {
  const char* name;
  CellPlace start;
  std::size_t length;
  LineEnd end;
  CellPlace firstCell;  // where the text's first character lands
  CellPlace after;      // the cursor afterwards
};

class PrintPlacement : public ScreenFixture, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintPlacement, PlacesAndWrapsTheItemWhole) {
  const PrintCase& c = GetParam();
  at(c.start.row, c.start.column);
  std::string text;
  // The letters repeat from 'a' to 'z', so the first character is 'a' at any length and marks
  // where the text began.
  for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
  console::printText(console, text, c.end);
  // An empty text writes no cell, so firstCell is not looked at in those cases.
  if (c.length > 0) {
    EXPECT_EQ(pc.memory().at(c.firstCell).character, 'a');
  }
  EXPECT_EQ(cursor(), c.after);
}

// The room in a row is 81 minus the column. A text longer than that starts on the next row, except
// from column 1, where a new row would offer no more room: the 90 characters of field90 stay on
// row 3 and wrap.
INSTANTIATE_TEST_SUITE_P(
    Screen, PrintPlacement,
    ::testing::Values(
        // 80 + 10 characters, then the line end: two rows exactly.
        PrintCase{"field90", {3, 1}, 90, LineEnd::withLineEnd, {3, 1}, {5, 1}},
        // An 80-character text leaves no empty row behind it.
        PrintCase{"row80", {3, 1}, 80, LineEnd::withLineEnd, {3, 1}, {4, 1}},
        PrintCase{"row80NoEnd", {3, 1}, 80, LineEnd::none, {3, 1}, {3, 81}},
        // In the deferred-wrap state the room is 0: the text starts a new row.
        PrintCase{"deferred", {3, 81}, 5, LineEnd::none, {4, 1}, {4, 6}},
        // Room 11 at column 70: a 20-character text moves to the next row.
        PrintCase{"col70", {3, 70}, 20, LineEnd::none, {4, 1}, {4, 21}},
        PrintCase{"col70fits", {3, 70}, 11, LineEnd::none, {3, 70}, {3, 81}},
        PrintCase{"col1long", {3, 1}, 20, LineEnd::none, {3, 1}, {3, 21}},
        // 100 characters at column 30: next row, then wrap 20 onto the one after.
        PrintCase{"col30long", {3, 30}, 100, LineEnd::none, {4, 1}, {5, 21}},
        // The empty text always fits: at column 1 one empty row, mid-row it only
        // ends the row.
        PrintCase{"emptyCol1", {3, 1}, 0, LineEnd::withLineEnd, {3, 1}, {4, 1}},
        PrintCase{"emptyMid", {3, 40}, 0, LineEnd::withLineEnd, {3, 1}, {4, 1}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ScreenFixture, RunsGoToTheDisplayRowByRow) {
  at(3, 1);
  console::printText(console, std::string(90, 'x'), LineEnd::withLineEnd);
  // The whole trace is compared, so each row must reach the display as one run, with no extra
  // calls such as a scroll.
  EXPECT_EQ(pc.trace(), (std::vector<std::string>{"run 3,1 " + std::string(80, 'x'),
                                                  "run 4,1 " + std::string(10, 'x')}));
}

TEST_F(ScreenFixture, LineEndOnLastTextRowScrollsRowsOneTo24Only) {
  // One marker on each row that matters: the top row, the last text row and row 25 below the
  // scrolled area. The 'B' must move up to row 23 while the 'K' stays where it is.
  pc.setCell({1, 1}, 'T', 7);
  pc.setCell({24, 1}, 'B', 7);
  pc.setCell({25, 1}, 'K', 7);
  at(24, 5);
  console::lineEnd(console);
  EXPECT_EQ(pc.trace(), (std::vector<std::string>{"scroll 1-24"}));
  EXPECT_EQ(pc.memory().at({23, 1}).character, 'B');
  EXPECT_EQ(pc.rowTrimmed(24), "");
  EXPECT_EQ(pc.memory().at({25, 1}).character, 'K');
  EXPECT_EQ(cursor(), (CellPlace{24, 1}));
}

struct ControlCase {
  const char* name;
  std::uint8_t code;
  CellPlace start;
  CellPlace after;
};

class ControlCodes : public ScreenFixture, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCodes, MoveTheCursorAndWriteNothingButBlanks) {
  const ControlCase& c = GetParam();
  at(c.start.row, c.start.column);
  console::putChar(console, c.code);
  EXPECT_EQ(cursor(), c.after);
  // Row 25 is left out; the check covers the 24 text rows.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(pc.rowTrimmed(row), "") << row;
}

// Tab stops lie 8 apart at 9, 17 and so on, so column 12 goes to 17. From column 81 the pending
// wrap happens first, then the tab runs from column 1 of row 6 to 9. Right and left cross row
// edges, but at the last cell of row 24 and the first cell of row 1 the cursor stays put instead
// of scrolling. Up and down keep the column.
INSTANTIATE_TEST_SUITE_P(
    Screen, ControlCodes,
    ::testing::Values(
        ControlCase{"bell", 7, {5, 5}, {5, 5}}, ControlCase{"tabFrom1", 9, {5, 1}, {5, 9}},
        ControlCase{"tabFrom9", 9, {5, 9}, {5, 17}}, ControlCase{"tabFrom12", 9, {5, 12}, {5, 17}},
        ControlCase{"tabFromDeferred", 9, {5, 81}, {6, 9}},
        ControlCase{"lineFeed", 10, {5, 40}, {6, 1}}, ControlCase{"home", 11, {5, 40}, {1, 1}},
        ControlCase{"carriageReturn", 13, {5, 40}, {6, 1}},
        ControlCase{"right", 28, {5, 40}, {5, 41}}, ControlCase{"rightAtEdge", 28, {5, 80}, {6, 1}},
        ControlCase{"rightAtEdgeBottom", 28, {24, 80}, {24, 80}},
        ControlCase{"left", 29, {5, 40}, {5, 39}},
        ControlCase{"leftFromColumn1", 29, {5, 1}, {4, 80}},
        ControlCase{"leftAtTop", 29, {1, 1}, {1, 1}}, ControlCase{"up", 30, {5, 40}, {4, 40}},
        ControlCase{"upAtTop", 30, {1, 40}, {1, 40}}, ControlCase{"down", 31, {5, 40}, {6, 40}},
        ControlCase{"downAtBottom", 31, {24, 40}, {24, 40}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The table case for code 7 sees only that the cursor stays; the sound itself is counted here.
TEST_F(ScreenFixture, BellSoundsForCodeSeven) {
  console::putChar(console, 7);
  EXPECT_EQ(pc.bellCount(), 1);
}

TEST_F(ScreenFixture, OtherCodesAreCharacters) {
  at(2, 1);
  // Each of the four codes takes one cell, which moves the cursor from column 1 to 5.
  console::printText(console, std::string("\x08\x01\x7f\xb0", 4), LineEnd::none);
  EXPECT_EQ(pc.row(2).substr(0, 4), std::string("\x08\x01\x7f\xb0", 4));
  EXPECT_EQ(cursor(), (CellPlace{2, 5}));
}

TEST_F(ScreenFixture, CodeTwelveClearsAndHomes) {
  pc.setCell({7, 7}, 'x', 7);
  // Code 12 clears row 25 as well, unlike clearScreen with argument 2, which leaves that row
  // alone.
  pc.setCell({25, 1}, 'k', 7);
  at(7, 8);
  console::putChar(console, 12);
  EXPECT_EQ(pc.rowTrimmed(7), "");
  EXPECT_EQ(pc.rowTrimmed(25), "");
  EXPECT_EQ(cursor(), (CellPlace{1, 1}));
}

TEST_F(ScreenFixture, EchoModeShowsControlCodesAsCharactersButCarriageReturn) {
  at(2, 1);
  console.screen.echoMode = true;
  // In echo mode these five codes take one cell each and lose their effect: no bell, no tab, no
  // clearing. Only then does code 13 end the row, which leaves the cursor at row 3, column 1.
  for (std::uint8_t c : {1, 7, 9, 10, 12}) console::putChar(console, c);
  console::putChar(console, 13);
  EXPECT_EQ(pc.row(2).substr(0, 5), std::string("\x01\x07\x09\x0a\x0c", 5));
  EXPECT_EQ(pc.bellCount(), 0);
  EXPECT_EQ(cursor(), (CellPlace{3, 1}));
}

TEST_F(ScreenFixture, ClearScreenBlanksEverythingAndHidesTheCursor) {
  // The cells get an attribute other than 7, so comparing whole cells also proves that clearing
  // resets the attribute.
  for (int row = 1; row <= 25; ++row) pc.setCell({row, 3}, 'x', 0x1F);
  at(9, 9);
  console::clearScreen(console);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(pc.memory().at({row, 3}), (platform::Cell{' ', 7}));
  }
  EXPECT_EQ(cursor(), (CellPlace{1, 1}));
  EXPECT_FALSE(pc.cursorVisible());
}

TEST_F(ScreenFixture, ClearScreenArguments) {
  pc.setCell({3, 3}, 'x', 7);
  pc.setCell({25, 3}, 'k', 7);
  at(9, 9);
  // Argument 1 leaves the text in place, while argument 2 blanks the text rows and homes the
  // cursor.
  console::clearScreen(console, 1);
  EXPECT_EQ(pc.memory().at({3, 3}).character, 'x');
  console::clearScreen(console, 2);
  EXPECT_EQ(pc.memory().at({3, 3}).character, ' ');
  EXPECT_EQ(pc.memory().at({25, 3}).character, 'k');
  EXPECT_EQ(cursor(), (CellPlace{1, 1}));
  // The cursor is moved away from home again, so a refused call that had already homed it would be
  // noticed.
  at(9, 9);
  for (int bad : {3, -1, 255}) {
    try {
      console::clearScreen(console, bad);
      // Without this line a call that accepts a bad argument would pass unnoticed, since the
      // checks sit in the catch block.
      ADD_FAILURE() << "no error for " << bad;
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.code, 5);
    }
  }
  EXPECT_EQ(cursor(), (CellPlace{9, 9}));  // nothing changed before the error
  EXPECT_EQ(pc.memory().at({25, 3}).character, 'k');
}

TEST_F(ScreenFixture, PrintNumberPlacesSignDigitsAndBlank) {
  at(2, 1);
  console::printText(console, "Score: ", LineEnd::none);
  console::printNumber(console, 7.0f);
  console::printText(console, "/10", LineEnd::withLineEnd);
  // The number prints as a blank in the sign place, the digit and a trailing blank. With the blank
  // that ends "Score: " this makes two blanks before the 7.
  EXPECT_EQ(pc.rowTrimmed(2), "Score:  7 /10");
}

TEST_F(ScreenFixture, CursorOnBottomRowAtStartScrollsBeforeFirstDrawing) {
  platform::sim::SimPc bottom;
  bottom.setCell({25, 1}, 'p', 7);  // the shell's prompt on the last row
  bottom.setCell({2, 1}, 'q', 7);
  // The display cursor has to be set before openConsole, which takes its starting position from
  // it. Row 25 becomes row 24 in the model and column 3 is kept, but the scroll that makes room
  // waits for the first character.
  bottom.setDisplayCursor({25, 3});
  console::Console c(bottom);
  console::openConsole(c);
  EXPECT_EQ(c.screen.cursorRow, 24);
  EXPECT_TRUE(bottom.trace().empty());  // nothing drawn yet
  console::putChar(c, 'x');
  EXPECT_EQ(bottom.trace().front(), "scroll 1-24");
  // The 'q' moved from row 2 to row 1, so the scroll really shifted the existing text.
  EXPECT_EQ(bottom.memory().at({1, 1}).character, 'q');
  EXPECT_EQ(bottom.memory().at({24, 3}).character, 'x');
}

// Standard-output mode: bytes, the column count, no wrapping.
struct OutputCase {
  const char* name;
  std::string printed;
  std::string written;
  int outputColumn;
};

class OutputBytes : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputBytes, FollowTheByteTable) {
  platform::sim::SimPc pc;
  pc.redirectOutput();
  console::Console console(pc);
  console::openConsole(console);
  // Whatever opening the console may have traced is dropped, so the last check is about printing
  // alone.
  pc.clearTrace();
  console::printText(console, GetParam().printed, LineEnd::none);
  console::flushOutput(console);
  EXPECT_EQ(pc.output(), GetParam().written);
  EXPECT_EQ(console.screen.outputColumn, GetParam().outputColumn);
  EXPECT_TRUE(pc.trace().empty());  // nothing on the screen
}

// The count starts at 1 and grows by one per character, the bell included. A nul is neither
// written nor counted; its case gives the string length, since a plain literal would end at the
// nul. Line feed and carriage return each become the pair and reset the count to 1, and codes 11
// and 12 pass through and reset it too. A tab is written as one byte while the count moves to the
// next stop, from 2 to 9 or from 9 to 17.
INSTANTIATE_TEST_SUITE_P(Screen, OutputBytes,
                         ::testing::Values(OutputCase{"plain", "abc", "abc", 4},
                                           OutputCase{"nul", std::string("a\0b", 3), "ab", 3},
                                           OutputCase{"lineFeed", "a\nb", "a\r\nb", 2},
                                           OutputCase{"carriageReturn", "a\rb", "a\r\nb", 2},
                                           OutputCase{"verticalTab", "ab\x0b", "ab\x0b", 1},
                                           OutputCase{"formFeed", "ab\x0c", "ab\x0c", 1},
                                           OutputCase{"tab", "a\t", "a\t", 9},
                                           OutputCase{"tabFrom9", "12345678\t", "12345678\t", 17},
                                           OutputCase{"bell", "\x07", "\x07", 2},
                                           OutputCase{"noWrap", std::string(90, 'q'),
                                                      std::string(90, 'q'), 91}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// After 70 characters the count is 71, leaving room for 10, so the 20-character text gets a line
// end before it. That is the same rule as on the screen, although a long text is not broken up
// inside.
TEST(OutputMode, EnsureRoomCountsOutputColumnAndLineEndIsCrLf) {
  platform::sim::SimPc pc;
  pc.redirectOutput();
  console::Console console(pc);
  console::openConsole(console);
  console::printText(console, std::string(70, 'a'), LineEnd::none);
  console::printText(console, std::string(20, 'b'), LineEnd::withLineEnd);
  console::printText(console, "Score: ", LineEnd::none);
  console::printNumber(console, 7.0f);
  console::printText(console, "/10", LineEnd::withLineEnd);
  // The flush comes before the comparison, so that bytes still held by the console are part of the
  // output.
  console::flushOutput(console);
  EXPECT_EQ(pc.output(),
            std::string(70, 'a') + "\r\n" + std::string(20, 'b') + "\r\nScore:  7 /10\r\n");
}

}  // namespace
