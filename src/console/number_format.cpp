#include "console/number_format.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/bit_cast.h"

namespace console {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// A single-precision magnitude as significand times a power of two:
// the value is significand * 2^binaryExponent exactly.
struct BinaryValue {
  std::uint32_t significand;
  int binaryExponent;
};

// The seven-digit result: digits d1 ... dn (no trailing zero) in digits[0..n)
// and the power of ten e of the last digit.
struct SevenDigits {
  char digits[7];
  int count;
  int exponent;
};

// 5^k for k = 0 .. 55; 5^55 is the largest power of five below 2^128.
constexpr int maxPowerOfFive = 55;
constexpr std::array<Uint128, maxPowerOfFive + 1> powersOfFive = [] {
  std::array<Uint128, maxPowerOfFive + 1> table{};
  Uint128 power = 1;
  for (Uint128& entry : table) {
    entry = power;
    power *= 5;
  }
  return table;
}();

// For dividing by 5^k, k = 1 .. 23 (the magnitudes of 1E+16 and more):
// reciprocal[k] = floor(2^shift[k] / 5^k), with shift[k] chosen so that the
// reciprocal has exactly 64 bits.
constexpr int maxDivisorPower = 23;
struct Reciprocal {
  std::uint64_t factor;
  int shift;
};
constexpr std::array<Reciprocal, maxDivisorPower + 1> reciprocalsOfFive = [] {
  std::array<Reciprocal, maxDivisorPower + 1> table{};
  for (int k = 1; k <= maxDivisorPower; ++k) {
    const auto divisor = static_cast<std::uint64_t>(powersOfFive[k]);
    const int shift = 63 + std::bit_width(divisor);
    table[k] = {static_cast<std::uint64_t>((Uint128{1} << shift) / divisor), shift};
  }
  return table;
}();

// "00", "01", ... "99": two digits at a time.
constexpr std::array<char, 200> digitPairs = [] {
  std::array<char, 200> table{};
  for (int i = 0; i < 100; ++i) {
    table[2 * i] = static_cast<char>('0' + i / 10);
    table[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return table;
}();

// Writes exactly `count` decimal digits of value (leading zeros included)
// into out[0 .. count).
void writeDigits(char* out, std::uint32_t value, int count) {
  char* end = out + count;
  while (end - out >= 2) {
    end -= 2;
    std::memcpy(end, &digitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (end != out) *out = static_cast<char>('0' + value % 10);
}

int decimalLength(std::uint32_t value) {
  int length = 1;
  while (value >= 10) {
    value /= 10;
    ++length;
  }
  return length;
}

// The scaled magnitude X = value * 10^scale, known to lie in [10^15, 2*10^16),
// as its integer part and whether its fraction is one half or more. Both are
// exact: X is m * 5^scale * 2^(q + scale) for scale >= 0, and
// m * 2^(q - k) / 5^k with k = -scale otherwise.
struct ScaledValue {
  std::uint64_t integerPart;
  bool halfOrMore;
};

ScaledValue scaleByPowerOfTen(BinaryValue value, int scale) {
  if (scale >= 0) {
    // The product m * 5^scale has up to 164 bits: high 128 bits in `top`,
    // the rest in `low`. Powers beyond 5^55 only arise for the smallest
    // values, whose significand leaves room for the surplus factor.
    std::uint64_t multiplier = value.significand;
    int power = scale;
    if (power > maxPowerOfFive) {
      multiplier *= static_cast<std::uint64_t>(powersOfFive[power - maxPowerOfFive]);
      power = maxPowerOfFive;
    }
    const Uint128 five = powersOfFive[power];
    const Uint128 lowProduct = Uint128{multiplier} * static_cast<std::uint64_t>(five);
    const Uint128 top =
        Uint128{multiplier} * static_cast<std::uint64_t>(five >> 64) + (lowProduct >> 64);
    const auto low = static_cast<std::uint64_t>(lowProduct);
    const int twoPower = value.binaryExponent + scale;
    if (twoPower >= 0) return {low << twoPower, false};
    const int drop = -twoPower;
    if (drop < 64) {
      const auto integerPart =
          static_cast<std::uint64_t>(low >> drop) | static_cast<std::uint64_t>(top << (64 - drop));
      return {integerPart, ((low >> (drop - 1)) & 1) != 0};
    }
    const int topDrop = drop - 64;
    const bool half = topDrop == 0 ? (low >> 63) != 0 : ((top >> (topDrop - 1)) & 1) != 0;
    return {static_cast<std::uint64_t>(top >> topDrop), half};
  }

  // Division by 5^k through its 64-bit reciprocal. The estimate is the true
  // quotient or one less; the exact remainder settles which, and tells the
  // half.
  const int k = -scale;
  const Reciprocal& reciprocal = reciprocalsOfFive[k];
  const auto divisor = static_cast<std::uint64_t>(powersOfFive[k]);
  const Uint128 dividend = Uint128{value.significand} << (value.binaryExponent - k);
  auto quotient = static_cast<std::uint64_t>((Uint128{value.significand} * reciprocal.factor) >>
                                             (reciprocal.shift - value.binaryExponent + k));
  auto remainder = static_cast<std::uint64_t>(dividend - Uint128{quotient} * divisor);
  if (remainder >= divisor) {
    ++quotient;
    remainder -= divisor;
  }
  return {quotient, remainder >= divisor - remainder};
}

// The digits of a finite non-zero magnitude: rounded to 16 significant
// digits, then cut to seven with the eighth digit alone deciding, trailing
// zeros dropped.
//
// With X = value * 10^scale in [10^15, 10^16), the 16 digits are
// N16 = floor(X + 1/2), and the seven-digit result is
// floor((N16 + 5 * 10^8) / 10^9). As floor((floor(x) + a) / b) equals
// floor((x + a) / b) for whole a and b, this is
// floor((floor(X) + half + 5 * 10^8) / 10^9), half being 1 when the fraction
// of X is one half or more. When X falls
// in [10^16, 2 * 10^16) one more digit stands before the point and every
// divisor grows tenfold: N16 = floor((floor(X) + 5) / 10).
SevenDigits sevenDigits(BinaryValue value) {
  // floor(log10(2^b)) for the leading bit b; the magnitude's own decimal
  // exponent is this or one more.
  const int leadingBit = value.binaryExponent + std::bit_width(value.significand) - 1;
  const int decimalExponent = (leadingBit * 78913) >> 18;
  const int scale = 15 - decimalExponent;
  const ScaledValue scaled = scaleByPowerOfTen(value, scale);

  std::uint64_t rounded;
  int exponent;
  if (scaled.integerPart < 10'000'000'000'000'000) {
    rounded = (scaled.integerPart + (scaled.halfOrMore ? 1 : 0) + 500'000'000) / 1'000'000'000;
    exponent = 9 - scale;
  } else {
    rounded = (scaled.integerPart + 5'000'000'005) / 10'000'000'000;
    exponent = 10 - scale;
  }
  // All nines rounded up: the single digit 1.
  if (rounded == 10'000'000) {
    rounded = 1'000'000;
    ++exponent;
  }

  SevenDigits result;
  writeDigits(result.digits, static_cast<std::uint32_t>(rounded), 7);
  result.count = 7;
  while (result.digits[result.count - 1] == '0') {
    --result.count;
    ++exponent;
  }
  result.exponent = exponent;
  return result;
}

// Lays out digits d1 ... dn with last-digit exponent e after the sign
// character, in fixed form or in exponent form, into out; returns the end.
char* writeForm(char* out, const char* digits, int count, int exponent) {
  const int beforePoint = exponent + count;
  if (exponent > 7 || exponent < -7 || beforePoint > 7) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, count - 1);
      out += count - 1;
    }
    // The power of ten of the first digit; for single precision it lies
    // between -45 and +38, so two digits always hold it.
    const int power = beforePoint - 1;
    *out++ = 'E';
    *out++ = power < 0 ? '-' : '+';
    const int magnitude = power < 0 ? -power : power;
    std::memcpy(out, &digitPairs[2 * magnitude], 2);
    return out + 2;
  }
  if (beforePoint <= 0) {
    *out++ = '.';
    std::memset(out, '0', -beforePoint);
    out += -beforePoint;
    std::memcpy(out, digits, count);
    return out + count;
  }
  if (exponent >= 0) {
    std::memcpy(out, digits, count);
    out += count;
    std::memset(out, '0', exponent);
    return out + exponent;
  }
  std::memcpy(out, digits, beforePoint);
  out += beforePoint;
  *out++ = '.';
  std::memcpy(out, digits + beforePoint, -exponent);
  return out + -exponent;
}

}  // namespace

// The sign character, then one of: "0" for zero; the marker text of an
// infinity or a not-a-number; a whole number below 10^7 as its plain digits
// (the common case of the quiz's score, with no rounding to do); or the
// seven-digit rounding of the exact value in fixed or exponent form.
std::string formatSingle(float value) {
  const auto bits = base::bitCast<std::uint32_t>(value);
  const std::uint32_t magnitudeBits = bits & 0x7fff'ffff;
  if (magnitudeBits == 0) return " 0";

  char text[16];
  char* out = text;
  *out++ = (bits >> 31) != 0 ? '-' : ' ';

  const std::uint32_t exponentBits = magnitudeBits >> 23;
  const std::uint32_t fractionBits = magnitudeBits & 0x7f'ffff;
  if (exponentBits == 0xff) {
    // The marker is chosen on the value widened to double precision. The
    // widening keeps infinities, sets the quiet bit of a signalling
    // not-a-number and moves the fraction up unchanged, so the double is the
    // indefinite value (negative, only the highest fraction bit set) exactly
    // when the single is.
    const char* marker = "#NAN";
    if (fractionBits == 0) {
      marker = "#INF";
    } else if (bits == 0xffc0'0000) {
      marker = "#IND";
    }
    *out++ = '1';
    *out++ = '.';
    std::memcpy(out, marker, 4);
    return std::string(text, out + 4);
  }

  const BinaryValue binary = exponentBits == 0 ? BinaryValue{fractionBits, -149}
                                               : BinaryValue{fractionBits | 0x80'0000,
                                                             static_cast<int>(exponentBits) - 150};

  // Whole numbers 1 to 9999999 have at most seven digits and no fraction.
  if (binary.binaryExponent <= 0 && binary.binaryExponent >= -23) {
    const int fractionWidth = -binary.binaryExponent;
    const std::uint32_t whole = binary.significand >> fractionWidth;
    if (whole < 10'000'000 && (whole << fractionWidth) == binary.significand) {
      const int length = decimalLength(whole);
      writeDigits(out, whole, length);
      return std::string(text, out + length);
    }
  }

  const SevenDigits digits = sevenDigits(binary);
  out = writeForm(out, digits.digits, digits.count, digits.exponent);
  return std::string(text, out);
}

}  // namespace console
