#include "console/line_editor.h"

#include <algorithm>

#include "base/unwind.h"
#include "console/screen.h"

namespace console {

namespace {

using Kind = KeyAction::Kind;
using platform::KeyName;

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

bool isCommandCode(std::uint8_t code) {
  switch (code) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 18:
    case 20:
    case 21:
    case 28:
    case 29: return true;
    default: return false;
  }
}

// A key that gives a character code: the control codes of the edit commands
// act, a few only beep, and three codes cannot be entered from the keyboard.
KeyAction translateCode(std::uint8_t code) {
  if (isCommandCode(code)) return {Kind::command, code};
  switch (code) {
    case 0:  // Ctrl+2
    case 7:
    case 12:
    case 30:
    case 31:  // Ctrl+G, Ctrl+L, Ctrl+^, Ctrl+_
      return noUse();
    case 27:
      return command(EditCommand::eraseLine);  // Ctrl+[ is Esc
    // 253 cannot be entered; 224 and 240 are taken for the separate cursor keys.
    case 253:
    case 224:
    case 240: return dropped();
    default: return character(code);
  }
}

bool isAltBeepCharacter(std::uint8_t code) {
  return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
         (code >= '0' && code <= '9') || code == '-' || code == '=';
}

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// --- Display ---------------------------------------------------------------

// The deferred-wrap step: the cursor is never shown beyond the right edge.
// Writing the character under the cursor again carries it to column 1 of the
// next row (scrolling at the bottom of the text area); then one step back.
void settleAtEdge(Console& console, const LineEditor& e) {
  if (console.screen.cursorColumn != console.screen.width + 1) return;
  const std::string& line = e.inputLine;
  putScreenChar(console, e.editPosition < line.size()
                             ? static_cast<std::uint8_t>(line[e.editPosition])
                             : std::uint8_t{' '});
  cursorBack(console);
}

// Moves the screen cursor to line position `to`: left by cursor steps only,
// right by writing the characters passed over again.
void moveShownTo(Console& console, LineEditor& e, std::size_t to) {
  if (!e.echo) {
    e.shownPosition = to;
    return;
  }
  console.screen.echoMode = true;
  while (e.shownPosition > to) {
    cursorBack(console);
    --e.shownPosition;
  }
  while (e.shownPosition < to) {
    putScreenChar(console, static_cast<std::uint8_t>(e.inputLine[e.shownPosition]));
    ++e.shownPosition;
  }
  console.screen.echoMode = false;
}

void moveTo(Console& console, LineEditor& e, std::size_t position) {
  e.editPosition = position;
  moveShownTo(console, e, position);
  if (e.echo) settleAtEdge(console, e);
}

// Brings the screen in line after a change that starts at line position
// `from`, the line having been `oldLength` long: rewrite to the end, blank
// what a shorter line lost, back to the edit position.
void showChange(Console& console, LineEditor& e, std::size_t from, std::size_t oldLength) {
  if (!e.echo) {
    e.shownPosition = e.editPosition;
    return;
  }
  moveShownTo(console, e, std::min(from, e.shownPosition));
  const std::string& line = e.inputLine;
  console.screen.echoMode = true;
  for (; e.shownPosition < line.size(); ++e.shownPosition) {
    putScreenChar(console, static_cast<std::uint8_t>(line[e.shownPosition]));
  }
  if (oldLength > line.size()) {
    std::size_t lost = oldLength - line.size();
    for (std::size_t i = 0; i < lost; ++i) putScreenChar(console, ' ');
    for (std::size_t i = 0; i < lost; ++i) cursorBack(console);
  }
  console.screen.echoMode = false;
  moveShownTo(console, e, e.editPosition);
  settleAtEdge(console, e);
}

// --- Edit commands ---------------------------------------------------------

void wordLeft(Console& console, LineEditor& e) {
  std::size_t p = e.editPosition;
  while (p > 0 && !isWordCharacter(e.inputLine[p - 1])) --p;
  while (p > 0 && isWordCharacter(e.inputLine[p - 1])) --p;
  moveTo(console, e, p);
}

void wordRight(Console& console, LineEditor& e) {
  std::size_t p = e.editPosition;
  const std::size_t end = e.inputLine.size();
  while (p < end && isWordCharacter(e.inputLine[p])) ++p;
  while (p < end && !isWordCharacter(e.inputLine[p])) ++p;
  moveTo(console, e, p);
}

void eraseToEnd(Console& console, LineEditor& e) {
  std::size_t old = e.inputLine.size();
  e.inputLine.erase(e.editPosition);
  showChange(console, e, e.editPosition, old);
}

void cursorHome(Console& console, LineEditor& e) {
  moveShownTo(console, e, e.inputLine.size());
  moveTo(console, e, 0);
}

void eraseLine(Console& console, LineEditor& e) {
  std::size_t old = e.inputLine.size();
  e.inputLine.clear();
  e.editPosition = 0;
  showChange(console, e, 0, old);
}

void cursorRight(Console& console, LineEditor& e) {
  if (e.editPosition < e.inputLine.size()) {
    moveTo(console, e, e.editPosition + 1);
    return;
  }
  // At the end of the line: a blank, as the space bar in overwrite mode.
  e.typedBatch.assign(1, ' ');
  enterTypedBatch(console, e);
}

void cursorLeft(Console& console, LineEditor& e) {
  if (e.editPosition > 0) moveTo(console, e, e.editPosition - 1);
}

void deleteLeft(Console& console, LineEditor& e) {
  std::size_t old = e.inputLine.size();
  if (e.editPosition > 0) {
    --e.editPosition;
  } else if (old == 0) {
    return;
  }
  e.inputLine.erase(e.editPosition, 1);
  showChange(console, e, e.editPosition, old);
}

void tabToStop(Console& console, LineEditor& e) {
  e.typedBatch.assign(8 - e.editPosition % 8, ' ');
  enterTypedBatch(console, e);
}

void toggleKeyLine(Console& console) {
  console.keyLine = !console.keyLine;
  drawBottomRow(console);
}

void deleteAtCursor(Console& console, LineEditor& e) {
  if (e.editPosition >= e.inputLine.size()) return;
  std::size_t old = e.inputLine.size();
  e.inputLine.erase(e.editPosition, 1);
  showChange(console, e, e.editPosition, old);
}

// Moves to the end of the line so that the screen shows the whole text, then
// sets the output position back to where the cursor stood when Enter was
// pressed: the line end written next lands on the row below that place.
void finishLine(Console& console, LineEditor& e) {
  std::uint8_t row = console.screen.cursorRow;
  std::uint8_t column = console.screen.cursorColumn;
  moveTo(console, e, e.inputLine.size());
  if (e.echo) {
    console.screen.cursorRow = row;
    console.screen.cursorColumn = column;
  }
  if (console.screen.toStandardOutput) {
    for (char c : e.inputLine) putChar(console, static_cast<std::uint8_t>(c));
  }
}

// Carries out one edit command; true when the line is finished.
bool runCommand(Console& console, LineEditor& e, EditCommand c) {
  switch (c) {
    case EditCommand::deleteLeft: deleteLeft(console, e); return false;
    case EditCommand::tabToStop: tabToStop(console, e); return false;
    case EditCommand::toggleInsert: e.insertMode = !e.insertMode; return false;
    case EditCommand::toggleKeyLine: toggleKeyLine(console); return false;
    case EditCommand::deleteAtCursor: deleteAtCursor(console, e); return false;
    default: break;
  }
  e.insertMode = false;
  switch (c) {
    case EditCommand::wordLeft: wordLeft(console, e); break;
    case EditCommand::breakInput: moveTo(console, e, e.inputLine.size()); base::reportBreak();
    case EditCommand::eraseToEnd: eraseToEnd(console, e); break;
    case EditCommand::wordRight: wordRight(console, e); break;
    case EditCommand::ignoreLineFeed: break;
    case EditCommand::cursorHome: cursorHome(console, e); break;
    case EditCommand::finishLine: finishLine(console, e); return true;
    case EditCommand::cursorEnd: moveTo(console, e, e.inputLine.size()); break;
    case EditCommand::eraseLine: eraseLine(console, e); break;
    case EditCommand::cursorRight: cursorRight(console, e); break;
    case EditCommand::cursorLeft: cursorLeft(console, e); break;
    default: break;
  }
  return false;
}

// The keyboard's main loop: enter the batch when no key is waiting, show the
// cursor only while a key is awaited.
std::string editFromKeyboard(Console& console, LineEditor& e) {
  platform::Platform& p = console.platform;
  for (;;) {
    if (!p.keyWaiting()) {
      enterTypedBatch(console, e);
      syncDisplayCursor(console);
      p.showCursor(e.insertMode ? platform::CursorShape::block : platform::CursorShape::underline);
      flushOutput(console);
      p.flush();
    }
    platform::Key key = p.waitKey();
    p.hideCursor();
    if (key.name == KeyName::endOfInput) {
      enterTypedBatch(console, e);
      moveTo(console, e, e.inputLine.size());
      base::runtimeError(base::error::inputPastEndOfFile);
    }
    if (feed(console, e, translateKey(key)) == FeedResult::done) return e.inputLine;
  }
}

// Redirected standard input, byte by byte. 13 ends a line, and so does a lone
// 10, since POSIX text files end their lines with LF alone; a 10 right after
// a 13 is the rest of a CR LF line end and is skipped.
std::string editFromInput(Console& console, LineEditor& e) {
  flushOutput(console);
  console.platform.flush();
  for (;;) {
    int byte = console.platform.readInputByte();
    if (byte == platform::endOfInputByte) {
      console.afterCarriageReturn = false;
      enterTypedBatch(console, e);
      moveTo(console, e, e.inputLine.size());
      base::runtimeError(base::error::inputPastEndOfFile);
    }
    bool skip = byte == 10 && console.afterCarriageReturn;
    console.afterCarriageReturn = byte == 13;
    if (skip) continue;
    KeyAction action = translateByte(byte == 10 ? 13 : static_cast<std::uint8_t>(byte));
    if (feed(console, e, action) == FeedResult::done) return e.inputLine;
  }
}

}  // namespace

