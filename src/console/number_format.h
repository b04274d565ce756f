// The text form of a single-precision real: a sign character ("-" or a
// blank) and at most seven significant digits, in fixed or exponent form.
#pragma once

#include <string>

namespace console {

// The text that printNumber shows for a value: the sign character, then the
// digits. Zero of either sign is " 0"; infinities and not-a-numbers are
// "1.#INF", "1.#IND" (the processor's indefinite value) or "1.#NAN" behind
// the sign. Every other value is its exact decimal value rounded to 16
// significant digits and then to seven by the eighth digit alone, in fixed
// form (".05", "1000000") or, when the last digit's power of ten is beyond
// +-7 or more than seven digits stand before the point, exponent form
// ("1.5E+07", "1E-08").
std::string formatSingle(float value);

}  // namespace console
