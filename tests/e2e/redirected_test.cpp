// The real binary with both standard streams redirected: byte-exact output.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/message_texts.h"
#include "support/program_run.h"
#include "support/quiz_script.h"

namespace {

using test_support::breakText;
using test_support::ProgramRun;
using test_support::redoFromStart;
using test_support::reportLine;

ProgramRun runProgram(const std::string& input, const std::vector<std::string>& environment = {}) {
  return test_support::runProgram(MVQ_BINARY, input, environment);
}

// Blanks are added on the right; resize also cuts a longer text, so the result has exactly `width`
// bytes.
std::string pad(const std::string& text, std::size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return padded;
}

// The whole expected output for these replies (each as typed, one per turn),
// the final line, and the score.
std::string expectedRun(const std::vector<std::string>& replies, const std::string& last,
                        int score) {
  std::string out = std::string(script::title) + "\r\n";
  // `replies` needs at least ten entries, since the index is not checked. Each turn is an empty
  // line, the two padded lines and the prompt with its reply.
  for (std::size_t i = 0; i < 10; ++i) {
    out += "\r\n" + pad(script::questions[i].text, 90) + "\r\n" +
           pad(script::questions[i].choices, 60) + "\r\n";
    out += "? " + replies[i] + "\r\n";
  }
  out += "Score:  " + std::to_string(score) + " /10\r\n";
  out += std::string(script::thanks) + "\r\n\r\n" + script::credit + "\r\n";
  // An empty `last` leaves "? " and the line end, which the tests with an empty final line rely
  // on.
  out += "? " + last + "\r\n";
  return out;
}

const std::vector<std::string>& perfect = script::rightAnswers;
// Each letter differs from the right one in its place (C B C A A B C B C A), and not just in case,
// so the expected score is 0.
const std::vector<std::string> allWrong = {"a", "a", "a", "b", "b", "a", "a", "a", "a", "b"};

// `end` follows the last reply too, so callers append the final line directly: "C" and "B" with
// "\n" give "C\nB\n".
std::string joined(const std::vector<std::string>& replies, const std::string& end) {
  std::string input;
  for (const std::string& r : replies) input += r + end;
  return input;
}

TEST(Redirected, PerfectRun) {
  ProgramRun run = runProgram(joined(perfect, "\n") + "bye\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expectedRun(perfect, "bye", 10));
}

TEST(Redirected, AllWrongRun) {
  ProgramRun run = runProgram(joined(allWrong, "\n") + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expectedRun(allWrong, "", 0));
}

TEST(Redirected, LineEndsCrLfLfAndCrGiveTheSameRun) {
  const std::string expected = expectedRun(perfect, "x", 10);
  // "\r\n" must count as one line end: counted as two, it would put an empty reply after every
  // answer. The expected output has "\r\n" whatever the input uses.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    ProgramRun run = runProgram(joined(perfect, end) + "x" + end);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, expected) << "line end of " << std::string(end).size() << " bytes";
  }
}

TEST(Redirected, RunWithRedo) {
  ProgramRun run = runProgram("c,d\n" + joined(perfect, "\n") + "\n");
  std::string expected = expectedRun(perfect, "", 10);
  const std::string firstPrompt = "? C\r\n";
  // Several replies are "C"; find returns the first, at question one. The refused line brings back
  // only the prompt, not the question, and costs no point.
  expected.replace(expected.find(firstPrompt), firstPrompt.size(),
                   "? c,d\r\n\r\n" + redoFromStart + "\r\n? C\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected);
}

TEST(Redirected, InputEndingEarlyReportsInputPastEndOfFile) {
  // "B" has no line end, so it is not taken as a reply: the expected second prompt stays empty.
  ProgramRun run = runProgram("C\nB");
  const std::string tail = "? C\r\n" + std::string("\r\n") + pad(script::questions[1].text, 90) +
                           "\r\n" + pad(script::questions[1].choices, 60) + "\r\n? \r\n" +
                           reportLine(base::error::inputPastEndOfFile, "");
  EXPECT_EQ(run.status, 0);
  ASSERT_NE(run.output.find(tail), std::string::npos) << run.output;
  // The tail above was built with an empty address, so the address is checked here: nine
  // characters and the line end make 11 bytes.
  EXPECT_EQ(run.output.substr(run.output.size() - 11), "0F3D:00A1\r\n");
}

TEST(Redirected, EmptyInputReportsAtTheFirstPrompt) {
  ProgramRun first = runProgram("");
  ProgramRun second = runProgram("");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.output, second.output);  // the same failure, the same place
  EXPECT_NE(first.output.find("? \r\n" + reportLine(base::error::inputPastEndOfFile, "0F3D:")),
            std::string::npos)
      << first.output;
}

TEST(Redirected, ByteThreeBreaksOff) {
  // The typed line reaches the file only when it is finished: "ab" never does.
  ProgramRun run = runProgram("C\nab\x03zz\n");
  EXPECT_EQ(run.status, 0);
  const std::string tail = pad(script::questions[1].choices, 60) + "\r\n? " + breakText;
  // With a shorter output the unsigned subtraction below would wrap and substr would throw.
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

TEST(Redirected, FinalInputBrokenOffInsteadOfNormalEnd) {
  // The byte 3 arrives at the last prompt, after ten full replies, so the score and the closing
  // lines are still expected.
  ProgramRun run = runProgram(joined(perfect, "\n") + "\x03");
  std::string expected = expectedRun(perfect, "", 10);
  expected.resize(expected.size() - 2);  // no line end after the final "? "
  EXPECT_EQ(run.output, expected + breakText);
}

}  // namespace

namespace {

TEST(RedirectedFrame, No87ValueComesFirstAndReportsAreByteExact) {
  ProgramRun run = runProgram("", {"NO87=  no coprocessor"});
  EXPECT_EQ(run.status, 0);
  // The value's leading blanks are dropped. The 30 bytes are 14 of text, 2 of line end, 13 of
  // title and its "\r".
  EXPECT_EQ(run.output.substr(0, 30), "no coprocessor\r\nMirvaket Quiz\r");
  // A value of blanks alone prints nothing, not even an empty line, and the lower-case name is not
  // taken for NO87.
  ProgramRun blanks = runProgram("", {"NO87=   ", "no87=x"});
  EXPECT_EQ(blanks.output.substr(0, 15), "Mirvaket Quiz\r\n");
}

}  // namespace

// Plumbing of POSIX shells that a file cannot give.
#ifndef _WIN32
namespace {

// Runs the program as `sh -c` would.
int runShell(const std::string& line) {
  int raw = std::system(line.c_str());
  // A shell that did not exit by itself gives -1, which cannot pass for the expected 0.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(FailingStreams, OutputToAClosedPipeOrAFullDeviceEndsNormally) {
  // The doubled backslashes leave \n for printf to expand. The last, empty line answers the final
  // prompt.
  const std::string replies = "printf 'C\\nB\\nC\\nA\\nA\\nB\\nC\\nB\\nC\\nA\\n\\n'";
  // The reader goes away at once; the program must neither die of SIGPIPE
  // nor hang. PIPESTATUS gives the program's own exit status.
  EXPECT_EQ(
      runShell("bash -c \"" + replies + " | '" MVQ_BINARY "' | true; exit \\${PIPESTATUS[1]}\""),
      0);
  // Writes to /dev/full fail with ENOSPC. The program is last in this pipeline, so the shell's
  // status is already its own.
  EXPECT_EQ(runShell(replies + " | '" MVQ_BINARY "' > /dev/full"), 0);
}

TEST(FailingStreams, InputThatFailsEndsLikeTheEndOfInput) {
  // A directory as standard input: every read fails with EISDIR.
  ProgramRun run;
  // A writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/mvq-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/out";
  EXPECT_EQ(runShell("'" MVQ_BINARY "' < /tmp > '" + out + "'"), 0);
  std::ifstream file(out, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_NE(content.str().find("? \r\n" + reportLine(base::error::inputPastEndOfFile, "0F3D:00A1") +
                               "\r\n"),
            std::string::npos)
      << content.str();
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

}  // namespace
#endif
