// The quiz flow: ten stored questions, a typed reply to each, the score out
// of ten, the closing lines and one last input.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "quiz/question_data.h"
#include "quiz/text.h"

namespace quiz {

struct QuestionRecord {
  FixedText<90> questionText;
  FixedText<60> choicesText;
  FixedText<1> answerLetter;
};

// The quiz flow's variables; all zero bytes at the start of the run.
struct QuizState {
  QuestionRecord record;
  float score = 0;
  float questionNumber = 0;
  std::string reply;
  QuestionReader reader;
};

// Where the quiz flow's calls into operations that can fail stand: the code
// block and a fixed place for each call. A run-time error is reported at the
// quiz flow's call through which it arose.
namespace place {
inline constexpr std::uint16_t codeBlock = 0x0F3D;
inline constexpr std::uint16_t clearScreen = 0x0012;
inline constexpr std::uint16_t readQuestion = 0x004A;
inline constexpr std::uint16_t readChoices = 0x0059;
inline constexpr std::uint16_t readAnswer = 0x0068;
inline constexpr std::uint16_t replyInput = 0x00A1;
inline constexpr std::uint16_t replyRead = 0x00A6;
inline constexpr std::uint16_t finalInput = 0x0131;
inline constexpr std::uint16_t finalRead = 0x0136;
}  // namespace place

// The next item: of the open typed line while an input is open, else of the
// stored table.
std::string readNextItem(QuizState& quiz, console::Console& console);

// Runs the quiz from the first screen to the last input. Does not return: it
// ends with endProgram, or a run-time error or break unwinds out of it.
[[noreturn]] void runQuiz(QuizState& quiz, console::Console& console);

}  // namespace quiz
