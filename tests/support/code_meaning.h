// What each of the 256 codes does in a line being edited: typed as the key
// that gives it, and as a byte of a redirected standard input. Written from
// the key table of the README, apart from the editor's own tables, so that
// the tests check the editor against it instead of listing codes by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>

namespace test_support {

enum class Meaning : std::uint8_t {
  enters,   // the character `entered`
  beeps,    // of no use: the bell
  nothing,  // dropped, as if never typed
  // The edit commands.
  wordLeft,
  breakInput,
  eraseToEnd,
  wordRight,
  deleteLeft,
  tabToStop,
  ignoreLineFeed,
  cursorHome,
  finishLine,
  cursorEnd,
  toggleInsert,
  toggleKeyLine,
  eraseLine,
  cursorRight,
  cursorLeft,
  deleteAtCursor,
};

struct CodeMeaning {
  Meaning meaning = Meaning::enters;
  std::uint8_t entered = 0;
  bool operator==(const CodeMeaning&) const = default;
};

// GoogleTest prints a meaning by its name: "enters 127", "cursorLeft".
inline void PrintTo(const CodeMeaning& m, std::ostream* os) {
  constexpr const char* names[] = {
      "enters",     "beeps",       "nothing",    "wordLeft",       "breakInput",
      "eraseToEnd", "wordRight",   "deleteLeft", "tabToStop",      "ignoreLineFeed",
      "cursorHome", "finishLine",  "cursorEnd",  "toggleInsert",   "toggleKeyLine",
      "eraseLine",  "cursorRight", "cursorLeft", "deleteAtCursor",
  };
  static_assert(std::size(names) == static_cast<std::size_t>(Meaning::deleteAtCursor) + 1);
  *os << names[static_cast<int>(m.meaning)];
  if (m.meaning == Meaning::enters) *os << " " << int{m.entered};
}

namespace meaning_detail {

// The codes that are edit commands whether typed or read: Ctrl+B, Ctrl+C,
// Ctrl+E, Ctrl+F, Backspace (Ctrl+H), Tab (Ctrl+I), Ctrl+J, Ctrl+K, Enter
// (Ctrl+M), Ctrl+N, Ctrl+R, Ctrl+T, Ctrl+U, Esc (Ctrl+[), Ctrl+\ and Ctrl+].
inline bool commandOf(std::uint8_t code, Meaning& meaning) {
  switch (code) {
    case 2: meaning = Meaning::wordLeft; return true;
    case 3: meaning = Meaning::breakInput; return true;
    case 5: meaning = Meaning::eraseToEnd; return true;
    case 6: meaning = Meaning::wordRight; return true;
    case 8: meaning = Meaning::deleteLeft; return true;
    case 9: meaning = Meaning::tabToStop; return true;
    case 10: meaning = Meaning::ignoreLineFeed; return true;
    case 11: meaning = Meaning::cursorHome; return true;
    case 13: meaning = Meaning::finishLine; return true;
    case 14: meaning = Meaning::cursorEnd; return true;
    case 18: meaning = Meaning::toggleInsert; return true;
    case 20: meaning = Meaning::toggleKeyLine; return true;
    case 21: meaning = Meaning::eraseLine; return true;
    case 27: meaning = Meaning::eraseLine; return true;
    case 28: meaning = Meaning::cursorRight; return true;
    case 29: meaning = Meaning::cursorLeft; return true;
    default: return false;
  }
}

// Ctrl+G, Ctrl+L, Ctrl+^ and Ctrl+_ only beep.
inline bool onlyBeeps(std::uint8_t code) {
  return code == 7 || code == 12 || code == 30 || code == 31;
}

}  // namespace meaning_detail

// The key that gives `code`: Ctrl with a letter for 1 to 26, Enter, Tab,
// Backspace and Esc for their codes, Ctrl+Backspace for 127.
inline CodeMeaning typedMeaning(std::uint8_t code) {
  Meaning command;
  if (meaning_detail::commandOf(code, command)) return {command};
  if (code == 0 || meaning_detail::onlyBeeps(code)) return {Meaning::beeps};  // 0: Ctrl+2
  // α, ≡ and ² cannot be entered from the keyboard.
  if (code == 224 || code == 240 || code == 253) return {Meaning::nothing};
  return {Meaning::enters, code};
}

// A byte read from a redirected standard input. A lone line feed ends the
// line as 13 does (the reader makes it one before this); a byte 0 enters the
// character 254, and 254 only beeps.
inline CodeMeaning redirectedMeaning(std::uint8_t byte) {
  if (byte == 10) return {Meaning::finishLine};
  Meaning command;
  if (meaning_detail::commandOf(byte, command)) return {command};
  if (meaning_detail::onlyBeeps(byte) || byte == 254) return {Meaning::beeps};
  if (byte == 0) return {Meaning::enters, 254};
  return {Meaning::enters, byte};
}

// What "x", then a code of this meaning, then "y" leave on an empty line in
// overwrite mode: the line (the code's own glyph as `glyph`), the bells, and
// whether insert mode or the key line were switched on. The edit position
// is then at the line's end. None for the break and the line's end, which
// end the line.
struct TypedBetween {
  std::string line;
  int bells = 0;
  bool insertMode = false;
  bool keyLine = false;
};
inline TypedBetween typedBetween(Meaning meaning, const std::string& glyph) {
  switch (meaning) {
    case Meaning::enters: return {"x" + glyph + "y"};
    case Meaning::beeps: return {"xy", 1};
    case Meaning::nothing:
    case Meaning::eraseToEnd:  // nothing after the end to erase
    case Meaning::wordRight:   // no word to the right
    case Meaning::ignoreLineFeed:
    case Meaning::cursorEnd:
    case Meaning::deleteAtCursor:  // nothing under the cursor at the end
      return {"xy"};
    // Back onto the "x", or the line emptied: "y" takes its place.
    case Meaning::wordLeft:
    case Meaning::deleteLeft:
    case Meaning::cursorHome:
    case Meaning::eraseLine:
    case Meaning::cursorLeft: return {"y"};
    case Meaning::tabToStop: return {"x       y"};  // to the next stop, column 8
    case Meaning::toggleInsert: return {"xy", 0, true};
    case Meaning::toggleKeyLine: return {"xy", 0, false, true};
    case Meaning::cursorRight: return {"x y"};  // right at the end: a blank
    case Meaning::breakInput:
    case Meaning::finishLine: break;
  }
  return {};
}

}  // namespace test_support
