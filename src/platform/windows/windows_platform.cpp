#include "platform/windows/windows_platform.h"

#include <algorithm>
#include <atomic>

#include "base/call_place.h"
#include "platform/cp437.h"
#include "platform/display_size.h"
#include "platform/windows/key_map.h"

namespace platform::windows {

namespace {

// The console's cursor sizes, in percent of the cell: the PC's underline
// (scan line 7 of 0 to 7) and its block over the lower half (4 to 7).
constexpr DWORD underlineSize = 12;
constexpr DWORD halfBlockSize = 50;

// The code page of the display's character set, the console's own while the
// quiz runs: what the system itself writes to the console (a message of the
// C run-time) then shows in it too.
constexpr UINT displayCodePage = 437;

// What the console control handler reaches: it runs in a thread of its own,
// while the program may be waiting for a key or for redirected input.
struct ControlState {
  HANDLE breakEvent = nullptr;  // set by Ctrl+C and Ctrl+Break
  HANDLE mainThread = nullptr;  // whose blocking read of a redirected input is cancelled
  std::atomic<bool> readingInput{false};
  // The settings to give back when the console is closed under the run.
  std::atomic<const ConsoleFound*> found{nullptr};
  HANDLE screen = INVALID_HANDLE_VALUE;
  HANDLE typedInto = INVALID_HANDLE_VALUE;
  DisplaySize display;
  COORD origin{0, 0};
  // The fault reports, and the platform that the fault filter gives back.
  std::string divisionReport;
  std::string overflowReport;
  Platform* platform = nullptr;
};
ControlState control;

// The window's cells outside the display as they were, the cursor's size and
// visibility, the modes and the code pages, and the console's input queue
// empty. Safe from the control handler's thread: each is one call of the
// console.
void restoreSettings(const ConsoleFound& found, HANDLE screen, HANDLE typedInto,
                     DisplaySize display, COORD origin) {
  if (screen != INVALID_HANDLE_VALUE && !found.windowCells.empty()) {
    const SMALL_RECT& window = found.window;
    const SHORT width = static_cast<SHORT>(window.Right - window.Left + 1);
    const SHORT height = static_cast<SHORT>(window.Bottom - window.Top + 1);
    const SHORT displayRight = static_cast<SHORT>(origin.X + display.width - 1);
    const SHORT displayBottom = static_cast<SHORT>(origin.Y + display.height - 1);
    // Below the display, then to its right.
    if (displayBottom < window.Bottom) {
      SMALL_RECT below{window.Left, static_cast<SHORT>(displayBottom + 1), window.Right,
                       window.Bottom};
      WriteConsoleOutputW(screen, found.windowCells.data(), COORD{width, height},
                          COORD{0, static_cast<SHORT>(below.Top - window.Top)}, &below);
    }
    if (displayRight < window.Right) {
      SMALL_RECT right{static_cast<SHORT>(displayRight + 1), window.Top, window.Right,
                       std::min(displayBottom, window.Bottom)};
      WriteConsoleOutputW(screen, found.windowCells.data(), COORD{width, height},
                          COORD{static_cast<SHORT>(right.Left - window.Left), 0}, &right);
    }
  }
  if (screen != INVALID_HANDLE_VALUE) {
    SetConsoleCursorInfo(screen, &found.cursor);
    SetConsoleMode(screen, found.outputMode);
  }
  if (typedInto != INVALID_HANDLE_VALUE) {
    // What was typed into the console during the run and not read, by the
    // quiz or by nobody (a redirected input), must not reach the shell.
    FlushConsoleInputBuffer(typedInto);
    if (found.inputModeFound) SetConsoleMode(typedInto, found.inputMode);
  }
  if (found.inputCodePage != 0) SetConsoleCP(found.inputCodePage);
  if (found.outputCodePage != 0) SetConsoleOutputCP(found.outputCodePage);
}

// Ctrl+C and Ctrl+Break are the break key: the event wakes a wait for a key,
// and a blocking read of a redirected input is cancelled so that the read
// gives the break. Closing the console (or the session's end) gives
// the console back and ends the run with exit status 0 at once, since the
// system ends the process soon after this handler returns.
BOOL WINAPI controlHandler(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      SetEvent(control.breakEvent);
      while (control.readingInput.load() &&
             WaitForSingleObject(control.breakEvent, 0) == WAIT_OBJECT_0) {
        CancelSynchronousIo(control.mainThread);
        Sleep(10);
      }
      return TRUE;
    default:
      if (const ConsoleFound* found = control.found.exchange(nullptr)) {
        restoreSettings(*found, control.screen, control.typedInto, control.display, control.origin);
      }
      ExitProcess(0);
  }
}

// A processor fault of the quiz's own arithmetic: the console given back at
// the display's cursor, then the report with the call place, where standard
// output goes, and the end with exit status 0. Other exceptions are the
// system's.
LONG WINAPI faultFilter(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  const std::string* report = nullptr;
  if (code == EXCEPTION_INT_DIVIDE_BY_ZERO) report = &control.divisionReport;
  if (code == EXCEPTION_INT_OVERFLOW) report = &control.overflowReport;
  if (report == nullptr || control.platform == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  Platform& platform = *control.platform;
  platform.giveBack(platform.displayCursor());
  constexpr char digits[] = "0123456789ABCDEF";
  const std::uint16_t place = base::currentCallPlace();
  std::string text = *report;
  for (int shift = 12; shift >= 0; shift -= 4) text.push_back(digits[(place >> shift) & 0xF]);
  text += "\r\n";
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  ExitProcess(0);
}

// The console's screen buffer (CONOUT$) or its input (CONIN$), for a
// standard stream that is not it.
HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

bool isConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

bool breakPending() {
  if (WaitForSingleObject(control.breakEvent, 0) != WAIT_OBJECT_0) return false;
  ResetEvent(control.breakEvent);
  return true;
}

void installControlHandler() {
  if (control.breakEvent == nullptr)
    control.breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (control.mainThread == nullptr) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    &control.mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  }
  SetConsoleCtrlHandler(controlHandler, TRUE);
}

StandardHandles standardHandles() {
  StandardHandles standard;
  standard.input = GetStdHandle(STD_INPUT_HANDLE);
  standard.output = GetStdHandle(STD_OUTPUT_HANDLE);
  standard.inputIsConsole = isConsole(standard.input);
  standard.outputIsConsole = isConsole(standard.output);
  return standard;
}

// The screen to draw on: standard output when it is the console, or else,
// when the keys are typed at the console, CONOUT$, so that their echo shows
// there too. None when neither stream is the console or the buffer cannot
// be read.
std::optional<ConsoleScreen> findScreen(const StandardHandles& standard) {
  ConsoleScreen screen;
  if (standard.outputIsConsole) {
    screen.handle = standard.output;
  } else if (standard.inputIsConsole) {
    screen.handle = openConsole(L"CONOUT$");
    screen.own = screen.handle != INVALID_HANDLE_VALUE;
  }
  if (screen.handle != INVALID_HANDLE_VALUE &&
      GetConsoleScreenBufferInfo(screen.handle, &screen.info) != 0) {
    return screen;
  }
  if (screen.own) CloseHandle(screen.handle);
  return std::nullopt;
}

int windowColumns(const SMALL_RECT& window) {
  return window.Right - window.Left + 1;
}
int windowRows(const SMALL_RECT& window) {
  return window.Bottom - window.Top + 1;
}

}  // namespace

