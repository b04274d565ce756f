// The time from the start of the quiz to its first screen (the first
// question with the cursor shown after "? ") on a pseudo-terminal read back
// through libvterm:
// - on a terminal that answers the start-up questions at once;
// - on a terminal that answers nothing (a slow link, or an emulator that
//   does not know the questions);
// beside `cat` writing the very bytes of that first screen, which asks the
// terminal nothing and waits for nothing.
// Run from the ci preset: build/ci/bench/startup_bench. MVQ_QUIZ_BINARY, when
// set, names another build of the quiz to time (an older one, to compare).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pty/pty_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using pty_test::PtyTerminal;

constexpr int runs = 40;

bool firstScreenShown(const PtyTerminal& t) {
  const pty_test::Cursor c = t.cursor();
  return c.visible && c.row == 6 && c.column == 3 && t.row(6) == "?" && t.row(1) == "Mirvaket Quiz";
}

// Starts `arguments` on a fresh 80 x 25 terminal and returns the time until
// the first screen shows, in milliseconds (-1 when it did not within 5 s);
// `firstScreen` receives the bytes written until then. `raw` sets the
// terminal's raw mode before the start, as the quiz sets it for itself, so
// that `cat`'s bytes reach the terminal unchanged.
double timeToFirstScreen(const std::vector<std::string>& arguments, bool answers,
                         std::string* firstScreen = nullptr, bool raw = false) {
  PtyTerminal t({.rows = 25,
                 .columns = 80,
                 .rawMode = raw,
                 .answerer = answers ? pty_test::Answerer::emulator : pty_test::Answerer::none});
  const Clock::time_point start = Clock::now();
  t.start({.arguments = arguments});
  const bool shown = t.waitUntil([&] { return firstScreenShown(t); });
  const Clock::time_point end = Clock::now();
  if (firstScreen != nullptr) *firstScreen = t.output();
  // On a terminal that answers nothing the quiz is killed, not asked to
  // end: it would wait out its questions' deadline before ending, which is
  // no part of the start and made each silent run last a second (so that
  // only a few were timed).
  t.signal(answers ? SIGTERM : SIGKILL);
  t.waitForExit();
  if (!shown) return -1.0;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

std::string quizBinary() {
  const char* other = std::getenv("MVQ_QUIZ_BINARY");
  return other != nullptr && *other != '\0' ? other : MVQ_BINARY;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times.empty() ? 0.0 : times[times.size() / 2];
}

void StartUp(benchmark::State& state) {
  const std::string quiz = quizBinary();
  for (auto _ : state) {
    // The anchor's bytes: what the quiz writes up to its first screen.
    std::string bytes;
    if (timeToFirstScreen({quiz}, true, &bytes) < 0) {
      state.SkipWithError("the quiz did not show its first screen");
      return;
    }
    char path[] = "/tmp/mvq-first-screen-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
      state.SkipWithError("no temporary file");
      return;
    }
    close(fd);
    std::ofstream(path, std::ios::binary) << bytes;

    std::vector<double> anchor;
    std::vector<double> answering;
    std::vector<double> silent;
    bool failed = false;
    for (int run = 0; run < runs && !failed; ++run) {
      const double a = timeToFirstScreen({"/bin/cat", path}, true, nullptr, true);
      const double q = timeToFirstScreen({quiz}, true);
      const double s = timeToFirstScreen({quiz}, false);
      failed = a < 0 || q < 0 || s < 0;
      anchor.push_back(a);
      answering.push_back(q);
      silent.push_back(s);
    }
    std::remove(path);
    if (failed) {
      state.SkipWithError("a first screen did not show within 5 s");
      return;
    }
    const double anchorMs = median(anchor);
    state.counters["cat_ms"] = anchorMs;
    state.counters["answering_ms"] = median(answering);
    state.counters["silent_ms"] = median(silent);
    state.counters["answering_ratio"] = median(answering) / anchorMs;  // target at most 1.1
    state.counters["silent_ratio"] = median(silent) / anchorMs;        // target at most 1.1
  }
}
BENCHMARK(StartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
