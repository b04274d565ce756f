// The key tables of the man page and the README, read from the documents
// themselves, and what each row's keys must do in a line being edited: the
// meaning its effect names, in the words of code_meaning.h. Each side's test
// types every key the tables name through its own key source and holds what
// the line editor makes of it against the row, so that a key added to or
// changed in a document fails on every side that does not give it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/line_editor.h"
#include "support/code_meaning.h"
#include "support/documents.h"
#include "support/key_names.h"

namespace test_support {

// One row of a key table: the key, the other key that does the same
// ("Also"; empty, or a command in backticks, which is no key), what it does,
// and what it does to insert mode ("ends", "keeps" or "switches"; the README
// adds " it").
struct KeyTableRow {
  std::string key;
  std::string also;
  std::string effect;
  std::string insert;
};

namespace key_table_detail {

inline std::vector<std::string> split(std::string_view line, char separator) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t at = line.find(separator); at != std::string_view::npos;
       at = line.find(separator, start)) {
    cells.emplace_back(line.substr(start, at - start));
    start = at + 1;
  }
  cells.emplace_back(line.substr(start));
  return cells;
}

inline std::string trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

// The text of a man page's cell: roff's \e is a backslash, \- a minus.
inline std::string unescaped(std::string_view roff) {
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size() && (roff[i + 1] == 'e' || roff[i + 1] == '-')) {
      text += roff[i + 1] == 'e' ? '\\' : '-';
      ++i;
    } else {
      text += roff[i];
    }
  }
  return text;
}

inline std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> all;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    all.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return all;
}

}  // namespace key_table_detail