WindowsPlatform::WindowsPlatform(std::vector<std::string> environment, DisplaySize size,
                                 const StandardHandles& standard)
    : SidePlatform(size, false, {.environment = std::move(environment)}),
      inputIsConsole_(standard.inputIsConsole),
      outputIsConsole_(standard.outputIsConsole),
      input_(standard.input),
      output_(standard.output) {
  installControlHandler();
}

// Streams only when neither stream is the console; a window too small for
// the display refuses the run; else the console becomes the display, step
// by step.
WindowsPlatform::Opened WindowsPlatform::open(std::vector<std::string> environment) {
  const StandardHandles standard = standardHandles();
  const std::optional<ConsoleScreen> screen = findScreen(standard);
  if (!screen) {
    return {std::unique_ptr<WindowsPlatform>(
                new WindowsPlatform(std::move(environment), DisplaySize{80, 25}, standard)),
            {}};
  }
  const int columns = windowColumns(screen->info.srWindow);
  const int rows = windowRows(screen->info.srWindow);
  const std::optional<DisplaySize> size = displaySizeFor(columns, rows);
  if (!size) {
    if (screen->own) CloseHandle(screen->handle);
    return {nullptr, "mirvaket-quiz: the console window has " + std::to_string(columns) +
                         " columns and " + std::to_string(rows) +
                         " rows; the quiz needs at least 40 columns and 5 rows"};
  }

  std::unique_ptr<WindowsPlatform> platform(
      new WindowsPlatform(std::move(environment), *size, standard));
  platform->takeScreenKeepingWindowCells(*screen);
  platform->takeProcessedOutputKeepingModeAndCursor();
  platform->startAsTheWindowShows(screen->info);
  platform->armEmptyingOfTypedKeys(standard);
  platform->takeKeyEventsKeepingInputMode(standard);
  platform->takeCodePagesKeepingTheFound();
  platform->armGiveBackOnClose();
  return {std::move(platform), {}};
}

