// The bytes the painter sends for changes of the text memory: exact byte
// strings for the usual updates, and the rules that hold for every update
// (no control byte from the content, only changed cells, scrolls as the
// terminal's own).
#include "platform/posix/painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_memory.h"

namespace platform::posix {
namespace {

constexpr std::string_view hide = "\x1b[?25l";
constexpr std::string_view show = "\x1b[?25h";

std::string operator+(std::string_view a, std::string_view b) {
  return std::string(a) + std::string(b);
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A text memory and its painter, changed through the same notes the
// platform makes.
class PainterTest : public ::testing::Test {
 protected:
  explicit PainterTest(DisplaySize model = {80, 25}, TerminalSize terminal = {80, 25},
                       PainterOptions options = {})
      : memory_(model), painter_(model, terminal, options) {}

  void put(CellPlace at, std::string_view text, std::uint8_t attribute = 7) {
    memory_.putRun(at, bytesOf(text), attribute);
    painter_.touched(at, static_cast<int>(text.size()));
  }
  void blank(int top, int bottom) {
    memory_.blankRows(top, bottom, 7);
    painter_.touchedRows(top, bottom);
  }
  void scroll(int top, int bottom) {
    memory_.scrollUp(top, bottom, 7);
    painter_.scrolled(top, bottom);
  }
  std::string update(CursorWish cursor = {}) { return painter_.update(memory_, cursor).bytes; }
  // The quiz's start: the whole screen cleared and drawn.
  void clearedScreen() {
    blank(1, memory_.size().height);
    update();
  }

  TextMemory memory_;
  Painter painter_;
};

TEST_F(PainterTest, FirstClearIsOneEraseOfTheWholeTerminal) {
  blank(1, 24);
  blank(25, 25);
  // The cursor is hidden at the end, being awaited by no key.
  EXPECT_EQ(update(), "\x1b[H\x1b[m\x1b[J" + hide);
}

TEST_F(PainterTest, TextOnClearedScreenIsRunsAndMoves) {
  clearedScreen();
  put({1, 1}, "Mirvaket Quiz");
  put({3, 1}, "1. Which planet?");
  put({3, 17}, std::string(64, ' '));  // blanks over blanks are no change
  // Two rows down: a carriage return and two line feeds beat CUP.
  EXPECT_EQ(update(), "Mirvaket Quiz\r\n\n1. Which planet?");
}

TEST_F(PainterTest, OnlyChangedCellsAreWritten) {
  clearedScreen();
  put({5, 1}, "hello world");
  update();
  put({5, 1}, "hello_world");  // one cell differs: six columns back
  EXPECT_EQ(update(), "\x1b[6D_");
  // A long unchanged stretch between two changes is jumped over...
  put({5, 1}, "Hello_World");
  EXPECT_EQ(update(), "\rH\x1b[5CW");
  // ...a short one is written again, being shorter than the jump.
  put({5, 1}, "HELLO_WORLd");
  EXPECT_EQ(update(), "\r\x1b[CELLO_WORL");
}

TEST_F(PainterTest, EchoOfAKeyIsTheCharacterAlone) {
  clearedScreen();
  put({6, 1}, "? ");
  // The blank after "?" is written again: shorter than a move over it.
  EXPECT_EQ(update({{6, 3}, true, CursorShape::underline}), "\x1b[6H? \x1b[3 q" + show);
  // Within the cursor's row the cursor stays shown, as it moves along.
  put({6, 3}, "a");
  EXPECT_EQ(update({{6, 4}, true, CursorShape::underline}), "a");
  put({6, 3}, " ");
  EXPECT_EQ(update({{6, 3}, true, CursorShape::underline}), "\b \b");
  // Ins: only the shape changes.
  EXPECT_EQ(update({{6, 3}, true, CursorShape::block}), "\x1b[1 q");
  // The cursor moves on its own without being hidden: over "? " to the
  // left, by rewriting the shown blank to the right.
  EXPECT_EQ(update({{6, 1}, true, CursorShape::block}), "\r");
  EXPECT_EQ(update({{6, 3}, true, CursorShape::block}), "? ");
  EXPECT_EQ(update({{6, 3}, false, CursorShape::block}), hide);
}

TEST(LinuxConsole, CursorShapesAreItsOwnSoftwareCursor) {
  TextMemory memory({80, 25});
  Painter painter({80, 25}, {80, 25}, PainterOptions{true, CursorStyle::linuxConsole});
  EXPECT_EQ(painter.update(memory, {{1, 1}, true, CursorShape::underline}).bytes,
            "\x1b[H\x1b[?2c" + show);
  EXPECT_EQ(painter.update(memory, {{1, 1}, true, CursorShape::block}).bytes, "\x1b[?4c");
}

TEST_F(PainterTest, BlankTailOfARowIsTheTerminalsLineErase) {
  clearedScreen();
  put({6, 1}, "? a long reply line");
  update();
  put({6, 3}, std::string(17, ' '));
  EXPECT_EQ(update(), "\r\x1b[2C\x1b[K");
  // A single blank costs less as a blank.
  put({6, 1}, "? ab");
  update();
  put({6, 4}, " ");
  EXPECT_EQ(update(), "\b ");
}

TEST_F(PainterTest, BlankRowsToTheBottomAreOneEraseBelow) {
  clearedScreen();
  for (int row = 1; row <= 24; ++row) put({row, 1}, "row text");
  update();
  blank(1, 24);
  EXPECT_EQ(update(), "\x1b[H\x1b[J");
}

TEST_F(PainterTest, ScrollOfTextAreaIsScrollRegionAndLineFeeds) {
  clearedScreen();
  put({25, 1}, "1       2       3");  // the key line, which must not move
  put({24, 1}, "? C");
  update();
  scroll(1, 24);
  scroll(1, 24);
  put({24, 1}, "next");
  // DECSTBM 1;24, then two line feeds on row 24, then only the new text.
  const PainterUpdate scrolled = painter_.update(memory_, {});
  EXPECT_EQ(scrolled.bytes, "\x1b[1;24r\x1b[24H\n\nnext");
  EXPECT_TRUE(scrolled.taken.scrollRegion);
  // The region stays set: the next scroll sends no DECSTBM.
  scroll(1, 24);
  EXPECT_EQ(update(), "\n");
  EXPECT_EQ(painter_.shadowAt({25, 1}).character, '1');
}

// Rows that come in at the bottom are drawn there as they come in, as a
// teletype writes, and the following line feeds carry them to their place.
TEST_F(PainterTest, RowsComingInAtTheBottomAreDrawnAsTheyComeIn) {
  clearedScreen();
  put({24, 1}, "? C");
  update();
  scroll(1, 24);
  scroll(1, 24);
  put({23, 1}, "first");
  put({24, 1}, "second");
  EXPECT_EQ(update(), "\x1b[1;24r\x1b[24H\nfirst\n\rsecond");
  EXPECT_EQ(painter_.shadowAt({22, 3}).character, 'C');
  EXPECT_EQ(painter_.shadowAt({23, 1}).character, 'f');
}

TEST_F(PainterTest, WholeDisplayScrollOfTheTeletypeIsMirrored) {
  clearedScreen();
  scroll(1, 24);
  update();
  scroll(1, 25);
  EXPECT_EQ(update(), "\x1b[r\x1b[25H\n");
}

TEST_F(PainterTest, ScrollOfTheWholeAreaOrMoreIsDrawnInstead) {
  clearedScreen();
  put({1, 1}, "topmost");
  update();
  for (int i = 0; i < 24; ++i) scroll(1, 24);
  EXPECT_EQ(update(), "\r\x1b[J");
}

TEST_F(PainterTest, CellsThatNothingTouchedKeepWhatTheTerminalShows) {
  // No clear at the start: only the teletype's few cells are drawn.
  put({5, 5}, "x");
  EXPECT_EQ(update(), "\x1b[5;5H\x1b[mx" + hide);
}

TEST_F(PainterTest, AttributesAreSentOnlyWhenTheyChange) {
  clearedScreen();
  put({2, 1}, "ab", 0x1E);  // yellow on blue
  put({2, 3}, "cd", 0x1E);
  put({2, 5}, "ef");
  EXPECT_EQ(update(), "\n\x1b[0;1;33;44mabcd\x1b[mef");
}

TEST_F(PainterTest, LastTerminalColumnLeavesTheCursorPlaceUnknown) {
  clearedScreen();
  put({6, 79}, "xy");
  put({7, 1}, "z");
  // After column 80 the terminal waits to wrap; a carriage return first.
  EXPECT_EQ(update(), "\x1b[6;79Hxy\r\nz");
}

TEST_F(PainterTest, ResizeForgetsThePictureAndDrawsTheWholeModel) {
  clearedScreen();
  put({1, 1}, "Mirvaket Quiz");
  put({6, 1}, "? abc");
  update({{6, 6}, true, CursorShape::underline});
  painter_.forget({100, 30});
  EXPECT_EQ(update({{6, 6}, true, CursorShape::underline}),
            "\x1b[m\x1b[H\x1b[J" + std::string("Mirvaket Quiz\x1b[6H? abc"));
}

// An update that jumps about the screen goes out with the cursor hidden
// when it is too large to reach the terminal in one piece; a small one, as
// a question and its prompt, leaves the cursor shown.
TEST_F(PainterTest, CursorIsHiddenDuringLargeUpdatesThatJump) {
  clearedScreen();
  const CursorWish atPrompt{{6, 3}, true, CursorShape::underline};
  put({6, 1}, "? ");
  update(atPrompt);
  put({8, 1}, "2. What is the chemical symbol of gold?");
  put({10, 1}, "[A] Ag [B] Au [C] Gd");
  put({11, 1}, "? ");
  const CursorWish next{{11, 3}, true, CursorShape::underline};
  EXPECT_EQ(update(next).find(hide), std::string::npos);
  for (int row = 1; row <= 24; ++row) put({row, 1}, std::string(80, 'x'));
  const std::string large = update(next);
  EXPECT_EQ(large.rfind(hide, 0), 0u);
  EXPECT_EQ(large.substr(large.size() - show.size()), show);
}

TEST_F(PainterTest, BellIsOneBelPerCall) {
  painter_.bell();
  painter_.bell();
  EXPECT_EQ(update(), "\a\a" + hide);
}

// --- No byte of the screen's content reaches the terminal as a control ---

// Drops the escape sequences and cursor moves the painter sends; what is
// left is the content's own bytes.
std::string contentBytes(const std::string& out) {
  std::string content;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    if (out[i] == '\r' || out[i] == '\n' || out[i] == '\b') continue;
    content.push_back(out[i]);
  }
  return content;
}

class EveryCode : public PainterTest, public ::testing::WithParamInterface<bool> {
 protected:
  EveryCode() : PainterTest({80, 25}, {80, 25}, PainterOptions{GetParam()}) {}
};

TEST_P(EveryCode, ContentNeverBecomesAControlByte) {
  clearedScreen();
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    put({1 + code / 64, 1 + code % 64}, std::string_view(&c, 1));
  }
  const std::string out = update();
  const std::string content = contentBytes(out);
  for (char c : content) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte < 32 || byte == 127) << "control byte " << int(byte);
    if (!GetParam()) {
      EXPECT_LT(byte, 127) << "non-ASCII byte without a UTF-8 locale";
    }
  }
  // Every cell was drawn, one glyph each (counted by UTF-8 lead bytes); the
  // blank of code 32 among them, being shorter than a jump over it.
  std::size_t glyphs = 0;
  for (char c : content) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(glyphs, 256u);
}

