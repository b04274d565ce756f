// Prompted input: the typed line, its split into items, and the redo.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/unwind.h"
#include "console/prompted_input.h"
#include "console/screen.h"
#include "platform/sim/sim_pc.h"
#include "support/case_names.h"
#include "support/message_texts.h"

namespace {

using test_support::PrintTo;

using test_support::redoFromStart;

// Checks how a typed line becomes input items or is refused. Each test queues keys on a simulated
// PC, lets promptedInput read and split them, then collects the items one by one with
// takeInputItem and looks at the screen rows. SetUp opens the console and clears it, so expected
// rows count from row 1. The redirected test builds its own PC instead, because it sets the
// redirection before it opens the console.
struct PromptFixture : ::testing::Test {
  platform::sim::SimPc pc;
  console::Console console{pc};
  void SetUp() override {
    console::openConsole(console);
    console::clearScreen(console);
  }
  // Types the lines (each ended by Enter) and reads one item; none when the
  // keys ran out first, i.e. every line was refused.
  std::optional<std::string> reply(std::initializer_list<std::string> lines) {
    // All keys go in before the read starts, since nothing can add more while promptedInput runs.
    // With "c,d" and "c" queued, the refusal of the first makes the reader go on to the second.
    for (const std::string& line : lines) pc.typeText(line + "\r");
    try {
      console::promptedInput(console, "", console::oneTextItem);
    } catch (const base::RuntimeError&) {
      // A none result stays distinct from an accepted empty line, which comes back as "".
      return std::nullopt;
    }
    // The item is taken before endInput finishes the input, and the local string keeps it for the
    // return.
    std::string item = console::takeInputItem(console);
    console::endInput(console);
    return item;
  }
};

struct LineCase {
  const char* name;
  std::string typed;
  std::optional<std::string> item;  // none: "Redo from start"
};

class TypedLines : public PromptFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TypedLines, GiveTheItemOrARedo) {
  EXPECT_EQ(reply({GetParam().typed}), GetParam().item);
}

// Blanks outside quotes are dropped and blanks inside them kept. An unclosed quote runs to the end
// of the line, so its trailing blanks stay, and a quote after the first character is plain text. A
// comma outside quotes separates items, so "c," counts as two and is refused for a one-item list.
INSTANTIATE_TEST_SUITE_P(
    Prompt, TypedLines,
    ::testing::Values(
        LineCase{"letter", "c", "c"}, LineCase{"blanksAround", "  c  ", "c"},
        LineCase{"quoted", "\"c\"", "c"}, LineCase{"quotedBlanks", "\" c \"", " c "},
        LineCase{"unclosed", "\"c", "c"}, LineCase{"unclosedBlanks", "\"c  ", "c  "},
        LineCase{"innerQuote", "c\"d", "c\"d"}, LineCase{"quotedComma", "\"c,d\"", "c,d"},
        LineCase{"empty", "", ""}, LineCase{"onlyBlanks", "    ", ""}, LineCase{"upper", "C", "C"},
        LineCase{"word", "Hello World", "Hello World"}, LineCase{"twoItems", "c,d", std::nullopt},
        LineCase{"trailingComma", "c,", std::nullopt}, LineCase{"comma", ",", std::nullopt},
        LineCase{"junkAfterQuote", "\"c\"x", std::nullopt},
        LineCase{"long", std::string(255, 'x'), std::string(255, 'x')}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PromptFixture, RedoScreenAndSecondLineSplitAfresh) {
  console::printText(console, "", console::LineEnd::withLineEnd);  // prompt on row 2
  // Nothing of the refused "c,d" may remain, or the item read would differ from "c".
  EXPECT_EQ(reply({"c,d", "c"}), "c");
  EXPECT_EQ(pc.rowTrimmed(2), "? c,d");
  EXPECT_EQ(pc.rowTrimmed(3), "");
  EXPECT_EQ(pc.rowTrimmed(4), redoFromStart);
  EXPECT_EQ(pc.rowTrimmed(5), "? c");
  EXPECT_EQ(console.screen.cursorRow, 6);
  EXPECT_EQ(console.screen.cursorColumn, 1);
}

TEST_F(PromptFixture, FlagsDropQuestionMarkAndStayOnLine) {
  const std::uint8_t list[] = {0x02, 0x00,
                               console::itemList::noQuestionMark | console::itemList::stayOnLine,
                               console::itemList::textItem};
  pc.typeText("ab\r");
  console::promptedInput(console, "Name", list);
  EXPECT_EQ(pc.rowTrimmed(1), "Nameab");
  EXPECT_EQ(console.screen.cursorRow, 1);  // stayed on the line
  EXPECT_EQ(console::takeInputItem(console), "ab");
}

TEST_F(PromptFixture, TwoItemList) {
  const std::uint8_t list[] = {0x03, 0x00, 0x00, 3, 3};
  // "x" gives one item where the list asks for two, so it is refused. In the second line the
  // quoted comma does not split and the blanks around the other comma are dropped.
  pc.typeText("x\r\"a, b\" , c\r");
  console::promptedInput(console, "", list);
  EXPECT_EQ(console::takeInputItem(console), "a, b");
  EXPECT_EQ(console::takeInputItem(console), "c");
  EXPECT_EQ(pc.rowTrimmed(3), redoFromStart);
}

TEST_F(PromptFixture, LongPromptWrapsInsteadOfMovingToNewRow) {
  // Columns 75 to 80 leave 6 cells, so "012345" fills them and "6789" continues on row 2. An
  // ordinary printText would move the whole 10-character text down.
  console.screen.cursorColumn = 75;
  pc.typeText("\r");
  console::promptedInput(console, "0123456789", console::oneTextItem);
  EXPECT_EQ(pc.rowTrimmed(1), std::string(74, ' ') + "012345");
  EXPECT_EQ(pc.rowTrimmed(2), "6789?");
}

TEST_F(PromptFixture, TextStorageFullIsCaughtWhileSplitting) {
  // Six characters do not fit in 4 but three do, so the first line fails while being split and the
  // second is accepted.
  console.stringSpace = 4;
  EXPECT_EQ(reply({"abcdef", "abc"}), "abc");
  EXPECT_EQ(pc.rowTrimmed(1), "? abcdef");
  EXPECT_EQ(pc.rowTrimmed(2), "");
  EXPECT_EQ(pc.rowTrimmed(3),
            test_support::messageText(base::messageCodeOf(base::error::outOfStringSpace)));
  EXPECT_EQ(pc.rowTrimmed(4), redoFromStart);
  EXPECT_EQ(pc.rowTrimmed(5), "? abc");
}

TEST(PromptRedirected, StandardOutputGetsPromptLineAndRedo) {
  platform::sim::SimPc pc;
  pc.redirectOutput();
  pc.redirectInput("c,d\rc\r");
  console::Console console(pc);
  console::openConsole(console);
  console::promptedInput(console, "", console::oneTextItem);
  console::flushOutput(console);
  // The redirected input is echoed after the prompt, and each line end is written as a carriage
  // return and line feed.
  EXPECT_EQ(pc.output(), "? c,d\r\n\r\n" + redoFromStart + "\r\n? c\r\n");
  EXPECT_EQ(console::takeInputItem(console), "c");
}

}  // namespace
