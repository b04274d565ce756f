// The stored question table and its reader.
//
// Layout: for each line a 16-bit line key (least significant byte first,
// 48 up to 57), the line's text starting with its blank, and a 0 byte; then
// the end entry: key 65535, the text of the single byte 1, and a 0 byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace quiz {

struct StoredQuestion {
  std::string_view questionText;
  std::string_view choicesText;
  std::string_view answerLetter;
};

// The ten questions, in the order they are asked.
std::span<const StoredQuestion> storedQuestions();

// Lays the given lines out in the stored layout: each line a blank and its
// three items in double quotes separated by commas.
std::vector<std::uint8_t> buildQuestionData(std::span<const StoredQuestion> questions);
// The same for lines whose text is given whole (tests use it for unquoted,
// empty and malformed items).
std::vector<std::uint8_t> buildQuestionDataFromLines(std::span<const std::string> lines);

// The program's own table.
std::span<const std::uint8_t> storedQuestionData();

// One read position in the table; it only moves forward.
struct QuestionReader {
  std::span<const std::uint8_t> table;
  std::size_t position = 2;  // the first line's text, past its key
};

// The next item of the table, by the item rules; run-time error 4 at the end
// entry (or the table's end), 2 for junk after a quoted item.
std::string readStoredItem(QuestionReader& reader, const console::Console& console);

}  // namespace quiz
