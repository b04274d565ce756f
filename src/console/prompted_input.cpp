#include "console/prompted_input.h"

#include <new>
#include <vector>

#include "base/messages.h"
#include "base/unwind.h"
#include "console/line_editor.h"
#include "console/screen.h"

namespace console {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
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

void putMessage(Console& console, std::uint16_t code) {
  for (char c : base::messageText(code).value_or("")) {
    putChar(console, static_cast<std::uint8_t>(c));
  }
}

// Splits a typed line by the item list; false when the line does not fit it.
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
