#include "platform/web/web_platform.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace platform::web {
namespace {

// A page that records every draw and hands out the keys a test queues. Keys
// in `arriving` come one batch per wait: the first batch when the program
// first awaits a key (or sleeps), and so on.
class RecordingPage final : public Page {
 public:
  void draw(const Drawing& drawing) override { draws.push_back(drawing); }
  std::optional<Key> takeKey() override {
    if (queued.empty()) return std::nullopt;
    const Key key = queued.front();
    queued.pop_front();
    return key;
  }
  void awaitKey() override {
    ++awaits;
    arrive();
  }
  void sleep(int milliseconds) override {
    sleeps.push_back(milliseconds);
    arrive();
  }

  std::vector<Drawing> draws;
  std::deque<Key> queued;
  std::deque<std::vector<Key>> arriving;
  int awaits = 0;
  std::vector<int> sleeps;

 private:
  void arrive() {
    ASSERT_FALSE(arriving.empty()) << "the program waits for a key that never comes";
    for (const Key& key : arriving.front()) queued.push_back(key);
    arriving.pop_front();
  }
};

std::vector<int> rowsOf(const Drawing& drawing) {
  std::vector<int> rows;
  for (const RowDrawing& row : drawing.rows) rows.push_back(row.row);
  return rows;
}

std::vector<int> range(int first, int last) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

class WebPlatformTest : public ::testing::Test {
 protected:
  // The first flush shows the whole display; tests look at what follows it.
  void SetUp() override {
    web.flush();
    page.draws.clear();
  }
  void putText(CellPlace at, const std::string& text) {
    web.putRun(at, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 7);
  }

