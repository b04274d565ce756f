// Checks formatSingle against the plain big-integer reference for every one
// of the 2^32 single-precision bit patterns, on all cores.
//
//   cmake --preset ci && cmake --build --preset ci && ctest --preset exhaustive
//
// With two hexadecimal arguments FIRST LAST it checks only the patterns from
// FIRST to LAST inclusive.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/exhaustive/reference_format.h"
#include "console/number_format.h"

namespace {

struct Mismatch {
  std::uint32_t bits;
  std::string expected;
  std::string actual;
};

// The shared tally of the run: the next block to hand out, the count of
// mismatches and the first few of them.
struct Tally {
  std::uint64_t first;
  std::uint64_t end;
  std::atomic<std::uint64_t> nextBlock;
  std::atomic<std::uint64_t> mismatchCount{0};
  std::mutex mismatchLock;
  std::vector<Mismatch> firstMismatches;
};

constexpr std::uint64_t blockSize = 1 << 16;
constexpr std::size_t mismatchesShown = 20;

// Takes blocks of patterns until none are left and compares both texts for
// each pattern in them.
void checkBlocks(Tally& tally) {
  for (;;) {
    const std::uint64_t start = tally.nextBlock.fetch_add(blockSize);
    if (start >= tally.end) return;
    const std::uint64_t stop = std::min(start + blockSize, tally.end);
    for (std::uint64_t pattern = start; pattern < stop; ++pattern) {
      const auto bits = static_cast<std::uint32_t>(pattern);
      const std::string actual = console::formatSingle(std::bit_cast<float>(bits));
      const std::string expected = console::reference::formatSingleBits(bits);
      if (actual == expected) continue;
      tally.mismatchCount.fetch_add(1);
      const std::lock_guard<std::mutex> guard(tally.mismatchLock);
      if (tally.firstMismatches.size() < mismatchesShown) {
        tally.firstMismatches.push_back({bits, expected, actual});
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t first = 0;
  std::uint64_t last = 0xffff'ffff;
  if (argc == 3) {
    first = std::strtoull(argv[1], nullptr, 16);
    last = std::strtoull(argv[2], nullptr, 16);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [FIRST LAST]  (hexadecimal bit patterns)\n", argv[0]);
    return 2;
  }

  Tally tally{first, last + 1, {first}, {0}, {}, {}};
  const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back(checkBlocks, std::ref(tally));
  for (std::thread& thread : threads) thread.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

  for (const Mismatch& mismatch : tally.firstMismatches) {
    std::printf("%08x: expected \"%s\", formatSingle gave \"%s\"\n", mismatch.bits,
                mismatch.expected.c_str(), mismatch.actual.c_str());
  }
  const std::uint64_t checked = tally.end - tally.first;
  std::printf("checked %llu bit patterns %08llx..%08llx on %u threads in %.1f s: %llu mismatches\n",
              static_cast<unsigned long long>(checked), static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(last), threadCount, elapsed.count(),
              static_cast<unsigned long long>(tally.mismatchCount.load()));
  return tally.mismatchCount.load() == 0 ? 0 : 1;
}
