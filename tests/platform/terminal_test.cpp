// The rules that decide from a terminal what the display is, raw input's
// mode, and the undo stack's order.
#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/posix/cp437.h"
#include "platform/posix/undo_stack.h"

namespace platform::posix {
namespace {

// Plain values go into the functions under test and the results are compared: a terminal's size,
// TERM, environment strings or a termios struct. No test here opens a terminal. The undo stack
// test does use a real descriptor, a pipe that it reads back to see exactly what was written and
// in which order.
struct SizeCase {
  TerminalSize terminal;
  // Empty when the terminal is too small for a display.
  std::optional<DisplaySize> display;
};

class DisplaySizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DisplaySizes, WidthAndHeightFromTheTerminal) {
  EXPECT_EQ(displaySizeFor(GetParam().terminal), GetParam().display);
}

// The cases sit on both sides of each step. 79 columns give a 40-wide display and 80 give 80; 49
// rows give 43 and 50 give 50. At 24 rows or fewer the height is the terminal's own, down to 5.
INSTANTIATE_TEST_SUITE_P(
    Terminals, DisplaySizes,
    ::testing::Values(
        SizeCase{{80, 25}, DisplaySize{80, 25}},
        SizeCase{{80, 24}, DisplaySize{80, 24}},  // text area rows 1 to 23
        SizeCase{{200, 60}, DisplaySize{80, 50}}, SizeCase{{132, 50}, DisplaySize{80, 50}},
        SizeCase{{100, 49}, DisplaySize{80, 43}}, SizeCase{{100, 43}, DisplaySize{80, 43}},
        SizeCase{{100, 42}, DisplaySize{80, 25}}, SizeCase{{79, 30}, DisplaySize{40, 25}},
        SizeCase{{40, 5}, DisplaySize{40, 5}}, SizeCase{{39, 25}, std::nullopt},
        SizeCase{{80, 4}, std::nullopt}),
    [](const auto& testInfo) {
      const TerminalSize& size = testInfo.param.terminal;
      // GoogleTest needs names that are unique and alphanumeric, so a size may be listed only
      // once.
      return "Columns" + std::to_string(size.columns) + "Rows" + std::to_string(size.rows);
    });

TEST(Refusal, TooSmallTerminalsAreOneLine) {
  EXPECT_FALSE(refusalFor({80, 24}));
  EXPECT_FALSE(refusalFor({40, 5}));
  for (const TerminalSize size : {TerminalSize{39, 25}, TerminalSize{80, 4}}) {
    std::optional<std::string> refusal = refusalFor(size);
    ASSERT_TRUE(refusal) << size.columns << " x " << size.rows;
    EXPECT_EQ(refusal->find('\n'), std::string::npos);
    EXPECT_EQ(refusal->rfind("mirvaket-quiz: ", 0), 0u);
  }
  EXPECT_NE(refusalFor({30, 20})->find("30 columns and 20 rows"), std::string::npos);
}

TEST(Locale, FirstSetOfLcAllLcCtypeAndLangDecidesWhetherItIsUtf8) {
  auto utf8 = [](const std::vector<std::string>& environment) {
    return isUtf8Codeset(localeCodeset(environment));
  };
  EXPECT_TRUE(utf8({"LANG=en_US.UTF-8"}));
  EXPECT_TRUE(utf8({"LANG=de_DE.utf8"}));
  EXPECT_TRUE(utf8({"LC_CTYPE=C.UTF-8", "LANG=C"}));
  EXPECT_FALSE(utf8({"LC_ALL=C", "LANG=en_US.UTF-8"}));
  EXPECT_TRUE(utf8({"LC_ALL=", "LANG=en_US.UTF-8"}));  // set but empty: not chosen
  EXPECT_FALSE(utf8({"LANG=en_US.ISO-8859-1"}));
  EXPECT_FALSE(utf8({}));
}

TEST(RawInput, KeysArriveUnchangedAndOutputIsNotTranslated) {
  termios cooked = {};
  cooked.c_iflag = ICRNL | IXON | IXOFF | BRKINT | ISTRIP | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  // Starts from seven bits with parity, so the eight-bit check below passes only if the size field
  // is really replaced.
  cooked.c_cflag = CS7 | PARENB | CREAD;
  cooked.c_lflag = ECHO | ECHOE | ICANON | ISIG | IEXTEN;
  cooked.c_cc[VERASE] = 127;
  const termios raw = rawInputMode(cooked);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF | BRKINT | ISTRIP), 0u);
  EXPECT_NE(raw.c_iflag & IUTF8, 0u);  // left as found
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
  EXPECT_NE(raw.c_cflag & CREAD, 0u);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  // With VMIN 1 and VTIME 0, a read blocks until at least one byte is there and never times out.
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VERASE], 127);  // Backspace is still told by it

  // A terminal that is only the screen keeps its signal keys as found.
  const termios screen = screenOnlyMode(cooked);
  EXPECT_EQ(screen.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), static_cast<tcflag_t>(ISIG));
  EXPECT_EQ(screen.c_oflag & OPOST, 0u);
  // Without ISIG beforehand it must stay off, which shows the flag is carried over and not forced
  // on.
  cooked.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  EXPECT_EQ(screenOnlyMode(cooked).c_lflag & ISIG, 0u);
}

