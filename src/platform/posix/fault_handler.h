// Arithmetic faults of the processor (SIGFPE) as run-time error reports. A
// fault cannot unwind to the frame, so the handler itself writes the report
// the frame prepared, adds the quiz flow's current call place, gives the
// terminal back and ends the run with exit status 0. Only async-signal-safe
// calls are made inside it.
#pragma once

#include <string_view>

namespace platform::posix {

// `divisionReport` and `overflowReport` are whole reports up to the place;
// they go to `fd` (standard output) when a fault arises.
void installFaultHandler(std::string_view divisionReport, std::string_view overflowReport, int fd);

}  // namespace platform::posix
