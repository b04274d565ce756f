// The control codes by name: the bytes below 32 that the screen model, the
// display's teletype and the keyboard give a meaning of their own. Which of
// them act where is told where they act (putChar, the teletype, the line
// editor's key tables).
#pragma once

#include <cstdint>

namespace base::control {

inline constexpr std::uint8_t bell = 7;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t lineFeed = 10;
inline constexpr std::uint8_t home = 11;      // cursor to the top of the text area
inline constexpr std::uint8_t formFeed = 12;  // clear the screen
inline constexpr std::uint8_t carriageReturn = 13;
inline constexpr std::uint8_t escape = 27;
inline constexpr std::uint8_t cursorRight = 28;
inline constexpr std::uint8_t cursorLeft = 29;
inline constexpr std::uint8_t cursorUp = 30;
inline constexpr std::uint8_t cursorDown = 31;

}  // namespace base::control
