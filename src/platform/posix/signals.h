// The signals that reach a run on a terminal, and the terminal's give-back
// that a signal handler can perform.
//
// SIGTERM, SIGHUP and SIGQUIT give the terminal back and end the program by
// that same signal. SIGINT does so too, except while a key is awaited (the
// key wait itself, or the time from showing the cursor for a key until it is
// hidden again): then it is noted and the wait returns the break key. SIGWINCH is noted, so that
// the whole screen is drawn again. The handlers only note, write to a pipe
// that wakes the key wait, and give back through write() and tcsetattr(),
// which are safe in a handler; everything else happens outside them.
#pragma once

#include <termios.h>

#include <string_view>

#include "platform/platform.h"

namespace platform::posix {

struct SignalNotes {
  bool interrupted = false;  // SIGINT while a key was awaited
  bool resized = false;      // SIGWINCH
};

// Takes over SIGTERM, SIGHUP, SIGQUIT, SIGINT and SIGWINCH, except those of
// the last three that were ignored at start-up; puts the handlers found back
// on release.
void installSignalHandlers();
void releaseSignalHandlers();

// What a handler gives back when a signal ends the run: `bytes` to the
// terminal on `fd`, the cursor placed where the model's cursor was last
// drawn, then `mode` (when given) by tcsetattr. The text is copied into
// storage that the handler reads; an empty `bytes` and no mode disarm it.
void armSignalGiveBack(int fd, std::string_view bytes, const termios* mode);
void disarmSignalGiveBack();
// The give-back itself, for other handlers that end the run (the arithmetic
// fault handler): async-signal-safe, done at most once. It leaves the cursor
// at the model's cursor, so that a report written after it starts there.
void giveBackFromSignal();
void noteCursorForSignalGiveBack(CellPlace place);

// The key wait marks itself, and so does a cursor shown for a key, so that a
// SIGINT becomes the break key.
void setWaitingForKey(bool waiting);
void setCursorShownForKey(bool shown);
// The read end of the pipe the handlers write to; readable after a signal.
int signalWakeFd();
// Whether a handler noted something that takeSignalNotes would return; a
// plain read of the flags, with no system call.
bool signalNoted();
// What was noted since the last call; empties the pipe.
SignalNotes takeSignalNotes();

}  // namespace platform::posix
