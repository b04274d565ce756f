#include "platform/posix/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

DecoderOptions decodingFor(const std::optional<termios>& found,
                           const LocaleCharacters& characters) {
  DecoderOptions decoding = DecoderOptions::typedIn(characters);
  if (found) decoding.erase = found->c_cc[VERASE];
  return decoding;
}

// The terminal's answer to the kitty keyboard protocol's query switches on
// its "disambiguate escape codes" level: Esc, Ctrl+Enter, Ctrl+Backspace and
// the Alt forms arrive as CSI ... u.
constexpr std::string_view kittyOn = "\x1b[>1u";
constexpr std::string_view kittyOff = "\x1b[<u";

// The cursor keys' and the keypad's application modes (DECCKM and DECKPAM,
// terminfo's smkx and rmkx), as full-screen programs set them: st sends
// Insert, Delete and Ctrl+End in its normal keypad mode as edit sequences of
// its own, and in application mode as the other terminals do.
constexpr std::string_view keypadOn = "\x1b[?1h\x1b=";
constexpr std::string_view keypadOff = "\x1b[?1l\x1b>";

// The start-up's questions, the device attributes request (DA) last: every
// terminal answers it, after the others, so its answer says that no other
// answer is to come.
constexpr std::string_view kittyQuery = "\x1b[?u";
constexpr std::string_view cursorStyleQuery = "\x1bP$q q\x1b\\";  // DECRQSS for DECSCUSR
constexpr std::string_view metaQuery = "\x1b[?1036$p";            // DECRQM for metaSendsEscape
constexpr std::string_view attributesQuery = "\x1b[c";

// xterm's metaSendsEscape (DECSET 1036): Alt+key as ESC and the key, instead
// of the key's character with the eighth bit set (Alt+A as á).
constexpr int metaSendsEscape = 1036;
constexpr std::string_view metaOn = "\x1b[?1036h";
constexpr std::string_view metaOff = "\x1b[?1036l";
// xterm's modifyOtherKeys at level 2: Ctrl+Enter, Ctrl+Backspace and the
// other modified keys that a default xterm sends alike arrive as
// CSI 27 ; mods ; key ~. `CSI > 4 m` gives the terminal's own setting back.
constexpr std::string_view modifyOtherKeysOn = "\x1b[>4;2m";
constexpr std::string_view modifyOtherKeysOff = "\x1b[>4m";
// XTQMODKEYS, which asks for modifyOtherKeys' level: xterm answers
// CSI > 4 ; level m, so the decoder learns whether the level took.
constexpr std::string_view modifyOtherKeysQuestion = "\x1b[?4m";

// The DECSCUSR that gives the user's cursor back, from the style the
// terminal answered (cursorStyleGivenBack).
std::string cursorStyleText(int style) {
  return sequence::cursorStyle(cursorStyleGivenBack(style));
}

// Waits until `fd` (a redirected standard input) has bytes, its end or an
// error, letting in the signals that a wait lets in, a SIGINT as the break;
// false when a signal handler woke the wait first.
bool pollForInput(int fd) {
  pollfd readable = {fd, POLLIN, 0};
  setWaitingForKey(true);
  const int ready = ppoll(&readable, 1, nullptr, posix::waitMask());
  setWaitingForKey(false);
  return ready > 0 || (ready < 0 && errno != EINTR);
}

// Without a terminal the signals are taken over all the same, so that a
// SIGINT while the redirected input is awaited is the break, as it is with
// one; nothing is given back when a signal ends the run.
class NoTerminal final : public Session {
 public:
  explicit NoTerminal(Display& display) : display_(display) { installSignalHandlers(); }
  void flush() override { display_.changes().clear(); }
  Key waitKey() override { return namedKey(KeyName::endOfInput); }
  bool keyWaiting() override { return false; }
  void discardTypedAhead() override {}
  const sigset_t* waitMask() const override { return posix::waitMask(); }
  void noticeSignals() override {}
  bool awaitInput(int fd) override {
    while (!pollForInput(fd)) {
      if (takeSignalNotes().interrupted) return false;
    }
    return true;
  }
  void giveBack() override { releaseSignalHandlers(); }

