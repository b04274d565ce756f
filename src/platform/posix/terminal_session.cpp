#include "platform/posix/terminal_session.h"

#include <algorithm>

#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

// How long the start-up waits for the terminal's answers. A terminal answers
// the device attributes request at once; this only bounds the wait for one
// that answers nothing.
constexpr int answerWaitMs = 1000;

CellPlace clampTo(CellPlace place, int rows, int columns) {
  return {std::clamp(place.row, 1, std::max(rows, 1)),
          std::clamp(place.column, 1, std::max(columns, 1))};
}

// CUP, the column left out when it is 1.
std::string cursorPositionText(CellPlace place) {
  std::string text = "\x1b[" + std::to_string(place.row);
  if (place.column != 1) text += ";" + std::to_string(place.column);
  return text + "H";
}

DecoderOptions decodingFor(const std::optional<termios>& found, bool utf8) {
  DecoderOptions decoding;
  decoding.utf8 = utf8;
  if (found) decoding.erase = found->c_cc[VERASE];
  return decoding;
}

class NoTerminal final : public Session {
 public:
  void touched(CellPlace, int) override {}
  void touchedRows(int, int) override {}
  void scrolled(int, int) override {}
  void bell() override {}
  void teletyped(CellPlace, std::uint8_t, bool) override {}
  void flush() override {}
  Key waitKey() override { return namedKey(KeyName::endOfInput); }
  bool keyWaiting() override { return false; }
  void discardTypedAhead() override {}
  const sigset_t* waitMask() const override { return nullptr; }
  void noticeSignals() override {}
  void giveBack() override {}
};

}  // namespace

std::unique_ptr<Session> noTerminal() {
  return std::make_unique<NoTerminal>();
}

TerminalSession::TerminalSession(std::unique_ptr<Terminal> terminal, TerminalSize size,
                                 SessionOptions options, const Display& display,
                                 std::vector<std::string> environment)
    : terminal_(std::move(terminal)),
      foundMode_(terminal_->mode()),
      display_(display),
      environment_(std::move(environment)),
      options_(options),
      undo_(terminal_->writeFd()),
      painter_(display.memory.size(), size, PainterOptions{options.utf8, options.cursorStyle}),
      decoder_(decodingFor(foundMode_, options.utf8)),
      lastByte_(Clock::now()) {
  if (foundMode_) {
    undo_.pushMode(*foundMode_);
    terminal_->setMode(rawInputMode(*foundMode_));
  }
  installSignalHandlers();
}

TerminalSession::~TerminalSession() {
  giveBack();
}

// The start-up questions: where the cursor stands (DSR 6, answered by CPR)
// and, when keys are read from the terminal, whether it has the kitty
// keyboard protocol (CSI ? u). The primary device attributes request (DA)
// comes last: every terminal answers it, so its answer ends the wait, with
// or without the others. Keys typed meanwhile stay in the decoder, in order.
std::optional<CellPlace> TerminalSession::askTerminal() {
  std::string questions = "\x1b[6n";
  if (options_.keyboard) questions += "\x1b[?u";
  questions += "\x1b[c";
  decoder_.expectCursorReport(true);
  terminal_->write(questions);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerWaitMs);
  while (!decoder_.deviceAttributesSeen() && !hungUp_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pump(static_cast<int>(left));
  }
  decoder_.expectCursorReport(false);
  std::optional<CellPlace> place = decoder_.cursorReport();
  if (place) {
    const DisplaySize size = display_.memory.size();
    place = clampTo(*place, size.height, size.width);
  }
  if (options_.keyboard && decoder_.kittyReplySeen()) {
    // The kitty keyboard protocol's "disambiguate escape codes" level: Esc,
    // Ctrl+Enter, Ctrl+Backspace and the Alt forms arrive as CSI ... u.
    undo_.pushBytes("\x1b[<u");
    terminal_->write("\x1b[>1u");
  }
  takeKeys();
  return place;
}

Terminal::Input TerminalSession::pump(int timeoutMs, bool forKeys) {
  std::uint8_t buffer[512];
  // A SIGINT let in by a wait for keys is the break key; by any other wait
  // (the start-up's answers) it ends the run.
  setWaitingForKey(forKeys);
  Terminal::Input input = terminal_->read(buffer, timeoutMs);
  setWaitingForKey(false);
  for (std::size_t i = 0; i < input.count; ++i) decoder_.add(buffer[i]);
  if (input.count > 0) lastByte_ = Clock::now();
  // A read that did not fill the buffer took all the terminal had sent.
  drained_ = input.count > 0 && input.count < sizeof buffer;
  if (input.hungUp) {
    hungUp_ = true;
    decoder_.timeout();
  }
  takeKeys();
  return input;
}

