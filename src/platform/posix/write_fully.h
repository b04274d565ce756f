// The one way bytes reach the terminal or a standard stream: whole, or lost
// with the reader. Async-signal-safe, so that the signal and fault handlers
// give the terminal back through it too.
#pragma once

#include <string_view>

namespace platform::posix {

// Writes all of `bytes` to `fd` in as few write() calls as the kernel takes
// (one, unless it takes part), retrying on EINTR and waiting for room when a
// non-blocking descriptor is full. Failures are dropped: the terminal may be
// gone.
void writeFully(int fd, std::string_view bytes);

}  // namespace platform::posix
