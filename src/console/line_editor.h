// The line editor: one typed line of at most 255 characters, edited with a
// fixed set of keys and ended with Enter. Keys are translated into actions
// and fed to the editor one at a time. The edit commands change only the
// model (the line, the edit position, insert mode); after each change the
// display step brings the screen in line with the model through the screen
// model's echo (putScreenChar, cursorBack).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/platform.h"

namespace console {

inline constexpr std::size_t maxLineLength = 255;
inline constexpr std::size_t typedBatchSize = 16;

// The edit commands, named by their codes: a key that gives one of these
// codes, and a redirected byte of it, is that command.
enum class EditCommand : std::uint8_t {
  wordLeft = 2,
  breakInput = 3,
  eraseToEnd = 5,
  wordRight = 6,
  deleteLeft = 8,
  tabToStop = 9,
  ignoreLineFeed = 10,
  cursorHome = 11,
  finishLine = 13,
  cursorEnd = 14,
  toggleInsert = 18,
  toggleKeyLine = 20,
  eraseLine = 21,
  cursorRight = 28,
  cursorLeft = 29,
  deleteAtCursor = 127,
};

// What a key means to the editor: a character to enter, an edit command, a
// key of no use (with or without the bell), or a key dropped as if never
// pressed.
struct KeyAction {
  enum class Kind : std::uint8_t { character, command, noUse, noUseSilent, dropped };
  Kind kind = Kind::dropped;
  std::uint8_t value = 0;  // the character, or the command's code
  bool operator==(const KeyAction&) const = default;
};

KeyAction translateKey(const platform::Key& key);
// A byte of a redirected standard input, taken as the key that gives it.
// Line feeds are dealt with by the reader before this (see editLine).
KeyAction translateByte(std::uint8_t byte);

// The line being edited, for one call of editLine: the model that the
// commands change, and what the screen shows of it.
struct LineEditor {
  std::string inputLine;
  std::size_t editPosition = 0;
  bool insertMode = false;
  std::string typedBatch;
  // The first line position changed since the screen was last brought in
  // line (npos: none); the display step writes the line again from there.
  std::size_t changedFrom = std::string::npos;
  // What the screen shows: the line position the cursor stands on, and the
  // length of the line as last written.
  std::size_t shownPosition = 0;
  std::size_t shownLength = 0;
  // False when both standard streams are redirected: the echo goes nowhere.
  bool echo = true;
};

// What a command asks of the editor besides its change of the model.
enum class CommandOutcome : std::uint8_t {
  none,
  bell,           // the blanks it entered did not fit: nothing changed
  toggleKeyLine,  // switch the key line on row H
  finished,       // the line is done and returned
  breakOff,       // the user broke off: reportBreak
};

// One row of the command table: the command, its operation on the model, and
// whether insert mode stays as it was. The table is the one list of the
// commands; the key and byte translations look codes up in it.
struct EditCommandRow {
  EditCommand command;
  CommandOutcome (*operation)(LineEditor&);
  bool keepsInsertMode;
};
std::span<const EditCommandRow> editCommandTable();

enum class FeedResult : std::uint8_t { more, done };

// Starts a line at the cursor: empty, position 0, overwrite mode.
LineEditor startLine(Console& console);
// Feeds one translated key. `done` after finishLine; breakInput unwinds.
FeedResult feed(Console& console, LineEditor& editor, KeyAction action);
// Enters the typed batch, if it holds anything.
void enterTypedBatch(Console& console, LineEditor& editor);

// Reads one line from the keyboard, or from a redirected standard input,
// and returns it. Does not return on a break or when redirected input ends.
std::string editLine(Console& console);

}  // namespace console
