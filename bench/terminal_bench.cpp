// The quiz on a pseudo-terminal, beside a raw `cat` on the same
// pseudo-terminal in the same run:
// - EchoLatency: the time from a typed key to its echo (median and 99th
//   percentile), for `cat` and for the quiz's line editor;
// - QuizBytes: the bytes written to the terminal for a whole scripted quiz,
//   beside the number of screen cells that changed on the way (a scroll of
//   the text area moves cells without changing them).
// Run from the ci preset: build/ci/bench/terminal_bench
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "pty/pty_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using pty_test::PtyTerminal;

// Rounds of `cat` and then the quiz on the same pseudo-terminal, so that
// both meet the machine in the same state; the first keys of each round
// warm the caches and are not counted.
constexpr int rounds = 20;
constexpr int samplesPerRound = 100;
constexpr int warmUp = 10;

// Types `key` and reads the master side until `until` has arrived; the time
// from the write to the read that completed it, in microseconds. The bytes
// go on to the emulator only after the clock has stopped.
double roundTrip(PtyTerminal& t, std::string_view key, std::string_view until) {
  std::string got;
  const Clock::time_point start = Clock::now();
  t.type(key);
  Clock::time_point end = start;
  pollfd watched = {t.masterFd(), POLLIN, 0};
  while (got.find(until) == std::string::npos) {
    if (poll(&watched, 1, 2000) <= 0) return -1.0;
    char buffer[4096];
    ssize_t n = read(t.masterFd(), buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return -1.0;
    end = Clock::now();
    got.append(buffer, static_cast<std::size_t>(n));
  }
  t.emulate(got);
  return std::chrono::duration<double, std::micro>(end - start).count();
}

struct Figures {
  double median = 0;
  double p99 = 0;
};

Figures percentiles(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  if (times.empty()) return {};
  const std::size_t p99 = (times.size() * 99 + 99) / 100 - 1;
  return {times[times.size() / 2], times[std::min(p99, times.size() - 1)]};
}

// One round of typed keys; false when an echo did not arrive.
bool typeRound(PtyTerminal& t, std::vector<double>& times, bool quiz) {
  for (int i = 0; i < warmUp + samplesPerRound; ++i) {
    // The quiz echoes "a" as itself and a Backspace as "\b \b".
    const bool backspace = quiz && i % 2 == 1;
    const double time = backspace ? roundTrip(t, "\x7f", "\b \b") : roundTrip(t, "a", "a");
    if (time < 0) return false;
    if (i >= warmUp) times.push_back(time);
  }
  return true;
}

bool waitForFirstPrompt(PtyTerminal& t) {
  return t.waitUntil([&] {
    const pty_test::Cursor c = t.cursor();
    return c.visible && c.row == 6 && c.column == 3 && t.row(6) == "?";
  });
}

void EchoLatency(benchmark::State& state) {
  for (auto _ : state) {
    PtyTerminal t({.rows = 25, .columns = 80});
    const termios cooked = t.slaveMode();
    termios raw = cooked;
    cfmakeraw(&raw);
    std::vector<double> cat;
    std::vector<double> quiz;
    for (int round = 0; round < rounds; ++round) {
      // `cat` with the terminal in raw mode copies each key straight back.
      t.setSlaveMode(raw);
      t.start({.arguments = {"/bin/cat"}});
      const bool catEchoed = typeRound(t, cat, false);
      t.signal(SIGTERM);
      t.waitForExit();
      t.settle(20);

      // The quiz at its first prompt: a character and a Backspace in turn,
      // each echoed by one update.
      t.setSlaveMode(cooked);
      t.start({.arguments = {MVQ_BINARY}});
      const bool prompted = waitForFirstPrompt(t);
      const bool quizEchoed = prompted && typeRound(t, quiz, true);
      t.signal(SIGTERM);
      t.waitForExit();
      t.settle(20);
      if (!catEchoed || !quizEchoed) {
        state.SkipWithError("an echo did not arrive");
        return;
      }
    }
    const Figures c = percentiles(cat);
    const Figures q = percentiles(quiz);
    state.counters["cat_median_us"] = c.median;
    state.counters["cat_p99_us"] = c.p99;
    state.counters["quiz_median_us"] = q.median;
    state.counters["quiz_p99_us"] = q.p99;
    state.counters["median_ratio"] = q.median / c.median;  // target at most 1.25
    state.counters["p99_ratio"] = q.p99 / c.p99;           // target at most 2
  }
}
BENCHMARK(EchoLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the emulator shows, cell by cell: the character and whether the
// colours are the defaults.
std::vector<std::pair<char32_t, bool>> snapshot(const PtyTerminal& t) {
  std::vector<std::pair<char32_t, bool>> cells;
  for (int row = 1; row <= t.rowsCount(); ++row) {
    for (int column = 1; column <= t.columnsCount(); ++column) {
      cells.emplace_back(t.cellCharacter(row, column), t.cellHasDefaultColours(row, column));
    }
  }
  return cells;
}

// The cells that changed from `before` to `after`, a scroll of the text
// area not counted as change: `before`'s text area (all rows but the last)
// is first moved up by the number of rows, 0 to all, that leaves the fewest
// changed cells.
std::size_t changedCells(const std::vector<std::pair<char32_t, bool>>& before,
                         const std::vector<std::pair<char32_t, bool>>& after, int rows,
                         int columns) {
  const std::pair<char32_t, bool> blank{U' ', true};
  std::size_t fewest = after.size();
  for (int shift = 0; shift < rows; ++shift) {
    std::size_t count = 0;
    for (int row = 0; row < rows; ++row) {
      const bool textArea = row < rows - 1;
      const int from = textArea ? row + shift : row;
      for (int column = 0; column < columns; ++column) {
        const auto& was = (textArea && from >= rows - 1)
                              ? blank
                              : before[static_cast<std::size_t>(from * columns + column)];
        count += was != after[static_cast<std::size_t>(row * columns + column)];
      }
    }
    fewest = std::min(fewest, count);
  }
  return fewest;
}

// A whole quiz typed key by key, as a person would: each answer letter and
// Enter, then a last line. After each key the screen is compared with what
// it showed before.
void QuizBytes(benchmark::State& state) {
  for (auto _ : state) {
    PtyTerminal t({.rows = 25, .columns = 80});
    auto shown = snapshot(t);
    std::size_t changed = 0;
    t.start({.arguments = {MVQ_BINARY}});
    if (!waitForFirstPrompt(t)) {
      state.SkipWithError("the quiz did not show its first prompt");
      return;
    }
    auto takeStep = [&] {
      auto now = snapshot(t);
      changed += changedCells(shown, now, t.rowsCount(), t.columnsCount());
      shown = std::move(now);
    };
    takeStep();
    // A key is taken when its update has arrived and nothing more follows.
    auto press = [&](std::string_view key) {
      const std::size_t mark = t.outputSize();
      t.type(key);
      t.waitUntil([&] { return t.exited() || t.outputSize() > mark; });
      t.settle(20);
      takeStep();
    };
    const char* const answers[] = {"C", "B", "C", "A", "A", "B", "C", "B", "C", "A"};
    for (const char* answer : answers) {
      press(answer);
      press("\r");
    }
    for (const char* key : {"b", "y", "e", "\r"}) press(key);
    if (!t.waitForExit() || !WIFEXITED(t.waitStatus()) || WEXITSTATUS(t.waitStatus()) != 0 ||
        !t.screenContains("Score:  10 /10")) {
      state.SkipWithError("the scripted quiz did not end normally with a full score");
      return;
    }
    takeStep();
    state.counters["terminal_bytes"] = static_cast<double>(t.outputSize());
    state.counters["changed_cells"] = static_cast<double>(changed);
    state.counters["bytes_per_cell"] =  // target at most 1.5
        static_cast<double>(t.outputSize()) / static_cast<double>(changed);
  }
}
BENCHMARK(QuizBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
