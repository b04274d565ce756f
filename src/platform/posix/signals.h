// The signals that reach a run, and the terminal's give-back that a signal
// handler can perform. They are taken over before a terminal's mode is
// changed, and without a terminal too (there is nothing to give back then).
//
// SIGTERM, SIGHUP and SIGQUIT give the terminal back and end the program by
// that same signal. SIGINT does so too, except while keys or a redirected
// input are awaited: then it is noted and the wait returns the break.
// SIGWINCH is noted, so that the whole screen is drawn again. SIGTSTP gives
// the terminal back and stops the program, as the shell's job control
// expects; SIGCONT (after `fg`, or any continue) is noted, so that the
// terminal is taken again and the whole screen drawn anew.
//
// SIGINT, SIGWINCH, SIGTSTP and SIGCONT are held back (blocked) while the
// program works and let through only inside its waits: the wait for the
// terminal (waitMask(), given to ppoll, which lets them in and returns at
// once), and the exit prompt's pause. So a wait never misses one that came
// just before it, a SIGINT that comes while a key is being handled is the
// break key at the next wait, and a stop never cuts an update in two. The
// handlers only note, and give back through write(), tcsetattr() and
// tcflush(), which are safe in a handler; everything else happens outside.
#pragma once

#include <termios.h>
#include <time.h>

#include <csignal>

#include <string_view>

#include "platform/platform.h"

namespace platform::posix {

struct SignalNotes {
  bool interrupted = false;  // SIGINT while a key was awaited
  bool resized = false;      // SIGWINCH
  bool continued = false;    // SIGCONT: the run went on after a stop
  bool givenBack = false;    // the stop was SIGTSTP's, which gave the terminal back first
};

// Takes over SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH, SIGTSTP and SIGCONT,
// except SIGHUP, SIGINT, SIGQUIT and SIGTSTP when they were ignored at
// start-up; puts the handlers found back on release.
void installSignalHandlers();
void releaseSignalHandlers();

// What a handler gives back when a signal ends or stops the run: `bytes` to
// the terminal on `fd`, the cursor placed where the model's cursor was last
// drawn, then `mode` (when given) by tcsetattr, and what was typed and not
// read is discarded. The text is copied into storage that the handler
// reads; an empty `bytes` and no mode disarm it. A stop disarms it too: the
// terminal is armed again once it is taken again.
void armSignalGiveBack(int fd, std::string_view bytes, const termios* mode);
// What is left to give back once the undo bytes and the cursor's placement
// went out at the end: `mode` alone, set by tcsetattr, with nothing written
// and no answers awaited.
void armSignalModeGiveBack(int fd, const termios& mode);
void disarmSignalGiveBack();
// The give-back itself, for other handlers that end the run (the arithmetic
// fault handler): async-signal-safe, done at most once. It leaves the cursor
// at the model's cursor, so that a report written after it starts there.
void giveBackFromSignal();
void noteCursorForSignalGiveBack(CellPlace place);

// The answers that a give-back from a handler still waits for: it reads and
// drops what the terminal sends on `fd` until `batches` device attributes
// answers came (each closes a batch of questions) or `until` passed
// (CLOCK_MONOTONIC), so that none reaches the shell. With `givesStyleBack`
// a cursor style answered meanwhile is the one given back. No batches: no
// wait.
void noteAnswersAwaited(int fd, int batches, timespec until, bool givesStyleBack);

// The DECSCUSR number that gives the user's cursor back for the style the
// terminal answered. An answer of 1 (a blinking block) or 0 is the VT's
// default, which kitty answers for whatever cursor its configuration sets
// (a beam, say) until a DECSCUSR has set one; DECSCUSR 0 gives each terminal
// its configured cursor back, which is that blinking block where nothing else
// is configured. Every other style was set and is given back as answered.
constexpr int cursorStyleGivenBack(int answered) {
  return answered <= 1 ? 0 : answered;
}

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
