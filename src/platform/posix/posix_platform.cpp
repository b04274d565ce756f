#include "platform/posix/posix_platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/posix/fault_handler.h"
#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

// How long the start-up waits for the terminal's answers. A terminal answers
// the device attributes request at once; this only bounds the wait for one
// that answers nothing.
constexpr int answerWaitMs = 1000;

// The exit prompt's pause.
constexpr long pauseMs = 500;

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

}  // namespace

PosixPlatform::PosixPlatform(std::vector<std::string> environment)
    : PosixPlatform(std::move(environment), DisplaySize{80, 25}) {}

PosixPlatform::PosixPlatform(std::vector<std::string> environment, DisplaySize size)
    : memory_(size),
      inputIsConsole_(isatty(STDIN_FILENO) == 1),
      outputIsConsole_(isatty(STDOUT_FILENO) == 1),
      environment_(std::move(environment)) {
  // A closed pipe on standard output must not end the run: the bytes are lost.
  std::signal(SIGPIPE, SIG_IGN);
}

PosixPlatform::~PosixPlatform() {
  if (screen_ && !givenBack_) giveBack(memory_.cursor);
}

PosixPlatform::Opened PosixPlatform::open(std::vector<std::string> environment) {
  Opened opened;
  std::unique_ptr<Terminal> terminal = Terminal::openStandard();
  if (!terminal) {
    opened.platform = std::make_unique<PosixPlatform>(std::move(environment));
    return opened;
  }

  const std::string term = environmentValue(environment, "TERM").value_or("");
  const TerminalSize size = terminal->size(environment);
  if (std::optional<std::string> refusal = refusalFor(term, size)) {
    opened.refusal = std::move(*refusal);
    return opened;
  }

  const bool utf8 = localeIsUtf8(environment);
  const CursorStyle style =
      term.rfind("linux", 0) == 0 ? CursorStyle::linuxConsole : CursorStyle::decscusr;
  opened.platform.reset(new PosixPlatform(std::move(environment), *displaySizeFor(size)));
  opened.platform->takeOverTerminal(std::move(terminal), size, utf8, style);
  return opened;
}

// Raw input first (its undo at the bottom of the stack), then the signal
// handlers, then the questions to the terminal.
void PosixPlatform::takeOverTerminal(std::unique_ptr<Terminal> terminal, TerminalSize size,
                                     bool utf8, CursorStyle style) {
  const std::optional<termios> found = terminal->mode();
  DecoderOptions decoding;
  decoding.utf8 = utf8;
  if (found) {
    decoding.erase = found->c_cc[VERASE];
    breakChecking_ = (found->c_lflag & ISIG) != 0;
  }
  PainterOptions painting;
  painting.utf8 = utf8;
  painting.cursorStyle = style;
  cursorStyle_ = style;
  const int writeFd = terminal->writeFd();
  screen_.reset(new Screen{std::move(terminal), UndoStack(writeFd),
                           Painter(memory_.size(), size, painting), KeyDecoder(decoding),
                           inputIsConsole_, false, Clock::now(), false});
  if (found) {
    screen_->undo.pushMode(*found);
    screen_->terminal->setMode(rawInputMode(*found));
  }
  installSignalHandlers();
  askTerminal();
}

// The start-up questions: where the cursor stands (DSR 6, answered by CPR)
// and, when keys are read from the terminal, whether it has the kitty
// keyboard protocol (CSI ? u). The primary device attributes request (DA)
// comes last: every terminal answers it, so its answer ends the wait, with
// or without the others. Keys typed meanwhile stay in the decoder, in order.
void PosixPlatform::askTerminal() {
  Screen& s = *screen_;
  std::string questions = "\x1b[6n";
  if (s.keyboard) questions += "\x1b[?u";
  questions += "\x1b[c";
  s.decoder.expectCursorReport(true);
  s.terminal->write(questions);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerWaitMs);
  while (!s.decoder.deviceAttributesSeen() && !s.hungUp) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pump(static_cast<int>(left));
  }
  s.decoder.expectCursorReport(false);
  if (std::optional<CellPlace> place = s.decoder.cursorReport()) {
    memory_.cursor = clampTo(*place, memory_.size().height, memory_.size().width);
  }
  if (s.keyboard && s.decoder.kittyReplySeen()) {
    // The kitty keyboard protocol's "disambiguate escape codes" level: Esc,
    // Ctrl+Enter, Ctrl+Backspace and the Alt forms arrive as CSI ... u.
    s.undo.pushBytes("\x1b[<u");
    s.terminal->write("\x1b[>1u");
  }
  takeKeys();
}

