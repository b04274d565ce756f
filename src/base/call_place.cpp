/*
 * Holds the last noted place, 0 until the first note, in a type signals cannot tear.
 */
#include "base/call_place.h"

#include <csignal>

namespace base {

namespace {
volatile std::sig_atomic_t callPlace = 0;
}  // namespace

void noteCallPlace(std::uint16_t place) {
  callPlace = place;
}

std::uint16_t currentCallPlace() {
  return static_cast<std::uint16_t>(callPlace);
}

}  // namespace base
