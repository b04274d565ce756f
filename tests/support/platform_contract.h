// What every platform side promises through `Platform`, as typed tests that
// each side runs: the display operations as the display then shows them, the bells,
// the keys typed ahead through a pause and a discard, and the standard
// streams. A side brings an adapter that runs a case's body on a fresh
// platform of its own and reads back what was shown; one line then runs the
// suite on it:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, PlatformContract, NameSide);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "support/contract_steps.h"

namespace platform::contract {

// How a case starts.
struct ContractCase {
  // Plain bytes typed as keys once the body says it is ready.
  std::string typed;
  // Standard input redirected from these bytes (sides that can).
  std::optional<std::string> input;
  // Standard output redirected away from the console (sides that can).
  bool outputRedirected = false;

  static ContractCase typing(std::string keys) {
    ContractCase how;
    how.typed = std::move(keys);
    return how;
  }
  static ContractCase inputFrom(std::string bytes) {
    ContractCase how;
    how.input = std::move(bytes);
    return how;
  }
  static ContractCase outputAway() {
    ContractCase how;
    how.outputRedirected = true;
    return how;
  }
};

// What the side showed after the body and a last flush.
struct Shown {
  // Each row's text, trailing blanks removed; a glyph beyond ASCII is '?'.
  std::vector<std::string> rows;
  CellPlace cursor;
  bool cursorVisible = false;
  CursorShape cursorShape = CursorShape::underline;
  int bells = 0;
  std::vector<std::string> notes;
  // What reached a redirected standard output.
  std::string output;

