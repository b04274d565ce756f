// An arithmetic fault becomes the run-time error report with the quiz flow's
// current place, and the run ends with exit status 0.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "base/call_place.h"
#include "platform/posix/fault_handler.h"

namespace {

struct FaultRun {
  std::string output;
  int status = -1;
};

// Runs `fault` in a child whose standard output is a pipe.
FaultRun runFault(void (*fault)()) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    platform::posix::installFaultHandler(
        "\r\nDivision by zero in module MV_QUIZ  at address 0F3D:",
        "\r\nOverflow in module MV_QUIZ  at address 0F3D:", STDOUT_FILENO);
    base::noteCallPlace(0x00A1);
    fault();
    _exit(99);  // the fault did not arise
  }
  close(ends[1]);
  FaultRun run;
  char buffer[256];
  ssize_t got;
  while ((got = read(ends[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, buffer + got);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

volatile int zero = 0;
volatile int dividend = 12345;
volatile int result = 0;

// A real division fault of the processor; the undefined-behaviour sanitizer
// would otherwise stop the program before the processor faults.
__attribute__((no_sanitize("undefined"))) void divideByZero() {
  result = dividend / zero;
}

TEST(FaultHandler, DivisionByZeroIsReportedWithThePlace) {
  FaultRun run = runFault(divideByZero);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "\r\nDivision by zero in module MV_QUIZ  at address 0F3D:00A1\r\n");
}

TEST(FaultHandler, OtherArithmeticFaultsAreOverflow) {
  FaultRun run = runFault([] {
    union sigval value = {};
    sigqueue(getpid(), SIGFPE, value);  // a fault of no particular kind
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "\r\nOverflow in module MV_QUIZ  at address 0F3D:00A1\r\n");
}

}  // namespace
