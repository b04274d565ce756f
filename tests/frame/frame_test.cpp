// The program frame on the simulated PC: start-up checks, the reports, the
// exit prompt and the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/sim/sim_pc.h"
#include "quiz/question_data.h"
#include "support/case_names.h"
#include "support/message_texts.h"
#include "support/quiz_script.h"
#include "support/sim_screen.h"

namespace {

using test_support::PrintTo;

using platform::CellPlace;
using platform::charKey;
using platform::sim::SimPc;

using script::rightAnswers;
using test_support::breakText;
using test_support::hitAnyKey;
using test_support::messageText;
using test_support::reportLine;
namespace error = base::error;

void typeReplies(SimPc& pc, int count) {
  for (int i = 0; i < count; ++i) pc.typeText(rightAnswers[static_cast<std::size_t>(i)] + "\r");
}

// The stored table less its last item.
std::vector<std::uint8_t> tableOneItemShort() {
  std::vector<std::string> lines;
  const auto questions = quiz::storedQuestions();
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const auto& q = questions[i];
    std::string line =
        " \"" + std::string(q.questionText) + "\",\"" + std::string(q.choicesText) + "\"";
    if (i + 1 < questions.size()) line += ",\"" + std::string(q.answerLetter) + "\"";
    lines.push_back(line);
  }
  return quiz::buildQuestionDataFromLines(lines);
}

// The row that holds `text` at its start, or 0.
int rowStartingWith(const SimPc& pc, const std::string& text) {
  for (int row = 1; row <= pc.displaySize().height; ++row) {
    if (pc.row(row).rfind(text, 0) == 0) return row;
  }
  return 0;
}

// A run-time error's report has every piece; an error without a text of
// its own is the unprintable error; a start-up failure has its text alone.
TEST(Reports, PiecesByClass) {
  EXPECT_EQ(frame::reportText(error::outOfData, 0x0068),
            "\r\n" + messageText(base::messageCodeOf(error::outOfData)) +
                messageText(base::message::in) + messageText(base::message::module) + "MV_QUIZ " +
                messageText(base::message::atAddress) + "0F3D:0068\r\n");
  EXPECT_EQ(frame::reportText(200, 0x00A1),
            "\r\n" + reportLine(base::message::unprintableError, "0F3D:00A1") + "\r\n");
  EXPECT_EQ(frame::reportText(base::message::requiresNewerSystem, 0),
            "\r\n" + messageText(base::message::requiresNewerSystem) + "\r\n");
}

TEST(Start, VersionBelowTwoEndsWithNothingAndNoStatus) {
  SimPc pc;
  pc.setVersion({1, 10});
  pc.setEnvironment({"NO87=hello"});
  pc.setCell({1, 1}, 'x', 7);
  EXPECT_EQ(frame::startProgram(pc), std::nullopt);
  EXPECT_EQ(pc.output(), "");
  EXPECT_EQ(pc.row(1)[0], 'x');
  EXPECT_TRUE(pc.trace().empty());
}

TEST(Start, VersionTwoPointZeroIsRefusedWithExitStatusZero) {
  SimPc pc;
  pc.redirectOutput();
  pc.setVersion({2, 0});
  pc.setEnvironment({"PATH=/bin", "NO87=  coprocessor off"});
  EXPECT_EQ(frame::startProgram(pc), 0);
  EXPECT_EQ(pc.output(),
            "coprocessor off\r\n\r\n" + messageText(base::message::requiresNewerSystem) + "\r\n");
  EXPECT_EQ(pc.pauses(), 0);
  EXPECT_TRUE(pc.trace().empty());  // the screen was not touched
}

struct No87Case {
  const char* name;
  std::vector<std::string> environment;
  std::string firstOutput;
};

class No87 : public ::testing::TestWithParam<No87Case> {};

TEST_P(No87, ValueIsWrittenBeforeAnything) {
  SimPc pc;
  pc.redirectOutput();
  pc.redirectInput("");
  pc.setEnvironment(GetParam().environment);
  EXPECT_EQ(frame::startProgram(pc), 0);
  EXPECT_EQ(pc.output().substr(0, GetParam().firstOutput.size()), GetParam().firstOutput);
}

