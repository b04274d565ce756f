#include "platform/posix/write_fully.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace platform::posix
