// The stored question table: its layout, its ten questions and its reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unwind.h"
#include "console/console.h"
#include "platform/sim/sim_pc.h"
#include "quiz/question_data.h"
#include "quiz/text.h"
#include "support/quiz_script.h"

namespace {

TEST(StoredQuestions, TenWellFormedQuestionsWithTheFixedAnswers) {
  const auto questions = quiz::storedQuestions();
  ASSERT_EQ(questions.size(), 10u);
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const auto& q = questions[i];
    const std::string number = std::to_string(i + 1) + ". ";
    EXPECT_EQ(q.questionText.substr(0, number.size()), number) << i;
    EXPECT_EQ(q.questionText.back(), '?') << i;
    // The widths of the fields the texts are read into, FixedText<90> and FixedText<60> further
    // down: a longer text would be cut there.
    EXPECT_LE(q.questionText.size(), 90u) << i;
    EXPECT_LE(q.choicesText.size(), 60u) << i;
    const auto a = q.choicesText.find("[A] ");
    const auto b = q.choicesText.find("[B] ");
    const auto c = q.choicesText.find("[C] ");
    EXPECT_EQ(a, 0u) << i;
    // A missing "[B] " gives npos, which no later find can exceed, so b < c fails; a missing "[C]
    // " would pass that comparison, hence the separate check for npos.
    EXPECT_TRUE(a < b && b < c && c != std::string_view::npos) << i;
    EXPECT_EQ(q.answerLetter, script::questions[i].answer) << i;
    for (std::string_view text : {q.questionText, q.choicesText}) {
      // Each text is stored between double quotes, so one inside it would end the item early.
      EXPECT_EQ(text.find('"'), std::string_view::npos);
      EXPECT_NE(text.back(), ' ');
      for (char ch : text) EXPECT_TRUE(ch >= 32 && ch <= 126);
    }
  }
}

TEST(StoredQuestions, LayoutHasLineKeysTextsAndEndEntry) {
  // Covers the four bytes indexed below and keeps end() - 4 inside the table.
  const auto table = quiz::storedQuestionData();
  ASSERT_GE(table.size(), 4u);
  EXPECT_EQ(table[0], 48);
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[2], ' ');
  EXPECT_EQ(table[3], '"');
  const std::vector<std::uint8_t> end(table.end() - 4, table.end());
  EXPECT_EQ(end, (std::vector<std::uint8_t>{0xFF, 0xFF, 1, 0}));
}

// Reads a table made from a test's own lines. The console is built on pc, so pc has to be declared
// before it.
struct ReaderFixture : ::testing::Test {
  platform::sim::SimPc pc;
  console::Console console{pc};
  std::vector<std::uint8_t> table;
  quiz::QuestionReader reader;
  void use(std::vector<std::string> lines) {
    table = quiz::buildQuestionDataFromLines(lines);
    // Made only once the table is filled; reading starts at index 2, behind the two bytes that
    // open the line.
    reader = quiz::QuestionReader{table, 2};
  }
  std::string read() { return quiz::readStoredItem(reader, console); }
  // Gives the code of the error the next read raises, or 0 when it succeeds; the item is then
  // consumed and lost. Codes expected below are 4 for no data left and 2 for a syntax error.
  int errorOfNextRead() {
    try {
      read();
    } catch (const base::RuntimeError& error) {
      return error.code;
    }
    return 0;
  }
};

TEST_F(ReaderFixture, ThirtyReadsTakeTheStoredItemsInOrder) {
  reader = quiz::QuestionReader{quiz::storedQuestionData(), 2};
  for (const auto& q : quiz::storedQuestions()) {
    EXPECT_EQ(read(), q.questionText);
    EXPECT_EQ(read(), q.choicesText);
    EXPECT_EQ(read(), q.answerLetter);
  }
  // Taken after 10 x 3 = 30 reads, so the 31st is the first to fail.
  const std::size_t resting = reader.position;
  EXPECT_EQ(errorOfNextRead(), 4);
  EXPECT_EQ(reader.position, resting);  // the read position stays put
  EXPECT_EQ(errorOfNextRead(), 4);
}

TEST_F(ReaderFixture, UnquotedAndEmptyItemsFollowTheItemRules) {
  use({" plain text  ,,\"q\",a\"b", "\t\"x\" , y"});
  EXPECT_EQ(read(), "plain text");  // trailing blanks dropped, inner kept
  EXPECT_EQ(read(), "");            // two commas in a row
  EXPECT_EQ(read(), "q");
  // The end of the first line closes this item just as a comma would; the next read goes on in the
  // second line.
  EXPECT_EQ(read(), "a\"b");  // a quote inside an unquoted item is a character
  EXPECT_EQ(read(), "x");     // blanks after the closing quote are skipped
  EXPECT_EQ(read(), "y");
  EXPECT_EQ(errorOfNextRead(), 4);
}

TEST_F(ReaderFixture, EmptyItemLeavesFieldAllBlanks) {
  // The lone blank before the comma is an empty item, and the 79 letters are 19 more than the
  // choices field holds.
  use({" ,\"" + std::string(79, 'k') + "\""});
  quiz::FixedText<90> question;
  quiz::FixedText<60> choices;
  quiz::assignText(read(), question);
  quiz::assignText(read(), choices);
  EXPECT_EQ(question.text(), std::string(90, ' '));
  EXPECT_EQ(choices.text(), std::string(60, 'k'));  // cut at the field's width
}

TEST_F(ReaderFixture, JunkAfterQuotedItemIsSyntaxError) {
  use({" \"a\" x,\"b\""});
  // The first read itself fails: it does not hand out "a" and leave the x for the next one.
  EXPECT_EQ(errorOfNextRead(), 2);
}

TEST_F(ReaderFixture, TableCutShortEndsAsOutOfData) {
  // The bytes stop behind a comma, with no end entry, so the second read must notice the table's
  // size; it reports no data rather than an empty item.
  table = {48, 0, ' ', '"', 'a', '"', ','};
  reader = quiz::QuestionReader{table, 2};
  EXPECT_EQ(read(), "a");
  EXPECT_EQ(errorOfNextRead(), 4);
}

TEST(TextOperations, UpperCaseAndEquality) {
  // The brace directly follows z in ASCII and the last two bytes lie above it: only a to z may
  // change.
  EXPECT_EQ(quiz::upperCase("abz AZ{\x81\xe1"), "ABZ AZ{\x81\xe1");
  EXPECT_EQ(quiz::upperCase(""), "");
  EXPECT_TRUE(quiz::textEquals("C", "C"));
  EXPECT_FALSE(quiz::textEquals("c", "C"));
  EXPECT_FALSE(quiz::textEquals("C", "C "));
  EXPECT_FALSE(quiz::textEquals("", "C"));
}

}  // namespace
