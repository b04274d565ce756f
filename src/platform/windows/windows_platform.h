// The platform of a Windows console program: standard input and output as
// byte streams, and a display. When either stream is the console, the
// console is the display: the window's area of its screen buffer shows the
// text memory, and when standard input is the console its key events are the
// keyboard. When neither is, no console is touched and the display is text
// memory with nothing behind it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/input_block.h"
#include "platform/platform.h"
#include "platform/side_platform.h"

namespace platform::windows {

// What the run changed of the console and gives back at every end, as found
// at the start.
struct ConsoleFound {
  DWORD inputMode = 0;
  bool inputModeFound = false;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  CONSOLE_CURSOR_INFO cursor{};
  // The window's cells, so that what lies outside the display (below it, and
  // to its right on a wide window) is as it was after the run.
  SMALL_RECT window{};
  std::vector<CHAR_INFO> windowCells;
};

// The standard handles, and whether each is the console.
struct StandardHandles {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool inputIsConsole = false;
  bool outputIsConsole = false;
};

// The console screen buffer that the display is drawn on, with what it
// showed at the start.
struct ConsoleScreen {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool own = false;  // CONOUT$, opened for a redirected output
  CONSOLE_SCREEN_BUFFER_INFO info{};
};

class WindowsPlatform final : public SidePlatform {
 public:
  // The platform for this process, or the one line that refuses the console
  // (a start-up failure: the run must end at once, with status 0).
  struct Opened {
    std::unique_ptr<WindowsPlatform> platform;
    std::string refusal;
  };
  // `environment` is the process's environment strings, in order.
  static Opened open(std::vector<std::string> environment);

  ~WindowsPlatform() override;
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;

  void flush() override;
  // How many times the console's bell has sounded.
  int bellsSounded() const { return bellsSounded_; }

  Key waitKey() override;
  bool keyWaiting() override;
  void discardTypedAhead() override;
  void pause() override;

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  int readInputByte() override;
  bool inputByteWaiting() override;
  void writeOutput(std::span<const std::uint8_t> bytes) override;

  // A division by zero or an overflow of the processor ends the run with
  // its report, the console given back first.
  void takeOverFaults(std::string_view divisionReport, std::string_view overflowReport) override;
  void giveBack(CellPlace cursor) override;

 private:
  WindowsPlatform(std::vector<std::string> environment, DisplaySize size,
                  const StandardHandles& standard);

  // The steps of open() once the console is the display, in their order.
  // Each takes a setting over from the console and keeps what it found, so
  // that the give-back (giveBack, or the control handler when the console is
  // closed) puts it back; startAsTheWindowShows takes nothing over, and
  // armGiveBackOnClose hands the control handler what the others kept.
  void takeScreenKeepingWindowCells(const ConsoleScreen& screen);
  void takeProcessedOutputKeepingModeAndCursor();
  void startAsTheWindowShows(const CONSOLE_SCREEN_BUFFER_INFO& info);
  void armEmptyingOfTypedKeys(const StandardHandles& standard);
  void takeKeyEventsKeepingInputMode(const StandardHandles& standard);
  void takeCodePagesKeepingTheFound();
  void armGiveBackOnClose();

  void drawScroll(const DisplayChanges::Scroll& scroll);
  void drawRowSpans();
  void drawCursor();
  void takeRecords(bool wait);
  void redrawAfterResize();
  COORD bufferPlace(CellPlace at) const;

  bool inputIsConsole_ = false;
  bool outputIsConsole_ = false;

  // The console behind the display, or INVALID_HANDLE_VALUE for none.
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  bool ownScreenHandle_ = false;  // CONOUT$, opened for a redirected output
  HANDLE keyboard_ = INVALID_HANDLE_VALUE;
  // The console's input queue, emptied at the end: the keyboard's, or
  // CONIN$ opened beside a redirected input while the console is the screen.
  HANDLE typedInto_ = INVALID_HANDLE_VALUE;
  bool ownTypedIntoHandle_ = false;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  ConsoleFound found_;
  bool givenBack_ = false;
  // The buffer cell of the display's row 1, column 1: the window's corner.
  COORD origin_{0, 0};

  struct DrawnCursor {
    COORD place{-1, -1};
    bool visible = true;
    DWORD size = 0;
  };
  DrawnCursor drawnCursor_;
  int bellsSounded_ = 0;

  std::deque<Key> keys_;
  bool keyboardGone_ = false;

  InputBlock inputBlock_;
};

}  // namespace platform::windows