// The table of the man page's section KEYS: tab-separated rows between .TS
// and .TE, after the format line and the heading.
inline std::vector<KeyTableRow> manPageKeyTable() {
  using namespace key_table_detail;
  std::vector<KeyTableRow> rows;
  const std::size_t section = manPageText.find("\n.SH KEYS\n");
  if (section == std::string_view::npos) return rows;
  std::string_view text = manPageText.substr(section);
  text = text.substr(0, text.find("\n.TE"));
  text.remove_prefix(std::min(text.size(), text.find("\n.TS\n")));
  const std::vector<std::string_view> all = lines(text);
  for (std::size_t i = 4; i < all.size(); ++i) {  // past "", .TS, the format, the heading
    const std::vector<std::string> cells = split(unescaped(all[i]), '\t');
    if (cells.size() != 4) {
      ADD_FAILURE() << "the man page's key table has a row of " << cells.size()
                    << " cells: " << all[i];
      continue;
    }
    rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return rows;
}

// The first table of the README's section "Keys": its rows after the
// heading and the line under it, up to the first line that is no row.
inline std::vector<KeyTableRow> readmeKeyTable() {
  using namespace key_table_detail;
  std::vector<KeyTableRow> rows;
  const std::vector<std::string_view> all = lines(readmeKeysText);
  std::size_t i = 0;
  while (i < all.size() && all[i].substr(0, 6) != "| Key ") ++i;
  for (i += 2; i < all.size() && !all[i].empty() && all[i][0] == '|'; ++i) {
    const std::vector<std::string> cells = split(all[i], '|');
    if (cells.size() != 6) {
      ADD_FAILURE() << "the README's key table has a row of " << cells.size() - 2
                    << " cells: " << all[i];
      continue;
    }
    rows.push_back({trimmed(cells[1]), trimmed(cells[2]), trimmed(cells[3]), trimmed(cells[4])});
  }
  return rows;
}

// The two tables, each with the document's name for failure messages.
inline std::vector<std::pair<std::string, std::vector<KeyTableRow>>> documentedKeyTables() {
  return {{"the man page", manPageKeyTable()}, {"the README", readmeKeyTable()}};
}

// What a row's effect means: written from the documents' words, apart from
// the editor's tables. A cell may say more after these words ("one character
// right; at the end of the line, a blank"). None for words not known here.
inline std::optional<CodeMeaning> documentedMeaning(std::string_view effect) {
  const std::array<std::pair<std::string_view, CodeMeaning>, 17> effects{{
      {"finish the line", {Meaning::finishLine}},
      {"delete the character before the cursor", {Meaning::deleteLeft}},
      {"delete the character under the cursor", {Meaning::deleteAtCursor}},
      {"empty the line", {Meaning::eraseLine}},
      {"delete to the end of the line", {Meaning::eraseToEnd}},
      {"to the start of the line", {Meaning::cursorHome}},
      {"to the end of the line", {Meaning::cursorEnd}},
      {"one character left", {Meaning::cursorLeft}},
      {"one character right", {Meaning::cursorRight}},
      {"one word left", {Meaning::wordLeft}},
      {"one word right", {Meaning::wordRight}},
      {"blanks to the next multiple of 8", {Meaning::tabToStop}},
      {"switch insert and overwrite mode", {Meaning::toggleInsert}},
      {"show or hide the key line", {Meaning::toggleKeyLine}},
      {"nothing", {Meaning::ignoreLineFeed}},
      {"break off", {Meaning::breakInput}},
      {"enters the character 127", {Meaning::enters, 127}},
  }};
  for (const auto& [words, meaning] : effects) {
    if (effect.substr(0, words.size()) == words) return meaning;
  }
  return std::nullopt;
}

// The names of a row that name keys: the key, and the other key when there is
// one (a command in backticks is none).
inline std::vector<std::string> keyNamesOf(const KeyTableRow& row) {
  std::vector<std::string> names{row.key};
  if (!row.also.empty() && row.also[0] != '`') names.push_back(row.also);
  return names;
}

// What the editor makes of a key or a byte, in the key table's words.
inline CodeMeaning meaningOf(console::KeyAction action) {
  using console::EditCommand;
  using Kind = console::KeyAction::Kind;
  switch (action.kind) {
    case Kind::character: return {Meaning::enters, action.value};
    case Kind::noUse: return {Meaning::beeps};
    case Kind::noUseSilent:
    case Kind::dropped: return {Meaning::nothing};
    case Kind::command: break;
  }
  switch (static_cast<EditCommand>(action.value)) {
    case EditCommand::wordLeft: return {Meaning::wordLeft};
    case EditCommand::breakInput: return {Meaning::breakInput};
    case EditCommand::eraseToEnd: return {Meaning::eraseToEnd};
    case EditCommand::wordRight: return {Meaning::wordRight};
    case EditCommand::deleteLeft: return {Meaning::deleteLeft};
    case EditCommand::tabToStop: return {Meaning::tabToStop};
    case EditCommand::ignoreLineFeed: return {Meaning::ignoreLineFeed};
    case EditCommand::cursorHome: return {Meaning::cursorHome};
    case EditCommand::finishLine: return {Meaning::finishLine};
    case EditCommand::cursorEnd: return {Meaning::cursorEnd};
    case EditCommand::toggleInsert: return {Meaning::toggleInsert};
    case EditCommand::toggleKeyLine: return {Meaning::toggleKeyLine};
    case EditCommand::eraseLine: return {Meaning::eraseLine};
    case EditCommand::cursorRight: return {Meaning::cursorRight};
    case EditCommand::cursorLeft: return {Meaning::cursorLeft};
    case EditCommand::deleteAtCursor: return {Meaning::deleteAtCursor};
  }
  ADD_FAILURE() << "command " << int(action.value) << " has no name";
  return {Meaning::nothing};
}

// Every key that the man page's and the README's key tables name, typed on
// one side: `inputs` holds, by the documents' name, what the side's key
// source receives for the key, and `keyOf` is that key source. Each key
// must reach the line editor as the key its row's effect means. A name with
// no input fails, so that a key added to a document needs each side's input.
template <typename Input, typename KeySource>
void expectDocumentedKeys(const std::map<std::string, Input>& inputs, KeySource keyOf) {
  for (const auto& [document, rows] : documentedKeyTables()) {
    EXPECT_FALSE(rows.empty()) << "no key table in " << document;
    for (const KeyTableRow& row : rows) {
      const std::optional<CodeMeaning> wanted = documentedMeaning(row.effect);
      if (!wanted) {
        ADD_FAILURE() << document << " gives " << row.key << " an effect not known here: \""
                      << row.effect << "\"";
        continue;
      }
      for (const std::string& name : keyNamesOf(row)) {
        const auto input = inputs.find(name);
        if (input == inputs.end()) {
          ADD_FAILURE() << document << " names the key " << name << ", for which this side's "
                        << "test has no input";
          continue;
        }
        const std::optional<platform::Key> key = keyOf(input->second);
        if (!key) {
          ADD_FAILURE() << name << " (" << document << ": " << row.effect
                        << ") gives no key on this side";
          continue;
        }
        EXPECT_EQ(meaningOf(console::translateKey(*key)), *wanted)
            << name << " (" << document << ": " << row.effect << ") comes as " << keyName(*key);
      }
    }
  }
}

}  // namespace test_support