 private:
  Display& display_;
};

}  // namespace

std::unique_ptr<Session> noTerminal(Display& display) {
  return std::make_unique<NoTerminal>(display);
}

TerminalSession::TerminalSession(std::unique_ptr<Terminal> terminal, TerminalSize size,
                                 SessionOptions options, Display& display,
                                 std::vector<std::string> environment)
    : terminal_(std::move(terminal)),
      foundMode_(terminal_->mode()),
      display_(display),
      environment_(std::move(environment)),
      options_(std::move(options)),
      undo_(terminal_->writeFd()),
      painter_(display.size(), size, PainterOptions{options_.characters, options_.cursorStyle}),
      decoder_(decodingFor(foundMode_, options_.characters)),
      lastLook_(Clock::now()) {
  // The handlers come first, so that a stop or an end from outside that
  // comes the moment the mode is changed finds its give-back armed; the
  // signals held back until a wait are held from here on.
  installSignalHandlers();
  if (foundMode_) {
    // Keys are read in raw mode. A terminal that is only the screen keeps
    // its signal keys, so that Ctrl+C breaks off and Ctrl+\ and Ctrl+Z work.
    runMode_ = options_.keyboard ? rawInputMode(*foundMode_) : screenOnlyMode(*foundMode_);
    undo_.pushMode(*foundMode_);
    terminal_->setMode(runMode_);
    if (options_.keyboard) {
      // What was typed while the shell still ran is waiting, typed in the
      // terminal's own mode: there Enter came as LF.
      int waiting = 0;
      if (ioctl(terminal_->readFd(), FIONREAD, &waiting) == 0) typedBeforeStart_ = waiting;
      enterWasLineFeed_ = (foundMode_->c_iflag & ICRNL) != 0;
    }
  }
  if (options_.keyboard && options_.cursorStyle != CursorStyle::linuxConsole) {
    switchOn(keypadOn, keypadOff);
  }
}

TerminalSession::~TerminalSession() {
  giveBack();
}

// The start-up questions: when keys are read from the terminal, whether it
// has the kitty keyboard protocol (CSI ? u) and xterm's metaSendsEscape
// (DECRQM); the cursor style it has (DECRQSS), to be given back at the end;
// and the device attributes (DA) last. They go out in the first screen's
// write, ahead of it, and nothing is waited for: the first screen does not
// depend on the answers, which are taken as they come. The
// Linux console is asked only DA: it would take ESC P as a palette change and
// show the DECRQM as text.
void TerminalSession::askTerminal() {
  const bool linuxConsole = options_.cursorStyle == CursorStyle::linuxConsole;
  std::string questions;
  std::vector<Question> asked;
  if (options_.keyboard) {
    questions += kittyQuery;
    asked.push_back(Question::kittyFlags);
  }
  if (!linuxConsole) {
    questions += cursorStyleQuery;
    asked.push_back(Question::cursorStyle);
  }
  if (options_.keyboard && !linuxConsole) {
    questions += metaQuery;
    asked.push_back(Question::modeState);
  }
  ask(questions, asked);
}

// Questions sent, each batch closed by the device attributes request, and
// the decoder told that their answers are to come.
void TerminalSession::ask(std::string_view questions, const std::vector<Question>& asked) {
  std::vector<Question> batch = asked;
  batch.push_back(Question::deviceAttributes);
  if (!drawn_) {
    // Told to the decoder, and to the signal handlers, once they are sent.
    heldBytes_ += questions;
    heldBytes_ += attributesQuery;
    heldQuestions_ = std::move(batch);
    return;
  }
  terminal_->write(std::string(questions) + std::string(attributesQuery));
  decoder_.conversation().asked(batch, Clock::now());
  // Held bytes that may begin an answer asked for now wait longer.
  heldUntil_ = decoder_.feed({});
  noteAnswersForSignals();
}

