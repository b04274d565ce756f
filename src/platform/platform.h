// The services that the console and the program frame need of the machine.
//
// Everything above this interface speaks in screen cells, keys and bytes.
// Each side of it derives from SidePlatform (side_platform.h), which does
// the display operations (display.h) and the plain process services once,
// and writes its own flush, keys, streams, faults and give-back: the
// simulated PC (platform/sim) records and answers the calls for the tests,
// the POSIX side (platform/posix) draws on a terminal, the web side
// (platform/web) on a page, the Windows side (platform/windows) on its
// console. docs/ARCHITECTURE.md tells where each piece lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Rows and columns count from 1, row 1 at the top.
struct CellPlace {
  int row = 1;
  int column = 1;
  bool operator==(const CellPlace&) const = default;
};

struct DisplaySize {
  int width = 80;
  int height = 25;
  bool operator==(const DisplaySize&) const = default;
};

// Overwrite mode shows an underline, insert mode a block over the lower half.
enum class CursorShape : std::uint8_t { underline, block };

// A key's identity. Keys that give a character are `character` with their
// code; the named keys are told apart from characters by their name, so that
// Home or F1 never looks like a typed byte.
enum class KeyName : std::uint8_t {
  character,
  enter,
  escape,
  backspace,
  tab,
  insert,
  del,
  home,
  end,
  pageUp,
  pageDown,
  up,
  down,
  left,
  right,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  breakKey,     // Ctrl+Break, or an interrupt sent to a program that is reading a line
  printScreen,  // with Ctrl: Ctrl+PrtSc
  endOfInput,   // the keyboard is gone (the terminal hung up); no key will come
};

// Modifier bits of a key.
namespace mod {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t shift = 1;
inline constexpr std::uint8_t ctrl = 2;
inline constexpr std::uint8_t alt = 4;
}  // namespace mod

// One key press: its identity, its modifiers and, for `character`, the code
// it gives (0 to 255; Ctrl+A gives 1, Ctrl+2 gives 0). Alt with a letter is
// `character` with the letter's code and `mod::alt`.
//
// `text` marks a character that arrived as typed or pasted text, a Unicode
// character beyond ASCII, and stands for its glyph in the display's character
// set: ♥ has the code 3 but is not the key that gives code 3 (Ctrl+C). What
// such a code gives is the console's decision.
struct Key {
  KeyName name = KeyName::character;
  std::uint8_t code = 0;
  std::uint8_t mods = mod::none;
  bool text = false;
  bool operator==(const Key&) const = default;
};

inline constexpr Key charKey(std::uint8_t code, std::uint8_t mods = mod::none) {
  return Key{KeyName::character, code, mods};
}
// The character of a glyph typed or pasted as text.
inline constexpr Key textCharKey(std::uint8_t code, std::uint8_t mods = mod::none) {
  return Key{KeyName::character, code, mods, true};
}
inline constexpr Key namedKey(KeyName name, std::uint8_t mods = mod::none) {
  return Key{name, 0, mods};
}

struct SystemVersion {
  int major = 7;
  int minor = 10;
};

// What standard input gave besides a byte (0..255): the end of input, or a
// break (Ctrl+C at a console that is only the screen, an interrupt sent to
// the program) while a byte was awaited. A break is an event of its own, not
// a byte: the line editor takes it as its break command.
inline constexpr int endOfInputByte = -1;
inline constexpr int inputBreak = -2;

// Light grey on black: the attribute of a blank display and of the standard
// output written through the teletype.
inline constexpr std::uint8_t plainAttribute = 7;

// How long Platform::pause lasts: the exit prompt's half second.
inline constexpr int pauseMs = 500;

class Platform {
 public:
  virtual ~Platform() = default;

  // Display. The display holds the text memory: W x H cells of a character
  // byte and an attribute byte. Nothing is drawn until flush().
  virtual DisplaySize displaySize() const = 0;
  virtual CellPlace displayCursor() const = 0;  // where the display's cursor stands
  virtual void putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) = 0;
  // A run of characters into consecutive cells of one row, in one operation.
  virtual void putRun(CellPlace at, std::span<const std::uint8_t> characters,
                      std::uint8_t attribute) = 0;
  // Rows top+1..bottom move up one row; row bottom becomes blanks of `fill`.
  virtual void scrollUp(int top, int bottom, std::uint8_t fill) = 0;
  // Every cell of rows top..bottom becomes a blank of `attribute`.
  virtual void blankRows(int top, int bottom, std::uint8_t attribute) = 0;
  virtual void placeCursor(CellPlace at) = 0;
  virtual void showCursor(CursorShape shape) = 0;
  virtual void hideCursor() = 0;
  // The display's own teletype output: one character in `attribute` at the
  // display's cursor; 13 goes to column 1, 10 one row down, 8 one column
  // left, and a line feed on the last row scrolls the whole display, row H
  // included, filling row H with blanks of attribute 7. 7 sounds the bell.
  virtual void teletype(std::uint8_t character, std::uint8_t attribute) = 0;
  virtual void bell() = 0;
  // Bring what is shown up to date with the text memory.
  virtual void flush() = 0;

  // Keyboard.
  virtual Key waitKey() = 0;  // wait for the next key and take it
  virtual bool keyWaiting() = 0;
  virtual void discardTypedAhead() = 0;
  // A fixed short pause (pauseMs) during which keys may be typed; they stay
  // waiting.
  virtual void pause() = 0;

  // Standard streams.
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;
  virtual int readInputByte() = 0;  // 0..255, endOfInputByte or inputBreak
  // Whether readInputByte would return at once: a byte is there, or the
  // input has ended. Otherwise it waits for the next byte.
  virtual bool inputByteWaiting() = 0;
  // Write failures are not reported; the bytes are simply lost.
  virtual void writeOutput(std::span<const std::uint8_t> bytes) = 0;

  // Process.
  virtual SystemVersion systemVersion() const = 0;
  virtual std::vector<std::string> environment() const = 0;
  // Whether the system turns a break key into an interrupt of the program.
  virtual bool breakChecking() const = 0;
  virtual void setBreakChecking(bool on) = 0;
  // Arithmetic faults of the processor (division by zero, overflow) become
  // reports: each text is a whole report up to the call place, to which the
  // platform adds the place (4 hexadecimal digits, base::currentCallPlace)
  // and CR LF; then the settings are given back and the run ends with exit
  // status 0. A side whose machine raises no such faults says so in its own
  // (empty) version.
  virtual void takeOverFaults(std::string_view divisionReport, std::string_view overflowReport) = 0;
  // Give the display back: cursor at `cursor`, shown with the shape it had at
  // start-up; every terminal setting taken over at start-up is undone.
  virtual void giveBack(CellPlace cursor) = 0;
};

}  // namespace platform