// The screen buffer is the display's, its corner the window's; the window's
// cells are kept, so that what lies outside the display (below it, and to
// its right on a wide window) is as it was after the run.
void WindowsPlatform::takeScreenKeepingWindowCells(const ConsoleScreen& screen) {
  screen_ = screen.handle;
  ownScreenHandle_ = screen.own;
  const SMALL_RECT& window = screen.info.srWindow;
  origin_ = COORD{window.Left, window.Top};
  found_.window = window;
  const COORD cells{static_cast<SHORT>(windowColumns(window)),
                    static_cast<SHORT>(windowRows(window))};
  found_.windowCells.resize(static_cast<std::size_t>(cells.X) * static_cast<std::size_t>(cells.Y));
  SMALL_RECT read = window;
  if (ReadConsoleOutputW(screen_, found_.windowCells.data(), cells, COORD{0, 0}, &read) == 0) {
    found_.windowCells.clear();
  }
}

// Processed output, so that the bell written to the console is a sound,
// never a glyph in a cell; nothing else is written through the console's
// own output. The output mode and the cursor's size and visibility, which
// the flush changes, are kept.
void WindowsPlatform::takeProcessedOutputKeepingModeAndCursor() {
  GetConsoleCursorInfo(screen_, &found_.cursor);
  GetConsoleMode(screen_, &found_.outputMode);
  SetConsoleMode(screen_, found_.outputMode | ENABLE_PROCESSED_OUTPUT);
}

// The display adopts the cells the window shows, with no change note (they
// are shown already), so that what the run draws before its first clearing
// changes only the cells it writes; the display's cursor starts where the
// console's stood, kept inside the display, and counts as drawn there.
void WindowsPlatform::startAsTheWindowShows(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  const DisplaySize size = display_.size();
  const int columns = windowColumns(found_.window);
  for (int row = 1; row <= size.height && !found_.windowCells.empty(); ++row) {
    for (int column = 1; column <= size.width; ++column) {
      const CHAR_INFO& cell =
          found_.windowCells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
      const int code = cp437FromUnicode(cell.Char.UnicodeChar);
      display_.adoptCell({row, column}, Cell{static_cast<std::uint8_t>(code < 0 ? ' ' : code),
                                             static_cast<std::uint8_t>(cell.Attributes & 0xFF)});
    }
  }
  display_.placeCursor(
      CellPlace{std::clamp(info.dwCursorPosition.Y - origin_.Y + 1, 1, size.height),
                std::clamp(info.dwCursorPosition.X - origin_.X + 1, 1, size.width)});
  drawnCursor_ =
      DrawnCursor{info.dwCursorPosition, found_.cursor.bVisible != 0, found_.cursor.dwSize};
}