  RecordingPage page;
  WebPlatform web{page};
};

TEST(WebPlatformStart, FirstFlushDrawsEveryRowBlankLightGreyOnBlack) {
  RecordingPage page;
  WebPlatform web(page);
  web.flush();
  ASSERT_EQ(page.draws.size(), 1u);
  const Drawing& d = page.draws[0];
  EXPECT_EQ(rowsOf(d), range(1, 25));
  for (const RowDrawing& row : d.rows) {
    EXPECT_EQ(row.glyphs, std::u16string(80, u' '));
    EXPECT_EQ(row.attributes, std::vector<std::uint8_t>(80, 7));
  }
  EXPECT_FALSE(d.cursor.visible);
}

TEST_F(WebPlatformTest, EachFlushDrawsOnceTheRowsThatChangedAndAnUnchangedOneDrawsNothing) {
  putText({3, 1}, "Mirvaket");
  web.putCell({5, 80}, 'x', 7);
  putText({3, 10}, "Quiz");
  web.flush();
  ASSERT_EQ(page.draws.size(), 1u);
  EXPECT_EQ(rowsOf(page.draws[0]), (std::vector<int>{3, 5}));
  EXPECT_EQ(page.draws[0].rows[0].glyphs.substr(0, 14), u"Mirvaket Quiz ");
  EXPECT_EQ(page.draws[0].rows[1].glyphs[79], u'x');
  web.flush();
  EXPECT_EQ(page.draws.size(), 1u);
}

// Every code has its glyph of code page 437; 0 and 255 are blanks.
TEST_F(WebPlatformTest, CellsAreDrawnAsTheirCodePage437Glyphs) {
  const std::vector<std::uint8_t> codes = {0,   1,   3,   13,  65,  127, 130,
                                           176, 179, 201, 219, 220, 254, 255};
  web.putRun({1, 1}, codes, 7);
  web.putCell({1, 20}, 'A', 0x1E);  // yellow on blue
  web.flush();
  ASSERT_EQ(page.draws.size(), 1u);
  const RowDrawing& row = page.draws[0].rows.at(0);
  EXPECT_EQ(row.glyphs.substr(0, codes.size()),
            u" \u263A\u2665\u266AA\u2302\u00E9\u2591\u2502\u2554\u2588\u2584\u25A0\u00A0");
  EXPECT_EQ(row.attributes[19], 0x1E);
  EXPECT_EQ(row.attributes[0], 7);
}

TEST_F(WebPlatformTest, TheCursorIsDrawnWhereAndAsItIsShownAndAMoveAloneIsOneDraw) {
  web.placeCursor({6, 3});
  web.showCursor(CursorShape::underline);
  web.flush();
  web.showCursor(CursorShape::block);
  web.flush();
  web.hideCursor();
  web.placeCursor({7, 1});
  web.flush();
  ASSERT_EQ(page.draws.size(), 3u);
  EXPECT_EQ(page.draws[0].cursor, (CursorView{{6, 3}, true, CursorShape::underline}));
  EXPECT_EQ(page.draws[1].cursor, (CursorView{{6, 3}, true, CursorShape::block}));
  EXPECT_FALSE(page.draws[2].cursor.visible);
  for (const Drawing& d : page.draws) EXPECT_TRUE(d.rows.empty());
}

// The bells since the last draw are one bell of the next; a draw for
// another change has none.
TEST_F(WebPlatformTest, BellsSinceTheLastDrawAreOneBellOfTheNext) {
  web.bell();
  web.teletype(7, 7);
  web.flush();
  web.flush();
  putText({2, 1}, "x");
  web.flush();
  ASSERT_EQ(page.draws.size(), 2u);
  EXPECT_TRUE(page.draws[0].bell);
  EXPECT_TRUE(page.draws[0].rows.empty());
  EXPECT_FALSE(page.draws[1].bell);
}

// A scroll of the text area redraws its rows and leaves the bottom row; the
// teletype's line feed on the last row scrolls the whole display.
TEST_F(WebPlatformTest, ScrollsRedrawTheRowsTheyMoved) {
  putText({2, 1}, "second");
  web.scrollUp(1, 24, 7);
  web.flush();
  ASSERT_EQ(page.draws.size(), 1u);
  EXPECT_EQ(rowsOf(page.draws[0]), range(1, 24));
  EXPECT_EQ(page.draws[0].rows[0].glyphs.substr(0, 6), u"second");
  EXPECT_EQ(page.draws[0].rows[1].glyphs.substr(0, 6), u"      ");

  web.placeCursor({25, 1});
  const std::string report = "\r\nOut";
  web.writeOutput({reinterpret_cast<const std::uint8_t*>(report.data()), report.size()});
  web.flush();
  ASSERT_EQ(page.draws.size(), 2u);
  EXPECT_EQ(rowsOf(page.draws[1]), range(1, 25));
  EXPECT_EQ(page.draws[1].rows[24].glyphs.substr(0, 3), u"Out");
  EXPECT_EQ(web.displayCursor(), (CellPlace{25, 4}));
}

// Keys come in the order typed; one already queued is taken without a
// draw, and with none queued the screen is drawn, its bells with it, and the
// program is suspended until the page has a key.
TEST_F(WebPlatformTest, WaitKeyTakesQueuedKeysInOrderAndDrawsOnlyBeforeItAwaitsTheNext) {
  page.queued = {charKey('a'), namedKey(KeyName::home)};
  page.arriving = {{charKey('b')}};
  putText({6, 1}, "? ");
  EXPECT_TRUE(web.keyWaiting());
  EXPECT_EQ(web.waitKey(), charKey('a'));
  web.bell();
  EXPECT_EQ(web.waitKey(), namedKey(KeyName::home));
  web.bell();
  EXPECT_FALSE(web.keyWaiting());
  EXPECT_EQ(page.awaits, 0);
  EXPECT_TRUE(page.draws.empty());
  EXPECT_EQ(web.waitKey(), charKey('b'));
  EXPECT_EQ(page.awaits, 1);
  ASSERT_EQ(page.draws.size(), 1u);
  EXPECT_EQ(page.draws[0].rows.at(0).row, 6);
  EXPECT_TRUE(page.draws[0].bell);
}

// The exit prompt: keys typed during its pause stay waiting until they are
// discarded; the key after that is a fresh one.
TEST_F(WebPlatformTest, PauseSleepsAndKeysTypedMeanwhileWaitUntilDiscarded) {
  page.queued = {charKey('x')};
  page.arriving = {{charKey('y')}, {charKey('z')}};
  web.pause();
  EXPECT_EQ(page.sleeps, (std::vector<int>{500}));
  EXPECT_TRUE(web.keyWaiting());
  web.discardTypedAhead();
  EXPECT_FALSE(web.keyWaiting());
  EXPECT_EQ(web.waitKey(), charKey('z'));
}

TEST_F(WebPlatformTest, ConsoleFactsAndGiveBackHideTheCursorAndDrawTheLastScreen) {
  EXPECT_TRUE(web.inputIsConsole());
  EXPECT_TRUE(web.outputIsConsole());
  web.placeCursor({6, 5});
  web.showCursor(CursorShape::block);
  web.flush();
  web.giveBack({7, 1});
  ASSERT_EQ(page.draws.size(), 2u);
  EXPECT_EQ(page.draws[1].cursor.place, (CellPlace{7, 1}));
  EXPECT_FALSE(page.draws[1].cursor.visible);
}

}  // namespace
}  // namespace platform::web
