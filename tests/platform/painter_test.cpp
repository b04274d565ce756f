// What the painter's updates make a terminal show: its bytes go through a
// terminal emulator, and the tests compare the picture (every cell, the
// cursor's place, shape and visibility, the bells) with the text memory.
// Where the point of a case is how few bytes an update takes, the case also
// bounds the count of bytes, and says so.
#include "platform/posix/painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/terminal_picture.h"
#include "platform/display.h"

namespace platform::posix {
namespace {

// The glyphs of a UTF-8 locale, or of the C locale (ASCII).
LocaleCharacters charactersFor(bool utf8) {
  return LocaleCharacters(utf8 ? "UTF-8" : "ANSI_X3.4-1968");
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr CursorWish hidden{};
CursorWish underlineAt(CellPlace place) {
  return {place, true, CursorShape::underline};
}
CursorWish blockAt(CellPlace place) {
  return {place, true, CursorShape::block};
}

// A display, its painter and the terminal that shows the painter's bytes;
// the display notes its changes as on every platform side.
class PainterTest : public ::testing::Test {
 protected:
  explicit PainterTest(DisplaySize model = {80, 25}, TerminalSize terminal = {80, 25},
                       PainterOptions options = {})
      : display_(model, false),
        painter_(model, terminal, options),
        picture_(terminal.rows, terminal.columns),
        utf8_(options.characters.utf8()) {}

  void put(CellPlace at, std::string_view text, std::uint8_t attribute = 7) {
    display_.putRun(at, bytesOf(text), attribute);
  }
  void blank(int top, int bottom) { display_.blankRows(top, bottom, 7); }
  void scroll(int top, int bottom) { display_.scrollUp(top, bottom, 7); }
  // The update, shown on the terminal; its bytes.
  std::string update(CursorWish cursor = hidden) {
    last_ = painter_.update(display_.memory(), display_.changes(), cursor);
    picture_.feed(last_.bytes);
    return last_.bytes;
  }
  // The quiz's start: the whole screen cleared and drawn.
  void clearedScreen() {
    blank(1, display_.size().height);
    update();
  }
  // Every cell that the terminal has shows the text memory.
  std::string difference() const { return firstDifference(display_.memory(), picture_, utf8_); }
  void expectCursor(const CursorWish& wish) const {
    const ShownCursor shown = picture_.cursor();
    EXPECT_EQ(shown.visible, wish.visible);
    if (!wish.visible) return;
    EXPECT_EQ(shown.place, wish.place);
    EXPECT_EQ(shown.shape, wish.shape);
  }

  Display display_;
  Painter painter_;
  TerminalPicture picture_;
  bool utf8_;
  PainterUpdate last_;
};

TEST_F(PainterTest, FirstClearIsOneEraseOfTheWholeTerminal) {
  picture_.scribble("$ ls\r\nnotes.txt  quiz\r\n$ mirvaket-quiz");  // the shell's picture
  blank(1, 24);
  blank(25, 25);
  const std::string bytes = update();
  EXPECT_EQ(difference(), "");
  // The cursor is hidden at the end, being awaited by no key.
  expectCursor(hidden);
  // The point is the economy: one erase, not a screenful of blanks.
  EXPECT_LE(bytes.size(), 15u);
}

TEST_F(PainterTest, TextOnClearedScreenIsRunsAndMoves) {
  clearedScreen();
  put({1, 1}, "Mirvaket Quiz");
  put({3, 1}, "1. Which planet?");
  put({3, 17}, std::string(64, ' '));  // blanks over blanks are no change
  const std::string bytes = update();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(1), "Mirvaket Quiz");
  EXPECT_EQ(picture_.row(3), "1. Which planet?");
  // The point is the economy: the two texts and a move of three bytes to
  // the row two further down; the blanks over blanks cost nothing.
  EXPECT_LE(bytes.size(), 13u + 3u + 16u);
}

// The point of this case is the economy: each update writes the changed
// cells and the cheapest way between them.
TEST_F(PainterTest, OnlyChangedCellsAreWritten) {
  struct Step {
    const char* text;
    std::size_t mostBytes;
  };
  clearedScreen();
  put({5, 1}, "hello world");
  update();
  const Step steps[] = {
      {"hello_world", 5},   // one cell differs: a move of six columns back and the cell
      {"Hello_World", 7},   // a long unchanged stretch between two changes is jumped over
      {"HELLO_WORLd", 13},  // a short one is written again, being shorter than the jump
  };
  for (const Step& step : steps) {
    put({5, 1}, step.text);
    const std::string bytes = update();
    EXPECT_EQ(difference(), "") << step.text;
    EXPECT_EQ(picture_.row(5), step.text);
    EXPECT_LE(bytes.size(), step.mostBytes) << step.text;
  }
}

// Typing on the reply row: the picture after each step, and the cursor
// never hidden while it moves along its own row. The point of the byte
// bounds is the echo's economy: a typed key costs its character alone.
TEST_F(PainterTest, EchoOfAKeyIsTheCharacterAlone) {
  struct Step {
    const char* typed;  // put at row 6, column 3 first, unless null
    CursorWish cursor;
    const char* row;
    std::size_t mostBytes;
  };
  clearedScreen();
  put({6, 1}, "? ");
  update(underlineAt({6, 3}));
  EXPECT_EQ(difference(), "");
  expectCursor(underlineAt({6, 3}));
  const Step steps[] = {
      {"a", underlineAt({6, 4}), "? a", 1},
      {" ", underlineAt({6, 3}), "?", 3},  // erased: back, a blank, back
      {nullptr, blockAt({6, 3}), "?", 5},  // Ins: only the shape changes
      {nullptr, blockAt({6, 1}), "?", 1},  // the cursor alone moves left over "? "
      {nullptr, blockAt({6, 3}), "?", 2},  // and right again over the shown cells
  };
  for (const Step& step : steps) {
    if (step.typed != nullptr) put({6, 3}, step.typed);
    const std::string bytes = update(step.cursor);
    EXPECT_EQ(difference(), "") << step.row;
    EXPECT_EQ(picture_.row(6), step.row);
    expectCursor(step.cursor);
    EXPECT_FALSE(picture_.hiddenDuringFeed()) << "the cursor blinked off on the way";
    EXPECT_LE(bytes.size(), step.mostBytes) << step.row;
  }
  update({{6, 3}, false, CursorShape::block});
  expectCursor(hidden);
}

// The terminal emulator does not know the Linux console's own cursor
// sequences, so here the bytes are the picture.
TEST(LinuxConsole, CursorShapesAreItsOwnSoftwareCursor) {
  Display display({80, 25}, false);
  Painter painter({80, 25}, {80, 25}, PainterOptions{.cursorStyle = CursorStyle::linuxConsole});
  EXPECT_EQ(painter.update(display.memory(), display.changes(), underlineAt({1, 1})).bytes,
            "\x1b[H\x1b[?2c\x1b[?25h");
  EXPECT_EQ(painter.update(display.memory(), display.changes(), blockAt({1, 1})).bytes, "\x1b[?4c");
}

// The point of the byte bounds is the economy of a blank tail.
TEST_F(PainterTest, BlankTailOfARowIsTheTerminalsLineErase) {
  clearedScreen();
  put({6, 1}, "? a long reply line");
  update();
  put({6, 3}, std::string(17, ' '));
  // A line erase, not seventeen blanks.
  EXPECT_LE(update().size(), 8u);
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(6), "?");
  // A single blank costs less as a blank.
  put({6, 1}, "? ab");
  update();
  put({6, 4}, " ");
  EXPECT_LE(update().size(), 2u);
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(6), "? a");
}