// The console's input queue, emptied at the end: the keyboard's, or, while
// the console is only the screen, CONIN$, whose keys are nobody's but go
// too.
void WindowsPlatform::armEmptyingOfTypedKeys(const StandardHandles& standard) {
  typedInto_ = standard.inputIsConsole ? standard.input : openConsole(L"CONIN$");
  ownTypedIntoHandle_ = !standard.inputIsConsole && typedInto_ != INVALID_HANDLE_VALUE;
}

// When standard input is the console, its events are the keyboard: keys as
// key events, Ctrl+C among them (no processed input), no line editing or
// echo of the console's own, and the window's size changes as events;
// QuickEdit selection as the user had it. The input mode found is kept.
void WindowsPlatform::takeKeyEventsKeepingInputMode(const StandardHandles& standard) {
  if (!standard.inputIsConsole) return;
  keyboard_ = standard.input;
  found_.inputModeFound = GetConsoleMode(keyboard_, &found_.inputMode) != 0;
  SetConsoleMode(keyboard_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                                (found_.inputMode & ENABLE_QUICK_EDIT_MODE));
}

// The console's code pages become the display's character set; those found
// are kept.
void WindowsPlatform::takeCodePagesKeepingTheFound() {
  found_.inputCodePage = GetConsoleCP();
  found_.outputCodePage = GetConsoleOutputCP();
  SetConsoleCP(displayCodePage);
  SetConsoleOutputCP(displayCodePage);
}

// From here on the console closed under the run (or the session's end) is
// given back as it was found, by the control handler.
void WindowsPlatform::armGiveBackOnClose() {
  control.screen = screen_;
  control.typedInto = typedInto_;
  control.display = display_.size();
  control.origin = origin_;
  control.found.store(&found_);
}

WindowsPlatform::~WindowsPlatform() {
  giveBack(display_.cursor());
  SetConsoleCtrlHandler(controlHandler, FALSE);
  if (control.platform == this) control.platform = nullptr;
  if (ownScreenHandle_) CloseHandle(screen_);
  if (ownTypedIntoHandle_) CloseHandle(typedInto_);
}

COORD WindowsPlatform::bufferPlace(CellPlace at) const {
  return COORD{static_cast<SHORT>(origin_.X + std::min(at.column, display_.size().width) - 1),
               static_cast<SHORT>(origin_.Y + at.row - 1)};
}

// One scroll of the console: rows top+count..bottom moved to row top, the
// freed rows blank (the changes mark them, so they are drawn after it). The
// rows moved are named, not the ones they land on: a destination above the
// buffer's first row is refused by some consoles.
void WindowsPlatform::drawScroll(const DisplayChanges::Scroll& scroll) {
  if (scroll.count > scroll.bottom - scroll.top) return;  // every row is drawn anew
  const SHORT left = origin_.X;
  const SHORT right = static_cast<SHORT>(origin_.X + display_.size().width - 1);
  const SHORT top = static_cast<SHORT>(origin_.Y + scroll.top - 1);
  const SHORT bottom = static_cast<SHORT>(origin_.Y + scroll.bottom - 1);
  const SMALL_RECT moved{left, static_cast<SHORT>(top + scroll.count), right, bottom};
  const SMALL_RECT area{left, top, right, bottom};
  CHAR_INFO fill;
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = 7;
  ScrollConsoleScreenBufferW(screen_, &moved, &area, COORD{left, top}, &fill);
}

