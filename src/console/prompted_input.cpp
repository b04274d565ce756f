#include "console/prompted_input.h"

#include <new>
#include <vector>

#include "base/messages.h"
#include "base/unwind.h"
#include "console/line_editor.h"
#include "console/screen.h"

namespace console {

namespace {

// The blanks that the item rules skip: blank, tab and line feed. A typed
// line holds only the first (the Tab key enters blanks); the stored question
// table may hold all three.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
// A line ends at its end or at a 0 byte: the stored table ends each of its
// lines with one.
bool atLineEnd(std::string_view line, std::size_t position) {
  return position >= line.size() || line[position] == '\0';
}

void skipBlanks(std::string_view line, std::size_t& position) {
  while (position < line.size() && isBlank(line[position])) ++position;
}

// The line end after a typed line: to standard output when it is redirected,
// and to the screen as well while the keys come from the keyboard.
void endTypedLine(Console& console) {
  lineEnd(console);
  if (console.screen.toStandardOutput && console.facts.inputIsConsole) {
    lineAdvance(console);
  }
}

// A message of the table through putChar, as printed text.
void putMessage(Console& console, std::uint16_t code) {
  for (char c : base::messageText(code).value_or("")) {
    putChar(console, static_cast<std::uint8_t>(c));
  }
}

// The line split: cuts `itemCount` items out of a typed line, from its first
// character on, with scanItem. Each item but the last must end at a comma,
// and the next starts right after it; the last must end at the end of the
// line. False, with the line refused, when a separator is anything else (too
// many items, too few, or other characters after a closing quote), or when
// making an item's text raised a run-time error.
bool splitLine(Console& console, std::string_view line, std::size_t itemCount,
               std::vector<std::string>& items) {
  // The error trap: a run-time error raised while an item's text is made
  // comes here instead of ending the run. Its message goes on a row of its
  // own and the line is refused. The trap is filled only while an item is
  // taken (the try block below), so no other part of the input catches errors.
  const auto errorTrap = [&console](const base::RuntimeError& error) {
    lineEnd(console);
    putMessage(console, base::messageCodeOf(error.code));
  };
  std::size_t position = 0;
  for (std::size_t i = 0; i < itemCount; ++i) {
    ScannedItem item;
    try {
      item = scanItem(console, line, position);
    } catch (const base::RuntimeError& error) {
      errorTrap(error);
      return false;
    }
    const bool last = i + 1 == itemCount;
    if (last ? item.separator != Separator::endOfLine : item.separator != Separator::comma) {
      return false;
    }
    if (!last) ++position;
    items.push_back(std::move(item.text));
  }
  return true;
}

}  // namespace

// The text storage is the console's `stringSpace`; a text larger than that,
// or one that the machine cannot allocate, is error 14.
std::string makeText(const Console& console, std::string_view characters) {
  if (characters.size() > console.stringSpace) {
    base::runtimeError(base::error::outOfStringSpace);
  }
  try {
    return std::string(characters);
  } catch (const std::bad_alloc&) {
    base::runtimeError(base::error::outOfStringSpace);
  }
}

// The item rules, for typed lines and the stored table alike. Blanks before
// the item are skipped. A quoted item is every character after the double
// quote up to the next one (or the end of the line), blanks kept; blanks after
// its closing quote are skipped, and what comes next is the separator. An
// unquoted item runs up to the next comma or the end of the line, less its
// trailing blanks of code 32 (a trailing tab stays); a double quote inside it
// is an ordinary character. Letters keep their case; an item may be empty.
ScannedItem scanItem(const Console& console, std::string_view line, std::size_t& position) {
  ScannedItem item;
  skipBlanks(line, position);
  if (!atLineEnd(line, position) && line[position] == '"') {
    const std::size_t start = ++position;
    while (!atLineEnd(line, position) && line[position] != '"') ++position;
    item.text = makeText(console, line.substr(start, position - start));
    if (!atLineEnd(line, position)) ++position;  // the closing quote
    skipBlanks(line, position);
  } else {
    const std::size_t start = position;
    while (!atLineEnd(line, position) && line[position] != ',') ++position;
    std::size_t end = position;
    while (end > start && line[end - 1] == ' ') --end;
    item.text = makeText(console, line.substr(start, end - start));
  }
  if (atLineEnd(line, position)) {
    item.separator = Separator::endOfLine;
  } else {
    item.separator = line[position] == ',' ? Separator::comma : Separator::other;
  }
  return item;
}

// The prompt goes out through putChar without ensureRoom, so a long one wraps
// where it stands; then "? " unless the list's flags leave it out, the line
// from editLine, and its line end unless the flags keep the cursor on the
// line's row. A refused line is answered with a line end, "Redo from start"
// and another line end, and asked for again from the prompt on (after the
// line end of the typed line this leaves an empty row); the items of a
// refused line are dropped, so a target is stored only from an accepted line.
void promptedInput(Console& console, std::string_view prompt, std::span<const std::uint8_t> items) {
  const std::size_t count = items.size() >= 2 ? (items[0] | (items[1] << 8)) : 0;
  const std::uint8_t flags = items.size() >= 3 ? items[2] : 0;
  const std::size_t itemCount = count > 0 ? count - 1 : 0;
  endInput(console);
  for (;;) {
    for (char c : prompt) putChar(console, static_cast<std::uint8_t>(c));
    if ((flags & itemList::noQuestionMark) == 0) {
      putChar(console, '?');
      putChar(console, ' ');
    }
    std::string line = editLine(console);
    if ((flags & itemList::stayOnLine) == 0) endTypedLine(console);
    std::vector<std::string> held;
    if (splitLine(console, line, itemCount, held)) {
      console.input.open = true;
      console.input.items = std::move(held);
      console.input.taken = 0;
      return;
    }
    lineEnd(console);
    putMessage(console, base::message::redoFromStart);
    lineEnd(console);
  }
}

std::string takeInputItem(Console& console) {
  OpenInput& input = console.input;
  if (input.taken >= input.items.size()) return {};
  return std::move(input.items[input.taken++]);
}

void endInput(Console& console) {
  console.input.open = false;
  console.input.items.clear();
  console.input.taken = 0;
}

}  // namespace console
