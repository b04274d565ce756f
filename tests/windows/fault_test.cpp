// The processor's divide fault in a program on the Windows side: the report
// with the call place, where standard output goes, and exit status 0. The
// program raises the exception that the system raises for the fault: under
// wine 8 a real divide fault of the processor reaches no handler. (64-bit
// code has no overflow trap.)
#include <gtest/gtest.h>

#include <string>

#include "base/call_place.h"
#include "platform/windows/windows_platform.h"
#include "support/program_run.h"
#include "windows/console_bed.h"

namespace bed {

int raiseDivisionFault() {
  platform::windows::WindowsPlatform::Opened opened = platform::windows::WindowsPlatform::open({});
  opened.platform->takeOverFaults("Division by zero at ", "Overflow at ");
  base::noteCallPlace(0x00A1);
  RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr);
  return 3;  // not reached
}

namespace {

TEST(Faults, DivisionIsReportedWithTheCallPlaceAndEndsWithStatusZero) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring wide(self);
  const test_support::ProgramRun run = test_support::runProgram(
      std::string(wide.begin(), wide.end()), "", {std::string(faultVariable) + "=division"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Division by zero at 00A1\r\n");
}

}  // namespace
}  // namespace bed