TEST_F(PainterTest, BlankRowsToTheBottomAreOneEraseBelow) {
  clearedScreen();
  for (int row = 1; row <= 24; ++row) put({row, 1}, "row text");
  update();
  blank(1, 24);
  const std::string bytes = update();
  EXPECT_EQ(difference(), "");
  // The point is the economy: one erase below, not a row at a time.
  EXPECT_LE(bytes.size(), 6u);
}

// The text area scrolls as the terminal's own scroll inside a scroll region,
// so that the key line on row 25 never moves. The point of the byte bounds
// is that nothing of the text area is drawn again.
TEST_F(PainterTest, ScrollOfTextAreaIsScrollRegionAndLineFeeds) {
  clearedScreen();
  put({25, 1}, "1       2       3");  // the key line, which must not move
  for (int row = 1; row <= 23; ++row) put({row, 1}, "line " + std::to_string(row));
  put({24, 1}, "? C");
  update();
  scroll(1, 24);
  scroll(1, 24);
  put({24, 1}, "next");
  const std::size_t scrolled = update().size();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(1), "line 3");
  EXPECT_EQ(picture_.row(22), "? C");
  EXPECT_EQ(picture_.row(24), "next");
  EXPECT_EQ(picture_.row(25), "1       2       3");
  // The scroll region, two line feeds and the new text.
  EXPECT_LE(scrolled, 18u);
  EXPECT_TRUE(last_.taken.scrollRegion);
  // The region stays set: the next scroll is a line feed alone.
  scroll(1, 24);
  EXPECT_LE(update().size(), 1u);
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(25), "1       2       3");
}

