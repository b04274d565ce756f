// Arbitrary sequences of changes to the text memory (cells and runs put,
// scrolls, blanks, teletype output, cursor places and shapes, bells) and of
// terminal resizes, each followed now and then by the painter's update: the
// terminal emulator that takes the updates must then show every cell, the
// cursor's place, shape and visibility and the bells as the text memory has
// them. The input is read by the same interpreter as the seeded round-trip
// test, which prints the operations of a disagreement.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "picture/painter_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string difference = platform::posix::runPainterOperations({data, size});
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