KeyAction translateKey(const platform::Key& key) {
  const bool shift = (key.mods & platform::mod::shift) != 0;
  const bool ctrl = (key.mods & platform::mod::ctrl) != 0;
  const bool alt = (key.mods & platform::mod::alt) != 0;
  switch (key.name) {
    case KeyName::character:
      if (alt) return isAltBeepCharacter(key.code) ? noUse() : dropped();
      return translateCode(key.code);
    case KeyName::enter:
      if (alt) return dropped();
      return command(ctrl ? EditCommand::ignoreLineFeed : EditCommand::finishLine);
    case KeyName::escape: return alt ? dropped() : command(EditCommand::eraseLine);
    case KeyName::backspace:
      if (alt) return dropped();
      return ctrl ? character(127) : command(EditCommand::deleteLeft);
    case KeyName::tab:
      if (ctrl || alt) return dropped();
      return shift ? noUse() : command(EditCommand::tabToStop);
    case KeyName::insert: return (ctrl || alt) ? dropped() : command(EditCommand::toggleInsert);
    case KeyName::del: return (ctrl || alt) ? dropped() : command(EditCommand::deleteAtCursor);
    case KeyName::home:
      if (alt) return dropped();
      return ctrl ? noUse() : command(EditCommand::cursorHome);
    case KeyName::end:
      if (alt) return dropped();
      return command(ctrl ? EditCommand::eraseToEnd : EditCommand::cursorEnd);
    case KeyName::pageUp:
    case KeyName::pageDown: return alt ? dropped() : noUse();
    case KeyName::up:
    case KeyName::down: return (ctrl || alt) ? dropped() : noUse();
    case KeyName::left:
      if (alt) return dropped();
      return command(ctrl ? EditCommand::wordLeft : EditCommand::cursorLeft);
    case KeyName::right:
      if (alt) return dropped();
      return command(ctrl ? EditCommand::wordRight : EditCommand::cursorRight);
    case KeyName::f1:
    case KeyName::f2:
    case KeyName::f3:
    case KeyName::f4:
    case KeyName::f5:
    case KeyName::f6:
    case KeyName::f7:
    case KeyName::f8:
    case KeyName::f9:
    case KeyName::f10:
    case KeyName::f11:
    case KeyName::f12: return (shift || ctrl || alt) ? noUse() : noUseSilent();
    case KeyName::breakKey: return command(EditCommand::breakInput);
    case KeyName::printScreen: return ctrl ? noUse() : dropped();
    case KeyName::endOfInput: return dropped();
  }
  return dropped();
}

