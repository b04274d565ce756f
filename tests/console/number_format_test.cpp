/*
 * Checks the text that formatSingle gives for single-precision floats. The first test walks a
 * table of values and exact texts that probes the switch from fixed to exponent form, the rounding
 * to seven digits, and the infinities and not-a-numbers. Values that depend on an exact bit
 * pattern go through fromBits. The second test builds its expected text at run time for small
 * whole numbers.
 */
#include "console/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/bit_cast.h"

namespace console {
namespace {

struct NumberCase {
  const char* what;
  float value;
  const char* text;
};

// Gives bit patterns a plain float literal cannot spell, such as a chosen not-a-number. For
// 0x33800000 the exponent field is 103 and the fraction is zero, so the value is 2^(103-127) =
// 2^-24.
float fromBits(std::uint32_t bits) {
  return base::bitCast<float>(bits);
}

// Each value with the exact text formatSingle gives it: the sign place, then
// at most seven significant digits in fixed or exponent form.
TEST(FormatSingle, GivesTheTextOfEachValue) {
  // In the fraction rows the place of the last digit picks the form, not the size: 1e-7 stays
  // fixed, while the larger 1.2e-7 needs a digit at 10^-8 and gets an exponent. Rounding must
  // start from the exact value: the largest finite float is 3.40282346...E+38, so its eighth digit
  // 4 is cut, whereas rounding the shorter 3.4028235 again would end in 4.
  const std::vector<NumberCase> cases = {
      {"zero", 0.0f, " 0"},
      {"negative zero", -0.0f, " 0"},
      {"the score of seven", 7.0f, " 7"},
      {"ten", 10.0f, " 10"},
      {"a negative whole number", -5.0f, "-5"},
      {"a half", 0.5f, " .5"},
      {"a zero after the point", 0.05f, " .05"},
      {"a fraction behind whole digits", 12.5f, " 12.5"},
      {"the single nearest 0.1", 0.1f, " .1"},
      {"eighth digit 4 cuts", 1.0f / 3.0f, " .3333333"},
      {"eighth digit 6 rounds up", 2.0f / 3.0f, " .6666667"},
      {"pi cut to seven digits", 3.14159265f, " 3.141593"},
      {"largest whole number in fixed form", 9999999.0f, " 9999999"},
      {"eight digits before the point", 10000000.0f, " 1E+07"},
      {"eight digits, rounded", 12345678.0f, " 1.234568E+07"},
      {"eighth digit 5 rounds up", 1234567.5f, " 1234568"},
      {"zeros filled in before the point", 1000000.0f, " 1000000"},
      {"exponent form with a point", 15000000.0f, " 1.5E+07"},
      {"last digit at 10^-7", 1e-7f, " .0000001"},
      {"last digit at 10^-8", 1e-8f, " 1E-08"},
      {"larger, but its last digit at 10^-8", 1.2e-7f, " 1.2E-07"},
      {"a negative fraction", -0.000123f, "-.000123"},
      {"nines rounded up to a single 1", 0.01f, " .01"},
      {"nines rounded up, in exponent form", 1e-9f, " 1E-09"},
      {"largest finite", std::numeric_limits<float>::max(), " 3.402823E+38"},
      {"smallest positive", std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {"smallest normal", std::numeric_limits<float>::min(), " 1.175494E-38"},
      {"negative smallest positive", -std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
      // 2^-24 = 5.9604644775390625E-08 exactly: a seventeenth digit of 5
      // with nothing behind it, far from the seven-digit boundary.
      {"seventeen exact digits", fromBits(0x3380'0000), " 5.960464E-08"},
      {"first whole number beyond 2^23", 8388609.0f, " 8388609"},
      {"whole number in exponent form", 16777216.0f, " 1.677722E+07"},
      {"smallest value above 10^16", 1e16f, " 1E+16"},
      {"positive infinity", std::numeric_limits<float>::infinity(), " 1.#INF"},
      {"negative infinity", -std::numeric_limits<float>::infinity(), "-1.#INF"},
      {"the indefinite value", fromBits(0xffc0'0000), "-1.#IND"},
      {"positive quiet not-a-number", fromBits(0x7fc0'0000), " 1.#NAN"},
      {"positive signalling not-a-number", fromBits(0x7f80'0001), " 1.#NAN"},
      {"negative quiet not-a-number with more bits", fromBits(0xffc0'0001), "-1.#NAN"},
      {"negative signalling not-a-number", fromBits(0xffa0'0000), "-1.#NAN"},
      {"all bits set", fromBits(0xffff'ffff), "-1.#NAN"},
  };
  for (const NumberCase& c : cases) {
    // A mismatch does not stop the loop, so one run reports each failing row by its text in what.
    EXPECT_EQ(formatSingle(c.value), c.text) << c.what;
  }
}

// The quiz's scores: a blank and the plain digits.
TEST(FormatSingle, GivesWholeNumbersTheirPlainDigits) {
  for (int whole = 0; whole <= 10; ++whole) {
    EXPECT_EQ(formatSingle(static_cast<float>(whole)), " " + std::to_string(whole));
  }
}

}  // namespace
}  // namespace console
