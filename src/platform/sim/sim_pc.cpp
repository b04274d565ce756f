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

SimPc::SimPc(DisplaySize size) : memory_(size) {}

void SimPc::typeKeys(const std::vector<Key>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void SimPc::typeText(const std::string& text) {
  for (char c : text) keys_.push_back(keyForByte(static_cast<std::uint8_t>(c)));
}

void SimPc::typeDuringPause(const std::vector<Key>& keys) {
  pauseKeys_.insert(pauseKeys_.end(), keys.begin(), keys.end());
}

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

void SimPc::check(CellPlace at, int length) {
  const DisplaySize size = memory_.size();
  if (at.row < 1 || at.row > size.height || at.column < 1 || at.column + length - 1 > size.width) {
    ++outOfBounds_;
  }
}

void SimPc::putCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) {
  check(at);
  memory_.put(at, character, attribute);
  trace_.push_back("put " + place(at) + " " + std::string(1, static_cast<char>(character)));
}

void SimPc::putRun(CellPlace at, std::span<const std::uint8_t> characters, std::uint8_t attribute) {
  memory_.putRun(at, characters, attribute);
  trace_.push_back("run " + place(at) + " " + std::string(characters.begin(), characters.end()));
}

void SimPc::scrollUp(int top, int bottom, std::uint8_t fill) {
  if (top < 1 || bottom > memory_.size().height || top > bottom) ++outOfBounds_;
  memory_.scrollUp(top, bottom, fill);
  trace_.push_back("scroll " + std::to_string(top) + "-" + std::to_string(bottom));
}

void SimPc::blankRows(int top, int bottom, std::uint8_t attribute) {
  if (top < 1 || bottom > memory_.size().height || top > bottom) ++outOfBounds_;
  memory_.blankRows(top, bottom, attribute);
  trace_.push_back("blank " + std::to_string(top) + "-" + std::to_string(bottom));
}

void SimPc::placeCursor(CellPlace at) {
  check(at);
  memory_.cursor = at;
  trace_.push_back("cursor " + place(at));
}

void SimPc::showCursor(CursorShape shape) {
  cursorVisible_ = true;
  cursorShape_ = shape;
  trace_.push_back(shape == CursorShape::block ? "show block" : "show underline");
}

void SimPc::hideCursor() {
  cursorVisible_ = false;
  trace_.push_back("hide");
}

void SimPc::teletype(std::uint8_t character) {
  if (memory_.teletype(character).bell) ++bells_;
}

Key SimPc::waitKey() {
  if (keys_.empty()) {
    if (!idleScreen_) idleScreen_ = memory_;
    return namedKey(KeyName::endOfInput);
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void SimPc::pause() {
  ++pauses_;
  keys_.insert(keys_.end(), pauseKeys_.begin(), pauseKeys_.end());
  pauseKeys_.clear();
}

int SimPc::readInputByte() {
  if (inputPosition_ >= input_.size()) return endOfInputByte;
  return static_cast<std::uint8_t>(input_[inputPosition_++]);
}

void SimPc::writeOutput(std::span<const std::uint8_t> bytes) {
  output_.append(bytes.begin(), bytes.end());
}

void SimPc::giveBack(CellPlace cursor) {
  givenBack_ = true;
  memory_.cursor = cursor;
  cursorVisible_ = true;
  cursorShape_ = CursorShape::underline;
}

}  // namespace platform::sim
