// A second, deliberately plain way to the number text, for checking
// formatSingle over every single-precision bit pattern.
#pragma once

#include <cstdint>
#include <string>

namespace console::reference {

// The number text for the single whose bits are `bits`, built by writing out
// the magnitude's exact decimal value in full with big-integer arithmetic and
// then applying the rounding and layout rules one digit at a time.
std::string formatSingleBits(std::uint32_t bits);

}  // namespace console::reference