// Each changed row's span, from its first to its last changed cell, in one
// WriteConsoleOutputW.
void WindowsPlatform::drawRowSpans() {
  const DisplayChanges& changes = display_.changes();
  const TextMemory& memory = display_.memory();
  std::vector<CHAR_INFO> cells;
  for (int row = 1; row <= memory.size().height && changes.anyCell(); ++row) {
    if (!changes.rowChanged(row)) continue;
    const int first = changes.spanFirst(row);
    const int last = changes.spanLast(row);
    cells.clear();
    for (int column = first; column <= last; ++column) {
      const Cell& cell = memory.at({row, column});
      CHAR_INFO& shown = cells.emplace_back();
      shown.Char.UnicodeChar = static_cast<WCHAR>(cp437Unicode(cell.character));
      shown.Attributes = cell.attribute;
    }
    const COORD start = bufferPlace({row, first});
    SMALL_RECT region{start.X, start.Y, static_cast<SHORT>(start.X + last - first), start.Y};
    WriteConsoleOutputW(screen_, cells.data(), COORD{static_cast<SHORT>(cells.size()), 1},
                        COORD{0, 0}, &region);
  }
}

void WindowsPlatform::drawCursor() {
  const COORD place = bufferPlace(display_.cursor());
  const bool visible = display_.cursorVisible();
  const DWORD size = display_.cursorShape() == CursorShape::block ? halfBlockSize : underlineSize;
  if (visible != drawnCursor_.visible || (visible && size != drawnCursor_.size)) {
    const CONSOLE_CURSOR_INFO cursor{visible ? size : drawnCursor_.size, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(screen_, &cursor);
    drawnCursor_.visible = visible;
    drawnCursor_.size = cursor.dwSize;
  }
  if (place.X != drawnCursor_.place.X || place.Y != drawnCursor_.place.Y) {
    SetConsoleCursorPosition(screen_, place);
    drawnCursor_.place = place;
  }
}

// The scrolls in the order they came, then the changed row spans, the
// bells and the cursor.
void WindowsPlatform::flush() {
  DisplayChanges& changes = display_.changes();
  if (screen_ != INVALID_HANDLE_VALUE) {
    for (const DisplayChanges::Scroll& scroll : changes.scrolls()) drawScroll(scroll);
    drawRowSpans();
    if (changes.bell()) {
      DWORD written;
      WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
      ++bellsSounded_;
    }
    drawCursor();
  }
  changes.clear();
}

// A resize of the window draws the whole display again at the window's new
// corner; the display keeps its size.
void WindowsPlatform::redrawAfterResize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(screen_, &info) == 0) return;
  // What the scrolls moved is drawn whole at the new place.
  display_.changes().clearScrolls();
  display_.changes().touchAll();
  origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
  control.origin = origin_;
  drawnCursor_.place = COORD{-1, -1};
}

// The console's input events as keys, waiting for the first one when asked;
// a break through the control handler is a break key. One wait (or one look,
// when not waiting) on the break event and the keyboard together says what
// is there: the break event comes first, so that a break is taken before
// the keys queued beside it, and a signalled keyboard holds records, so that
// they are read at once, with no count asked of the console first.
void WindowsPlatform::takeRecords(bool wait) {
  if (keyboard_ == INVALID_HANDLE_VALUE) {
    keyboardGone_ = true;
    return;
  }
  const HANDLE events[2] = {control.breakEvent, keyboard_};
  const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, wait ? INFINITE : 0);
  if (signalled == WAIT_FAILED) {
    keyboardGone_ = true;
    return;
  }
  bool recordsWaiting = signalled == WAIT_OBJECT_0 + 1;
  if (signalled == WAIT_OBJECT_0) {
    ResetEvent(control.breakEvent);
    keys_.push_back(namedKey(KeyName::breakKey));
    recordsWaiting = WaitForSingleObject(keyboard_, 0) == WAIT_OBJECT_0;
  }
  INPUT_RECORD records[64];
  while (recordsWaiting) {
    DWORD got = 0;
    if (ReadConsoleInputW(keyboard_, records, 64, &got) == 0) {
      keyboardGone_ = true;
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        redrawAfterResize();
      } else if (record.EventType == KEY_EVENT) {
        if (const std::optional<Key> key = keyFromRecord(record.Event.KeyEvent)) {
          for (WORD n = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1); n > 0; --n) {
            keys_.push_back(*key);
          }
        }
      }
    }
    // A full read may have left more behind.
    recordsWaiting = got == 64 && WaitForSingleObject(keyboard_, 0) == WAIT_OBJECT_0;
  }
}