INSTANTIATE_TEST_SUITE_P(
    Start, No87,
    ::testing::Values(
        No87Case{"value", {"NO87=Use software"}, "Use software\r\nMirvaket Quiz"},
        No87Case{"blanksSkipped", {"NO87=   x y "}, "x y \r\nMirvaket Quiz"},
        No87Case{"blanksOnly", {"NO87=   "}, "Mirvaket Quiz"},
        No87Case{"empty", {"NO87="}, "Mirvaket Quiz"},
        No87Case{"lowerCase", {"no87=abc"}, "Mirvaket Quiz"},
        No87Case{"notAtStart", {"XNO87=abc"}, "Mirvaket Quiz"},
        No87Case{"firstOneCounts", {"A=1", "NO87=one", "NO87=two"}, "one\r\nMirvaket Quiz"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Start, BreakCheckingIsSwitchedOffAndGivenBack) {
  SimPc pc;
  pc.setBreakCheckingAtStart(true);
  typeReplies(pc, 10);
  pc.typeText("\r");
  EXPECT_EQ(frame::startProgram(pc), 0);
  EXPECT_TRUE(pc.breakChecking());
  EXPECT_TRUE(pc.givenBack());
}

TEST(Reports, TableOneItemShortOnTheConsoleWithExitPrompt) {
  SimPc pc;
  typeReplies(pc, 9);
  pc.typeKeys({charKey('k')});  // typed ahead of the prompt: discarded
  pc.typeDuringPause({charKey('p')});
  std::vector<std::uint8_t> table = tableOneItemShort();
  frame::ProgramOptions options{table};
  EXPECT_EQ(frame::startProgram(pc, options), 0);
  // The teletype reached the bottom row: the whole display scrolled.
  const std::string report = reportLine(error::outOfData, "0F3D:0068");
  const int reportRow = rowStartingWith(pc, report);
  ASSERT_GT(reportRow, 0) << test_support::screenOf(pc);
  EXPECT_EQ(pc.rowTrimmed(reportRow), report);
  EXPECT_EQ(pc.rowTrimmed(reportRow - 1), "");
  EXPECT_EQ(pc.rowTrimmed(reportRow - 2), "? C");
  EXPECT_EQ(pc.rowTrimmed(reportRow + 1), "");
  EXPECT_EQ(pc.rowTrimmed(reportRow + 2), hitAnyKey);
  EXPECT_EQ(pc.pauses(), 1);
  EXPECT_EQ(pc.keysLeft(), 0u);
  // Given back on the row below the prompt's row.
  EXPECT_EQ(pc.cursor(), (CellPlace{reportRow + 3, 1}));
}

TEST(Reports, KeysBeforeAndDuringThePauseDoNotEndTheWait) {
  SimPc pc;
  pc.typeText("ab");
  pc.typeKeys({platform::charKey(3)});        // Ctrl+C: the break
  pc.typeKeys({charKey('x'), charKey('y')});  // typed ahead of the prompt
  pc.typeDuringPause({charKey('z')});
  frame::startProgram(pc);
  // All of these were discarded; the wait took no key of them and found the
  // keyboard empty.
  EXPECT_EQ(pc.keysLeft(), 0u);
  EXPECT_EQ(pc.pauses(), 1);
  EXPECT_EQ(pc.rowTrimmed(6), "? ab" + breakText);
  EXPECT_EQ(pc.rowTrimmed(7), hitAnyKey);
  EXPECT_EQ(pc.cursor(), (CellPlace{8, 1}));
}

TEST(Reports, BreakAtTheFinalInputShowsExitPrompt) {
  SimPc pc;
  typeReplies(pc, 10);
  pc.typeKeys({charKey(3), charKey('q')});
  EXPECT_EQ(frame::startProgram(pc), 0);
  EXPECT_EQ(pc.rowTrimmed(23), "? " + breakText);
  EXPECT_EQ(pc.rowTrimmed(24), hitAnyKey);
  EXPECT_EQ(pc.rowTrimmed(22), "Code: kavro");
}

TEST(Reports, ReportInMiddleOfRowStartsOnNextRowAndAtColumnOneLeavesItEmpty) {
  // The first read of the first turn fails: the report follows the title's
  // line end (column 1 of row 2), so row 2 stays empty.
  SimPc pc;
  std::vector<std::uint8_t> empty = quiz::buildQuestionDataFromLines({});
  pc.typeKeys({charKey(' ')});
  frame::startProgram(pc, {empty});
  EXPECT_EQ(pc.rowTrimmed(1), "Mirvaket Quiz");
  EXPECT_EQ(pc.rowTrimmed(2), "");
  EXPECT_EQ(pc.rowTrimmed(3), reportLine(error::outOfData, "0F3D:004A"));
  // Mid-row: the break's text has no line end, the prompt comes right below.
  SimPc mid;
  mid.typeText("abc");
  mid.typeKeys({charKey(3), charKey(' ')});
  frame::startProgram(mid);
  EXPECT_EQ(mid.rowTrimmed(6), "? abc" + breakText);
  EXPECT_EQ(mid.rowTrimmed(7), hitAnyKey);
}

// The teletype's lines of the trace.
std::vector<std::string> teletypeTrace(const SimPc& pc) {
  std::vector<std::string> lines;
  for (const std::string& line : pc.trace()) {
    if (line.rfind("teletype ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// What the teletype writes at each end on the console, to the byte and with
// its attribute: a report with its line ends, or the break's text, then the
// exit prompt and the line end after the key that closes it.
TEST(Reports, ReportsAndTheExitPromptAreTheTeletypesInThePlainAttribute) {
  SimPc report;
  std::vector<std::uint8_t> empty = quiz::buildQuestionDataFromLines({});
  report.typeKeys({charKey(' ')});
  frame::startProgram(report, {empty});
  EXPECT_EQ(
      teletypeTrace(report),
      (std::vector<std::string>{"teletype 7 \r\n" + reportLine(error::outOfData, "0F3D:004A") +
                                "\r\n\r\n" + hitAnyKey + "\r\n"}));

  SimPc broken;
  broken.typeText("ab");
  broken.typeKeys({charKey(3), charKey(' ')});
  frame::startProgram(broken);
  EXPECT_EQ(teletypeTrace(broken),
            (std::vector<std::string>{"teletype 7 " + breakText + "\r\n" + hitAnyKey + "\r\n"}));
}

TEST(Reports, RedirectedInputRunningOutEndsWithoutPrompt) {
  SimPc pc;
  pc.redirectInput("C\r");
  EXPECT_EQ(frame::startProgram(pc), 0);
  EXPECT_EQ(pc.pauses(), 0);
  const std::string report = reportLine(error::inputPastEndOfFile, "0F3D:00A1");
  const int reportRow = rowStartingWith(pc, report);
  ASSERT_GT(reportRow, 0) << test_support::screenOf(pc);
  EXPECT_EQ(pc.rowTrimmed(reportRow), report);
  EXPECT_EQ(pc.rowTrimmed(reportRow + 1), "");
  EXPECT_EQ(pc.cursor(), (CellPlace{reportRow + 1, 1}));
}

TEST(Reports, RedirectedOutputGetsTheReportOrBreakAndNoPrompt) {
  SimPc pc;
  pc.redirectOutput();
  pc.typeText("ab");
  pc.typeKeys({charKey(3)});
  EXPECT_EQ(frame::startProgram(pc), 0);
  const std::string ending = "? " + breakText;
  EXPECT_EQ(pc.output().substr(pc.output().size() - ending.size()), ending);
  EXPECT_EQ(pc.pauses(), 0);
  EXPECT_EQ(pc.rowTrimmed(1), "ab");  // the echo stayed on the screen
}

TEST(Reports, SameFailureSamePlaceAndInputsHaveTheirOwnPlaces) {
  auto reportOf = [](const std::string& input) {
    SimPc pc;
    pc.redirectOutput();
    pc.redirectInput(input);
    frame::startProgram(pc);
    return pc.output().substr(pc.output().rfind("\r\n", pc.output().size() - 3) + 2);
  };
  std::string all;
  for (const std::string& r : rightAnswers) all += r + "\r";
  EXPECT_EQ(reportOf(""), reportOf("C\rB\r"));  // any turn's reply: one place
  EXPECT_EQ(reportOf(""), reportLine(error::inputPastEndOfFile, "0F3D:00A1") + "\r\n");
  EXPECT_EQ(reportOf(all), reportLine(error::inputPastEndOfFile, "0F3D:0131") + "\r\n");
}

TEST(Reports, TextStorageTooSmallIsReportedOutsideTheSplit) {
  SimPc pc;
  pc.redirectOutput();
  frame::startProgram(pc, {{}, 20});
  EXPECT_EQ(pc.output(),
            "Mirvaket Quiz\r\n\r\n" + reportLine(error::outOfStringSpace, "0F3D:004A") + "\r\n");
}

TEST(End, NormalEndWritesNothingAndLeavesCursorBelowFinalInput) {
  SimPc pc;
  pc.redirectOutput();
  typeReplies(pc, 10);
  pc.typeText("\r");
  EXPECT_EQ(frame::startProgram(pc), 0);
  const std::string ending = "Code: kavro\r\n? \r\n";
  EXPECT_EQ(pc.output().substr(pc.output().size() - ending.size()), ending);
  EXPECT_EQ(pc.pauses(), 0);
}

// Every end gives the display back at the teletype's cursor, where the
// shell's output goes on: behind "*Break*" when no prompt follows it, below
// a report or the exit prompt, below the final input after a normal end
// (also when "NO87=" was written by the teletype at the start).
// The column right behind "*Break*" after `line`.
int afterBreak(const std::string& line) {
  return static_cast<int>((line + breakText).size()) + 1;
}

struct GiveBackCase {
  const char* name;
  std::function<void(SimPc&)> arrange;
  int rowsAbove;    // the row `rowsAbove` rows above the cursor's ...
  std::string row;  // ... holds this
  int column;
  friend void PrintTo(const GiveBackCase& c, std::ostream* out) { *out << c.name; }
};

class GivenBack : public ::testing::TestWithParam<GiveBackCase> {};

TEST_P(GivenBack, AtTheTeletypesCursor) {
  SimPc pc;
  GetParam().arrange(pc);
  EXPECT_EQ(frame::startProgram(pc), 0);
  ASSERT_TRUE(pc.givenBack());
  EXPECT_EQ(pc.rowTrimmed(pc.cursor().row - GetParam().rowsAbove), GetParam().row)
      << test_support::screenOf(pc);
  EXPECT_EQ(pc.cursor().column, GetParam().column) << test_support::screenOf(pc);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, GivenBack,
    ::testing::Values(GiveBackCase{"BreakInRedirectedInput",
                                   [](SimPc& pc) { pc.redirectInput("ab\x03"); }, 0,
                                   "? ab" + breakText, afterBreak("? ab")},
                      GiveBackCase{"BreakWhileRedirectedInputIsAwaited",
                                   [](SimPc& pc) {
                                     pc.redirectInput("ab");
                                     pc.breakInputAfter(2);
                                   },
                                   0, "? ab" + breakText, afterBreak("? ab")},
                      GiveBackCase{"BreakWithExitPrompt",
                                   [](SimPc& pc) {
                                     pc.typeText("ab");
                                     pc.typeKeys({charKey(3), charKey(' ')});
                                   },
                                   1, hitAnyKey, 1},
                      GiveBackCase{"BreakToRedirectedOutput",
                                   [](SimPc& pc) {
                                     pc.redirectOutput();
                                     pc.typeText("ab");
                                     pc.typeKeys({charKey(3)});
                                   },
                                   0, "ab", 3},
                      GiveBackCase{"RedirectedInputRunningOut",
                                   [](SimPc& pc) { pc.redirectInput("C\r"); }, 1,
                                   reportLine(error::inputPastEndOfFile, "0F3D:00A1"), 1},
                      GiveBackCase{"NormalEndAfterNo87",
                                   [](SimPc& pc) {
                                     pc.setEnvironment({"NO87=x"});
                                     typeReplies(pc, 10);
                                     pc.typeText("bye\r");
                                   },
                                   1, "? bye", 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(End, KeyLineLeftOnIsTakenOffAtTheEnd) {
  SimPc pc;
  pc.typeKeys({charKey(20)});  // Ctrl+T at the first reply
  typeReplies(pc, 10);
  pc.typeText("\r");
  frame::startProgram(pc);
  EXPECT_EQ(pc.rowTrimmed(25), "");
}

}  // namespace

namespace {

TEST(Start, ArithmeticFaultsAreHandedTheirReports) {
  platform::sim::SimPc pc;
  pc.redirectInput("");
  frame::startProgram(pc);
  EXPECT_EQ(pc.faultReports(),
            (std::vector<std::string>{"\r\n" + reportLine(base::error::divisionByZero, "0F3D:"),
                                      "\r\n" + reportLine(base::error::overflow, "0F3D:")}));
}

}  // namespace
