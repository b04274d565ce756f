// The signals that reach a run on a terminal, and the terminal's give-back
// that a signal handler can perform.
//
// SIGTERM, SIGHUP and SIGQUIT give the terminal back and end the program by
// that same signal. SIGINT does so too, except while keys are awaited: then
// it is noted and the key wait returns the break key. SIGWINCH is noted, so
// that the whole screen is drawn again.
//
// SIGINT and SIGWINCH are held back (blocked) while the program works and
// let through only inside its waits: the wait for the terminal (waitMask(),
// given to ppoll, which lets them in and returns at once), and the exit
// prompt's pause. So a wait never misses one that came just before it, and a
// SIGINT that comes while a key is being handled is the break key at the
// next wait. The handlers only note, and give back through write() and
// tcsetattr(), which are safe in a handler; everything else happens outside.
#pragma once

#include <termios.h>

#include <csignal>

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

// The signal mask of a wait: the one found at start-up, which lets SIGINT
// and SIGWINCH in. Null before installSignalHandlers.
const sigset_t* waitMask();
// A wait for keys marks itself, so that a SIGINT that comes in is the break
// key; in any other wait it ends the run.
void setWaitingForKey(bool waiting);
// Whether a handler noted something that takeSignalNotes would return; a
// plain read of the flags.
bool signalNoted();
// What was noted since the last call.
SignalNotes takeSignalNotes();

}  // namespace platform::posix
