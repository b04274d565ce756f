/*
 * Asks the stored questions in turn, checks each typed reply against the stored letter and prints
 * the score. Stored items and typed replies both come through readNextItem, which picks its source
 * by whether an input is open. Operations that can fail run through callAt, so that an error
 * carries the place of the call in this flow.
 */
#include "quiz/quiz.h"

#include "base/call_place.h"
#include "base/unwind.h"
#include "console/prompted_input.h"
#include "console/screen.h"

namespace quiz {

namespace {

using console::LineEnd;

// Runs one call of the quiz flow; a run-time error raised anywhere inside it
// is placed at this call.
template <typename Call>
auto callAt(std::uint16_t where, Call&& call) {
  base::noteCallPlace(where);  // for a fault handler, which cannot unwind
  try {
    return call();
  } catch (base::RuntimeError& error) {
    // Zero means not placed yet; a place already set is kept as the error passes outward.
    if (error.place == 0) error.place = where;
    throw;
  }
}

// The input of a reply: "? ", one line of one text item, into `reply`.
void inputReply(QuizState& quiz, console::Console& console, std::uint16_t inputPlace,
                std::uint16_t readPlace) {
  callAt(inputPlace, [&] { console::promptedInput(console, "", console::oneTextItem); });
  callAt(readPlace, [&] { assignText(readNextItem(quiz, console), quiz.reply); });
  // Must follow the read: while the input stays open, readNextItem would take the next question
  // from the typed line instead of the table.
  console::endInput(console);
}

}  // namespace

std::string readNextItem(QuizState& quiz, console::Console& console) {
  if (console.input.open) return console::takeInputItem(console);
  return readStoredItem(quiz.reader, console);
}

void runQuiz(QuizState& quiz, console::Console& console) {
  const float one = 1.0f;
  const float ten = 10.0f;
  callAt(place::clearScreen, [&] { console::clearScreen(console); });
  quiz.score = 0.0f;
  console::printText(console, "Mirvaket Quiz", LineEnd::withLineEnd);
  quiz.questionNumber = one;
  // Runs for 1 to 10 and stops at 11; a float holds these whole numbers exactly.
  while (!(quiz.questionNumber > ten)) {
    QuestionRecord& record = quiz.record;
    // The three reads must keep the order of the items in a stored line, since the reader only
    // moves forward.
    callAt(place::readQuestion,
           [&] { assignText(readNextItem(quiz, console), record.questionText); });
    callAt(place::readChoices,
           [&] { assignText(readNextItem(quiz, console), record.choicesText); });
    callAt(place::readAnswer,
           [&] { assignText(readNextItem(quiz, console), record.answerLetter); });
    console::printText(console, "", LineEnd::withLineEnd);
    console::printText(console, record.questionText.text(), LineEnd::withLineEnd);
    console::printText(console, record.choicesText.text(), LineEnd::withLineEnd);
    inputReply(quiz, console, place::replyInput, place::replyRead);
    // Only the reply is upper-cased, and the lengths must agree: for a stored B, b scores, but bb
    // or an empty reply does not.
    if (textEquals(upperCase(quiz.reply), record.answerLetter.text())) quiz.score += one;
    quiz.questionNumber += one;
  }
  console::printText(console, "Score: ", LineEnd::none);
  console::printNumber(console, quiz.score);
  console::printText(console, "/10", LineEnd::withLineEnd);
  console::printText(console, "Thank you for playing our little game! :)", LineEnd::withLineEnd);
  console::printText(console, "", LineEnd::withLineEnd);
  console::printText(console, "Code: kavro", LineEnd::withLineEnd);
  // This reply is read but not compared; the program ends once it is in.
  inputReply(quiz, console, place::finalInput, place::finalRead);
  base::endProgram();
}

}  // namespace quiz
