#include "platform/posix/posix_platform.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace platform::posix {

PosixPlatform::PosixPlatform(std::vector<std::string> environment)
    : memory_({80, 25}),
      inputIsConsole_(isatty(STDIN_FILENO) == 1),
      outputIsConsole_(isatty(STDOUT_FILENO) == 1),
      environment_(std::move(environment)) {
  // A closed pipe on standard output must not end the run: the bytes are lost.
  std::signal(SIGPIPE, SIG_IGN);
}

int PosixPlatform::readInputByte() {
  if (inputPosition_ == inputLength_) {
    if (inputEnded_) return endOfInputByte;
    ssize_t got;
    do {
      got = read(STDIN_FILENO, inputBuffer_, sizeof inputBuffer_);
    } while (got < 0 && errno == EINTR);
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

void PosixPlatform::writeOutput(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t put = write(STDOUT_FILENO, data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // lost, as a failed write always is
    data += put;
    left -= static_cast<std::size_t>(put);
  }
}

}  // namespace platform::posix