KeyAction translateByte(std::uint8_t byte) {
  if (isCommandCode(byte)) return {Kind::command, byte};
  switch (byte) {
    case 27: return command(EditCommand::eraseLine);
    case 7:
    case 12:
    case 30:
    case 31: return noUse();
    case 0: return character(254);
    case 254: return noUse();
    default: return character(byte);
  }
}

LineEditor startLine(Console& console) {
  LineEditor e;
  // The echo goes to the screen unless both streams are redirected.
  e.echo = console.facts.inputIsConsole || console.facts.outputIsConsole;
  if (e.echo) settleAtEdge(console, e);
  return e;
}

void enterTypedBatch(Console& console, LineEditor& e) {
  if (e.typedBatch.empty()) return;
  const std::size_t n = e.typedBatch.size();
  const std::size_t oldLength = e.inputLine.size();
  const std::size_t newLength =
      e.insertMode ? oldLength + n : std::max(oldLength, e.editPosition + n);
  if (newLength > maxLineLength) {
    // The whole batch is refused, with one bell.
    e.typedBatch.clear();
    console.platform.bell();
    return;
  }
  if (e.insertMode) {
    e.inputLine.insert(e.editPosition, e.typedBatch);
  } else {
    e.inputLine.replace(e.editPosition, n, e.typedBatch);
  }
  const std::size_t from = e.editPosition;
  e.editPosition += n;
  e.typedBatch.clear();
  showChange(console, e, from, oldLength);
}

FeedResult feed(Console& console, LineEditor& e, KeyAction action) {
  switch (action.kind) {
    case Kind::character:
      if (e.typedBatch.size() == typedBatchSize) enterTypedBatch(console, e);
      e.typedBatch.push_back(static_cast<char>(action.value));
      return FeedResult::more;
    case Kind::command:
      enterTypedBatch(console, e);
      return runCommand(console, e, static_cast<EditCommand>(action.value)) ? FeedResult::done
                                                                            : FeedResult::more;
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
