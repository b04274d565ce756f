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

// A line key, least significant byte first.
void appendKey(std::vector<std::uint8_t>& bytes, std::uint16_t key) {
  bytes.push_back(static_cast<std::uint8_t>(key & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(key >> 8));
}

}  // namespace

std::span<const StoredQuestion> storedQuestions() {
  return questions;
}

// The lines get the keys 48, 49, ... in order; the end entry's key is 65535
// and its text the single byte 1, which the reader takes as the end of data.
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

// Laid out once, on first use, from the ten questions above.
std::span<const std::uint8_t> storedQuestionData() {
  static const std::vector<std::uint8_t> table = buildQuestionData(questions);
  return table;
}

// The question-table reader: the stored data's source of readNextItem. From
// the read position it skips the blanks before the next item; finding the end
// entry's text there (or the end of the table) is error 4, "Out of DATA", and
// leaves the position where it was. Otherwise scanItem cuts the item by the
// same rules as a typed line, a line's 0 byte ending it like the end of a
// line. After a comma the next item of the same line follows; at the end of
// a line the reader steps over the 0 byte and the next line's key, onto that
// line's text; any other separator (junk after a closing quote) is error 2,
// "Syntax error".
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