Terminal::Input PosixPlatform::pump(int timeoutMs, bool forKeys) {
  Screen& s = *screen_;
  std::uint8_t buffer[512];
  // A SIGINT let in by a wait for keys is the break key; by any other wait
  // (the start-up's answers) it ends the run.
  setWaitingForKey(forKeys);
  Terminal::Input input = s.terminal->read(buffer, timeoutMs);
  setWaitingForKey(false);
  for (std::size_t i = 0; i < input.count; ++i) s.decoder.add(buffer[i]);
  if (input.count > 0) s.lastByte = Clock::now();
  // A read that did not fill the buffer took all the terminal had sent.
  s.drained = input.count > 0 && input.count < sizeof buffer;
  if (input.hungUp) {
    s.hungUp = true;
    s.decoder.timeout();
  }
  takeKeys();
  return input;
}

void PosixPlatform::takeKeys() {
  while (std::optional<Key> key = screen_->decoder.next()) keys_.push_back(*key);
}

// A lone ESC (or another unfinished sequence) is decided once the escape
// delay has passed since its last byte. Returns the time still to wait, or
// -1 when nothing is held.
int PosixPlatform::settleHeldBytes() {
  Screen& s = *screen_;
  if (!s.decoder.pending()) return -1;
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.lastByte).count();
  if (waited < escapeDelayMs) return static_cast<int>(escapeDelayMs - waited);
  s.decoder.timeout();
  takeKeys();
  return -1;
}

bool PosixPlatform::handleSignals() {
  if (!screen_ || !signalNoted()) return false;
  const SignalNotes notes = takeSignalNotes();
  if (notes.interrupted) interrupted_ = true;
  if (notes.resized) {
    // The model keeps its size; the terminal's picture is drawn anew.
    screen_->painter.forget(screen_->terminal->size(environment_));
    return true;
  }
  return false;
}

void PosixPlatform::pushUndoOfNewSettings() {
  Screen& s = *screen_;
  if (!visibilityUndone_ && s.painter.cursorHiddenOnce()) {
    s.undo.pushBytes(sequence::showCursor);
    visibilityUndone_ = true;
  }
  if (!regionUndone_ && s.painter.scrollRegionChanged()) {
    s.undo.pushBytes(sequence::resetScrollRegion);
    regionUndone_ = true;
  }
  if (!shapeUndone_ && s.painter.cursorShapeChanged()) {
    s.undo.pushBytes(cursorStyle_ == CursorStyle::linuxConsole ? sequence::linuxDefaultCursor
                                                               : sequence::defaultCursorShape);
    shapeUndone_ = true;
  }
}

void PosixPlatform::putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) {
  memory_.put(at, character, attribute);
  if (screen_) screen_->painter.touched(at, 1);
}

void PosixPlatform::putRun(CellPlace at, std::span<const std::uint8_t> characters,
                           std::uint8_t attribute) {
  memory_.putRun(at, characters, attribute);
  if (screen_) screen_->painter.touched(at, static_cast<int>(characters.size()));
}

void PosixPlatform::scrollUp(int top, int bottom, std::uint8_t fill) {
  memory_.scrollUp(top, bottom, fill);
  if (screen_) screen_->painter.scrolled(top, bottom);
}

void PosixPlatform::blankRows(int top, int bottom, std::uint8_t attribute) {
  memory_.blankRows(top, bottom, attribute);
  if (screen_) screen_->painter.touchedRows(top, bottom);
}

void PosixPlatform::showCursor(CursorShape shape) {
  cursorVisible_ = true;
  cursorShape_ = shape;
}

// The teletype writes at the display's cursor; a line feed on the last row
// scrolls the whole display, which the terminal then scrolls too.
void PosixPlatform::teletype(std::uint8_t character) {
  if (character == 7) bell();
  const CellPlace at = memory_.cursor;
  const bool scrolled = memory_.teletype(character);
  if (!screen_) return;
  if (character != 7 && character != 8 && character != 10 && character != 13) {
    screen_->painter.touched(at, 1);
  }
  if (scrolled) screen_->painter.scrolled(1, memory_.size().height);
}

void PosixPlatform::bell() {
  if (screen_) screen_->painter.bell();
}

// One update of the terminal in one write: the cells that changed, the
// scrolls, the bell and the cursor.
void PosixPlatform::flush() {
  if (!screen_ || givenBack_) return;
  handleSignals();
  Screen& s = *screen_;
  const std::string bytes =
      s.painter.update(memory_, CursorWish{memory_.cursor, cursorVisible_, cursorShape_});
  pushUndoOfNewSettings();
  const DisplaySize size = memory_.size();
  noteCursorForSignalGiveBack(clampTo(memory_.cursor, size.height, size.width));
  if (!bytes.empty()) {
    s.terminal->write(bytes);
    s.drained = false;
  }
}

