/*
 * Runs the quiz as a child process in a real Windows console and lets tests type to it and look at
 * what it shows. A Console opens the console's input and output, gives them a known shape and
 * known settings, and start passes the same handles to the quiz. Keys go in as console input
 * records, and the screen comes back as UTF-8 rows, counted from 1 within the visible window.
 * Since the quiz draws in its own time, settled reads until the picture stops changing. main must
 * first have moved the test program into a console of its own, because all Console objects there
 * share that one console.
 */
#include "windows/console_bed.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/program_run.h"
#include "support/quiz_script.h"

namespace bed {

namespace {

// Each UTF-16 unit is encoded by itself, into one to three bytes, which suits screen cells that
// hold one unit each.
std::string utf8(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) bytes += script::utf8(c);
  return bytes;
}

// Decodes sequences of one to three bytes, the lengths that script::utf8 writes. The bytes E2 98
// BA give 2, then 0x98, then 0x263A.
std::u16string utf16(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 3 ? lead & 0x0F : length == 2 ? lead & 0x1F : lead;
    // The second bound keeps a sequence cut off at the end of the string from being read past it.
    for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    text.push_back(static_cast<char16_t>(c));
    i += length;
  }
  return text;
}

// A console call of the bed that failed: the test ends with what failed,
// instead of reading what an unfilled record holds.
[[noreturn]] void consoleFailed(const char* what) {
  throw std::runtime_error(std::string(what) + " failed: error " + std::to_string(GetLastError()));
}

// The handle is inheritable so that it can serve as a standard stream of the quiz. The console's
// names reach the console even when this program's own streams are redirected.
HANDLE openConsole(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) consoleFailed("opening the console");
  return handle;
}

// The bed's own process ignores the Ctrl+C that it sends to its group.
BOOL WINAPI ignoreBreak(DWORD event) {
  // TRUE tells Windows that the event is handled, so the default handler, which would end the test
  // program, does not run.
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

std::string describe(const Screen& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.rows.size(); ++i) {
    text += std::to_string(i + 1) + "|" + screen.rows[i] + "\n";
  }
  text += "cursor " + std::to_string(screen.cursorRow) + "," + std::to_string(screen.cursorColumn) +
          " size " + std::to_string(screen.cursorSize) +
          (screen.cursorVisible ? " visible" : " hidden") + "\n";
  return text;
}

// ENABLE_EXTENDED_FLAGS makes the console heed the insert and quick edit bits; with the quick edit
// bit left out, that mode is off.
Settings Console::defaultSettings() {
  return Settings{ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                      ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS,
                  ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT,
                  850,
                  850,
                  25,
                  true};
}

// The modes, code pages and cursor are set before any quiz starts, so a test can compare them with
// settings() afterwards. The flush comes last and drops input left over from earlier use of the
// shared console.
Console::Console(Geometry geometry, const Settings& before)
    : input_(openConsole(L"CONIN$")), output_(openConsole(L"CONOUT$")) {
  SetConsoleCtrlHandler(ignoreBreak, TRUE);
  reshape(geometry);
  SetConsoleCursorPosition(output_, COORD{0, 0});
  const CONSOLE_CURSOR_INFO cursor{before.cursorSize, before.cursorVisible ? TRUE : FALSE};
  SetConsoleCursorInfo(output_, &cursor);
  SetConsoleMode(input_, before.inputMode);
  SetConsoleMode(output_, before.outputMode);
  SetConsoleCP(before.inputCodePage);
  SetConsoleOutputCP(before.outputCodePage);
  FlushConsoleInputBuffer(input_);
}

void Console::reshape(Geometry geometry) {
  // The window first made as small as any buffer, so that every size of
  // the buffer can be set, then the window of the geometry.
  SMALL_RECT tiny{0, 0, 0, 0};
  SetConsoleWindowInfo(output_, TRUE, &tiny);
  SetConsoleScreenBufferSize(output_, COORD{geometry.bufferWidth, geometry.bufferHeight});
  // The rectangle's edges are inclusive: a window 80 wide runs from column 0 to column 79.
  SMALL_RECT window{0, 0, static_cast<SHORT>(geometry.windowWidth - 1),
                    static_cast<SHORT>(geometry.windowHeight - 1)};
  SetConsoleWindowInfo(output_, TRUE, &window);
  DWORD written;
  FillConsoleOutputCharacterW(
      output_, L' ',
      static_cast<DWORD>(geometry.bufferWidth) * static_cast<DWORD>(geometry.bufferHeight),
      COORD{0, 0}, &written);
  FillConsoleOutputAttribute(
      output_, 7,
      static_cast<DWORD>(geometry.bufferWidth) * static_cast<DWORD>(geometry.bufferHeight),
      COORD{0, 0}, &written);
}

