// The console test bed: the quiz's .exe started in a console that this test
// program shares with it (a console without a window, made when the program
// starts itself again), typed into with key event records and read back
// cell by cell, with the cursor's place, size and visibility, through the
// console API itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace bed {

// The console's screen buffer and window, in cells.
struct Geometry {
  SHORT bufferWidth = 80;
  SHORT bufferHeight = 25;
  SHORT windowWidth = 80;
  SHORT windowHeight = 25;
};

// One key as the keyboard reports it: virtual key, character, modifiers.
struct TypedKey {
  WORD virtualKey = 0;
  char16_t character = 0;
  DWORD state = 0;
};

// One key event record: a key pressed or released.
struct KeyRecord {
  TypedKey key;
  bool down = true;
};
// A press and a release for each key.
std::vector<KeyRecord> pressed(const std::vector<TypedKey>& keys);

// What the window shows: its rows (as UTF-8, trailing blanks dropped), the
// cursor's place in it (from 1), size and visibility.
struct Screen {
  std::vector<std::string> rows;
  int cursorRow = 0;
  int cursorColumn = 0;
  DWORD cursorSize = 0;
  bool cursorVisible = false;
  bool operator==(const Screen&) const = default;
  const std::string& row(int number) const { return rows.at(static_cast<std::size_t>(number - 1)); }
};
std::string describe(const Screen& screen);

// The console's settings that the quiz must give back.
struct Settings {
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  DWORD cursorSize = 0;
  bool cursorVisible = false;
  bool operator==(const Settings&) const = default;
};

class Console {
 public:
  // The console shaped, blank, with its cursor at the window's corner and
  // the settings of `before`.
  explicit Console(Geometry geometry = {}, const Settings& before = defaultSettings());
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  static Settings defaultSettings();

  // The buffer and the window set to `geometry`, every cell blanked.
  void reshape(Geometry geometry);
  // Writes `text` (UTF-8) into the buffer at row, column of the window.
  void write(int row, int column, const std::string& text);
  // Starts the quiz; it shares this console and this process group. Its
  // standard streams are the console's, or the handles given.
  void start();
  void start(HANDLE input, HANDLE output);
  // Starts this test program itself in the console instead of the quiz.
  void startSelf();
  // Key events: a press and a release for each key.
  void type(const std::vector<TypedKey>& keys);
  // Key events as they are, for the records that are not a key's press and
  // release.
  void typeRecords(const std::vector<KeyRecord>& records);
  void typeText(const std::u16string& text);
  // Ctrl+C to the process group, as the control handler receives it.
  void sendCtrlC();

  Screen read() const;
  HANDLE inputHandle() const { return input_; }
  HANDLE outputHandle() const { return output_; }
  Settings settings() const;
  // The records in the console's input queue that nobody has read.
  DWORD recordsWaiting() const;
  // Waits until the keys are taken and `wanted` holds, then until the screen
  // has stopped changing; the screen then. After a long wait without `wanted`
  // holding: the screen as it is.
  template <typename Wanted>
  Screen waitFor(Wanted wanted);
  // The quiz's exit status once it has ended, or -1 when it does not end.
  long waitForExit();
  // Types `key` again and again until the quiz ends (a key typed during the
  // exit prompt's pause is discarded, as on the PC); its exit status.
  long typeUntilExit(TypedKey key);
  bool running() const;

 private:
  bool keysWaiting() const { return recordsWaiting() > 0; }
  Screen settled(Screen last) const;

  HANDLE input_;
  HANDLE output_;
  PROCESS_INFORMATION quiz_{};
};

template <typename Wanted>
Screen Console::waitFor(Wanted wanted) {
  const ULONGLONG deadline = GetTickCount64() + 15000;
  Screen screen = read();
  while (GetTickCount64() < deadline) {
    if (!keysWaiting()) {
      screen = read();
      if (wanted(screen)) return settled(screen);
    }
    Sleep(5);
  }
  return screen;
}