// Draws only when no key is queued: the keys of a paste or of keys typed
// ahead are taken with the display drawn once after them, so that a burst
// of bells among them sounds as one.
Key WindowsPlatform::waitKey() {
  if (!keyWaiting()) flush();
  while (keys_.empty() && !keyboardGone_) {
    takeRecords(true);
    flush();  // a resize redraws at once
  }
  if (keys_.empty()) return namedKey(KeyName::endOfInput);
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool WindowsPlatform::keyWaiting() {
  if (keys_.empty() && !keyboardGone_) takeRecords(false);
  return !keys_.empty();
}

void WindowsPlatform::discardTypedAhead() {
  if (!keyboardGone_) takeRecords(false);
  keys_.clear();
}

void WindowsPlatform::pause() {
  flush();
  Sleep(pauseMs);
}

// Byte-exact: the handle is read as it is, with no translation of line ends.
// Ctrl+C at a console that is only the screen (or a Ctrl+C event sent to the
// process group) while the input is awaited is the break.
int WindowsPlatform::readInputByte() {
  return inputBlock_.next([this](std::span<std::uint8_t> into) -> std::optional<std::size_t> {
    // Marked as reading before the break is looked at: a Ctrl+C whose
    // handler runs between the two then still finds the read to cancel
    // (it keeps cancelling until the break is taken).
    control.readingInput.store(true);
    if (breakPending()) {
      control.readingInput.store(false);
      return std::nullopt;
    }
    DWORD got = 0;
    const BOOL read = ReadFile(input_, into.data(), static_cast<DWORD>(into.size()), &got, nullptr);
    control.readingInput.store(false);
    if (breakPending()) return std::nullopt;
    // An error (a broken pipe, a closed console) ends the input like its end.
    return read == 0 ? 0 : got;
  });
}

void WindowsPlatform::takeOverFaults(std::string_view divisionReport,
                                     std::string_view overflowReport) {
  control.divisionReport = divisionReport;
  control.overflowReport = overflowReport;
  control.platform = this;
  SetUnhandledExceptionFilter(faultFilter);
}

// A pipe says what it holds; a file, a device or a pipe that is gone would
// not keep a read waiting.
bool WindowsPlatform::inputByteWaiting() {
  if (inputBlock_.answersAtOnce()) return true;
  if (GetFileType(input_) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  return PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) == 0 || available > 0;
}

void WindowsPlatform::writeOutput(std::span<const std::uint8_t> bytes) {
  if (outputIsConsole_ && screen_ != INVALID_HANDLE_VALUE) {
    // Standard output is the console: through the display's teletype, so
    // that the console's own cursor never writes behind the display's back.
    for (std::uint8_t byte : bytes) teletype(byte, plainAttribute);
    return;
  }
  // A failed write loses its bytes.
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
            0 ||
        written == 0) {
      return;
    }
    bytes = bytes.subspan(written);
  }
}

// The last drawing, then the console as it was found, the cursor at `cursor`
// and shown with the size it had.
void WindowsPlatform::giveBack(CellPlace cursor) {
  if (givenBack_) return;
  givenBack_ = true;
  display_.placeCursor(cursor);
  if (screen_ == INVALID_HANDLE_VALUE) return;
  control.found.store(nullptr);
  flush();
  restoreSettings(found_, screen_, typedInto_, display_.size(), origin_);
  SetConsoleCursorPosition(screen_, bufferPlace(cursor));
}

}  // namespace platform::windows
