// Prompted input: the prompt and "? ", one typed line, split into the items
// that the caller's item list asks for; a line that does not fit the list is
// answered with "Redo from start" and asked for again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console {

// The item list: a 16-bit count (items + 1, least significant byte first),
// a flag byte, then one type code per item.
namespace itemList {
inline constexpr std::uint8_t noQuestionMark = 1;  // bit 0: no "? " after the prompt
inline constexpr std::uint8_t stayOnLine = 2;      // bit 1: no line end after the line
inline constexpr std::uint8_t textItem = 3;
}  // namespace itemList

// The quiz's list: one text item, no flags.
inline constexpr std::uint8_t oneTextItem[] = {0x02, 0x00, 0x00, itemList::textItem};

// How the item ended: at a comma, at the end of the line, or at anything else
// (which the caller refuses).
enum class Separator : std::uint8_t { comma, endOfLine, other };

struct ScannedItem {
  std::string text;
  Separator separator = Separator::endOfLine;
};

// Cuts one text item out of `line` from `position` by the item rules, and
// leaves `position` on the separator. The end of the text and a 0 byte both
// end the line. `makeText` limits are those of the console's text storage.
ScannedItem scanItem(const Console& console, std::string_view line, std::size_t& position);

// A new text of the given characters; run-time error 14 when the text storage
// cannot hold it.
std::string makeText(const Console& console, std::string_view characters);

void promptedInput(Console& console, std::string_view prompt, std::span<const std::uint8_t> items);
// The next held item of the open input.
std::string takeInputItem(Console& console);
void endInput(Console& console);

}  // namespace console