// The keys by their names in the README's key table.
namespace keys {
inline constexpr DWORD ctrl = LEFT_CTRL_PRESSED;
inline constexpr DWORD alt = LEFT_ALT_PRESSED;
inline constexpr DWORD shift = SHIFT_PRESSED;
inline constexpr DWORD enhanced = ENHANCED_KEY;
inline constexpr DWORD altGr = LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED;

inline constexpr TypedKey enter{VK_RETURN, u'\r'};
inline constexpr TypedKey ctrlEnter{VK_RETURN, u'\n', ctrl};
inline constexpr TypedKey esc{VK_ESCAPE, 27};
inline constexpr TypedKey backspace{VK_BACK, 8};
inline constexpr TypedKey ctrlBackspace{VK_BACK, 127, ctrl};
inline constexpr TypedKey tab{VK_TAB, u'\t'};
inline constexpr TypedKey shiftTab{VK_TAB, u'\t', shift};
inline constexpr TypedKey ins{VK_INSERT, 0, enhanced};
inline constexpr TypedKey del{VK_DELETE, 0, enhanced};
inline constexpr TypedKey home{VK_HOME, 0, enhanced};
inline constexpr TypedKey ctrlHome{VK_HOME, 0, enhanced | ctrl};
inline constexpr TypedKey end{VK_END, 0, enhanced};
inline constexpr TypedKey ctrlEnd{VK_END, 0, enhanced | ctrl};
inline constexpr TypedKey pgUp{VK_PRIOR, 0, enhanced};
inline constexpr TypedKey pgDn{VK_NEXT, 0, enhanced};
inline constexpr TypedKey up{VK_UP, 0, enhanced};
inline constexpr TypedKey down{VK_DOWN, 0, enhanced};
inline constexpr TypedKey left{VK_LEFT, 0, enhanced};
inline constexpr TypedKey right{VK_RIGHT, 0, enhanced};
inline constexpr TypedKey ctrlLeft{VK_LEFT, 0, enhanced | ctrl};
inline constexpr TypedKey ctrlRight{VK_RIGHT, 0, enhanced | ctrl};
inline constexpr TypedKey f1{VK_F1, 0};
inline constexpr TypedKey f5{VK_F5, 0};
inline constexpr TypedKey f12{VK_F12, 0};
inline constexpr TypedKey ctrlF9{VK_F9, 0, ctrl};
inline constexpr TypedKey shiftF9{VK_F9, 0, shift};
inline constexpr TypedKey ctrlBreak{VK_CANCEL, 3, enhanced | ctrl};
inline constexpr TypedKey altA{'A', u'a', alt};
inline constexpr TypedKey alt1{'1', u'1', alt};
inline constexpr TypedKey ctrl2{'2', 0, ctrl};
inline constexpr TypedKey ctrlBackslash{VK_OEM_5, 28, ctrl};
inline constexpr TypedKey ctrlBracketRight{VK_OEM_6, 29, ctrl};
inline constexpr TypedKey shiftAlone{VK_SHIFT, 0, shift};
// Ctrl with a letter, as the console reports it: the letter's key, its
// control code.
constexpr TypedKey ctrlLetter(char letter) {
  return TypedKey{static_cast<WORD>(letter), static_cast<char16_t>(letter & 0x1F), ctrl};
}
// A character typed as text: no key of its own, the character alone.
constexpr TypedKey text(char16_t c) {
  return TypedKey{0, c, 0};
}
}  // namespace keys

// Set when the test program runs in the console it made for itself.
inline constexpr const char* consoleBedVariable = "MVQ_CONSOLE_BED";
// Set: the test program is a program on the Windows side that meets the
// processor's divide fault (raiseDivisionFault), and its exit status.
inline constexpr const char* faultVariable = "MVQ_FAULT";
int raiseDivisionFault();
// MVQ_BENCH set: the test program times the echo of keys (echoBench); with
// MVQ_ECHO_ANCHOR set, it is the least program that echoes (echoAnchor).
inline constexpr const char* benchVariable = "MVQ_BENCH";
inline constexpr const char* echoAnchorVariable = "MVQ_ECHO_ANCHOR";
int echoBench();
int echoAnchor();

// The quiz's texts as the window shows them.
std::string questionRow(int question);  // its first 80 characters, trailing blanks dropped
std::string choicesRow(int question);

}  // namespace bed
