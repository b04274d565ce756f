// The painter's round trip: after each update the terminal shows the text
// memory, whatever changed it and however the terminal's size changed.
#include "picture/painter_round_trip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform::posix {
namespace {

// Many seeded sequences of operations, each a few hundred bytes long: the
// same seeds give the same sequences on every run.
TEST(PainterRoundTrip, SeededSequencesShowTheTextMemoryAfterEveryUpdate) {
  constexpr int sequences = 5000;
  for (int seed = 1; seed <= sequences; ++seed) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::vector<std::uint8_t> bytes(64 + random() % 512);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const std::string difference = runPainterOperations(bytes);
    ASSERT_EQ(difference, "") << "seed " << seed;
  }
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Faults the round trip found, each as the operations that showed it.

// A scroll that the terminal cannot do (its rows reach below the terminal)
// is drawn instead; a later scroll of other rows in the same update, which
// the terminal does, carries the rows it moved up. They were drawn where
// they stood before that later scroll, and one row kept its old picture.
TEST(PainterRoundTrip, ScrollDrawnInsteadAndThenAScrollTheTerminalDoes) {
  PainterRoundTrip trip({80, 25}, {80, 22}, true);
  for (int row = 1; row <= 25; ++row)
    trip.display().putRun({row, 1}, bytesOf("row " + std::to_string(row)), 7);
  ASSERT_EQ(trip.update(), "");
  trip.display().scrollUp(18, 25, 7);
  trip.display().scrollUp(9, 22, 7);
  EXPECT_EQ(trip.update(), "");
  EXPECT_EQ(trip.picture().row(17), "row 19");
}

}  // namespace
}  // namespace platform::posix
