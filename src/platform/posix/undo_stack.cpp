#include "platform/posix/undo_stack.h"

#include <cerrno>

#include "platform/posix/signals.h"
#include "platform/posix/write_fully.h"

namespace platform::posix {

void UndoStack::pushMode(const termios& mode) {
  steps_.push_back({{}, mode});
  arm();
}

std::size_t UndoStack::pushBytes(std::string_view bytes) {
  steps_.push_back({std::string(bytes), std::nullopt});
  arm();
  return steps_.size() - 1;
}

void UndoStack::replaceBytes(std::size_t step, std::string_view bytes) {
  if (step >= steps_.size()) return;
  steps_[step].bytes = std::string(bytes);
  arm();
}

std::string UndoStack::undoBytes() const {
  std::string bytes;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) bytes += step->bytes;
  return bytes;
}

// The mode to be left behind: the first one pushed (the one found at
// start-up), or none.
const termios* UndoStack::foundMode() const {
  for (const Step& step : steps_) {
    if (step.mode) return &*step.mode;
  }
  return nullptr;
}

// The signal-safe form: all undo bytes, and the found mode.
void UndoStack::arm() const {
  armSignalGiveBack(fd_, undoBytes(), foundMode());
}

// The signal-safe form stays armed until the terminal is really given back:
// the write waits while the terminal's output is held (XOFF, a full line)
// and the mode's change waits for the output to drain, and a signal that
// ends the run meanwhile gives the terminal back from its handler.
void UndoStack::run(std::string_view then) {
  writeFully(fd_, undoBytes() + std::string(then));
  // The bytes are out; from here a signal gives back the mode alone.
  if (const termios* mode = foundMode()) {
    armSignalModeGiveBack(fd_, *mode);
  } else {
    disarmSignalGiveBack();
  }
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (!step->mode) continue;
    // After the undo bytes have gone out; a terminal that cannot take them
    // any more (it hung up) still gets its mode back at once.
    int result;
    while ((result = tcsetattr(fd_, TCSADRAIN, &*step->mode)) < 0 && errno == EINTR) {
    }
    if (result < 0) tcsetattr(fd_, TCSANOW, &*step->mode);
  }
  tcflush(fd_, TCIFLUSH);
  disarmSignalGiveBack();
  steps_.clear();
}

}  // namespace platform::posix
