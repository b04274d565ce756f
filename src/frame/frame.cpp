#include "frame/frame.h"

#include <string>

#include "base/messages.h"
#include "base/unwind.h"
#include "console/screen.h"
#include "quiz/quiz.h"

namespace frame {

namespace {

constexpr std::string_view lineBreak = "\r\n";

std::string hex4(std::uint16_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return text;
}

// The direct console output: to standard output when it is redirected, in
// one write (a file or pipe sees the same bytes as one by one, without a
// system call for each), else to the display's teletype, which goes on from
// the display's cursor one character at a time. After each CR LF the model's
// cursor follows: column 1, one row down unless on the last row of the text
// area.
void directOutput(console::Console& console, FrameState& state, std::string_view text) {
  console::flushOutput(console);
  platform::Platform& p = console.platform;
  console::ScreenState& s = console.screen;
  if (console.facts.outputIsConsole) {
    state.teletypeUsed = true;
    for (char c : text) p.teletype(static_cast<std::uint8_t>(c), s.textAttribute);
  } else {
    p.writeOutput({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  char previous = 0;
  for (char c : text) {
    if (previous == '\r' && c == '\n') {
      s.cursorColumn = 1;
      if (s.cursorRow != s.textBottom) ++s.cursorRow;
    }
    previous = c;
  }
}

// A report (a run-time error's, or the break's) starts where the quiz flow's
// output left the screen: the standard output still buffered goes out
// first, and on the console the display's cursor, where the teletype
// writes, is put where the model's cursor stands.
void beginReport(console::Console& console) {
  console::flushOutput(console);
  if (console.facts.outputIsConsole) console::syncDisplayCursor(console);
}

// Step 2 of the start: the first environment string that begins with
// "NO87=" has its value, less leading blanks, written out before anything.
void floatingPointStart(console::Console& console, FrameState& state) {
  for (const std::string& entry : console.platform.environment()) {
    if (entry.rfind("NO87=", 0) != 0) continue;
    std::size_t start = entry.find_first_not_of(' ', 5);
    if (start != std::string::npos) {
      directOutput(console, state, entry.substr(start) + std::string(lineBreak));
    }
    return;
  }
}

void exitPrompt(console::Console& console, FrameState& state) {
  platform::Platform& p = console.platform;
  directOutput(console, state, lineBreak);
  directOutput(console, state, base::messageText(base::message::hitAnyKey).value_or(""));
  p.flush();
  p.pause();
  p.discardTypedAhead();
  p.waitKey();
  directOutput(console, state, lineBreak);
}

// The common closing sequence of every end.
int finishRun(console::Console& console, FrameState& state) {
  platform::Platform& p = console.platform;
  console::flushOutput(console);
  if (state.endCode < 0x9800) {
    if (state.endCode != 0 && console.facts.inputIsConsole && console.facts.outputIsConsole) {
      exitPrompt(console, state);
    }
    if (console.keyLine) {
      console.keyLine = false;
      console::drawBottomRow(console);
    }
    // The display is given back at the teletype's cursor, where the shell's
    // output goes on: behind the last character of a report, of "*Break*"
    // or of the exit prompt (the model's cursor follows only their line
    // ends, and never onto the bottom row); without one, at the model's
    // cursor, where the teletype would write next.
    if (!state.teletypeUsed) console::syncDisplayCursor(console);
    p.giveBack(p.displayCursor());
    p.setBreakChecking(state.savedBreakCheck);
  } else {
    p.giveBack(p.displayCursor());
  }
  return 0;
}

}  // namespace

std::string reportText(std::uint16_t code, std::uint16_t place) {
  std::string text(lineBreak);
  text += base::messageText(base::messageCodeOf(code))
              .value_or(base::messageText(base::message::unprintableError).value_or(""));
  if (code < 0x9400) text += base::messageText(base::message::in).value_or("");
  if (code < 0x9800) {
    text += base::messageText(base::message::module).value_or("");
    text += moduleName;
    text += base::messageText(base::message::atAddress).value_or("");
    text += hex4(quiz::place::codeBlock) + ":" + hex4(place);
  }
  text += lineBreak;
  return text;
}

std::optional<int> startProgram(platform::Platform& platform, const ProgramOptions& options) {
  const platform::SystemVersion version = platform.systemVersion();
  if (version.major < 2) return std::nullopt;

  console::Console console(platform);
  console.stringSpace = options.stringSpace;
  FrameState state;

  floatingPointStart(console, state);
  if (version.major == 2 && version.minor < 10) {
    state.endCode = base::message::requiresNewerSystem;
    directOutput(console, state, reportText(state.endCode, 0));
    return finishRun(console, state);
  }

  // Arithmetic faults are reported like any run-time error; the platform
  // adds the place, which only it can read inside its fault handler.
  const std::string divisionReport = reportText(base::error::divisionByZero, 0);
  const std::string overflowReport = reportText(base::error::overflow, 0);
  constexpr std::size_t placeAndLineEnd = 4 + 2;
  platform.takeOverFaults(
      std::string_view(divisionReport).substr(0, divisionReport.size() - placeAndLineEnd),
      std::string_view(overflowReport).substr(0, overflowReport.size() - placeAndLineEnd));
  console::openConsole(console);
  // From here the model's cursor leads: it starts where the teletype left
  // the display's.
  state.teletypeUsed = false;
  state.savedBreakCheck = platform.breakChecking();
  platform.setBreakChecking(false);

  quiz::QuizState quiz;
  quiz.reader.table =
      options.questionData.empty() ? quiz::storedQuestionData() : options.questionData;
  try {
    quiz::runQuiz(quiz, console);
  } catch (const base::NormalEnd&) {
    state.endCode = 0;
  } catch (const base::RuntimeError& error) {
    state.endCode = error.code;
    beginReport(console);
    directOutput(console, state, reportText(error.code, error.place));
  } catch (const base::BreakRequest&) {
    platform.discardTypedAhead();
    state.endCode = base::message::breakText;
    beginReport(console);
    directOutput(console, state, base::messageText(base::message::breakText).value_or(""));
  }
  return finishRun(console, state);
}

}  // namespace frame
