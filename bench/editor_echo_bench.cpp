// The echo of the line editor on a pseudo-terminal, with the real binary at
// its first prompt and libvterm on the master side:
// - TypeAtEnd: a 255-character line typed at its end, one key at a time,
//   each echo awaited;
// - PasteAtEnd: a block of 16 characters (one typed batch) arriving at once
//   at the end of a line already that long; PasteWholeLine: all 255 at once;
// - InsertAtStart: the line typed at position 0 in insert mode, each
//   character after Home and Ins, so that each rewrites all the line behind
//   it (only the character's own echo is counted).
// Each row stands beside the line's length at which its keys were typed
// (`line_length`: the 16 keys typed nearest that length, between 0 and 254
// characters before the key; for the pastes, the length before the paste).
// It gives the time per key (median and 90th percentile, from the key's
// write to the read that completed its echo), the bytes the terminal got per
// character, and per awaited echo (one key, or one paste of `chars_per_echo`
// characters) the write calls the program made (`writes`, the kernel's count
// in /proc/PID/io, -1 where that file cannot be read) and the reads the
// master side needed (`reads`).
//
// Flushes cannot be seen from outside, so they are counted by what must
// happen: a key typed alone is drawn by one flush (the editor's, once no
// further key waits; the flush at the start of the wait that follows has
// nothing left to send and writes nothing), so one write per key is one
// write per flush. In a paste the wait for each key already queued flushes
// too, and whatever it has to send is one more write.
// Run from the ci preset: build/ci/bench/editor_echo_bench
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pty/pty_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using pty_test::PtyTerminal;

constexpr int rounds = 20;
constexpr std::size_t fullLine = 255;
constexpr std::size_t window = 16;
constexpr int promptRow = 6;
constexpr int columns = 80;
constexpr int underline = 2;  // VTERM_PROP_CURSORSHAPE_UNDERLINE
constexpr int block = 1;

const char* const home = "\x1b[H";
const char* const insert = "\x1b[2~";
const char* const eraseLine = "\x15";  // Ctrl+U, Esc without the escape delay

// The characters of the test line; no two neighbours are alike, so that a
// line half rewritten never looks like the finished one.
char lineCharacter(std::size_t i) {
  return static_cast<char>('a' + (i * 7) % 26);
}

// The program's write calls so far, as the kernel counts them.
std::optional<long> writeCalls(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long value = 0;
  while (io >> name >> value) {
    if (name == "syscw:") return value;
  }
  return std::nullopt;
}

struct Sample {
  std::size_t lengthBefore = 0;
  std::size_t characters = 0;
  double microseconds = 0;
  std::size_t bytes = 0;
  long writes = -1;
  int reads = 0;
};

// The quiz at its first prompt, and the line it is expected to show.
class EchoSession {
 public:
  EchoSession() : t_({.rows = 25, .columns = columns}) {}

  bool start() {
    t_.start({.arguments = {MVQ_BINARY}});
    return t_.waitUntil([&] { return shows(0, underline); });
  }

  // Reads until the program has written nothing for a few milliseconds, so
  // that no late byte is counted with the next key.
  void settle() { t_.settle(5); }

