#include "console/line_editor.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "base/control_codes.h"
#include "base/unwind.h"
#include "console/screen.h"

namespace console {

namespace {

using Kind = KeyAction::Kind;
using Cmd = EditCommand;
using platform::KeyName;
namespace control = base::control;

constexpr std::size_t none = std::string::npos;

constexpr KeyAction character(std::uint8_t c) {
  return {Kind::character, c};
}
constexpr KeyAction command(EditCommand c) {
  return {Kind::command, static_cast<std::uint8_t>(c)};
}
constexpr KeyAction noUse() {
  return {Kind::noUse, 0};
}
constexpr KeyAction noUseSilent() {
  return {Kind::noUseSilent, 0};
}
constexpr KeyAction dropped() {
  return {Kind::dropped, 0};
}

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// --- The model ---------------------------------------------------------------
//
// Everything in this part changes only the line, the edit position and insert
// mode, and notes where the line changed; none of it draws.

void markChanged(LineEditor& e, std::size_t position) {
  e.changedFrom = std::min(e.changedFrom, position);
}

// Enters `text` at the edit position: inserted in insert mode, over the line
// from the edit position in overwrite mode (the line grows as far as it
// reaches past the end). False, with the line unchanged, when the line would
// pass 255 characters: the whole text is refused.
bool enterText(LineEditor& e, std::string_view text) {
  const std::size_t n = text.size();
  const std::size_t oldLength = e.inputLine.size();
  const std::size_t newLength =
      e.insertMode ? oldLength + n : std::max(oldLength, e.editPosition + n);
  if (newLength > maxLineLength) return false;
  if (e.insertMode) {
    e.inputLine.insert(e.editPosition, text);
  } else {
    if (newLength > oldLength) e.inputLine.resize(newLength);
    std::copy(text.begin(), text.end(),
              e.inputLine.begin() + static_cast<std::ptrdiff_t>(e.editPosition));
  }
  markChanged(e, e.editPosition);
  e.editPosition += n;
  return true;
}

// The edit commands, one operation each, in the order of the command table.

CommandOutcome wordLeft(LineEditor& e) {
  std::size_t p = e.editPosition;
  while (p > 0 && !isWordCharacter(e.inputLine[p - 1])) --p;
  while (p > 0 && isWordCharacter(e.inputLine[p - 1])) --p;
  e.editPosition = p;
  return CommandOutcome::none;
}

// To the end first, so that the screen shows the whole text before "*Break*".
CommandOutcome breakInput(LineEditor& e) {
  e.editPosition = e.inputLine.size();
  return CommandOutcome::breakOff;
}

CommandOutcome eraseToEnd(LineEditor& e) {
  e.inputLine.erase(e.editPosition);
  markChanged(e, e.editPosition);
  return CommandOutcome::none;
}

CommandOutcome wordRight(LineEditor& e) {
  std::size_t p = e.editPosition;
  const std::size_t end = e.inputLine.size();
  while (p < end && isWordCharacter(e.inputLine[p])) ++p;
  while (p < end && !isWordCharacter(e.inputLine[p])) ++p;
  e.editPosition = p;
  return CommandOutcome::none;
}

CommandOutcome ignoreLineFeed(LineEditor&) {
  return CommandOutcome::none;
}

// Home writes the line again from the edit position to its end before the
// cursor goes back to the start, as the PC's editor shows it: the rest of
// the line counts as changed.
CommandOutcome cursorHome(LineEditor& e) {
  markChanged(e, e.editPosition);
  e.editPosition = 0;
  return CommandOutcome::none;
}

CommandOutcome finishLine(LineEditor& e) {
  e.editPosition = e.inputLine.size();
  return CommandOutcome::finished;
}

CommandOutcome cursorEnd(LineEditor& e) {
  e.editPosition = e.inputLine.size();
  return CommandOutcome::none;
}

CommandOutcome eraseLine(LineEditor& e) {
  e.inputLine.clear();
  e.editPosition = 0;
  markChanged(e, 0);
  return CommandOutcome::none;
}

// At the end of the line: a blank, as the space bar in overwrite mode (insert
// mode is already off).
CommandOutcome cursorRight(LineEditor& e) {
  if (e.editPosition < e.inputLine.size()) {
    ++e.editPosition;
    return CommandOutcome::none;
  }
  return enterText(e, " ") ? CommandOutcome::none : CommandOutcome::bell;
}

CommandOutcome cursorLeft(LineEditor& e) {
  if (e.editPosition > 0) --e.editPosition;
  return CommandOutcome::none;
}

// At position 0 the character under the cursor goes instead, if there is one.
CommandOutcome deleteLeft(LineEditor& e) {
  if (e.editPosition > 0) {
    --e.editPosition;
  } else if (e.inputLine.empty()) {
    return CommandOutcome::none;
  }
  e.inputLine.erase(e.editPosition, 1);
  markChanged(e, e.editPosition);
  return CommandOutcome::none;
}

// Blanks, in the current mode, up to the next multiple of 8 from the start of
// the line: one batch, taken or refused whole.
CommandOutcome tabToStop(LineEditor& e) {
  const std::string blanks(8 - e.editPosition % 8, ' ');
  return enterText(e, blanks) ? CommandOutcome::none : CommandOutcome::bell;
}

CommandOutcome toggleInsert(LineEditor& e) {
  e.insertMode = !e.insertMode;
  return CommandOutcome::none;
}

CommandOutcome toggleKeyLine(LineEditor&) {
  return CommandOutcome::toggleKeyLine;
}

CommandOutcome deleteAtCursor(LineEditor& e) {
  if (e.editPosition >= e.inputLine.size()) return CommandOutcome::none;
  e.inputLine.erase(e.editPosition, 1);
  markChanged(e, e.editPosition);
  return CommandOutcome::none;
}

// The command table. The first eleven turn insert mode off before they act;
// the last five leave it as it is (toggleInsert flips it).
constexpr bool endsInsert = false;
constexpr bool keepsInsert = true;
constexpr std::array<EditCommandRow, 16> commands{{
    {Cmd::wordLeft, wordLeft, endsInsert},
    {Cmd::breakInput, breakInput, endsInsert},
    {Cmd::eraseToEnd, eraseToEnd, endsInsert},
    {Cmd::wordRight, wordRight, endsInsert},
    {Cmd::ignoreLineFeed, ignoreLineFeed, endsInsert},
    {Cmd::cursorHome, cursorHome, endsInsert},
    {Cmd::finishLine, finishLine, endsInsert},
    {Cmd::cursorEnd, cursorEnd, endsInsert},
    {Cmd::eraseLine, eraseLine, endsInsert},
    {Cmd::cursorRight, cursorRight, endsInsert},
    {Cmd::cursorLeft, cursorLeft, endsInsert},
    {Cmd::deleteLeft, deleteLeft, keepsInsert},
    {Cmd::tabToStop, tabToStop, keepsInsert},
    {Cmd::toggleInsert, toggleInsert, keepsInsert},
    {Cmd::toggleKeyLine, toggleKeyLine, keepsInsert},
    {Cmd::deleteAtCursor, deleteAtCursor, keepsInsert},
}};

const EditCommandRow* commandRow(std::uint8_t code) {
  for (const EditCommandRow& row : commands) {
    if (static_cast<std::uint8_t>(row.command) == code) return &row;
  }
  return nullptr;
}

// --- Key translation -----------------------------------------------------------

// The keys that give no character, as the key table lists them. A row holds
// when the key is one of `first` to `last` and one of the modifiers
// `withAnyOf` is held (any state of the modifiers, for `always`); the first
// row that holds decides, and a key that no row holds is dropped.
struct KeyRow {
  KeyName first;
  KeyName last;
  std::uint8_t withAnyOf;
  KeyAction action;
};

constexpr std::uint8_t always = platform::mod::none;
constexpr std::uint8_t shift = platform::mod::shift;
constexpr std::uint8_t ctrl = platform::mod::ctrl;
constexpr std::uint8_t alt = platform::mod::alt;

constexpr KeyRow key(KeyName name, std::uint8_t withAnyOf, KeyAction action) {
  return {name, name, withAnyOf, action};
}
constexpr KeyRow keys(KeyName first, KeyName last, std::uint8_t withAnyOf, KeyAction action) {
  return {first, last, withAnyOf, action};
}

constexpr KeyRow namedKeys[] = {
    key(KeyName::enter, alt, dropped()),
    key(KeyName::enter, ctrl, command(Cmd::ignoreLineFeed)),
    key(KeyName::enter, always, command(Cmd::finishLine)),
    key(KeyName::escape, alt, dropped()),
    key(KeyName::escape, always, command(Cmd::eraseLine)),
    key(KeyName::backspace, alt, dropped()),
    key(KeyName::backspace, ctrl, character(127)),
    key(KeyName::backspace, always, command(Cmd::deleteLeft)),
    key(KeyName::tab, ctrl | alt, dropped()),
    key(KeyName::tab, shift, noUse()),
    key(KeyName::tab, always, command(Cmd::tabToStop)),
    key(KeyName::insert, ctrl | alt, dropped()),
    key(KeyName::insert, always, command(Cmd::toggleInsert)),
    key(KeyName::del, ctrl | alt, dropped()),
    key(KeyName::del, always, command(Cmd::deleteAtCursor)),
    key(KeyName::home, alt, dropped()),
    key(KeyName::home, ctrl, noUse()),
    key(KeyName::home, always, command(Cmd::cursorHome)),
    key(KeyName::end, alt, dropped()),
    key(KeyName::end, ctrl, command(Cmd::eraseToEnd)),
    key(KeyName::end, always, command(Cmd::cursorEnd)),
    keys(KeyName::pageUp, KeyName::pageDown, alt, dropped()),
    keys(KeyName::pageUp, KeyName::pageDown, always, noUse()),
    keys(KeyName::up, KeyName::down, ctrl | alt, dropped()),
    keys(KeyName::up, KeyName::down, always, noUse()),
    key(KeyName::left, alt, dropped()),
    key(KeyName::left, ctrl, command(Cmd::wordLeft)),
    key(KeyName::left, always, command(Cmd::cursorLeft)),
    key(KeyName::right, alt, dropped()),
    key(KeyName::right, ctrl, command(Cmd::wordRight)),
    key(KeyName::right, always, command(Cmd::cursorRight)),
    keys(KeyName::f1, KeyName::f12, shift | ctrl | alt, noUse()),
    keys(KeyName::f1, KeyName::f12, always, noUseSilent()),
    key(KeyName::breakKey, always, command(Cmd::breakInput)),
    key(KeyName::printScreen, ctrl, noUse()),
};

// Character codes that do not enter their character. The codes of the edit
// commands are those commands (from the command table); these rows come on
// top of that.
struct CodeRow {
  std::uint8_t code;
  KeyAction action;
};

// From the keyboard.
constexpr CodeRow keyboardCodes[] = {
    {0, noUse()},                                // Ctrl+2
    {control::bell, noUse()},                    // Ctrl+G
    {control::formFeed, noUse()},                // Ctrl+L
    {control::escape, command(Cmd::eraseLine)},  // Ctrl+[
    {control::cursorUp, noUse()},                // Ctrl+^
    {control::cursorDown, noUse()},              // Ctrl+_
    {127, character(127)},                       // Ctrl+Backspace; only the Del key deletes
    {224, dropped()},  // 224 and 240 are taken for the separate cursor keys
    {240, dropped()},
    {253, dropped()},  // cannot be entered
};

// From a redirected standard input: each byte is the key that gives it,
// except that a byte 0 enters the character 254 and 254 only beeps.
constexpr CodeRow inputBytes[] = {
    {0, character(254)},  // a byte 0 enters the character 254
    {control::bell, noUse()},
    {control::formFeed, noUse()},
    {control::escape, command(Cmd::eraseLine)},
    {control::cursorUp, noUse()},
    {control::cursorDown, noUse()},
    {127, character(127)},  // as Ctrl+Backspace
    {254, noUse()},         // 254 itself only beeps
};

// What each of the 256 codes gives: its character, unless the command table
// or one of `rows` says otherwise.
constexpr std::array<KeyAction, 256> codeActions(std::span<const CodeRow> rows) {
  std::array<KeyAction, 256> actions{};
  for (std::size_t code = 0; code < actions.size(); ++code) {
    actions[code] = character(static_cast<std::uint8_t>(code));
  }
  for (const EditCommandRow& row : commands) {
    actions[static_cast<std::uint8_t>(row.command)] = command(row.command);
  }
  for (const CodeRow& row : rows) actions[row.code] = row.action;
  return actions;
}

constexpr std::array<KeyAction, 256> keyboardActions = codeActions(keyboardCodes);
constexpr std::array<KeyAction, 256> inputByteActions = codeActions(inputBytes);

// Alt with a letter, a digit, minus or equals sounds the bell; Alt with any
// other character is dropped.
bool isAltBeepCharacter(std::uint8_t code) {
  return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
         (code >= '0' && code <= '9') || code == '-' || code == '=';
}

KeyAction characterAction(const platform::Key& key) {
  if ((key.mods & alt) != 0) return isAltBeepCharacter(key.code) ? noUse() : dropped();
  const KeyAction action = keyboardActions[key.code];
  // A glyph typed or pasted as text is a character or nothing: a pasted ♥
  // (code 3) is not Ctrl+C, nor ♪ (13) Enter.
  if (key.text && action.kind != Kind::character) return dropped();
  return action;
}

// --- Display -----------------------------------------------------------------

// The cursor to line position `to`, stepping left only.
void stepBackTo(Console& console, LineEditor& e, std::size_t to) {
  for (; e.shownPosition > to; --e.shownPosition) cursorBack(console);
}

// Writes the line from the cursor's position up to position `to`.
void writeTo(Console& console, LineEditor& e, std::size_t to) {
  for (; e.shownPosition < to; ++e.shownPosition) {
    putScreenChar(console, static_cast<std::uint8_t>(e.inputLine[e.shownPosition]));
  }
}

// The deferred-wrap step: the cursor is never shown beyond the right edge.
// Writing the character under the cursor again (a blank at the end of the
// line) carries it to column 1 of the next row, scrolling the text area when
// that was its bottom row; then one step back onto it.
void settleAtEdge(Console& console, const LineEditor& e) {
  if (!atDeferredWrap(console.screen)) return;
  const std::string& line = e.inputLine;
  putScreenChar(console, e.editPosition < line.size()
                             ? static_cast<std::uint8_t>(line[e.editPosition])
                             : std::uint8_t{' '});
  cursorBack(console);
}

// The display step, after every change or move: brings the screen in line
// with the model through putScreenChar in echo mode (every byte shown as a
// character) and single cursor steps back (cursorBack), relative to where
// the cursor stands.
//  1. After a change, the cursor steps back to the first changed position if
//     it stands after it, and the line is written again from there to its
//     end; as many blanks as a shorter line lost follow, and the cursor
//     steps back over them.
//  2. The cursor goes to the edit position: to the left by steps only, to the
//     right by writing the characters it passes again.
//  3. The deferred-wrap step.
void updateDisplay(Console& console, LineEditor& e) {
  const std::size_t length = e.inputLine.size();
  if (!e.echo) {
    e.shownPosition = e.editPosition;
    e.shownLength = length;
    e.changedFrom = none;
    return;
  }
  console.screen.echoMode = true;
  if (e.changedFrom != none) {
    stepBackTo(console, e, std::min(e.changedFrom, e.shownPosition));
    writeTo(console, e, length);
    if (e.shownLength > length) {
      const std::size_t lost = e.shownLength - length;
      for (std::size_t i = 0; i < lost; ++i) putScreenChar(console, ' ');
      for (std::size_t i = 0; i < lost; ++i) cursorBack(console);
    }
    e.changedFrom = none;
  }
  e.shownLength = length;
  writeTo(console, e, e.editPosition);
  stepBackTo(console, e, e.editPosition);
  settleAtEdge(console, e);
  console.screen.echoMode = false;
}

// The edit position to the end of the line, shown, before the line is given
// up (the end of input).
void showToEnd(Console& console, LineEditor& e) {
  enterTypedBatch(console, e);
  e.editPosition = e.inputLine.size();
  updateDisplay(console, e);
}

// After Enter the screen shows the whole text; the output position is then
// set back to where the cursor stood when Enter was pressed, so that the line
// end written next lands on the row below that place. With standard output
// redirected the whole line goes there once.
void finishOutput(Console& console, const LineEditor& e, std::uint8_t row, std::uint8_t column) {
  if (e.echo) {
    console.screen.cursorRow = row;
    console.screen.cursorColumn = column;
  }
  if (console.screen.toStandardOutput) {
    for (char c : e.inputLine) putChar(console, static_cast<std::uint8_t>(c));
  }
}

// Carries out an edit command: the operation on the model, then the display
// step, then what the outcome asks for.
FeedResult runCommand(Console& console, LineEditor& e, std::uint8_t code) {
  const EditCommandRow* row = commandRow(code);
  if (row == nullptr) return FeedResult::more;
  const std::uint8_t pressedRow = console.screen.cursorRow;
  const std::uint8_t pressedColumn = console.screen.cursorColumn;
  if (!row->keepsInsertMode) e.insertMode = false;
  const CommandOutcome outcome = row->operation(e);
  if (outcome == CommandOutcome::bell) console.platform.bell();
  updateDisplay(console, e);
  switch (outcome) {
    case CommandOutcome::toggleKeyLine:
      console.keyLine = !console.keyLine;
      drawBottomRow(console);
      break;
    case CommandOutcome::finished:
      finishOutput(console, e, pressedRow, pressedColumn);
      return FeedResult::done;
    case CommandOutcome::breakOff: base::reportBreak();
    case CommandOutcome::none:
    case CommandOutcome::bell: break;
  }
  return FeedResult::more;
}

// Before a wait for the next key or byte: the screen shows the line as it
// stands and the cursor is shown at the edit position, its shape by the
// mode; what is due on a redirected standard output goes out too, so that
// a script sees the prompt it answers.
void showForWait(Console& console, const LineEditor& e) {
  platform::Platform& p = console.platform;
  syncDisplayCursor(console);
  p.showCursor(e.insertMode ? platform::CursorShape::block : platform::CursorShape::underline);
  flushOutput(console);
  p.flush();
}

// The keyboard's main loop: enter the batch when no key is waiting, show the
// cursor only while a key is awaited.
std::string editFromKeyboard(Console& console, LineEditor& e) {
  platform::Platform& p = console.platform;
  for (;;) {
    if (!p.keyWaiting()) {
      enterTypedBatch(console, e);
      showForWait(console, e);
    }
    platform::Key key = p.waitKey();
    p.hideCursor();
    if (key.name == KeyName::endOfInput) {
      showToEnd(console, e);
      base::runtimeError(base::error::inputPastEndOfFile);
    }
    if (feed(console, e, translateKey(key)) == FeedResult::done) return e.inputLine;
  }
}

// Redirected standard input, byte by byte. 13 ends a line, and so does a lone
// 10, since POSIX text files end their lines with LF alone; a 10 right after
// a 13 is the rest of a CR LF line end and is skipped. The cursor shows while
// a byte is awaited, as for a key; only the keyboard's loop enters the typed
// batch because nothing more is waiting, so here it is entered by a command
// or when it is full. Each line starts with the screen brought up to date,
// so that a whole file of replies shows line by line, the display's cursor
// (hidden) at the line's start, where a signal that ends the run leaves it.
// A break that came while a byte was awaited is the break key.
std::string editFromInput(Console& console, LineEditor& e) {
  platform::Platform& p = console.platform;
  syncDisplayCursor(console);
  flushOutput(console);
  p.flush();
  for (;;) {
    const bool waits = !p.inputByteWaiting();
    if (waits) showForWait(console, e);
    const int byte = p.readInputByte();
    if (waits) p.hideCursor();
    if (byte == platform::endOfInputByte) {
      console.afterCarriageReturn = false;
      showToEnd(console, e);
      base::runtimeError(base::error::inputPastEndOfFile);
    }
    const bool lineFeed = byte == control::lineFeed;
    const bool skip = lineFeed && console.afterCarriageReturn;
    console.afterCarriageReturn = byte == control::carriageReturn;
    if (skip) continue;
    const KeyAction action =
        byte == platform::inputBreak
            ? translateKey(platform::namedKey(KeyName::breakKey))
            : translateByte(lineFeed ? control::carriageReturn : static_cast<std::uint8_t>(byte));
    if (feed(console, e, action) == FeedResult::done) return e.inputLine;
  }
}

}  // namespace

std::span<const EditCommandRow> editCommandTable() {
  return commands;
}

KeyAction translateKey(const platform::Key& key) {
  if (key.name == KeyName::character) return characterAction(key);
  for (const KeyRow& row : namedKeys) {
    if (key.name < row.first || key.name > row.last) continue;
    if (row.withAnyOf == always || (key.mods & row.withAnyOf) != 0) return row.action;
  }
  return dropped();
}

KeyAction translateByte(std::uint8_t byte) {
  return inputByteActions[byte];
}

LineEditor startLine(Console& console) {
  LineEditor e;
  // The echo goes to the screen unless both streams are redirected.
  e.echo = console.facts.inputIsConsole || console.facts.outputIsConsole;
  // A prompt that ended in the last column: the deferred-wrap step.
  updateDisplay(console, e);
  return e;
}

void enterTypedBatch(Console& console, LineEditor& e) {
  if (e.typedBatch.empty()) return;
  const bool entered = enterText(e, e.typedBatch);
  e.typedBatch.clear();
  if (!entered) {
    console.platform.bell();  // one bell for the whole batch
    return;
  }
  updateDisplay(console, e);
}

FeedResult feed(Console& console, LineEditor& e, KeyAction action) {
  switch (action.kind) {
    case Kind::character:
      if (e.typedBatch.size() == typedBatchSize) enterTypedBatch(console, e);
      e.typedBatch.push_back(static_cast<char>(action.value));
      return FeedResult::more;
    case Kind::command: enterTypedBatch(console, e); return runCommand(console, e, action.value);
    case Kind::noUse:
      enterTypedBatch(console, e);
      console.platform.bell();
      return FeedResult::more;
    case Kind::noUseSilent: enterTypedBatch(console, e); return FeedResult::more;
    case Kind::dropped: return FeedResult::more;
  }
  return FeedResult::more;
}

std::string editLine(Console& console) {
  LineEditor e = startLine(console);
  return console.facts.inputIsConsole ? editFromKeyboard(console, e) : editFromInput(console, e);
}

}  // namespace console