INSTANTIATE_TEST_SUITE_P(Locales, EveryCode, ::testing::Values(true, false),
                         [](const auto& testInfo) {
                           return std::string(testInfo.param ? "Utf8" : "Ascii");
                         });

struct GlyphCase {
  std::uint8_t code;
  const char* utf8;
  const char* ascii;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, CodePage437InUtf8AndStandInsOtherwise) {
  const GlyphCase& g = GetParam();
  for (bool utf8 : {true, false}) {
    TextMemory memory({80, 25});
    Painter painter({80, 25}, {80, 25}, PainterOptions{utf8});
    memory.put({1, 1}, 'x', 7);
    painter.touched({1, 1}, 1);
    painter.update(memory, {});
    memory.put({1, 1}, g.code, 7);
    painter.touched({1, 1}, 1);
    EXPECT_EQ(painter.update(memory, {}).bytes, std::string("\r") + (utf8 ? g.utf8 : g.ascii))
        << "code " << int(g.code) << (utf8 ? " in UTF-8" : " in ASCII");
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, Glyphs,
                         ::testing::Values(GlyphCase{1, "\u263A", "?"}, GlyphCase{3, "\u2665", "?"},
                                           GlyphCase{65, "A", "A"}, GlyphCase{127, "\u2302", "?"},
                                           GlyphCase{130, "\u00E9", "?"},
                                           GlyphCase{176, "\u2591", "?"},
                                           GlyphCase{219, "\u2588", "?"},
                                           GlyphCase{254, "\u25A0", "?"}, GlyphCase{0, " ", " "}));

// --- A terminal smaller than the model shows the model's top left ---

class SmallTerminal : public PainterTest {
 protected:
  SmallTerminal() : PainterTest({80, 25}, {60, 20}) {}
};

TEST_F(SmallTerminal, DrawsOnlyWhatFitsAndRedrawsInsteadOfScrolling) {
  clearedScreen();
  put({1, 1}, std::string(80, 'a'));
  put({22, 1}, "below");
  const std::string out = update();
  EXPECT_EQ(out, std::string(60, 'a'));
  scroll(1, 24);
  EXPECT_EQ(contentBytes(update()).size(), 0u);  // row 1 became blank: an erase
  EXPECT_EQ(painter_.shadowAt({1, 1}).character, ' ');
}

}  // namespace
}  // namespace platform::posix
