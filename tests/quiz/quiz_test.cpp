// The whole quiz on the simulated PC: every cell of its screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/sim/sim_pc.h"
#include "quiz/question_data.h"
#include "support/case_names.h"
#include "support/message_texts.h"
#include "support/quiz_script.h"

namespace {

using test_support::PrintTo;

using platform::sim::SimPc;

using script::rightAnswers;

std::string pad(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// Types the replies (each followed by Enter) and runs the program to its end.
int runWithReplies(SimPc& pc, const std::vector<std::string>& replies,
                   const frame::ProgramOptions& options = {}) {
  for (const std::string& reply : replies) pc.typeText(reply + "\r");
  return frame::startProgram(pc, options).value_or(-1);
}

TEST(QuizScreen, FirstQuestionLaysOutTitleFieldsAndPrompt) {
  SimPc pc;
  frame::startProgram(pc);  // no key: the screen is read where it waits
  ASSERT_TRUE(pc.screenWhenKeysRanOut());
  const platform::TextMemory& screen = *pc.screenWhenKeysRanOut();
  const auto question = quiz::storedQuestions()[0];
  EXPECT_EQ(screen.rowText(1), pad("Mirvaket Quiz", 80));
  EXPECT_EQ(screen.rowText(2), pad("", 80));
  EXPECT_EQ(screen.rowText(3), pad(question.questionText, 80));
  EXPECT_EQ(screen.rowText(4), pad("", 80));  // the field's last 10 characters, all blanks
  EXPECT_EQ(screen.rowText(5), pad(question.choicesText, 80));
  EXPECT_EQ(screen.rowText(6), pad("? ", 80));
  EXPECT_EQ(screen.rowText(25), pad("", 80));
  EXPECT_EQ(screen.cursor, (platform::CellPlace{6, 3}));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(screen.at({row, column}).attribute, 7) << row << "," << column;
    }
  }
}

TEST(QuizScreen, FifthQuestionScrollsTheTextAreaButNotRow25) {
  SimPc pc;
  // Turn n takes rows 5n-3 to 5n+1; the fifth would reach row 26, two rows
  // beyond the text area.
  for (const char* reply : {"C", "B", "C", "A"}) pc.typeText(std::string(reply) + "\r");
  frame::startProgram(pc);
  const auto questions = quiz::storedQuestions();
  EXPECT_EQ(pc.idleRow(24), "?");
  EXPECT_EQ(pc.idleRow(23), questions[4].choicesText);
  EXPECT_EQ(pc.idleRow(22), "");
  EXPECT_EQ(pc.idleRow(21), questions[4].questionText);
  EXPECT_EQ(pc.idleRow(20), "");
  EXPECT_EQ(pc.idleRow(19), "? A");
  EXPECT_EQ(pc.idleRow(18), questions[3].choicesText);
  EXPECT_EQ(pc.idleRow(1), questions[0].questionText);  // title and empty row scrolled off
  EXPECT_EQ(pc.idleRow(25), "");
  EXPECT_EQ(pc.screenWhenKeysRanOut()->cursor, (platform::CellPlace{24, 3}));
}

TEST(QuizScreen, LastScreenShowsScoreAndClosingLines) {
  SimPc pc;
  std::vector<std::string> replies(std::begin(rightAnswers), std::end(rightAnswers));
  replies.push_back("anything");
  EXPECT_EQ(runWithReplies(pc, replies), 0);
  EXPECT_EQ(pc.rowTrimmed(23), "? anything");
  EXPECT_EQ(pc.rowTrimmed(22), "Code: kavro");
  EXPECT_EQ(pc.rowTrimmed(21), "");
  EXPECT_EQ(pc.rowTrimmed(20), "Thank you for playing our little game! :)");
  EXPECT_EQ(pc.rowTrimmed(19), "Score:  10 /10");
  EXPECT_EQ(pc.rowTrimmed(18), "? A");
  // The normal end writes nothing: the cursor at the start of the row below.
  EXPECT_EQ(pc.cursor(), (platform::CellPlace{24, 1}));
  EXPECT_EQ(pc.row(25), pad("", 80));
  EXPECT_EQ(pc.keysLeft(), 0u);
  EXPECT_EQ(pc.pauses(), 0);
  EXPECT_TRUE(pc.givenBack());
}

struct ScoreCase {
  const char* name;
  std::vector<std::string> replies;
  std::string scoreLine;
};

class QuizScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(QuizScore, CountsOnlyTheCurrentAnswerLetter) {
  SimPc pc;
  std::vector<std::string> replies = GetParam().replies;
  replies.push_back("");
  ASSERT_EQ(runWithReplies(pc, replies), 0);
  EXPECT_EQ(pc.rowTrimmed(19), GetParam().scoreLine);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, QuizScore,
    ::testing::Values(
        ScoreCase{
            "LowerCase", {"c", "b", "c", "a", "a", "b", "c", "b", "c", "a"}, "Score:  10 /10"},
        ScoreCase{"AllWrong", {"A", "A", "A", "B", "B", "A", "A", "A", "A", "B"}, "Score:  0 /10"},
        // Blanks around the letter and quotes count as the letter alone.
        ScoreCase{"BlanksAndQuotes",
                  {"  C  ", "\"B\"", "C", "A", "A", "B", "C", "B", "C", "A"},
                  "Score:  10 /10"},
        // Two or more characters earn nothing: letter and stop, twice, brackets,
        // two letters, empty, another turn's letter.
        ScoreCase{"MoreThanTheLetter",
                  {"C.", "BB", "[C]", "A A", "", "C", "C", "B", "C", "A"},
                  "Score:  4 /10"},
        ScoreCase{
            "OtherLetters", {"C", "B", "C", "A", "A", "B", "C", "B", "X", "X"}, "Score:  8 /10"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(QuizTable, OneItemShortEndsAtThirdReadOfTenthTurn) {
  std::vector<quiz::StoredQuestion> questions(quiz::storedQuestions().begin(),
                                              quiz::storedQuestions().end());
  std::vector<std::string> lines;
  for (const auto& q : questions) {
    lines.push_back(" \"" + std::string(q.questionText) + "\",\"" + std::string(q.choicesText) +
                    "\",\"" + std::string(q.answerLetter) + "\"");
  }
  const auto tenth = questions[9];
  lines.back() =
      " \"" + std::string(tenth.questionText) + "\",\"" + std::string(tenth.choicesText) + "\"";
  const auto table = quiz::buildQuestionDataFromLines(lines);
  SimPc pc;
  pc.redirectOutput();
  std::vector<std::string> replies(std::begin(rightAnswers), std::end(rightAnswers) - 1);
  EXPECT_EQ(runWithReplies(pc, replies, {table}), 0);
  const std::string& out = pc.output();
  // The ninth turn was shown and answered; the tenth printed nothing.
  EXPECT_NE(out.find("9. "), std::string::npos);
  EXPECT_EQ(out.find("10. "), std::string::npos);
  const std::string ending =
      "? C\r\n\r\n" + test_support::reportLine(base::error::outOfData, "0F3D:0068") + "\r\n";
  ASSERT_GE(out.size(), ending.size());
  EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
}

}  // namespace
