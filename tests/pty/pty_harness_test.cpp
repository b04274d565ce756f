// The pseudo-terminal harness's own limits: a wait whose state never comes
// ends at its deadline with a message, so that a test fails instead of
// hanging, and that message is the picture of the terminal, its keys typed
// by name.
#include "pty/pty_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

#include "pty/typed_keys.h"
#include "support/case_names.h"

namespace {

using test_support::PrintTo;
using namespace std::string_view_literals;

TEST(PtyHarness, SettleGivesUpOnAProgramThatNeverFallsQuiet) {
  pty_test::PtyTerminal t;
  t.start({.run = [] {
    for (;;) {
      if (write(STDOUT_FILENO, "x", 1) < 0) return 1;
    }
  }});
  try {
    t.settle(100, 500);
    ADD_FAILURE() << "settle returned while the program was still writing";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("still writing after 500 ms"));
  }
  EXPECT_FALSE(t.exited());
}

// A wait asserted with ASSERT_TRUE fails with the rows (blank ones in a
// run), the cursor and the keys typed by name, the terminal's answers among
// them as bytes; a wait whose state came is a
// success. The assertion result is made as ASSERT_TRUE makes it.
TEST(PtyHarness, AFailedWaitShowsTheScreenTheCursorAndTheKeys) {
  pty_test::PtyTerminal t({.rawMode = true});  // nothing typed is echoed
  t.start({.run = [] {
    // DECSCUSR 4, a steady underline, and DA, which the terminal answers.
    const std::string_view shown = "ready\r\n\x1b[4 q\x1b[c";
    if (write(STDOUT_FILENO, shown.data(), shown.size()) < 0) return 1;
    pause();
    return 0;
  }});
  const ::testing::AssertionResult came(t.waitUntil([&] { return t.cursor().shape == 2; }));
  EXPECT_TRUE(came);
  t.type(
      "\x15"
      "ab");
  t.type("\x1b[D\r");
  const ::testing::AssertionResult failed(t.waitForText("never shown", 20));
  EXPECT_FALSE(failed);
  for (const char* shown :
       {"the wait ended at its deadline", "    1 |ready\n    2 to 25 blank\n",
        "the cursor at row 2, column 1: an underline, steady\n", "the program runs",
        "oldest first, one typing a line:\n    the terminal's answer ESC[?1;2c\n"
        "    Ctrl+U \"ab\"\n    Left Enter\n"}) {
    EXPECT_THAT(failed.message(), testing::HasSubstr(shown));
  }
  t.signal(SIGKILL);
  EXPECT_TRUE(t.waitForExit());
  EXPECT_THAT(t.describe(), testing::HasSubstr("was ended by signal 9"));
}

// The keys of typed bytes by name, as an xterm and a kitty terminal send
// them; what names no key shows as its bytes.
struct TypedCase {
  const char* name;
  std::string_view bytes;
  const char* keys;
};

class TypedKeys : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedKeys, AreNamedAsTheDocumentsNameThem) {
  EXPECT_EQ(pty_test::keyNamesOf(GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TypedKeys,
    testing::Values(
        TypedCase{"TextAndControlCodes",
                  "\x15"
                  "abc de\r",
                  "Ctrl+U \"abc de\" Enter"},
        TypedCase{"XtermCursorKeys", "\x1b[D\x1b[1;5C\x1bOH\x1b[1;2F",
                  "Left Ctrl+Right Home Shift+End"},
        TypedCase{"TildeKeys", "\x1b[2~\x1b[3;5~\x1b[6~\x1b[24;2~", "Ins Ctrl+Del PgDn Shift+F12"},
        TypedCase{"FunctionKeys", "\x1bOP\x1b[1;5S\x1b[15~", "F1 Ctrl+F4 F5"},
        TypedCase{"KittyKeys", "\x1b[101;5u\x1b[27u\x1b[13;5u", "Ctrl+E Esc Ctrl+Enter"},
        TypedCase{"EscBeforeAKeyIsAlt",
                  "\x1b"
                  "a\x1b\x1b[A\x1b\xC3\xA9",
                  "Alt+'a' Alt+Up Alt+'\xC3\xA9'"},
        TypedCase{"EditingBytes", "\x7f\t\x08\x00"sv, "Backspace Tab Ctrl+H Ctrl+2"},
        TypedCase{"Utf8Text", "\xC3\xA9\xE2\x98\xBA", "\"\xC3\xA9\xE2\x98\xBA\""},
        TypedCase{"LoneEscAndAnswers", "\x1b\x1b[?62;22c\x1b", "Esc ESC[?62;22c Esc"},
        TypedCase{"ByteOfNoCharacter", "a\x81", "\"a\" byte 0x81"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