// A quiz still running is ended and waited for, since TerminateProcess returns before the process
// is gone; otherwise it could still touch the console that the next test uses.
Console::~Console() {
  if (running()) {
    TerminateProcess(quiz_.hProcess, 1);
    WaitForSingleObject(quiz_.hProcess, 5000);
  }
  if (quiz_.hProcess != nullptr) {
    CloseHandle(quiz_.hProcess);
    CloseHandle(quiz_.hThread);
  }
  CloseHandle(input_);
  CloseHandle(output_);
}

// Row and column count from 1 in the window, while the console counts from 0 in the buffer. With
// the window's top at buffer row 5, row 1 is written to buffer row 5.
void Console::write(int row, int column, const std::string& text) {
  const std::u16string cells = utf16(text);
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(output_, &info);
  DWORD written;
  WriteConsoleOutputCharacterW(output_, reinterpret_cast<const wchar_t*>(cells.data()),
                               static_cast<DWORD>(cells.size()),
                               COORD{static_cast<SHORT>(info.srWindow.Left + column - 1),
                                     static_cast<SHORT>(info.srWindow.Top + row - 1)},
                               &written);
}

void Console::start() {
  start(input_, output_);
}

// The copy inherits this process's environment, so the variable that chooses its task in main must
// be set before this call.
void Console::startSelf() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  test_support::startWithStreams(self, input_, output_, 0, nullptr, quiz_);
}

// With no creation flags the quiz joins this console instead of getting a new one. ASSERT_TRUE
// returns from the function on failure, which is why it must return void.
void Console::start(HANDLE input, HANDLE output) {
  ASSERT_TRUE(test_support::startWithStreams(test_support::windowsPath(MVQ_BINARY), input, output,
                                             0, nullptr, quiz_))
      << "cannot start the quiz: error " << GetLastError();
}

std::vector<KeyRecord> pressed(const std::vector<TypedKey>& keys) {
  std::vector<KeyRecord> records;
  for (const TypedKey& key : keys) {
    records.push_back({key, true});
    records.push_back({key, false});
  }
  return records;
}

void Console::type(const std::vector<TypedKey>& keys) {
  typeRecords(pressed(keys));
}

// All records go in with one call, so they enter the queue together and in order.
void Console::typeRecords(const std::vector<KeyRecord>& keys) {
  std::vector<INPUT_RECORD> records;
  for (const KeyRecord& key : keys) {
    INPUT_RECORD& record = records.emplace_back();
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    event = KEY_EVENT_RECORD{};
    event.bKeyDown = key.down ? TRUE : FALSE;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = key.key.virtualKey;
    event.uChar.UnicodeChar = static_cast<WCHAR>(key.key.character);
    event.dwControlKeyState = key.key.state;
  }
  DWORD written = 0;
  WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written);
}

void Console::typeText(const std::u16string& text) {
  std::vector<TypedKey> typed;
  for (char16_t c : text) typed.push_back(keys::text(c));
  type(typed);
}

// Group 0 means every process attached to the console, this one included, hence the handler set in
// the constructor.
void Console::sendCtrlC() {
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

DWORD Console::recordsWaiting() const {
  DWORD waiting = 0;
  GetNumberOfConsoleInputEvents(input_, &waiting);
  return waiting;
}

// Only the visible window is read, not the whole buffer. Trailing blanks are cut, so an empty row
// is an empty string.
Screen Console::read() const {
  Screen screen;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output_, &info) == 0) consoleFailed("reading the screen's size");
  const SMALL_RECT window = info.srWindow;
  const SHORT width = static_cast<SHORT>(window.Right - window.Left + 1);
  const SHORT height = static_cast<SHORT>(window.Bottom - window.Top + 1);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  SMALL_RECT region = window;
  if (ReadConsoleOutputW(output_, cells.data(), COORD{width, height}, COORD{0, 0}, &region) == 0) {
    consoleFailed("reading the screen's cells");
  }
  for (SHORT row = 0; row < height; ++row) {
    std::u16string text;
    for (SHORT column = 0; column < width; ++column) {
      const CHAR_INFO& cell = cells[static_cast<std::size_t>(row * width + column)];
      text.push_back(static_cast<char16_t>(cell.Char.UnicodeChar));
    }
    while (!text.empty() && text.back() == u' ') text.pop_back();
    screen.rows.push_back(utf8(text));
  }
  // Buffer places become window places from 1: cursor row 7 with the window's top at 5 gives 3.
  screen.cursorRow = info.dwCursorPosition.Y - window.Top + 1;
  screen.cursorColumn = info.dwCursorPosition.X - window.Left + 1;
  CONSOLE_CURSOR_INFO cursor;
  if (GetConsoleCursorInfo(output_, &cursor) == 0) consoleFailed("reading the cursor");
  screen.cursorSize = cursor.dwSize;
  screen.cursorVisible = cursor.bVisible != 0;
  return screen;
}