void TerminalSession::takeKeys() {
  while (std::optional<Key> key = decoder_.next()) keys_.push_back(*key);
}

// A lone ESC (or another unfinished sequence) is decided once the escape
// delay has passed since its last byte. Returns the time still to wait, or
// -1 when nothing is held.
int TerminalSession::settleHeldBytes() {
  if (!decoder_.pending()) return -1;
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte_).count();
  if (waited < escapeDelayMs) return static_cast<int>(escapeDelayMs - waited);
  decoder_.timeout();
  takeKeys();
  return -1;
}

// Returns whether the terminal was resized, so that its picture must be
// drawn anew.
bool TerminalSession::handleSignals() {
  if (!signalNoted()) return false;
  const SignalNotes notes = takeSignalNotes();
  if (notes.interrupted) interrupted_ = true;
  if (notes.resized) {
    // The model keeps its size; the terminal's picture is drawn anew.
    painter_.forget(terminal_->size(environment_));
    return true;
  }
  return false;
}

// Each setting that drawing took over for the first time gets its undo.
void TerminalSession::pushUndoOf(const TakenSettings& taken) {
  if (taken.cursorVisibility) undo_.pushBytes(sequence::showCursor);
  if (taken.scrollRegion) undo_.pushBytes(sequence::resetScrollRegion);
  if (taken.cursorShape) {
    undo_.pushBytes(options_.cursorStyle == CursorStyle::linuxConsole
                        ? sequence::linuxDefaultCursor
                        : sequence::defaultCursorShape);
  }
}

// One update of the terminal in one write: the cells that changed, the
// scrolls, the bell and the cursor.
void TerminalSession::draw(const CursorWish& cursor) {
  if (givenBack_) return;
  handleSignals();
  const PainterUpdate update = painter_.update(display_.memory, cursor);
  pushUndoOf(update.taken);
  const DisplaySize size = display_.memory.size();
  noteCursorForSignalGiveBack(clampTo(display_.memory.cursor, size.height, size.width));
  if (!update.bytes.empty()) {
    terminal_->write(update.bytes);
    drained_ = false;
  }
}

void TerminalSession::flush() {
  draw(CursorWish{display_.memory.cursor, display_.cursorVisible, display_.cursorShape});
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
    pump(timeout, true);
    if (handleSignals()) flush();
  }
}

// Right after a read that took everything the terminal had sent, and before
// anything was drawn, the answer is known without asking the terminal again:
// this spares a system call on the way from a typed key to its echo.
bool TerminalSession::keyWaiting() {
  if (!options_.keyboard) return false;
  if (keys_.empty() && !hungUp_ && !drained_) pump(0, true);
  if (keys_.empty()) settleHeldBytes();
  handleSignals();
  return !keys_.empty() || interrupted_;
}

void TerminalSession::discardTypedAhead() {
  if (!options_.keyboard) return;
  while (!hungUp_ && pump(0, true).count > 0) {
  }
  keys_.clear();
}

const sigset_t* TerminalSession::waitMask() const {
  return posix::waitMask();
}

void TerminalSession::noticeSignals() {
  if (handleSignals()) flush();
}

// The last drawing, then every setting undone in reverse, and the cursor
// where the model's cursor is, so that the shell's prompt comes back there.
// The scroll region's reset moves the cursor, so the placement comes last.
void TerminalSession::giveBack() {
  if (givenBack_) return;
  // The cursor is shown again by the give-back; the last drawing need not
  // hide it first.
  const CellPlace cursor = display_.memory.cursor;
  draw(CursorWish{cursor, true, display_.cursorShape});
  givenBack_ = true;
  const TerminalSize terminal = painter_.terminalSize();
  const DisplaySize size = display_.memory.size();
  const CellPlace place =
      clampTo(cursor, std::min(size.height, terminal.rows), std::min(size.width, terminal.columns));
  undo_.run(cursorPositionText(place));
  releaseSignalHandlers();
}

}  // namespace platform::posix
