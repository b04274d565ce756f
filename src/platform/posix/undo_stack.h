// Every terminal setting that the run takes over pushes its undo here as it
// is taken; at the end the steps run in reverse. Each push also prepares the
// signal-safe form of the whole stack, so that a signal that ends the run
// gives back exactly what was taken so far.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

class UndoStack {
 public:
  explicit UndoStack(int fd) : fd_(fd) {}

  // The terminal mode found before raw input was switched on.
  void pushMode(const termios& mode);
  // The bytes that undo a setting of the terminal (a scroll region, the
  // cursor's visibility or shape, a keyboard mode). Returns the step's
  // number, for `replaceBytes`.
  std::size_t pushBytes(std::string_view bytes);
  // A step's undo learnt better later (the cursor style the terminal
  // answered).
  void replaceBytes(std::size_t step, std::string_view bytes);
  // Prepares the signal-safe form again, after a stop gave the terminal back
  // and the terminal was taken again.
  void rearm() const { arm(); }

  // The bytes of every step, the last pushed first.
  std::string undoBytes() const;

  // Gives everything back: the undo bytes followed by `then` in one write,
  // then the mode; what was typed and never read is discarded, so that it
  // does not reach the shell. A signal that ends the run before all that is
  // done gives back what is left, once. The stack is empty afterwards and
  // the signal-safe form disarmed.
  void run(std::string_view then);

  bool empty() const { return steps_.empty(); }

 private:
  struct Step {
    std::string bytes;
    std::optional<termios> mode;
  };
  const termios* foundMode() const;
  void arm() const;

  int fd_;
  std::vector<Step> steps_;
};

}  // namespace platform::posix