  const std::string& row(int number) const { return rows.at(static_cast<std::size_t>(number - 1)); }
};

inline std::string keyText(const Key& key) {
  if (key.name == KeyName::character) return std::string(1, static_cast<char>(key.code));
  return "key " + std::to_string(static_cast<int>(key.name));
}

template <typename Side>
class PlatformContract : public ::testing::Test {
 protected:
  static Shown run(const Body& body, const ContractCase& how = {}) { return Side::run(how, body); }
};

TYPED_TEST_SUITE_P(PlatformContract);

// Every row numbered, so that a scroll shows where each went.
inline void numberRows(Platform& platform) {
  platform.blankRows(1, 25, 7);
  for (int row = 1; row <= 25; ++row) {
    platform.putRun({row, 1}, bytesOf("row " + std::to_string(row)), 7);
  }
}

TYPED_TEST_P(PlatformContract, RunsAndCellsStopAtTheRowsEnd) {
  const Shown shown = this->run([](Platform& platform, Steps&) {
    platform.blankRows(1, 25, 7);
    platform.putRun({1, 78}, bytesOf("ABCDE"), 7);  // two cells past the row's end
    platform.putCell({2, 81}, 'Z', 7);              // each place outside the display
    platform.putCell({0, 1}, 'Q', 7);
    platform.putCell({26, 1}, 'Q', 7);
    platform.putRun({3, 0}, bytesOf("xy"), 7);
    platform.putRun({4, 80}, bytesOf("!"), 7);
    platform.putCell({5, 1}, 'c', 7);
  });
  EXPECT_EQ(shown.row(1), std::string(77, ' ') + "ABC");
  EXPECT_EQ(shown.row(2), "");
  EXPECT_EQ(shown.row(3), "");
  EXPECT_EQ(shown.row(4), std::string(79, ' ') + "!");
  EXPECT_EQ(shown.row(5), "c");
  EXPECT_EQ(shown.row(25), "");
}

TYPED_TEST_P(PlatformContract, ScrollsMoveRowsUpAndBlanksClearWholeRows) {
  const Shown shown = this->run([](Platform& platform, Steps&) {
    numberRows(platform);
    platform.flush();
    platform.scrollUp(3, 10, 7);
    platform.scrollUp(3, 10, 7);
    platform.blankRows(20, 21, 7);
    platform.scrollUp(24, 25, 7);
  });
  // Rows 3-10 up twice, rows 20-21 blank, rows 24-25 up once.
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back("row " + std::to_string(row));
  rows.erase(rows.begin() + 2, rows.begin() + 4);
  rows.insert(rows.begin() + 8, {"", ""});
  rows[19] = rows[20] = "";
  rows[23] = "row 25";
  rows[24] = "";
  EXPECT_EQ(shown.rows, rows);
}

TYPED_TEST_P(PlatformContract, TeletypeMovesByItsControlsAndScrollsTheWholeDisplayFromTheLastRow) {
  const Shown shown = this->run([](Platform& platform, Steps& steps) {
    numberRows(platform);
    platform.flush();  // so that the scroll must move what is shown
    platform.placeCursor({10, 79});
    for (char c : std::string_view("ab")) platform.teletype(static_cast<std::uint8_t>(c), 7);
    const CellPlace wrapped = platform.displayCursor();
    steps.note("after the row's end " + std::to_string(wrapped.row) + "," +
               std::to_string(wrapped.column));
    platform.placeCursor({25, 4});
    // Backspace, a carriage return, a line feed on the last row, the bell.
    for (char c : std::string_view("\bX\rY\n\aZ"))
      platform.teletype(static_cast<std::uint8_t>(c), 7);
    const CellPlace at = platform.displayCursor();
    steps.note("at " + std::to_string(at.row) + "," + std::to_string(at.column));
  });
  EXPECT_EQ(shown.notes, (std::vector<std::string>{"after the row's end 11,1", "at 25,3"}));
  EXPECT_EQ(shown.row(1), "row 2");  // the whole display scrolled, row 1 included
  EXPECT_EQ(shown.row(9), std::string("row 10") + std::string(72, ' ') + "ab");
  EXPECT_EQ(shown.row(23), "row 24");
  EXPECT_EQ(shown.row(24), "YoX 25");
  EXPECT_EQ(shown.row(25), " Z");
  EXPECT_EQ(shown.bells, 1);
}

TYPED_TEST_P(PlatformContract, CursorShowsItsPlaceAndShapeOrIsHidden) {
  struct Case {
    std::vector<std::optional<CursorShape>> shown;  // none: hidden
    bool visible;
    CursorShape shape;
  };
  const std::vector<Case> cases = {
      {{CursorShape::block}, true, CursorShape::block},
      {{CursorShape::block, CursorShape::underline}, true, CursorShape::underline},
      {{CursorShape::underline, std::nullopt}, false, CursorShape::underline},
      {{std::nullopt, CursorShape::block}, true, CursorShape::block},
  };
  for (const Case& c : cases) {
    const Shown shown = this->run([&](Platform& platform, Steps& steps) {
      platform.blankRows(1, 25, 7);
      platform.placeCursor({5, 7});
      for (const std::optional<CursorShape>& shape : c.shown) {
        if (shape) {
          platform.showCursor(*shape);
        } else {
          platform.hideCursor();
        }
        platform.flush();
      }
      const CellPlace at = platform.displayCursor();
      steps.note(std::to_string(at.row) + "," + std::to_string(at.column));
    });
    const std::string which = "case " + std::to_string(&c - cases.data());
    EXPECT_EQ(shown.notes, std::vector<std::string>{"5,7"}) << which;
    EXPECT_EQ(shown.cursorVisible, c.visible) << which;
    if (!c.visible) continue;
    EXPECT_EQ(shown.cursor, (CellPlace{5, 7})) << which;
    EXPECT_EQ(shown.cursorShape, c.shape) << which;
  }
}

// The bells rung between two flushes sound as one bell, however many were
// rung (the bell operation and the teletype's code 7 alike); each flush
// after a bell sounds it again, and one after none sounds nothing.
TYPED_TEST_P(PlatformContract, TheBellsBetweenTwoFlushesSoundAsOne) {
  struct Case {
    std::vector<int> rungBeforeEachFlush;
    int heard;
  };
  const std::vector<Case> cases = {
      {{1}, 1}, {{0}, 0}, {{2}, 1}, {{610}, 1}, {{1, 1}, 2}, {{3, 0, 2, 0}, 2},
  };
  for (const Case& c : cases) {
    const Shown shown = this->run([&](Platform& platform, Steps&) {
      platform.blankRows(1, 25, 7);
      platform.flush();
      for (int rung : c.rungBeforeEachFlush) {
        for (int bell = 0; bell < rung; ++bell) {
          if (bell % 2 == 0) {
            platform.bell();
          } else {
            platform.teletype(7, 7);
          }
        }
        platform.flush();
      }
    });
    const std::string which = "case " + std::to_string(&c - cases.data());
    EXPECT_EQ(shown.bells, c.heard) << which;
    EXPECT_EQ(shown.row(1), "") << which;  // the teletype's bell writes no cell
  }
}

// Keys typed ahead stay waiting through a pause and are gone after a
// discard. The first key is awaited, so that the rest are surely typed ahead.
TYPED_TEST_P(PlatformContract, PauseKeepsTheKeysTypedAheadAndDiscardDropsThem) {
  struct Case {
    bool discard;
    std::vector<std::string> notes;
  };
  for (const Case& c :
       {Case{false, {"x", "waiting", "a", "b"}}, Case{true, {"x", "none waiting"}}}) {
    const Shown shown = this->run(
        [&](Platform& platform, Steps& steps) {
          platform.blankRows(1, 25, 7);
          steps.ready();
          steps.note(keyText(platform.waitKey()));
          if (c.discard) {
            platform.discardTypedAhead();
          } else {
            platform.pause();
          }
          const bool waiting = platform.keyWaiting();
          steps.note(waiting ? "waiting" : "none waiting");
          if (!waiting) return;
          steps.note(keyText(platform.waitKey()));
          steps.note(keyText(platform.waitKey()));
        },
        ContractCase::typing("xab"));
    EXPECT_EQ(shown.notes, c.notes) << (c.discard ? "discard" : "pause");
  }
}

TYPED_TEST_P(PlatformContract, StreamsAreTheConsoleUnlessRedirected) {
  auto streams = [](Platform& platform, Steps& steps) {
    steps.note(std::string("input ") + (platform.inputIsConsole() ? "console" : "redirected"));
    steps.note(std::string("output ") + (platform.outputIsConsole() ? "console" : "redirected"));
  };
  EXPECT_EQ(this->run(streams).notes,
            (std::vector<std::string>{"input console", "output console"}));
  if (!TypeParam::redirects) GTEST_SKIP() << "this side's streams are always the console";

  const Shown in = this->run(
      [&](Platform& platform, Steps& steps) {
        streams(platform, steps);
        std::string bytes;
        for (int i = 0; i < 3; ++i) {
          const int byte = platform.readInputByte();
          bytes += byte == endOfInputByte ? "<end>" : std::string(1, static_cast<char>(byte));
        }
        steps.note(bytes);
      },
      ContractCase::inputFrom("hi"));
  EXPECT_EQ(in.notes, (std::vector<std::string>{"input redirected", "output console", "hi<end>"}));

  const Shown out = this->run(
      [&](Platform& platform, Steps& steps) {
        streams(platform, steps);
        platform.writeOutput(bytesOf("out\r\n"));
      },
      ContractCase::outputAway());
  EXPECT_EQ(out.notes, (std::vector<std::string>{"input console", "output redirected"}));
  EXPECT_EQ(out.output, "out\r\n");
  EXPECT_EQ(out.row(1), "");  // nothing of it on the display
}

REGISTER_TYPED_TEST_SUITE_P(PlatformContract, RunsAndCellsStopAtTheRowsEnd,
                            ScrollsMoveRowsUpAndBlanksClearWholeRows,
                            TeletypeMovesByItsControlsAndScrollsTheWholeDisplayFromTheLastRow,
                            CursorShowsItsPlaceAndShapeOrIsHidden,
                            TheBellsBetweenTwoFlushesSoundAsOne,
                            PauseKeepsTheKeysTypedAheadAndDiscardDropsThem,
                            StreamsAreTheConsoleUnlessRedirected);

}  // namespace platform::contract