// What was held for the first drawing goes out at the head of its bytes, in
// the same write; the questions among them are then outstanding.
void TerminalSession::sendWithHeld(std::string_view bytes) {
  drawn_ = true;
  if (heldBytes_.empty()) {
    if (!bytes.empty()) terminal_->write(bytes);
    return;
  }
  terminal_->write(std::exchange(heldBytes_, std::string()) + std::string(bytes));
  if (heldQuestions_.empty()) return;
  decoder_.conversation().asked(std::exchange(heldQuestions_, {}), Clock::now());
  noteAnswersForSignals();
}

// A signal that ends or stops the run gives the terminal back from its
// handler; it waits there for the answers still to come, as the end does.
void TerminalSession::noteAnswersForSignals() {
  const int batches = answersOutstanding() ? decoder_.conversation().batchesOutstanding() : 0;
  const bool style = cursorStyleStep_.has_value() && !cursorStyleAnswered_ &&
                     decoder_.conversation().outstanding(Question::cursorStyle);
  if (batches == batchesNoted_ && style == styleNoted_) return;
  batchesNoted_ = batches;
  styleNoted_ = style;
  const std::optional<Moment> ends = decoder_.conversation().waitEndsAt();
  const timespec until = batches > 0 && ends ? monotonicTime(*ends) : timespec{};
  noteAnswersAwaited(terminal_->readFd(), batches, until, style);
}

// A setting of the terminal that the run switches on: its undo pushed
// before it is sent, so that a signal between the two still gives it back,
// and kept to be sent again after a stop.
void TerminalSession::switchOn(std::string_view on, std::string_view off, bool stacked) {
  undo_.pushBytes(off);
  if (drawn_) {
    terminal_->write(on);
  } else {
    heldBytes_ += on;
  }
  (stacked ? stackedOn_ : switchedOn_) += on;
}

// A terminal that is only the screen is read only for its answers; what is
// typed there is not for the quiz and is dropped.
void TerminalSession::readAnswers() {
  if (options_.keyboard || !answersOutstanding()) return;
  while (pump(0).count > 0 && answersOutstanding()) {
  }
  keys_.clear();
}

// At the end, answers still to come are waited for, until they come or
// answerDelayMs has passed since their questions were sent, and dropped with
// whatever else comes meanwhile: none reaches the shell, and the cursor style
// answered now is still the one given back. A run on a terminal that never
// answers does not wait at its end once that time has passed.
void TerminalSession::awaitAnswers() {
  while (answersOutstanding()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *decoder_.conversation().waitEndsAt() - Clock::now());
    if (left.count() <= 0) break;
    pump(static_cast<int>(left.count()), false);
  }
  keys_.clear();
}

// The answers that came since the last look, each taken once.
void TerminalSession::takeAnswers() {
  if (options_.keyboard && !kittyOn_ && decoder_.conversation().kittyReplySeen()) {
    kittyOn_ = true;
    switchOn(kittyOn, kittyOff, true);
  }
  takeCursorStyle();
  // A terminal that knows metaSendsEscape is one of xterm's kind, which also
  // has modifyOtherKeys; the kitty protocol, when on, makes both needless.
  if (options_.keyboard && !metaAnswered_) {
    if (std::optional<int> state = decoder_.conversation().modeReport(metaSendsEscape)) {
      metaAnswered_ = true;
      if (*state != 0 && !kittyOn_) {
        std::string on(modifyOtherKeysOn);
        std::string off(modifyOtherKeysOff);
        if (*state == 2) {  // reset, and can be set
          on += metaOn;
          off = std::string(metaOff) + off;
        }
        switchOn(on, off);
        ask(modifyOtherKeysQuestion, {Question::modifyOtherKeys});
      }
    }
  }
}