// Rows that come in at the bottom are drawn there as they come in, as a
// teletype writes, and the following line feeds carry them to their place.
// The point of the byte bound is that no move goes back up to them.
TEST_F(PainterTest, RowsComingInAtTheBottomAreDrawnAsTheyComeIn) {
  clearedScreen();
  put({24, 1}, "? C");
  update();
  scroll(1, 24);
  scroll(1, 24);
  put({23, 1}, "first");
  put({24, 1}, "second");
  const std::string bytes = update();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(22), "? C");
  EXPECT_EQ(picture_.row(23), "first");
  EXPECT_EQ(picture_.row(24), "second");
  EXPECT_LE(bytes.size(), 26u);
}

// The teletype's line feed on the last row scrolls the whole display, the
// bottom row with it: the scroll region is given back to the whole screen.
TEST_F(PainterTest, WholeDisplayScrollOfTheTeletypeIsMirrored) {
  clearedScreen();
  for (int row = 1; row <= 25; ++row) put({row, 1}, "row " + std::to_string(row));
  update();
  scroll(1, 24);
  update();
  scroll(1, 25);
  const std::string bytes = update();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(1), "row 3");
  EXPECT_EQ(picture_.row(24), "row 25");
  EXPECT_EQ(picture_.row(25), "");
  // The point of the bound: the terminal's scroll, not the rows drawn again.
  EXPECT_LE(bytes.size(), 9u);
}

TEST_F(PainterTest, ScrollOfTheWholeAreaOrMoreIsDrawnInstead) {
  clearedScreen();
  put({1, 1}, "topmost");
  put({25, 1}, "key line");
  update();
  for (int i = 0; i < 24; ++i) scroll(1, 24);
  const std::string bytes = update();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(25), "key line");
  // The point of the bound: a move and one erase, not 24 line feeds.
  EXPECT_LE(bytes.size(), 6u);
}

TEST_F(PainterTest, CellsThatNothingTouchedKeepWhatTheTerminalShows) {
  picture_.scribble("$ mirvaket-quiz\r\n");
  // No clear at the start: only the teletype's few cells are drawn.
  put({5, 5}, "x");
  update();
  EXPECT_EQ(picture_.row(1), "$ mirvaket-quiz");
  EXPECT_EQ(picture_.row(5), "    x");
}

TEST_F(PainterTest, AttributesAreSentOnlyWhenTheyChange) {
  clearedScreen();
  put({2, 1}, "ab", 0x1E);  // yellow on blue
  put({2, 3}, "cd", 0x1E);
  put({2, 5}, "ef");
  const std::string bytes = update();
  EXPECT_EQ(difference(), "");
  const ShownCell yellowOnBlue = picture_.cell({2, 4});
  EXPECT_TRUE(yellowOnBlue.bold);
  EXPECT_EQ(yellowOnBlue.foreground, 3);
  EXPECT_EQ(yellowOnBlue.background, 4);
  EXPECT_TRUE(picture_.cell({2, 5}).defaultColours);
  // The point of the bound: one rendition for the four cells, one back.
  EXPECT_LE(bytes.size(), 23u);
}

TEST_F(PainterTest, LastTerminalColumnLeavesTheCursorPlaceUnknown) {
  clearedScreen();
  put({6, 79}, "xy");
  put({7, 1}, "z");
  update();
  // After column 80 the terminal waits to wrap: the z still lands at the
  // start of row 7.
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(7), "z");
  EXPECT_EQ(picture_.row(8), "");
  // Terminals differ in where the cursor stands then, so a move along the
  // row does not count from there.
  put({8, 79}, "xy");
  update();
  put({8, 75}, "q");
  update();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.cell({8, 75}).glyph, U'q');
}

TEST_F(PainterTest, ResizeForgetsThePictureAndDrawsTheWholeModel) {
  clearedScreen();
  put({1, 1}, "Mirvaket Quiz");
  put({6, 1}, "? abc");
  update(underlineAt({6, 6}));
  // The window grows, and the terminal shows what it shows then: here,
  // cells the painter never wrote.
  picture_.resize(30, 100);
  picture_.scribble("\x1b[H" + std::string(3000, '#'));
  painter_.forget({100, 30}, display_.changes());
  update(underlineAt({6, 6}));
  EXPECT_EQ(difference(), "");
  // The terminal's cells beyond the display are blank too.
  EXPECT_EQ(picture_.row(1), "Mirvaket Quiz");
  EXPECT_EQ(picture_.row(6), "? abc");
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(picture_.row(row), "") << row;
  expectCursor(underlineAt({6, 6}));
}

