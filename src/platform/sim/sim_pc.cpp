#include "platform/sim/sim_pc.h"

#include <string>

#include "base/control_codes.h"

namespace platform::sim {

namespace {

namespace control = base::control;

std::string place(CellPlace at) {
  return std::to_string(at.row) + "," + std::to_string(at.column);
}

}  // namespace

Key keyForByte(std::uint8_t byte) {
  switch (byte) {
    case control::carriageReturn: return namedKey(KeyName::enter);
    case control::backspace: return namedKey(KeyName::backspace);
    case control::tab: return namedKey(KeyName::tab);
    case control::escape: return namedKey(KeyName::escape);
    default: return charKey(byte);
  }
}

SimPc::SimPc(DisplaySize size) : SidePlatform(size, true, {}) {}

void SimPc::typeKeys(const std::vector<Key>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void SimPc::typeText(const std::string& text) {
  for (char c : text) keys_.push_back(keyForByte(static_cast<std::uint8_t>(c)));
}

void SimPc::typeDuringPause(const std::vector<Key>& keys) {
  pauseKeys_.insert(pauseKeys_.end(), keys.begin(), keys.end());
}

// Starts again at the first byte, dropping what was left of an earlier input. An empty text still
// counts as redirected and ends at once.
void SimPc::redirectInput(const std::string& bytes) {
  inputRedirected_ = true;
  input_ = bytes;
  inputPosition_ = 0;
}

void SimPc::redirectOutput() {
  outputRedirected_ = true;
}

std::string SimPc::rowTrimmed(int r) const {
  std::string text = row(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string SimPc::idleRow(int r) const {
  if (!idleScreen_) return "<keys never ran out>";
  std::string text = idleScreen_->rowText(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The simulated PC draws nothing: a flush counts itself, counts one bell
// sounded if any rang since the last flush (the display's change notes
// forget it), takes the changes, and keeps a snapshot of the display as
// shown, for the screens a paced input waits on.
void SimPc::flush() {
  ++flushes_;
  if (display_.changes().bell()) ++bellsSounded_;
  display_.changes().clear();
  shown_ = Shown{display_.memory(), display_.cursorVisible(), display_.cursorShape()};
}

// One trace line for each display operation, in the words the tests use
// ("put 1,80 A", "scroll 1-24"); the teletype's characters one after
// another share a line while their attribute stays the same. Bells are
// counted, not traced.
void SimPc::displayed(const Operation& operation) {
  using Kind = Operation::Kind;
  const bool teletypeLast = teletypeLast_;
  teletypeLast_ = operation.kind == Kind::teletype;
  auto characters = [&] {
    return std::string(operation.characters.begin(), operation.characters.end());
  };
  auto rows = [&] {
    return std::to_string(operation.top) + "-" + std::to_string(operation.bottom);
  };
  switch (operation.kind) {
    case Kind::cell: trace_.push_back("put " + place(operation.at) + " " + characters()); break;
    case Kind::run: trace_.push_back("run " + place(operation.at) + " " + characters()); break;
    case Kind::scroll: trace_.push_back("scroll " + rows()); break;
    case Kind::blank: trace_.push_back("blank " + rows()); break;
    case Kind::cursor: trace_.push_back("cursor " + place(operation.at)); break;
    case Kind::show:
      trace_.push_back(operation.shape == CursorShape::block ? "show block" : "show underline");
      break;
    case Kind::hide: trace_.push_back("hide"); break;
    case Kind::teletype: {
      if (operation.characters.front() == control::bell) ++bellsRung_;
      // The teletype's characters one after another in one line, a line
      // of their own for each attribute.
      const std::string start = "teletype " + std::to_string(operation.attribute) + " ";
      if (trace_.empty() || !teletypeLast || trace_.back().rfind(start, 0) != 0) {
        trace_.push_back(start);
      }
      trace_.back() += characters();
      break;
    }
    case Kind::bell: ++bellsRung_; break;
  }
}

// The scripted keys one after another; once they ran out, the display as
// the program then showed it is kept as the screen a user would be looking
// at, and the end of input ends the wait so that a test cannot hang.
Key SimPc::waitKey() {
  if (keys_.empty()) {
    // Only the first wait without keys is kept; later ones leave the snapshot alone.
    if (!idleScreen_) idleScreen_ = display_.memory();
    return namedKey(KeyName::endOfInput);
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// The keys meant for the pause arrive during it and stay waiting after it.
void SimPc::pause() {
  ++pauses_;
  keys_.insert(keys_.end(), pauseKeys_.begin(), pauseKeys_.end());
  // Emptied so that a second pause does not deliver the same keys again.
  pauseKeys_.clear();
}

// With paced input, each wait for a byte keeps what the display showed as of
// the last flush (a blank display before the first), which is what a user
// of a slowly answering script would see while the program waits.
int SimPc::readInputByte() {
  if (inputBreakAt_ == inputPosition_) {
    inputBreakAt_.reset();
    return inputBreak;
  }
  if (inputPosition_ >= input_.size()) return endOfInputByte;
  if (pacedInput_)
    inputWaits_.push_back(shown_.value_or(Shown{TextMemory(display_.memory().size())}));
  return static_cast<std::uint8_t>(input_[inputPosition_++]);
}

void SimPc::writeOutput(std::span<const std::uint8_t> bytes) {
  output_.append(bytes.begin(), bytes.end());
}

// The end gives the display back with the cursor at `cursor` in its start-up
// shape, the underline, and drops the keys typed and not read, as every side
// drops them at the end. These are the platform's own steps, not the
// program's, so the trace does not show them.
void SimPc::giveBack(CellPlace cursor) {
  givenBack_ = true;
  keys_.clear();
  display_.placeCursor(cursor);
  display_.showCursor(CursorShape::underline);
}

}  // namespace platform::sim
