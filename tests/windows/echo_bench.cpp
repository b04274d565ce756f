// The echo of a typed key in the console, timed: a key event record written
// into the console's input until its character stands in the reply's cell,
// for the quiz and, as the anchor, for the least program that echoes a key
// (it reads key records and writes each character into the same cell). Run
// by bench/windows_echo (MVQ_BENCH=echo); prints the medians and 99th
// percentiles.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "windows/console_bed.h"

namespace bed {

namespace {

constexpr COORD replyCell{2, 5};  // row 6, column 3
constexpr int rounds = 300;

wchar_t cellAt(HANDLE output, COORD place) {
  wchar_t c = 0;
  DWORD got = 0;
  ReadConsoleOutputCharacterW(output, &c, 1, place, &got);
  return c;
}

// The round trips of `rounds` keys: x, then Backspace, which blanks the cell.
std::vector<double> roundTrips(Console& console) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> microseconds;
  for (int i = 0; i < rounds; ++i) {
    const bool letter = i % 2 == 0;
    const wchar_t wanted = letter ? L'x' : L' ';
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    console.type({letter ? keys::text(u'x') : keys::backspace});
    while (cellAt(console.outputHandle(), replyCell) != wanted) {
    }
    QueryPerformanceCounter(&end);
    microseconds.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
                           static_cast<double>(frequency.QuadPart));
  }
  std::sort(microseconds.begin(), microseconds.end());
  return microseconds;
}

void report(const char* what, const std::vector<double>& sorted) {
  std::printf("%-40s median %7.0f us, 99th percentile %7.0f us (%d keys)\n", what,
              sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], rounds);
}

}  // namespace

int echoAnchor() {
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  SetConsoleMode(input, ENABLE_WINDOW_INPUT);
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (ReadConsoleInputW(input, &record, 1, &got) == 0) return 0;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const wchar_t c = record.Event.KeyEvent.uChar.UnicodeChar;
    const wchar_t shown = c == 8 ? L' ' : c;
    DWORD written = 0;
    WriteConsoleOutputCharacterW(output, &shown, 1, replyCell, &written);
  }
}

int echoBench() {
  {
    Console console;
    SetEnvironmentVariableA(echoAnchorVariable, "1");
    console.startSelf();
    SetEnvironmentVariableA(echoAnchorVariable, nullptr);
    Sleep(500);
    report("anchor: the least echo program", roundTrips(console));
  }
  Console console;
  console.start();
  console.waitFor([](const Screen& s) { return s.row(6) == "?" && s.cursorVisible; });
  report("the quiz's echo in the reply", roundTrips(console));
  return 0;
}

}  // namespace bed
