// Mirvaket Quiz on a POSIX terminal: the POSIX platform under the frame.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/posix/posix_platform.h"

extern char** environ;

int main() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  platform::posix::PosixPlatform platform(std::move(environment));
  return frame::startProgram(platform).value_or(0);
}