// Waits for the next key. Keys already decoded come first; a SIGINT during
// the wait is the break key; a resize during the wait is drawn at once; a
// terminal that hung up gives the end of input.
Key PosixPlatform::waitKey() {
  if (!screen_ || !screen_->keyboard) return namedKey(KeyName::endOfInput);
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
    if (screen_->hungUp) return namedKey(KeyName::endOfInput);
    const int timeout = settleHeldBytes();
    if (!keys_.empty()) continue;
    pump(timeout, true);
    if (handleSignals()) flush();
  }
}

// Right after a read that took everything the terminal had sent, and before
// anything was drawn, the answer is known without asking the terminal again:
// this spares a system call on the way from a typed key to its echo.
bool PosixPlatform::keyWaiting() {
  if (!screen_ || !screen_->keyboard) return false;
  if (keys_.empty() && !screen_->hungUp && !screen_->drained) pump(0, true);
  if (keys_.empty()) settleHeldBytes();
  handleSignals();
  return !keys_.empty() || interrupted_;
}

void PosixPlatform::discardTypedAhead() {
  if (!screen_ || !screen_->keyboard) return;
  while (!screen_->hungUp && pump(0, true).count > 0) {
  }
  keys_.clear();
}

// No key is awaited during the pause: a SIGINT let in here ends the run as
// SIGTERM would.
void PosixPlatform::pause() {
  flush();
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(pauseMs);
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now).count();
    const timespec wait{static_cast<time_t>(left / 1000000000),
                        static_cast<long>(left % 1000000000)};
    ppoll(nullptr, 0, &wait, waitMask());
  }
  if (screen_ && handleSignals()) flush();
}

// Waits until standard input has bytes, its end or an error. On a terminal
// this is a wait like the one for keys (SIGINT and SIGWINCH let in): a resize
// is drawn at once and the wait goes on, and a SIGINT ends the run.
void PosixPlatform::awaitInput() {
  for (;;) {
    pollfd readable = {STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&readable, 1, nullptr, waitMask());
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    if (handleSignals()) flush();
  }
}

// An input left non-blocking (a parent may leave a pipe so) that is empty
// has not ended: the wait comes before every read.
int PosixPlatform::readInputByte() {
  if (inputPosition_ == inputLength_) {
    if (inputEnded_) return endOfInputByte;
    ssize_t got;
    do {
      awaitInput();
      got = read(STDIN_FILENO, inputBuffer_, sizeof inputBuffer_);
    } while (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK));
    if (got <= 0) {
      // An error (a hung-up terminal) ends the input like its end.
      inputEnded_ = true;
      return endOfInputByte;
    }
    inputLength_ = static_cast<std::size_t>(got);
    inputPosition_ = 0;
  }
  return inputBuffer_[inputPosition_++];
}

// Standard output that is the screen's terminal goes through the teletype,
// so that nothing reaches the terminal behind the painter's back.
void PosixPlatform::writeOutput(std::span<const std::uint8_t> bytes) {
  if (screen_ && outputIsConsole_) {
    for (std::uint8_t byte : bytes) teletype(byte);
    return;
  }
  // A failed write loses its bytes; a full one waits for room.
  writeFully(STDOUT_FILENO, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// The reports go where standard output goes; the handler gives the terminal
// back first, so that on the terminal a report starts at the model's cursor.
void PosixPlatform::takeOverFaults(std::string_view divisionReport,
                                   std::string_view overflowReport) {
  installFaultHandler(divisionReport, overflowReport, STDOUT_FILENO);
}

// The last drawing, then every setting undone in reverse, and the cursor
// where the model's cursor is, so that the shell's prompt comes back there.
// The scroll region's reset moves the cursor, so the placement comes last.
void PosixPlatform::giveBack(CellPlace cursor) {
  memory_.cursor = cursor;
  if (!screen_ || givenBack_) return;
  // The cursor is shown again by the give-back; the last drawing need not
  // hide it first.
  cursorVisible_ = true;
  flush();
  givenBack_ = true;
  const TerminalSize terminal = screen_->painter.terminalSize();
  const DisplaySize size = memory_.size();
  const CellPlace place =
      clampTo(cursor, std::min(size.height, terminal.rows), std::min(size.width, terminal.columns));
  screen_->undo.run(cursorPositionText(place));
  releaseSignalHandlers();
}

}  // namespace platform::posix
