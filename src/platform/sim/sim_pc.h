// The simulated PC that tests drive: text memory, the display's cursor,
// scripted keys, standard input and output as byte buffers, a bell counter,
// a version number and an environment. It records every display operation
// as a short trace line ("put 1,80 A", "run 3,1 Mirvaket Quiz", "scroll 1-24",
// "cursor 6,3"; the teletype's characters in a row as one line with their
// attribute, "teletype 7 \r\nHit ...") so that tests can check how the
// screen was changed.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/side_platform.h"
#include "platform/text_memory.h"

namespace platform::sim {

class SimPc final : public SidePlatform {
 public:
  explicit SimPc(DisplaySize size = {80, 25});

  // --- What the test sets up ---
  // Keys waiting in the keyboard buffer, in order.
  void typeKeys(const std::vector<Key>& keys);
  // Plain characters, each byte a character key (13 is Enter, 8 Backspace,
  // 27 Esc, 9 Tab: the keys that give those codes).
  void typeText(const std::string& text);
  // Keys that arrive only while the program pauses (the exit prompt's pause).
  void typeDuringPause(const std::vector<Key>& keys);
  // Redirect standard input: its bytes are these, and it is not the console.
  void redirectInput(const std::string& bytes);
  // A break (Ctrl+C at the console that is only the screen) while the
  // redirected input is awaited, once its first `bytesBefore` bytes are read.
  void breakInputAfter(std::size_t bytesBefore) { inputBreakAt_ = bytesBefore; }
  // Redirect standard output: it is not the console; output() collects it.
  void redirectOutput();
  // Keys that the keyboard offers once the queue is empty are a test fault;
  // waitKey then answers endOfInput so that a test cannot hang.
  // Paced typing: each key arrives only once the program waits for it, as a
  // person types; unpaced (the default), all scripted keys are waiting at once.
  void setPacedTyping(bool paced) { paced_ = paced; }
  // Paced redirected input: each byte arrives only once the program waits
  // for it, as from a script that answers with pauses.
  void setPacedInput(bool paced) { pacedInput_ = paced; }
  void setVersion(SystemVersion version) { process_.version = version; }
  void setEnvironment(std::vector<std::string> strings) {
    process_.environment = std::move(strings);
  }
  // What the screen shows apart from the program: a cell set here is taken
  // as already shown (the display adopts it, as a console's cells found at
  // start-up), so it is neither traced nor noted as a change.
  void setCell(CellPlace at, std::uint8_t character, std::uint8_t attribute) {
    display_.adoptCell(at, Cell{character, attribute});
  }
  void setDisplayCursor(CellPlace place) { display_.placeCursor(place); }
  void setBreakCheckingAtStart(bool on) { process_.breakChecking = on; }

  // --- What the test reads back ---
  const TextMemory& memory() const { return display_.memory(); }
  std::string row(int row) const { return display_.memory().rowText(row); }
  // The row's text without its trailing blanks.
  std::string rowTrimmed(int row) const;
  CellPlace cursor() const { return display_.cursor(); }
  bool cursorVisible() const { return display_.cursorVisible(); }
  CursorShape cursorShape() const { return display_.cursorShape(); }
  // How often the program rang the bell (the bell operation and the
  // teletype's code 7), and how many bells the flushes sounded: the bells
  // rung between two flushes sound as one.
  int bellCount() const { return bellsRung_; }
  int bellsSounded() const { return bellsSounded_; }
  const std::string& output() const { return output_; }
  const std::vector<std::string>& trace() const { return trace_; }
  void clearTrace() { trace_.clear(); }
  std::size_t keysLeft() const { return keys_.size(); }
  int pauses() const { return pauses_; }
  bool givenBack() const { return givenBack_; }
  int flushes() const { return flushes_; }
  // Display operations that reached outside the screen (a fault in the caller).
  int outOfBounds() const { return display_.outOfBounds(); }
  // The display as it stood when the program first waited for a key and none
  // was left: the screen a user would be looking at.
  const std::optional<TextMemory>& screenWhenKeysRanOut() const { return idleScreen_; }
  std::string idleRow(int row) const;  // of that screen, trailing blanks removed
  // What the display showed, as of its last flush, each time the program
  // waited for a byte of paced redirected input.
  struct Shown {
    TextMemory memory;
    bool cursorVisible = false;
    CursorShape cursorShape = CursorShape::underline;
  };
  const std::vector<Shown>& shownAtInputWaits() const { return inputWaits_; }

  // --- Platform ---
  void flush() override;

  Key waitKey() override;
  bool keyWaiting() override { return !paced_ && !keys_.empty(); }
  void discardTypedAhead() override { keys_.clear(); }
  void pause() override;

  bool inputIsConsole() const override { return !inputRedirected_; }
  bool outputIsConsole() const override { return !outputRedirected_; }
  int readInputByte() override;
  bool inputByteWaiting() override { return !pacedInput_ || inputPosition_ >= input_.size(); }
  void writeOutput(std::span<const std::uint8_t> bytes) override;

  void takeOverFaults(std::string_view divisionReport, std::string_view overflowReport) override {
    faultReports_ = {std::string(divisionReport), std::string(overflowReport)};
  }
  void giveBack(CellPlace cursor) override;
  const std::vector<std::string>& faultReports() const { return faultReports_; }

 private:
  void displayed(const Operation& operation) override;

  int bellsRung_ = 0;
  int bellsSounded_ = 0;
  bool teletypeLast_ = false;  // the last operation traced was the teletype's
  int pauses_ = 0;
  int flushes_ = 0;
  bool givenBack_ = false;
  std::deque<Key> keys_;
  std::vector<Key> pauseKeys_;
  bool paced_ = false;
  bool inputRedirected_ = false;
  bool pacedInput_ = false;
  std::optional<Shown> shown_;  // as of the last flush
  std::vector<Shown> inputWaits_;
  bool outputRedirected_ = false;
  std::string input_;
  std::size_t inputPosition_ = 0;
  std::optional<std::size_t> inputBreakAt_;
  std::string output_;
  std::vector<std::string> trace_;
  std::optional<TextMemory> idleScreen_;
  std::vector<std::string> faultReports_;
};

// The key that gives a byte when typed: 13 Enter, 8 Backspace, 9 Tab, 27 Esc,
// every other byte a character.
Key keyForByte(std::uint8_t byte);

}  // namespace platform::sim