// An update that jumps about the screen goes out with the cursor hidden
// when it is too large to reach the terminal in one piece; a small one, as
// a question and its prompt, leaves the cursor shown.
TEST_F(PainterTest, CursorIsHiddenDuringLargeUpdatesThatJump) {
  clearedScreen();
  put({6, 1}, "? ");
  update(underlineAt({6, 3}));
  put({8, 1}, "2. What is the chemical symbol of gold?");
  put({10, 1}, "[A] Ag [B] Au [C] Gd");
  put({11, 1}, "? ");
  update(underlineAt({11, 3}));
  EXPECT_EQ(difference(), "");
  EXPECT_FALSE(picture_.hiddenDuringFeed());
  expectCursor(underlineAt({11, 3}));
  for (int row = 1; row <= 24; ++row) put({row, 1}, std::string(80, 'x'));
  update(underlineAt({11, 3}));
  EXPECT_EQ(difference(), "");
  EXPECT_TRUE(picture_.hiddenDuringFeed());
  expectCursor(underlineAt({11, 3}));
}

// The bells rung since the last update are one BEL; an update without a
// bell sends none.
TEST_F(PainterTest, TheBellsOfOneUpdateAreOneBel) {
  display_.bell();
  display_.bell();
  display_.teletype(7, 7);
  update();
  EXPECT_EQ(picture_.bells(), 1);
  update();
  EXPECT_EQ(picture_.bells(), 1);
  display_.bell();
  update();
  EXPECT_EQ(picture_.bells(), 2);
}

// --- No byte of the screen's content reaches the terminal as a control ---

class EveryCode : public PainterTest, public ::testing::WithParamInterface<bool> {
 protected:
  EveryCode() : PainterTest({80, 25}, {80, 25}, PainterOptions{charactersFor(GetParam())}) {}
};

// A control byte among the glyphs would move the cursor, switch the
// character set or ring the bell, and the cells after it would be wrong.
TEST_P(EveryCode, ContentNeverBecomesAControlByte) {
  clearedScreen();
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    put({1 + code / 64, 1 + code % 64}, std::string_view(&c, 1));
  }
  update();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.bells(), 0);
  if (!GetParam()) {
    for (int code = 0; code < 256; ++code) {
      EXPECT_LT(picture_.cell({1 + code / 64, 1 + code % 64}).glyph, 127u)
          << "non-ASCII glyph for code " << code << " without a UTF-8 locale";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, EveryCode, ::testing::Values(true, false),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param ? "Utf8" : "Ascii");
                         });

struct GlyphCase {
  std::uint8_t code;
  char32_t utf8;
  char32_t ascii;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, CodePage437InUtf8AndStandInsOtherwise) {
  const GlyphCase& g = GetParam();
  for (bool utf8 : {true, false}) {
    Display display({80, 25}, false);
    Painter painter({80, 25}, {80, 25}, PainterOptions{charactersFor(utf8)});
    TerminalPicture picture(25, 80);
    display.putCell({1, 1}, 'x', 7);
    picture.feed(painter.update(display.memory(), display.changes(), {}).bytes);
    display.putCell({1, 1}, g.code, 7);
    picture.feed(painter.update(display.memory(), display.changes(), {}).bytes);
    EXPECT_EQ(picture.cell({1, 1}).glyph, utf8 ? g.utf8 : g.ascii)
        << "code " << int(g.code) << (utf8 ? " in UTF-8" : " in ASCII");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Glyphs,
    ::testing::Values(GlyphCase{1, U'\u263A', U'?'}, GlyphCase{3, U'\u2665', U'?'},
                      GlyphCase{65, U'A', U'A'}, GlyphCase{127, U'\u2302', U'?'},
                      GlyphCase{130, U'\u00E9', U'?'}, GlyphCase{176, U'\u2591', U'?'},
                      GlyphCase{219, U'\u2588', U'?'}, GlyphCase{254, U'\u25A0', U'?'},
                      GlyphCase{0, U' ', U' '}),
    [](const auto& testInfo) { return "Code" + std::to_string(testInfo.param.code); });

// --- A terminal smaller than the model shows the model's top left ---

class SmallTerminal : public PainterTest {
 protected:
  SmallTerminal() : PainterTest({80, 25}, {60, 20}) {}
};

TEST_F(SmallTerminal, DrawsOnlyWhatFitsAndRedrawsInsteadOfScrolling) {
  clearedScreen();
  put({1, 1}, std::string(80, 'a'));
  put({22, 1}, "below");
  update();
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(1), std::string(60, 'a'));
  EXPECT_EQ(picture_.row(20), "");
  // The scroll's rows 1 to 24 are not all on the terminal: they are drawn
  // again. The point of the bound: row 1 became blank, which is an erase.
  scroll(1, 24);
  EXPECT_LE(update().size(), 6u);
  EXPECT_EQ(difference(), "");
  EXPECT_EQ(picture_.row(1), "");
}

}  // namespace
}  // namespace platform::posix
