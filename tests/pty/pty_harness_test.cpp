// The pseudo-terminal harness's own limits: a wait whose state never comes
// ends at its deadline with a message, so that a test fails instead of
// hanging.
#include "pty/pty_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

namespace {

TEST(PtyHarness, SettleGivesUpOnAProgramThatNeverFallsQuiet) {
  pty_test::PtyTerminal t;
  t.start({.run = [] {
    for (;;) {
      if (write(STDOUT_FILENO, "x", 1) < 0) return 1;
    }
  }});
  try {
    t.settle(100, 500);
    ADD_FAILURE() << "settle returned while the program was still writing";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("still writing after 500 ms"));
  }
  EXPECT_FALSE(t.exited());
}

}  // namespace
