// The text form of a single-precision real: a sign character ("-" or a
// blank) and at most seven significant digits, in fixed or exponent form.
#pragma once

#include <string>

namespace console {

std::string formatSingle(float value);

}  // namespace console
