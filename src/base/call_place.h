// The quiz flow's current call place, noted before each call into an
// operation that can fail, so that a fault handler (which cannot unwind) can
// still report the place. The one value of the program a signal handler reads.
#pragma once

#include <cstdint>

namespace base {

void noteCallPlace(std::uint16_t place);
// Safe inside a signal handler.
std::uint16_t currentCallPlace();

}  // namespace base
