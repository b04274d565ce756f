#include "platform/posix/signals.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/terminal_conversation.h"
#include "platform/posix/write_fully.h"

namespace platform::posix {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
// Held back outside the waits.
constexpr int heldSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::size_t giveBackCapacity = 512;

// What a handler gives back when a signal ends or stops the run.
struct GiveBack {
  bool armed = false;
  int fd = -1;
  char bytes[giveBackCapacity] = {};
  std::size_t length = 0;
  bool hasMode = false;
  termios mode = {};
  int cursorRow = 0;
  int cursorColumn = 0;
  // The answers still to come (noteAnswersAwaited).
  int answersFd = -1;
  int batchesDue = 0;
  timespec answersUntil = {};
  bool givesStyleBack = false;
};

// The state a signal handler must reach: the only mutable globals of the
// program. The give-back is kept twice: a change is made to a copy of the
// one in use, which then takes its place, so that a handler never sees a
// half-written give-back and no signal is blocked for a change.
struct SignalState {
  GiveBack giveBacks[2];
  volatile sig_atomic_t current = 0;  // the one in use
  volatile sig_atomic_t waitingForKey = 0;
  volatile sig_atomic_t interrupted = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t givenBack = 0;
  struct sigaction action = {};  // the handlers' own
  bool installed = false;
  sigset_t foundMask = {};  // the mask at start-up: what a wait lets in
  struct sigaction previous[sizeof handledSignals / sizeof handledSignals[0]] = {};
};

SignalState signalState;

GiveBack& giveBackInUse() {
  return signalState.giveBacks[signalState.current];
}

// Outside the handlers only, which never return into it: those that change
// the give-back in use end the run, or stop it on SIGTSTP, which is held
// back outside the waits.
template <typename Change>
void changeGiveBack(Change change) {
  const sig_atomic_t next = 1 - signalState.current;
  GiveBack& changed = signalState.giveBacks[next];
  changed = giveBackInUse();
  change(changed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  signalState.current = next;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Decimal digits of a small positive number, without the library.
std::size_t putNumber(char* to, int value) {
  char digits[12];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < sizeof digits);
  for (std::size_t i = 0; i < count; ++i) to[i] = digits[count - 1 - i];
  return count;
}

// Reads and drops what the terminal sends until the answers awaited came or
// their time is up; returns the cursor style answered meanwhile, or -1.
// Only async-signal-safe calls.
int awaitAnswersFromHandler(GiveBack& giveBack) {
  const int fd = giveBack.answersFd;
  AnswerReader answers;
  while (fd >= 0 && answers.attributes() < giveBack.batchesDue) {
    const long left = msUntil(giveBack.answersUntil);
    if (left <= 0) break;
    pollfd readable = {fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (readable.revents & POLLIN) == 0) break;
    char bytes[256];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) answers.add(bytes[i]);
  }
  giveBack.batchesDue = 0;
  return answers.style();
}

// The give-back of a handler: the answers still to come read and dropped,
// the prepared bytes, the cursor style answered meanwhile, CUP to the model's
// cursor, then the terminal mode. Only async-signal-safe calls.
void giveBackFromHandler() {
  GiveBack& giveBack = giveBackInUse();
  if (!giveBack.armed) return;
  giveBack.armed = false;
  if (giveBack.fd < 0) return;
  const int style = awaitAnswersFromHandler(giveBack);
  // writeFully waits for room on a terminal left non-blocking and full.
  writeFully(giveBack.fd, {giveBack.bytes, giveBack.length});
  if (style >= 0 && style <= 6 && giveBack.givesStyleBack) {
    const char decscusr[] = {'\x1b', '[', static_cast<char>('0' + cursorStyleGivenBack(style)), ' ',
                             'q'};
    writeFully(giveBack.fd, {decscusr, sizeof decscusr});
  }
  const int row = giveBack.cursorRow;
  const int column = giveBack.cursorColumn;
  if (row > 0 && column > 0) {
    char place[32] = {'\x1b', '['};
    std::size_t length = 2;
    length += putNumber(place + length, row);
    place[length++] = ';';
    length += putNumber(place + length, column);
    place[length++] = 'H';
    writeFully(giveBack.fd, {place, length});
  }
  if (giveBack.hasMode) {
    while (tcsetattr(giveBack.fd, TCSANOW, &giveBack.mode) < 0 && errno == EINTR) {
    }
  }
  // Nothing typed into the quiz's screen reaches the shell.
  tcflush(giveBack.fd, TCIFLUSH);
}

// The signal's default action, as if no handler had been there: it is
// raised with the default in place and takes effect once unblocked here
// (the handler's mask comes back on its return).
void takeDefaultAction(int number) {
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  raise(number);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

// Gives the terminal back and stops with SIGTSTP's default action; once
// continued, the handler is put back and the continue is noted.
void stopFromHandler() {
  giveBackFromHandler();
  takeDefaultAction(SIGTSTP);
  sigaction(SIGTSTP, &signalState.action, nullptr);
  signalState.givenBack = 1;
  signalState.continued = 1;
}

void onSignal(int number) {
  const int savedErrno = errno;
  if (number == SIGWINCH) {
    signalState.resized = 1;
  } else if (number == SIGCONT) {
    signalState.continued = 1;
  } else if (number == SIGTSTP) {
    stopFromHandler();
  } else if (number == SIGINT && signalState.waitingForKey != 0) {
    signalState.interrupted = 1;
  } else {
    // The run ends: give the terminal back, then end by this same signal
    // with its default action, as if the handler had never been there.
    giveBackFromHandler();
    takeDefaultAction(number);
  }
  errno = savedErrno;
}

}  // namespace

void installSignalHandlers() {
  if (signalState.installed) return;
  struct sigaction& action = signalState.action;
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int number : handledSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  // Every handled signal waits while the handlers change, so that none
  // reaches a handler that is to be taken back at once; an ignored one that
  // came meanwhile is dropped when it is ignored again.
  sigprocmask(SIG_BLOCK, &action.sa_mask, &signalState.foundMask);
  std::size_t i = 0;
  for (int number : handledSignals) {
    struct sigaction& previous = signalState.previous[i++];
    sigaction(number, &action, &previous);
    // A hang-up, interrupt, quit or stop that the program was started to
    // ignore (nohup, a job started in the background, a shell without job
    // control) stays ignored.
    const bool keepIgnored =
        previous.sa_handler == SIG_IGN &&
        (number == SIGHUP || number == SIGINT || number == SIGQUIT || number == SIGTSTP);
    if (keepIgnored) sigaction(number, &previous, nullptr);
  }
  sigset_t held = signalState.foundMask;
  for (int number : heldSignals) {
    sigaddset(&held, number);
    sigdelset(&signalState.foundMask, number);
  }
  sigprocmask(SIG_SETMASK, &held, nullptr);
  signalState.installed = true;
}

void releaseSignalHandlers() {
  if (!signalState.installed) return;
  std::size_t i = 0;
  for (int number : handledSignals) sigaction(number, &signalState.previous[i++], nullptr);
  sigprocmask(SIG_SETMASK, &signalState.foundMask, nullptr);
  signalState.installed = false;
}

const sigset_t* waitMask() {
  return signalState.installed ? &signalState.foundMask : nullptr;
}

void armSignalGiveBack(int fd, std::string_view bytes, const termios* mode) {
  changeGiveBack([&](GiveBack& giveBack) {
    giveBack.fd = fd;
    giveBack.length = std::min(bytes.size(), giveBackCapacity);
    std::memcpy(giveBack.bytes, bytes.data(), giveBack.length);
    giveBack.hasMode = mode != nullptr;
    if (mode != nullptr) giveBack.mode = *mode;
    giveBack.armed = giveBack.length > 0 || giveBack.hasMode;
  });
}

void noteAnswersAwaited(int fd, int batches, timespec until, bool givesStyleBack) {
  changeGiveBack([&](GiveBack& giveBack) {
    giveBack.answersFd = fd;
    giveBack.answersUntil = until;
    giveBack.givesStyleBack = givesStyleBack;
    giveBack.batchesDue = batches;
  });
}

void armSignalModeGiveBack(int fd, const termios& mode) {
  changeGiveBack([&](GiveBack& giveBack) {
    giveBack.fd = fd;
    giveBack.length = 0;
    giveBack.hasMode = true;
    giveBack.mode = mode;
    giveBack.cursorRow = 0;
    giveBack.cursorColumn = 0;
    giveBack.batchesDue = 0;
    giveBack.givesStyleBack = false;
    giveBack.armed = true;
  });
}

void disarmSignalGiveBack() {
  changeGiveBack([](GiveBack& giveBack) { giveBack.armed = false; });
}

void giveBackFromSignal() {
  giveBackFromHandler();
}

void noteCursorForSignalGiveBack(CellPlace place) {
  changeGiveBack([&](GiveBack& giveBack) {
    giveBack.cursorRow = place.row;
    giveBack.cursorColumn = place.column;
  });
}

void setWaitingForKey(bool waiting) {
  signalState.waitingForKey = waiting ? 1 : 0;
}

bool signalNoted() {
  return signalState.interrupted != 0 || signalState.resized != 0 || signalState.continued != 0;
}

SignalNotes takeSignalNotes() {
  SignalNotes notes;
  if (signalState.interrupted != 0) {
    signalState.interrupted = 0;
    notes.interrupted = true;
  }
  if (signalState.resized != 0) {
    signalState.resized = 0;
    notes.resized = true;
  }
  if (signalState.continued != 0) {
    signalState.continued = 0;
    notes.continued = true;
    notes.givenBack = signalState.givenBack != 0;
    signalState.givenBack = 0;
  }
  return notes;
}

}  // namespace platform::posix
