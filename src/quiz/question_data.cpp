#include "quiz/question_data.h"

#include <array>

#include "base/unwind.h"
#include "console/prompted_input.h"

namespace quiz {

namespace {

constexpr std::array<StoredQuestion, 10> questions{{
    {"1. Which planet of the solar system is known as the Red Planet?",
     "[A] Venus [B] Jupiter [C] Mars", "C"},
    {"2. What is the chemical symbol of gold?", "[A] Ag [B] Au [C] Gd", "B"},
    {"3. Which is the largest ocean on Earth?",
     "[A] Atlantic Ocean [B] Indian Ocean [C] Pacific Ocean", "C"},
    {"4. Who wrote the play Romeo and Juliet?",
     "[A] William Shakespeare [B] Charles Dickens [C] Jane Austen", "A"},
    {"5. At what temperature in degrees Celsius does water boil at sea level?",
     "[A] 100 [B] 90 [C] 120", "A"},
    {"6. Which is the smallest prime number?", "[A] 0 [B] 2 [C] 1", "B"},
    {"7. What is the capital city of Australia?", "[A] Sydney [B] Melbourne [C] Canberra", "C"},
    {"8. How many sides does a hexagon have?", "[A] Five [B] Six [C] Eight", "B"},
    {"9. Which gas do green plants take in from the air for photosynthesis?",
     "[A] Oxygen [B] Nitrogen [C] Carbon dioxide", "C"},
    {"10. In which year did people first land on the Moon?", "[A] 1969 [B] 1959 [C] 1979", "A"},
}};

void appendKey(std::vector<std::uint8_t>& bytes, std::uint16_t key) {
  bytes.push_back(static_cast<std::uint8_t>(key & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(key >> 8));
}

}  // namespace

std::span<const StoredQuestion> storedQuestions() {
  return questions;
}

std::vector<std::uint8_t> buildQuestionDataFromLines(std::span<const std::string> lines) {
  std::vector<std::uint8_t> bytes;
  std::uint16_t key = 48;
  for (const std::string& line : lines) {
    appendKey(bytes, key++);
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back(0);
  }
  appendKey(bytes, 65535);
  bytes.push_back(1);
  bytes.push_back(0);
  return bytes;
}

std::vector<std::uint8_t> buildQuestionData(std::span<const StoredQuestion> stored) {
  std::vector<std::string> lines;
  for (const StoredQuestion& q : stored) {
    lines.push_back(" \"" + std::string(q.questionText) + "\",\"" + std::string(q.choicesText) +
                    "\",\"" + std::string(q.answerLetter) + "\"");
  }
  return buildQuestionDataFromLines(lines);
}

std::span<const std::uint8_t> storedQuestionData() {
  static const std::vector<std::uint8_t> table = buildQuestionData(questions);
  return table;
}

std::string readStoredItem(QuestionReader& reader, const console::Console& console) {
  const std::string_view table(reinterpret_cast<const char*>(reader.table.data()),
                               reader.table.size());
  std::size_t position = reader.position;
  while (position < table.size() &&
         (table[position] == ' ' || table[position] == '\t' || table[position] == '\n')) {
    ++position;
  }
  // The end entry's text (or a table that stops short of it) ends the data;
  // the read position stays where it was.
  if (position >= table.size() || table[position] == 1) {
    base::runtimeError(base::error::outOfData);
  }
  console::ScannedItem item = console::scanItem(console, table, position);
  switch (item.separator) {
    case console::Separator::other: base::runtimeError(base::error::syntaxError);
    case console::Separator::comma: ++position; break;
    case console::Separator::endOfLine:
      position += 3;  // the 0 byte and the next line key
      break;
  }
  reader.position = position < table.size() ? position : table.size();
  return std::move(item.text);
}

}  // namespace quiz
