// Mirvaket Quiz on a POSIX terminal: the POSIX platform under the frame.
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/write_fully.h"

extern char** environ;

// Kept in the program although nothing reads it, so that `strings` shows
// which version this is.
[[gnu::used]] static constexpr char versionText[] = "Mirvaket Quiz " MVQ_VERSION;

int main() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  platform::posix::PosixPlatform::Opened opened =
      platform::posix::PosixPlatform::open(std::move(environment));
  if (!opened.platform) {
    // A terminal that cannot show the display is a start-up failure: one
    // line, and the usual exit status.
    platform::posix::writeFully(STDERR_FILENO, opened.refusal + "\n");
    return 0;
  }
  return frame::startProgram(*opened.platform).value_or(0);
}