// The cursor style that the terminal answered is what the end gives back,
// whether or not the run has changed the shape yet.
void TerminalSession::takeCursorStyle() {
  if (cursorStyleAnswered_) return;
  std::optional<int> style = decoder_.conversation().cursorStyleReport();
  if (!style) return;
  cursorStyleAnswered_ = true;
  if (*style < 0 || *style > 6) return;
  cursorStyleUndo_ = cursorStyleText(*style);
  if (cursorStyleStep_) undo_.replaceBytes(*cursorStyleStep_, cursorStyleUndo_);
}

// After a stop the terminal is taken again as the run had it, whether the
// stop gave it back (SIGTSTP) or not (SIGSTOP, after which a shell may have
// set its own mode), and its whole picture is drawn anew by the next
// drawing.
void TerminalSession::takeAgain(bool givenBack) {
  // Armed again before anything is taken, as at the start.
  undo_.rearm();
  if (foundMode_) terminal_->setMode(runMode_);
  // Before the first drawing the settings are still held, to go out with it.
  const std::string settings = switchedOn_ + (givenBack ? stackedOn_ : std::string());
  if (drawn_ && !settings.empty()) terminal_->write(settings);
  painter_.forget(terminal_->size(environment_), display_.changes());
  painter_.forgetCursor();
}

Terminal::Input TerminalSession::pump(int timeoutMs, bool forKeys) {
  std::uint8_t buffer[512];
  // A SIGINT let in while keys are read is the break key; in the discard of
  // what was typed ahead it ends the run, as in the exit prompt's pause that
  // the discard closes.
  setWaitingForKey(forKeys);
  Terminal::Input input = terminal_->read(buffer, timeoutMs);
  const Moment returned = Clock::now();
  setWaitingForKey(false);
  // The bytes came at some time since the terminal was last seen with
  // nothing more to read: while the program drew, was held up or stopped,
  // or waited. The waits while bytes are held last at most the escape delay,
  // so that a pause of that length between bytes is told.
  const Arrival arrival(lastLook_, returned);
  if (!input.signal) lastLook_ = returned;
  for (std::size_t i = 0; i < input.count && typedBeforeStart_ > 0; ++i, --typedBeforeStart_) {
    if (buffer[i] == '\n' && enterWasLineFeed_) buffer[i] = '\r';
  }
  heldUntil_ = decoder_.feed({reinterpret_cast<const char*>(buffer), input.count}, arrival);
  // A read that did not fill the buffer took all the terminal had sent.
  drained_ = input.count > 0 && input.count < sizeof buffer;
  if (input.hungUp) {
    hungUp_ = true;
    heldUntil_ = decoder_.settle(noMoreInput);
  }
  takeKeys();
  if (!givenBack_) takeAnswers();
  noteAnswersForSignals();
  return input;
}

void TerminalSession::takeKeys() {
  while (std::optional<Key> key = decoder_.takeKey()) keys_.push_back(*key);
}

// A lone ESC (or another unfinished sequence) is decided once its deadline
// has passed, but what is already waiting is read first: it may be the rest,
// held up on the way or while the program was busy. Returns the time still
// to wait, or -1 when nothing held waits for a time.
int TerminalSession::settleHeldBytes() {
  const auto left = [this]() -> int {
    if (!heldUntil_ || *heldUntil_ == noMoreInput) return -1;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*heldUntil_ - Clock::now()).count();
    return static_cast<int>(std::max<decltype(wait)>(wait, 0));
  };
  if (const int wait = left(); wait != 0) return wait;
  pump(0);
  heldUntil_ = decoder_.settle(Clock::now());
  takeKeys();
  return left();
}

// Returns whether the terminal was resized, so that its picture must be
// drawn anew.
bool TerminalSession::handleSignals() {
  if (!signalNoted()) return false;
  const SignalNotes notes = takeSignalNotes();
  if (notes.interrupted) interrupted_ = true;
  if (notes.continued) {
    takeAgain(notes.givenBack);
    return true;
  }
  if (notes.resized) {
    // The model keeps its size; the terminal's picture is drawn anew.
    painter_.forget(terminal_->size(environment_), display_.changes());
    return true;
  }
  return false;
}

