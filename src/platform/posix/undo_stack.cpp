#include "platform/posix/undo_stack.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/signals.h"

namespace platform::posix {

// A descriptor that another program left non-blocking (the flag belongs to
// the open file, which the terminal's or the pipe's programs share) reports a
// full terminal or pipe as EAGAIN: that is waited out, since the bytes would
// otherwise be lost while their reader is still there (and the painter would
// take them as shown). Only async-signal-safe calls, for the handlers.
void writeFully(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t put = write(fd, data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room = {fd, POLLOUT, 0};
      int ready;
      do {
        ready = poll(&room, 1, -1);
      } while (ready < 0 && errno == EINTR);
      // A reader gone or a terminal hung up: the rest is lost.
      if (ready < 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
      continue;
    }
    if (put <= 0) return;
    data += put;
    left -= static_cast<std::size_t>(put);
  }
}

void UndoStack::pushMode(const termios& mode) {
  steps_.push_back({{}, mode});
  arm();
}

void UndoStack::pushBytes(std::string_view bytes) {
  steps_.push_back({std::string(bytes), std::nullopt});
  arm();
}

std::string UndoStack::undoBytes() const {
  std::string bytes;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) bytes += step->bytes;
  return bytes;
}

// The signal-safe form: all undo bytes, and the first mode pushed (the one
// found at start-up), which is the one to be left behind.
void UndoStack::arm() const {
  const termios* mode = nullptr;
  for (const Step& step : steps_) {
    if (step.mode) {
      mode = &*step.mode;
      break;
    }
  }
  armSignalGiveBack(fd_, undoBytes(), mode);
}

void UndoStack::run(std::string_view then) {
  disarmSignalGiveBack();
  writeFully(fd_, undoBytes() + std::string(then));
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (!step->mode) continue;
    // After the undo bytes have gone out; a terminal that cannot take them
    // any more (it hung up) still gets its mode back at once.
    int result;
    while ((result = tcsetattr(fd_, TCSADRAIN, &*step->mode)) < 0 && errno == EINTR) {
    }
    if (result < 0) tcsetattr(fd_, TCSANOW, &*step->mode);
  }
  steps_.clear();
}

}  // namespace platform::posix
