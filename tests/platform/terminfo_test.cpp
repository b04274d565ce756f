// Whether a terminal can place the cursor, from TERM and the terminal
// database's compiled entries.
#include "platform/posix/terminfo.h"

#include <gtest/gtest.h>

#include "support/terminfo_entry.h"

namespace platform::posix {
namespace {

using test_support::compiledEntry;
using test_support::TerminfoEntry;
using test_support::TerminfoFolder;

constexpr int cursorAddress = 10;
constexpr int clearScreen = 5;

struct EntryCase {
  const char* name;
  std::string entry;
  std::optional<bool> hasCursorAddress;
};

class CompiledEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(CompiledEntries, CursorAddressFoundOnlyWhereItIsSet) {
  EXPECT_EQ(entryHasCursorAddress(GetParam().entry), GetParam().hasCursorAddress);
}

std::string withCursorAddress(bool extended = false) {
  return compiledEntry({"vt|a terminal",
                        {{clearScreen, "\x1b[H\x1b[J"}, {cursorAddress, "\x1b[%i%p1%d;%p2%dH"}},
                        3,
                        extended});
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CompiledEntries,
    ::testing::Values(
        EntryCase{"WithCursorAddress", withCursorAddress(), true},
        EntryCase{"ExtendedNumbers", withCursorAddress(true), true},
        // Strings before cursor_address only, as the dumb entry has.
        EntryCase{"FewerStrings", compiledEntry({"dumb|80-column dumb tty", {{1, "\a"}}}), false},
        EntryCase{"Absent", compiledEntry({"tty|teletype", {{clearScreen, "\f"}, {12, "\n"}}}),
                  false},
        // -2: cancelled in the source (cup@).
        EntryCase{"Cancelled",
                  [] {
                    std::string e = compiledEntry({"tty", {{cursorAddress, "x"}}});
                    const std::size_t offsets = e.size() - 2 - 11 * 2;
                    e[offsets + 20] = '\xFE';
                    e[offsets + 21] = '\xFF';
                    return e;
                  }(),
                  false},
        EntryCase{"NotAnEntry", "#!/bin/sh\necho hello\n", std::nullopt},
        EntryCase{"CutShort", withCursorAddress().substr(0, 30), std::nullopt},
        EntryCase{"Empty", "", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(TerminfoFolders, OwnFolderThenHomeThenTheListThenTheSystems) {
  const std::vector<std::string> folders = terminfoFolders(
      {"HOME=/home/u", "TERMINFO_DIRS=/opt/a::/opt/b", "TERMINFO=/own", "PATH=/bin"});
  const std::vector<std::string> system = terminfoFolders({});
  ASSERT_FALSE(system.empty());
  std::vector<std::string> expected = {"/own", "/home/u/.terminfo", "/opt/a"};
  expected.insert(expected.end(), system.begin(), system.end());
  expected.push_back("/opt/b");
  expected.insert(expected.end(), system.begin(), system.end());
  EXPECT_EQ(folders, expected);
}

// A terminal can place the cursor unless TERM is unset or "dumb" or its
// entry has no cursor_address; a name without an entry is taken as one
// that can. The first folder with an entry of the name decides.
TEST(TerminalPlacesCursor, ByTermAndTheFirstEntryFound) {
  TerminfoFolder own({{"glass|a glass teletype", {{12, "\n"}}},
                      {"smart|a terminal", {{cursorAddress, "\x1b[%i%p1%d;%p2%dH"}}}});
  TerminfoFolder later({{"smart|a terminal", {}}, {"plain", {}}});
  const std::vector<std::string> environment = {"TERMINFO=" + own.path(),
                                                "TERMINFO_DIRS=" + later.path(), "HOME=/nowhere"};
  struct Case {
    const char* term;
    bool places;
  };
  for (const Case& c :
       {Case{"", false}, Case{"dumb", false}, Case{"glass", false}, Case{"smart", true},
        Case{"plain", false}, Case{"no-such-terminal", true}, Case{"../g/glass", true}}) {
    EXPECT_EQ(terminalPlacesCursor(c.term, environment), c.places) << "TERM=" << c.term;
  }
}

// The system's own entries, compiled by its terminal library's compiler:
// those it has of terminals with and without cursor addressing.
TEST(TerminalPlacesCursor, TheSystemsEntries) {
  const std::vector<std::string> environment = {"HOME=/nowhere"};
  int found = 0;
  for (const auto& [term, places] : {std::pair<const char*, bool>{"xterm", true},
                                     {"vt100", true},
                                     {"linux", true},
                                     {"tty33", false},
                                     {"glasstty", false},
                                     {"lpr", false},
                                     {"emacs", false}}) {
    const std::optional<bool> entry = terminfoHasCursorAddress(term, environment);
    if (!entry) continue;
    ++found;
    EXPECT_EQ(*entry, places) << term;
  }
  if (found == 0) GTEST_SKIP() << "no terminal database here";
}

}  // namespace
}  // namespace platform::posix