// Each setting that drawing took over for the first time gets its undo.
void TerminalSession::pushUndoOf(const TakenSettings& taken) {
  if (taken.cursorVisibility) undo_.pushBytes(sequence::showCursor);
  if (taken.scrollRegion) undo_.pushBytes(sequence::resetScrollRegion);
  if (taken.cursorShape) {
    cursorStyleStep_ = undo_.pushBytes(options_.cursorStyle == CursorStyle::linuxConsole
                                           ? std::string(sequence::linuxDefaultCursor)
                                           : cursorStyleUndo_);
    noteAnswersForSignals();
  }
}

// One update of the terminal in one write: the cells that changed, the
// scrolls, the bell and the cursor.
void TerminalSession::draw(const CursorWish& cursor) {
  if (givenBack_) return;
  readAnswers();
  handleSignals();
  const PainterUpdate update = painter_.update(display_.memory(), display_.changes(), cursor);
  pushUndoOf(update.taken);
  noteCursorForSignalGiveBack(painter_.shownAt(display_.cursor()));
  if (!update.bytes.empty() || !heldBytes_.empty()) drained_ = false;
  sendWithHeld(update.bytes);
}

void TerminalSession::flush() {
  draw(CursorWish{display_.cursor(), display_.cursorVisible(), display_.cursorShape()});
}

// Waits for the next key. Keys already decoded come first; a SIGINT during
// the wait is the break key; a resize during the wait is drawn at once; a
// terminal that hung up gives the end of input.
Key TerminalSession::waitKey() {
  if (!options_.keyboard) return namedKey(KeyName::endOfInput);
  flush();
  for (;;) {
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (interrupted_) {
      interrupted_ = false;
      return namedKey(KeyName::breakKey);
    }
    if (hungUp_) return namedKey(KeyName::endOfInput);
    const int timeout = settleHeldBytes();
    if (!keys_.empty()) continue;
    pump(timeout < 0 ? -1 : std::min(timeout, escapeDelayMs));
    if (handleSignals()) flush();
  }
}

// Right after a read that took everything the terminal had sent, and before
// anything was drawn, the answer is known without asking the terminal again:
// this spares a system call on the way from a typed key to its echo.
bool TerminalSession::keyWaiting() {
  if (!options_.keyboard) return false;
  if (keys_.empty() && !hungUp_ && !drained_) pump(0);
  if (keys_.empty()) settleHeldBytes();
  handleSignals();
  return !keys_.empty() || interrupted_;
}

void TerminalSession::discardTypedAhead() {
  if (!options_.keyboard) return;
  while (!hungUp_ && pump(0, false).count > 0) {
  }
  keys_.clear();
}

const sigset_t* TerminalSession::waitMask() const {
  return posix::waitMask();
}

void TerminalSession::noticeSignals() {
  if (handleSignals()) flush();
}

// A SIGINT let in here is the break, as it is in the wait for keys.
bool TerminalSession::awaitInput(int fd) {
  for (;;) {
    if (interrupted_) {
      interrupted_ = false;
      return false;
    }
    if (pollForInput(fd)) return true;
    noticeSignals();
  }
}

// The last drawing, then every setting undone in reverse, and the cursor
// where the model's cursor is, so that the shell's prompt comes back there.
// The scroll region's reset moves the cursor, so the placement comes last.
void TerminalSession::giveBack() {
  if (givenBack_) return;
  // The cursor is shown again by the give-back; the last drawing need not
  // hide it first.
  const CellPlace cursor = display_.cursor();
  draw(CursorWish{cursor, true, display_.cursorShape()});
  givenBack_ = true;
  awaitAnswers();
  takeCursorStyle();
  undo_.run(sequence::cursorToRow(painter_.shownAt(cursor)));
  releaseSignalHandlers();
}

}  // namespace platform::posix
