#include "console/number_format.h"

#include <cmath>

namespace console {

// Whole numbers only, for now: the sign place and the plain digits.
std::string formatSingle(float value) {
  std::string text(std::signbit(value) && value != 0 ? "-" : " ");
  long whole = std::lround(std::fabs(value));
  return text + std::to_string(whole);
}

}  // namespace console
