// The editing keys of a real terminal on the quiz's first reply: each key as
// the terminal sends it, and after each what libvterm shows (the reply's row,
// the cursor's column and shape, the key line on the bottom row); then Enter
// and the second question.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pty/pty_harness.h"
#include "support/case_names.h"

namespace {

using test_support::PrintTo;

using pty_test::PtyTerminal;

constexpr int underline = 2;  // VTERM_PROP_CURSORSHAPE_UNDERLINE
constexpr int block = 1;      // VTERM_PROP_CURSORSHAPE_BLOCK

constexpr int replyRow = 6;
constexpr int bottomRow = 25;

// The key line of an 80-column screen: the numbers 1 to 10 at columns 1, 9,
// 17 and so on, every text field blank.
std::string shownKeyLine() {
  std::string row;
  for (int key = 1; key <= 10; ++key) {
    row.resize(static_cast<std::size_t>(8 * (key - 1)), ' ');
    row += std::to_string(key);
  }
  return row;
}

// What a terminal sends for each named key. An xterm sends Esc as a lone
// ESC, which the quiz takes as Esc once its escape delay has passed; a kitty
// terminal, asked for the protocol's disambiguate level, sends Esc and the
// Ctrl+letter keys as CSI ... u.
struct KeyBytes {
  const char* xterm;
  const char* kitty;
};

const std::map<std::string, KeyBytes> namedKeys = {
    {"Home", {"\x1b[H", "\x1b[H"}},
    {"End", {"\x1b[F", "\x1b[F"}},
    {"Left", {"\x1b[D", "\x1b[D"}},
    {"Right", {"\x1b[C", "\x1b[C"}},
    {"Ctrl+Left", {"\x1b[1;5D", "\x1b[1;5D"}},
    {"Ctrl+Right", {"\x1b[1;5C", "\x1b[1;5C"}},
    {"Ins", {"\x1b[2~", "\x1b[2~"}},
    {"Del", {"\x1b[3~", "\x1b[3~"}},
    {"Backspace", {"\x7f", "\x7f"}},
    {"Tab", {"\t", "\t"}},
    {"Enter", {"\r", "\r"}},
    {"Esc", {"\x1b", "\x1b[27u"}},
    {"Ctrl+E", {"\x05", "\x1b[101;5u"}},
    {"Ctrl+T", {"\x14", "\x1b[116;5u"}},
};

// The bytes for `keys`, where "{Name}" is a named key and every other
// character is typed as itself.
std::string bytesFor(const std::string& keys, bool kitty) {
  std::string bytes;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      bytes += keys[i];
      continue;
    }
    const std::size_t close = keys.find('}', i);
    const std::string name = keys.substr(i + 1, close - i - 1);
    const auto found = namedKeys.find(name);
    if (found == namedKeys.end()) {
      ADD_FAILURE() << "no bytes for the key " << name;
      return bytes;
    }
    bytes += kitty ? found->second.kitty : found->second.xterm;
    i = close;
  }
  return bytes;
}

// One step of the reply: the keys, then what the terminal shows once they
// are handled. The reply starts after "? " at column 3, so the cursor's
// column is 3 plus the edit position.
struct Step {
  const char* keys;
  const char* row;  // the reply's row, trailing blanks left out
  int column;
  int shape;
  bool keyLine;  // the bottom row shows the key line (else it is blank)
};