Settings Console::settings() const {
  Settings found;
  GetConsoleMode(input_, &found.inputMode);
  GetConsoleMode(output_, &found.outputMode);
  found.inputCodePage = GetConsoleCP();
  found.outputCodePage = GetConsoleOutputCP();
  CONSOLE_CURSOR_INFO cursor;
  GetConsoleCursorInfo(output_, &cursor);
  found.cursorSize = cursor.dwSize;
  found.cursorVisible = cursor.bVisible != 0;
  return found;
}

// The same screen read again and again for a tenth of a second (and no key
// waiting): the quiz has drawn all it had to draw.
Screen Console::settled(Screen last) const {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  int same = 0;
  // Twenty equal reads 5 ms apart make the tenth of a second. After five seconds the last picture
  // is returned even if it is still changing.
  while (same < 20 && GetTickCount64() < deadline) {
    Sleep(5);
    Screen now = read();
    if (now == last && !keysWaiting()) {
      ++same;
    } else {
      same = 0;
      last = std::move(now);
    }
  }
  return last;
}

// Gives -1 if nothing was started or the quiz is still running after 15 seconds. As long has 32
// bits on Windows, a fault status such as 0xC0000005 comes back negative.
long Console::waitForExit() {
  if (quiz_.hProcess == nullptr || WaitForSingleObject(quiz_.hProcess, 15000) != WAIT_OBJECT_0) {
    return -1;
  }
  DWORD status = 0;
  GetExitCodeProcess(quiz_.hProcess, &status);
  return static_cast<long>(status);
}

// Repeats the key, up to 100 times, waiting up to 200 ms after each, so a press that did not end
// the quiz is followed by another.
long Console::typeUntilExit(TypedKey key) {
  for (int tries = 0; tries < 100 && running(); ++tries) {
    type({key});
    WaitForSingleObject(quiz_.hProcess, 200);
  }
  return waitForExit();
}

// A wait of zero milliseconds only asks: a timeout means that the process has not ended.
bool Console::running() const {
  return quiz_.hProcess != nullptr && WaitForSingleObject(quiz_.hProcess, 0) == WAIT_TIMEOUT;
}

// Questions count from 1 to 10, the table from 0.
std::string questionRow(int question) {
  std::string text = script::questions[question - 1].text;
  if (text.size() > 80) text.resize(80);
  return text;
}

std::string choicesRow(int question) {
  return script::questions[question - 1].choices;
}

}  // namespace bed

// The test program starts itself again in a console of its own without a
// window (no terminal, no display needed), its output still going where
// this program's goes; its exit status is this program's.
int main(int argc, char** argv) {
  // These two tasks are checked before the relaunch, so a copy made by startSelf works in the
  // console it was started in.
  if (GetEnvironmentVariableA(bed::faultVariable, nullptr, 0) != 0)
    return bed::raiseDivisionFault();
  if (GetEnvironmentVariableA(bed::echoAnchorVariable, nullptr, 0) != 0) return bed::echoAnchor();
  if (GetEnvironmentVariableA(bed::consoleBedVariable, nullptr, 0) == 0) {
    // Set before the child is created, which inherits it; without it each child would start
    // another without end.
    SetEnvironmentVariableA(bed::consoleBedVariable, "1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // Passing on the whole command line keeps the test arguments, such as a filter, for the child.
    if (!CreateProcessW(nullptr, GetCommandLineW(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &child)) {
      return 2;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
  }
  // Checked only here, so the bench runs inside the new console.
  if (GetEnvironmentVariableA(bed::benchVariable, nullptr, 0) != 0) return bed::echoBench();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
