#include "platform/posix/fault_handler.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "base/call_place.h"
#include "platform/posix/signals.h"
#include "platform/posix/write_fully.h"

namespace platform::posix {

namespace {

constexpr std::size_t reportCapacity = 128;

// Written once at start-up, with SIGFPE not yet handled; read by the handler.
struct FaultReports {
  char division[reportCapacity];
  std::size_t divisionLength = 0;
  char overflow[reportCapacity];
  std::size_t overflowLength = 0;
  int fd = -1;
};
FaultReports reports;

// Division faults are run-time error 11; every other arithmetic fault is
// an overflow, error 6.
void onFault(int, siginfo_t* info, void*) {
  // The terminal first: its mode back, the cursor where the quiz's text
  // ended; then the report goes on from there, as any report does.
  giveBackFromSignal();
  const bool division =
      info != nullptr && (info->si_code == FPE_INTDIV || info->si_code == FPE_FLTDIV);
  if (division) {
    writeFully(reports.fd, {reports.division, reports.divisionLength});
  } else {
    writeFully(reports.fd, {reports.overflow, reports.overflowLength});
  }
  static constexpr char digits[] = "0123456789ABCDEF";
  const unsigned place = base::currentCallPlace();
  const char tail[] = {digits[(place >> 12) & 0xF],
                       digits[(place >> 8) & 0xF],
                       digits[(place >> 4) & 0xF],
                       digits[place & 0xF],
                       '\r',
                       '\n'};
  writeFully(reports.fd, {tail, sizeof tail});
  _exit(0);
}

}  // namespace

void installFaultHandler(std::string_view divisionReport, std::string_view overflowReport, int fd) {
  reports.divisionLength = std::min(divisionReport.size(), reportCapacity);
  std::memcpy(reports.division, divisionReport.data(), reports.divisionLength);
  reports.overflowLength = std::min(overflowReport.size(), reportCapacity);
  std::memcpy(reports.overflow, overflowReport.data(), reports.overflowLength);
  reports.fd = fd;
  struct sigaction action = {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

}  // namespace platform::posix
