// The key tables of the man page and the README, read from the documents,
// against the line editor: each row's keys do what its effect says and to
// insert mode what its column Insert says, every edit command has a row, and
// the two documents list the same keys. Each side's test then types the same
// names through its own key source (support/key_table.h).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/unwind.h"
#include "console/line_editor.h"
#include "platform/sim/sim_pc.h"
#include "support/key_table.h"

namespace {

using platform::Key;
using test_support::KeyTableRow;

// The keys as the simulated PC takes them: the key each name stands for.
TEST(DocumentedKeys, EachRowsKeysDoWhatItsEffectSays) {
  std::map<std::string, std::string> names;
  for (const auto& [document, rows] : test_support::documentedKeyTables()) {
    for (const KeyTableRow& row : rows) {
      for (const std::string& name : test_support::keyNamesOf(row)) names[name] = name;
    }
  }
  test_support::expectDocumentedKeys(names, test_support::keyNamed);
}

// "ends" turns insert mode off before the key acts, "keeps" leaves it on,
// "switches" turns it off from on; the README writes "ends it" and so on.
std::optional<bool> insertModeAfter(const std::string& insert) {
  if (insert == "ends" || insert == "ends it") return false;
  if (insert == "keeps" || insert == "keeps it") return true;
  if (insert == "switches" || insert == "switches it") return false;
  return std::nullopt;
}

// Each key fed in insert mode, in the middle of "ab cd", leaves insert mode
// as the row's column Insert says.
TEST(DocumentedKeys, EachRowsKeysDoToInsertModeWhatItsColumnSays) {
  for (const auto& [document, rows] : test_support::documentedKeyTables()) {
    for (const KeyTableRow& row : rows) {
      const std::optional<bool> wanted = insertModeAfter(row.insert);
      if (!wanted) {
        ADD_FAILURE() << document << " says of " << row.key << " and insert mode: " << row.insert;
        continue;
      }
      for (const std::string& name : test_support::keyNamesOf(row)) {
        const std::optional<Key> key = test_support::keyNamed(name);
        ASSERT_TRUE(key) << document << " names no key: " << name;
        platform::sim::SimPc pc;
        console::Console console(pc);
        console::openConsole(console);
        console::LineEditor editor = console::startLine(console);
        for (const char* before : {"a", "b", " ", "c", "d", "Left", "Left", "Ins"}) {
          console::feed(console, editor, console::translateKey(*test_support::keyNamed(before)));
        }
        ASSERT_TRUE(editor.insertMode);
        try {
          console::feed(console, editor, console::translateKey(*key));
        } catch (const base::BreakRequest&) {
        }
        EXPECT_EQ(editor.insertMode, *wanted)
            << name << " (" << document << ": " << row.insert << ")";
      }
    }
  }
}

// Every command of the editor's command table is the effect of a row, so
// that a command cannot be added without its key in the documents.
TEST(DocumentedKeys, EveryEditCommandHasARow) {
  for (const auto& [document, rows] : test_support::documentedKeyTables()) {
    std::set<test_support::Meaning> documented;
    for (const KeyTableRow& row : rows) {
      if (const auto meaning = test_support::documentedMeaning(row.effect)) {
        documented.insert(meaning->meaning);
      }
    }
    for (const console::EditCommandRow& command : console::editCommandTable()) {
      const console::KeyAction action{console::KeyAction::Kind::command,
                                      static_cast<std::uint8_t>(command.command)};
      const test_support::CodeMeaning meaning = test_support::meaningOf(action);
      EXPECT_TRUE(documented.contains(meaning.meaning))
          << document << " has no row for " << testing::PrintToString(meaning);
    }
  }
}

// The man page's table is the README's, row by row, but for the rows it
// gives in its text below the table instead (Ctrl+Backspace) and for a
// command in the README's column Also (`kill -INT`), which the man page
// gives under SIGNALS.
TEST(DocumentedKeys, TheManPageListsTheReadmesKeys) {
  const std::vector<KeyTableRow> manPage = test_support::manPageKeyTable();
  const std::vector<KeyTableRow> readme = test_support::readmeKeyTable();
  const std::string_view manText = test_support::manPageText;
  std::size_t m = 0;
  for (const KeyTableRow& row : readme) {
    if (m == manPage.size() || manPage[m].key != row.key) {
      EXPECT_TRUE(manText.find("\n" + row.key + " ") != std::string_view::npos)
          << "the man page has neither a row nor a sentence for " << row.key;
      continue;
    }
    const KeyTableRow& man = manPage[m++];
    EXPECT_EQ(man.also, row.also[0] == '`' ? "" : row.also) << row.key;
    EXPECT_EQ(test_support::documentedMeaning(man.effect),
              test_support::documentedMeaning(row.effect))
        << row.key << ": \"" << man.effect << "\", \"" << row.effect << "\"";
    EXPECT_EQ(insertModeAfter(man.insert), insertModeAfter(row.insert)) << row.key;
  }
  EXPECT_EQ(m, manPage.size()) << "the man page's rows from " << manPage[m].key
                               << " on are not the README's";
}

}  // namespace