  // Types `keys` and reads the master side until the terminal shows `line_`
  // with the cursor at `position` in `shape`. The time runs from the write
  // to the read that completed the picture; the emulator is fed after the
  // clock has stopped for each read.
  std::optional<Sample> press(std::string_view keys, std::size_t position, int shape) {
    Sample sample;
    const std::optional<long> writesBefore = writeCalls(t_.pid());
    const Clock::time_point start = Clock::now();
    t_.type(keys);
    Clock::time_point end = start;
    pollfd watched = {t_.masterFd(), POLLIN, 0};
    while (!shows(position, shape)) {
      if (poll(&watched, 1, 2000) <= 0) return std::nullopt;
      char buffer[8192];
      const ssize_t n = read(t_.masterFd(), buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return std::nullopt;
      end = Clock::now();
      ++sample.reads;
      sample.bytes += static_cast<std::size_t>(n);
      t_.emulate({buffer, static_cast<std::size_t>(n)});
    }
    sample.microseconds = std::chrono::duration<double, std::micro>(end - start).count();
    const std::optional<long> writesAfter = writeCalls(t_.pid());
    if (writesBefore && writesAfter) sample.writes = *writesAfter - *writesBefore;
    return sample;
  }

  std::string line_;

 private:
  // The rows from the prompt's on, as "? " and the line wrapped at 80
  // columns, and the cursor on the character at `position`.
  bool shows(std::size_t position, int shape) const {
    const pty_test::Cursor c = t_.cursor();
    const std::size_t offset = 2 + position;
    if (!c.visible || c.shape != shape || c.row != promptRow + static_cast<int>(offset / columns) ||
        c.column != static_cast<int>(offset % columns) + 1) {
      return false;
    }
    const std::string text = "? " + line_;
    for (int row = promptRow; row <= promptRow + 3; ++row) {
      const std::size_t from = static_cast<std::size_t>((row - promptRow) * columns);
      std::string expected = from < text.size() ? text.substr(from, columns) : "";
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      if (t_.row(row) != expected) return false;
    }
    return true;
  }

  PtyTerminal t_;
};

// Empties the line (not counted).
bool emptyLine(EchoSession& s) {
  s.line_.clear();
  const bool emptied = s.press(eraseLine, 0, underline).has_value();
  s.settle();
  return emptied;
}

double percentile(std::vector<double> values, int p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = (values.size() * static_cast<std::size_t>(p) + 99) / 100;
  return values[std::min(at == 0 ? 0 : at - 1, values.size() - 1)];
}

// The figures of the samples, beside the line's length they were taken at.
void report(benchmark::State& state, const std::vector<Sample>& samples, double lineLength) {
  std::vector<double> perKey;
  std::size_t bytes = 0;
  std::size_t characters = 0;
  long writes = 0;
  bool writesKnown = true;
  long reads = 0;
  for (const Sample& s : samples) {
    perKey.push_back(s.microseconds / static_cast<double>(s.characters));
    bytes += s.bytes;
    characters += s.characters;
    writesKnown = writesKnown && s.writes >= 0;
    writes += s.writes;
    reads += s.reads;
  }
  const auto count = static_cast<double>(samples.size());
  state.counters["line_length"] = lineLength;
  state.counters["us_per_key"] = percentile(perKey, 50);
  state.counters["us_per_key_p90"] = percentile(perKey, 90);
  state.counters["bytes_per_char"] =  // target at most 2 at the end of the line
      static_cast<double>(bytes) / static_cast<double>(characters);
  state.counters["chars_per_echo"] = static_cast<double>(characters) / count;
  state.counters["writes"] = writesKnown ? static_cast<double>(writes) / count : -1.0;
  state.counters["reads"] = static_cast<double>(reads) / count;
}

// The window of 16 keys around `length`, within the keys 0 to 254.
bool inWindow(std::size_t lengthBefore, std::size_t length) {
  const std::size_t first =
      std::min(length >= window / 2 ? length - window / 2 : 0, fullLine - window);
  return lengthBefore >= first && lengthBefore < first + window;
}

void TypeAtEnd(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    EchoSession s;
    if (!s.start()) {
      state.SkipWithError("the quiz did not show its first prompt");
      return;
    }
    std::vector<Sample> samples;
    for (int round = 0; round < rounds; ++round) {
      if (!emptyLine(s)) break;
      for (std::size_t i = 0; i < fullLine; ++i) {
        const char c = lineCharacter(i);
        s.line_ += c;
        std::optional<Sample> sample = s.press({&c, 1}, i + 1, underline);
        if (!sample) {
          state.SkipWithError("an echo did not arrive");
          return;
        }
        sample->lengthBefore = i;
        sample->characters = 1;
        if (inWindow(i, length)) samples.push_back(*sample);
      }
    }
    report(state, samples, static_cast<double>(length));
  }
}
BENCHMARK(TypeAtEnd)->Arg(0)->Arg(128)->Arg(255)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each round fills the line to `length` (not counted), then pastes 16.
void PasteAtEnd(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    EchoSession s;
    if (!s.start()) {
      state.SkipWithError("the quiz did not show its first prompt");
      return;
    }
    std::vector<Sample> samples;
    for (int round = 0; round < rounds; ++round) {
      if (!emptyLine(s)) break;
      std::string fill;
      for (std::size_t i = 0; i < length; ++i) fill += lineCharacter(i);
      s.line_ = fill;
      if (!fill.empty() && !s.press(fill, length, underline)) break;
      std::string paste;
      for (std::size_t i = length; i < length + window; ++i) paste += lineCharacter(i);
      s.line_ += paste;
      std::optional<Sample> sample = s.press(paste, length + window, underline);
      if (!sample) {
        state.SkipWithError("an echo did not arrive");
        return;
      }
      sample->lengthBefore = length;
      sample->characters = window;
      samples.push_back(*sample);
    }
    report(state, samples, static_cast<double>(length));
  }
}
BENCHMARK(PasteAtEnd)->Arg(0)->Arg(128)->Arg(239)->Iterations(1)->Unit(benchmark::kMillisecond);

void PasteWholeLine(benchmark::State& state) {
  for (auto _ : state) {
    EchoSession s;
    if (!s.start()) {
      state.SkipWithError("the quiz did not show its first prompt");
      return;
    }
    std::vector<Sample> samples;
    std::string paste;
    for (std::size_t i = 0; i < fullLine; ++i) paste += lineCharacter(i);
    for (int round = 0; round < rounds; ++round) {
      if (!emptyLine(s)) break;
      s.line_ = paste;
      std::optional<Sample> sample = s.press(paste, fullLine, underline);
      if (!sample) {
        state.SkipWithError("an echo did not arrive");
        return;
      }
      sample->characters = fullLine;
      samples.push_back(*sample);
    }
    report(state, samples, 0);
  }
}
BENCHMARK(PasteWholeLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// The line is built from its end: each character goes in at position 0, in
// insert mode, after Home (which turns insert mode off) and Ins.
void InsertAtStart(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    EchoSession s;
    if (!s.start()) {
      state.SkipWithError("the quiz did not show its first prompt");
      return;
    }
    std::vector<Sample> samples;
    for (int round = 0; round < rounds; ++round) {
      if (!emptyLine(s)) break;
      for (std::size_t i = 0; i < fullLine; ++i) {
        if (!s.press(home, 0, underline) || !s.press(insert, 0, block)) {
          state.SkipWithError("Home or Ins did not arrive");
          return;
        }
        const char c = lineCharacter(i);
        s.line_.insert(s.line_.begin(), c);
        std::optional<Sample> sample = s.press({&c, 1}, 1, block);
        if (!sample) {
          state.SkipWithError("an echo did not arrive");
          return;
        }
        sample->lengthBefore = i;
        sample->characters = 1;
        if (inWindow(i, length)) samples.push_back(*sample);
      }
    }
    report(state, samples, static_cast<double>(length));
  }
}
BENCHMARK(InsertAtStart)->Arg(0)->Arg(128)->Arg(255)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