// "_" is no word character, so the word moves stop on either side of it.
const Step steps[] = {
    {"abc de_f9 g", "? abc de_f9 g", 14, underline, false},
    {"{Ctrl+Left}", "? abc de_f9 g", 13, underline, false},
    {"{Ctrl+Left}", "? abc de_f9 g", 10, underline, false},
    {"{Ctrl+Left}", "? abc de_f9 g", 7, underline, false},
    {"{Ctrl+Right}", "? abc de_f9 g", 10, underline, false},
    {"{Home}", "? abc de_f9 g", 3, underline, false},
    {"{Ctrl+Right}", "? abc de_f9 g", 7, underline, false},
    {"{End}", "? abc de_f9 g", 14, underline, false},
    {"{Left}", "? abc de_f9 g", 13, underline, false},
    {"{Right}", "? abc de_f9 g", 14, underline, false},
    // Right at the end enters a blank; Backspace takes it away.
    {"{Right}", "? abc de_f9 g", 15, underline, false},
    {"{Backspace}", "? abc de_f9 g", 14, underline, false},
    {"{Home}", "? abc de_f9 g", 3, underline, false},
    {"{Ins}", "? abc de_f9 g", 3, block, false},
    {"X", "? Xabc de_f9 g", 4, block, false},
    // Del, Tab and Ctrl+T leave insert mode on.
    {"{Del}", "? Xbc de_f9 g", 4, block, false},
    {"{Tab}", "? X       bc de_f9 g", 11, block, false},
    {"{Ctrl+T}", "? X       bc de_f9 g", 11, block, true},
    // Left turns it off: Y overwrites the blank before "bc".
    {"{Left}", "? X       bc de_f9 g", 10, underline, true},
    {"Y", "? X      Ybc de_f9 g", 11, underline, true},
    {"{Ctrl+E}", "? X      Y", 11, underline, true},
    {"{Backspace}", "? X", 10, underline, true},
    {"{Ins}", "? X", 10, block, true},
    // Esc empties the line, turns insert mode off and goes back after "? ".
    {"{Esc}", "?", 3, underline, true},
    {"C", "? C", 4, underline, true},
};

struct Terminal {
  const char* name;
  bool kitty;
};

class EditorKeys : public ::testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    terminal_ = std::make_unique<PtyTerminal>(
        pty_test::TerminalOptions{.rows = 25, .columns = 80, .kittyKeyboard = GetParam().kitty});
    terminal_->start({.arguments = {MVQ_BINARY}});
  }
  PtyTerminal& t() { return *terminal_; }

  bool shows(int row, const std::string& text, int column, int shape, bool keyLine) {
    const pty_test::Cursor c = t().cursor();
    return c.visible && c.row == row && c.column == column && c.shape == shape &&
           t().row(row) == text && t().row(bottomRow) == (keyLine ? shownKeyLine() : "");
  }

  std::string state(int row) {
    const pty_test::Cursor c = t().cursor();
    return "row " + std::to_string(row) + " \"" + t().row(row) + "\", cursor " +
           std::to_string(c.row) + "," + std::to_string(c.column) + " shape " +
           std::to_string(c.shape) + (c.visible ? "" : " hidden") + ", bottom row \"" +
           t().row(bottomRow) + "\"";
  }

  std::unique_ptr<PtyTerminal> terminal_;
};

// Each step's expected picture differs from the one before, so that waiting
// for it means the step's keys were handled.
TEST_P(EditorKeys, EachKeyShowsItsEditAndEnterGoesOnToTheNextQuestion) {
  ASSERT_TRUE(t().waitUntil([&] { return shows(replyRow, "?", 3, underline, false); }))
      << state(replyRow);
  const Step* before = nullptr;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    if (before != nullptr) {
      ASSERT_FALSE(std::string(before->row) == step.row && before->column == step.column &&
                   before->shape == step.shape && before->keyLine == step.keyLine)
          << "a step that changes nothing cannot be waited for";
    }
    t().type(bytesFor(step.keys, GetParam().kitty));
    ASSERT_TRUE(t().waitUntil([&] {
      return shows(replyRow, step.row, step.column, step.shape, step.keyLine);
    })) << "expected \""
        << step.row << "\" at column " << step.column << ", shown " << state(replyRow);
    before = &step;
  }
  EXPECT_EQ(t().bells(), 0);

  // Enter takes the reply; the second question follows, its prompt on row 11,
  // and the key line stays until Ctrl+T is pressed during the next line.
  t().type(bytesFor("{Enter}", GetParam().kitty));
  ASSERT_TRUE(t().waitUntil([&] { return shows(11, "?", 3, underline, true); })) << state(11);
  EXPECT_EQ(t().row(replyRow), "? C");
  EXPECT_EQ(t().row(8), "2. What is the chemical symbol of gold?");
  EXPECT_EQ(t().row(10), "[A] Ag [B] Au [C] Gd");
  t().type(bytesFor("{Ctrl+T}", GetParam().kitty));
  ASSERT_TRUE(t().waitUntil([&] { return shows(11, "?", 3, underline, false); })) << state(11);
  EXPECT_EQ(t().bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditorKeys,
                         ::testing::Values(Terminal{"Xterm", false}, Terminal{"Kitty", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