// The transcript's mode from what a terminal may be found in: a shell's
// usual mode, one a crashed program left raw, and an editor's buffer with
// its echo off. The terminal edits every line and sends Ctrl+C's signal;
// Enter ends the line as LF; the echo and the output stay as found.
TEST(TranscriptMode, LineEditingAndSignalsOnEchoAndOutputAsFound) {
  termios shell = {};
  shell.c_iflag = ICRNL | IXON | IUTF8;
  shell.c_oflag = OPOST | ONLCR;
  shell.c_lflag = ECHO | ECHOE | ECHOK | ECHOCTL | ICANON | ISIG | IEXTEN;
  termios leftRaw = rawInputMode(shell);
  leftRaw.c_iflag |= IGNCR;
  termios buffer = shell;
  buffer.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHOCTL);
  buffer.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  buffer.c_iflag |= INLCR;
  for (const termios& found : {shell, leftRaw, buffer}) {
    const termios mode = transcriptMode(found);
    const tcflag_t echo = ECHO | ECHOE | ECHOK | ECHOCTL;
    EXPECT_EQ(mode.c_lflag & (ICANON | ISIG | IEXTEN),
              static_cast<tcflag_t>(ICANON | ISIG | IEXTEN));
    EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR), static_cast<tcflag_t>(ICRNL));
    EXPECT_EQ(mode.c_lflag & echo, found.c_lflag & echo);
    EXPECT_EQ(mode.c_oflag, found.c_oflag);
    EXPECT_EQ(mode.c_iflag & IUTF8, found.c_iflag & IUTF8);
  }
  // A shell's usual mode is the transcript's already.
  const termios same = transcriptMode(shell);
  EXPECT_EQ(same.c_iflag, shell.c_iflag);
  EXPECT_EQ(same.c_lflag, shell.c_lflag);
}

TEST(UndoStack, RunsInReverseInOneWriteFollowedByThePlacement) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    // The stack is destroyed while the pipe is still open, so a second run of the undo bytes would
    // show in the read.
    UndoStack undo(ends[1]);
    undo.pushBytes("<kitty off>");
    undo.pushBytes("<cursor shown>");
    undo.pushBytes("<region reset>");
    // Looking at the bytes does not consume them: run still writes them all.
    EXPECT_EQ(undo.undoBytes(), "<region reset><cursor shown><kitty off>");
    undo.run("<cursor placed>");
    EXPECT_TRUE(undo.empty());
  }
  // With the write end closed, reading an empty pipe returns 0 instead of blocking.
  close(ends[1]);
  char buffer[256];
  const ssize_t got = read(ends[0], buffer, sizeof buffer);
  close(ends[0]);
  // A failed read returns -1, which is raised to 0 before the cast would make it a huge length.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
            "<region reset><cursor shown><kitty off><cursor placed>");
}

TEST(LocaleCodeset, NamedByTheFirstSetVariable) {
  struct Case {
    std::vector<std::string> environment;
    std::string codeset;
  };
  const Case cases[] = {
      {{}, "ANSI_X3.4-1968"},
      {{"LANG=C"}, "ANSI_X3.4-1968"},
      {{"LANG=POSIX"}, "ANSI_X3.4-1968"},
      {{"LANG=C.UTF-8"}, "UTF-8"},
      // Not installed here: the set the name gives.
      {{"LANG=xx_YY.ISO-8859-1"}, "ISO-8859-1"},
      {{"LANG=xx_YY.ISO-8859-15@euro"}, "ISO-8859-15"},
      {{"LANG=xx_YY.utf8@euro"}, "UTF-8"},
      {{"LANG=xx_YY.@euro"}, "ANSI_X3.4-1968"},
      {{"LANG=xx_YY"}, "ANSI_X3.4-1968"},
      // LC_ALL before LC_CTYPE before LANG; an empty one does not count.
      {{"LANG=C.UTF-8", "LC_CTYPE=xx_YY.KOI8-R"}, "KOI8-R"},
      {{"LC_ALL=xx_YY.CP1252", "LC_CTYPE=C.UTF-8", "LANG=C.UTF-8"}, "CP1252"},
      {{"LC_ALL=", "LANG=xx_YY.CP1252"}, "CP1252"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localeCodeset(c.environment), c.codeset) << ::testing::PrintToString(c.environment);
  }
}

}  // namespace
}  // namespace platform::posix
