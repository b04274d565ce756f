// Nanoseconds per value for formatSingle beside the standard library's
// formatting of a float to seven significant digits, on two input sets: random
// finite bit patterns (every magnitude, both forms) and the whole numbers 0 to
// 10 (the quiz's scores). Each iteration formats one value of the set.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/number_format.h"

namespace {

// A fixed set of 4096 random finite floats, the same on every run.
const std::vector<float>& randomFinite() {
  static const std::vector<float> values = [] {
    std::mt19937 generator(20240607);
    std::vector<float> result;
    while (result.size() < 4096) {
      const auto bits = static_cast<std::uint32_t>(generator());
      if ((bits & 0x7f80'0000) != 0x7f80'0000) result.push_back(std::bit_cast<float>(bits));
    }
    return result;
  }();
  return values;
}

const std::vector<float>& wholeNumbers() {
  static const std::vector<float> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  return values;
}

struct FormatSingle {
  static void format(float value) {
    std::string text = console::formatSingle(value);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
};

struct ToChars {
  static void format(float value) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::DoNotOptimize(text);
    benchmark::ClobberMemory();
  }
};

struct Snprintf {
  static void format(float value) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(text);
    benchmark::ClobberMemory();
  }
};

template <typename Formatter, const std::vector<float>& (*inputs)()>
void perValue(benchmark::State& state) {
  const std::vector<float>& values = inputs();
  std::size_t next = 0;
  for (auto _ : state) {
    Formatter::format(values[next]);
    if (++next == values.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(perValue<FormatSingle, randomFinite>)->Name("random/formatSingle");
BENCHMARK(perValue<ToChars, randomFinite>)->Name("random/to_chars_general_7");
BENCHMARK(perValue<Snprintf, randomFinite>)->Name("random/snprintf_7G");
BENCHMARK(perValue<FormatSingle, wholeNumbers>)->Name("whole_0_to_10/formatSingle");
BENCHMARK(perValue<ToChars, wholeNumbers>)->Name("whole_0_to_10/to_chars_general_7");
BENCHMARK(perValue<Snprintf, wholeNumbers>)->Name("whole_0_to_10/snprintf_7G");

}  // namespace
