#include "console/exhaustive/reference_format.h"

#include <array>
#include <bit>
#include <cstdlib>

namespace console::reference {
namespace {

// An unsigned integer of up to 16 limbs of 32 bits, least significant first;
// the limbs at and above `size` are zero.
struct BigInteger {
  std::array<std::uint32_t, 16> limbs{};
  int size = 0;
};

void multiplySmall(BigInteger& number, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < number.size; ++i) {
    const std::uint64_t product = std::uint64_t{number.limbs[i]} * factor + carry;
    number.limbs[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) number.limbs[number.size++] = static_cast<std::uint32_t>(carry);
}

// Divides by 10^9 in place and returns the remainder: the lowest nine
// decimal digits.
std::uint32_t divideByBillion(BigInteger& number) {
  constexpr std::uint64_t billion = 1'000'000'000;
  std::uint64_t remainder = 0;
  for (int i = number.size - 1; i >= 0; --i) {
    const std::uint64_t part = (remainder << 32) | number.limbs[i];
    number.limbs[i] = static_cast<std::uint32_t>(part / billion);
    remainder = part % billion;
  }
  while (number.size > 0 && number.limbs[number.size - 1] == 0) --number.size;
  return static_cast<std::uint32_t>(remainder);
}

// Every decimal digit of a non-zero number, most significant first.
std::string decimalDigits(BigInteger number) {
  // 16 limbs of 32 bits hold fewer than 160 decimal digits.
  std::array<char, 160> buffer;
  char* first = buffer.data() + buffer.size();
  while (number.size > 0) {
    std::uint32_t chunk = divideByBillion(number);
    for (int i = 0; i < 9; ++i) {
      *--first = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  while (*first == '0') ++first;
  return std::string(first, buffer.data() + buffer.size());
}

// A decimal number: the integer written by `digits` times 10^exponent.
struct Decimal {
  std::string digits;
  int exponent;
};

// Multiplies by base^count, in steps of at most `step` factors at a time so
// that each multiplier fits into 32 bits.
void multiplyByPower(BigInteger& number, std::uint32_t base, int count, int step) {
  while (count > 0) {
    const int factors = count < step ? count : step;
    std::uint32_t multiplier = 1;
    for (int i = 0; i < factors; ++i) multiplier *= base;
    multiplySmall(number, multiplier);
    count -= factors;
  }
}

// The exact value of significand * 2^power as a decimal: for a negative
// power, 2^power = 5^-power * 10^power, so the digits are those of
// significand * 5^-power.
Decimal exactDecimal(std::uint32_t significand, int power) {
  BigInteger number;
  number.limbs[0] = significand;
  number.size = 1;
  if (power >= 0) {
    multiplyByPower(number, 2, power, 31);
    return {decimalDigits(number), 0};
  }
  multiplyByPower(number, 5, -power, 13);
  return {decimalDigits(number), power};
}

void dropTrailingZeros(Decimal& number) {
  while (number.digits.size() > 1 && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
}

// Sixteen significant digits, the seventeenth deciding: 5 or more rounds up.
void roundToSixteen(Decimal& number) {
  if (number.digits.size() <= 16) return;
  const char seventeenth = number.digits[16];
  number.exponent += static_cast<int>(number.digits.size()) - 16;
  number.digits.resize(16);
  if (seventeenth < '5') return;
  int i = 15;
  while (i >= 0 && number.digits[i] == '9') {
    number.digits[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++number.digits[i];
  } else {
    // 9999999999999999 + 1: one more digit than sixteen, all zeros after it.
    number.digits = "1" + std::string(15, '0');
    ++number.exponent;
  }
}

// Seven significant digits, the eighth alone deciding; a digit that becomes
// 10 is dropped, and one is added to the digit before it.
void roundToSeven(Decimal& number) {
  if (number.digits.size() <= 7) return;
  const char eighth = number.digits[7];
  number.exponent += static_cast<int>(number.digits.size()) - 7;
  number.digits.resize(7);
  if (eighth < '5') return;
  int i = 6;
  for (;;) {
    if (number.digits[i] != '9') {
      ++number.digits[i];
      return;
    }
    number.exponent += static_cast<int>(number.digits.size()) - i;
    number.digits.resize(i);
    if (i == 0) {
      number.digits = "1";
      return;
    }
    --i;
  }
}

// The text after the sign character, in fixed or exponent form.
std::string layOut(const Decimal& number) {
  const std::string& d = number.digits;
  const int n = static_cast<int>(d.size());
  const int e = number.exponent;
  std::string text;
  if (std::abs(e) > 7 || e + n > 7) {
    text += d[0];
    if (n > 1) text += "." + d.substr(1);
    text += 'E';
    const int x = e + n - 1;
    text += x < 0 ? '-' : '+';
    const int magnitude = std::abs(x);
    if (magnitude >= 100) text += static_cast<char>('0' + magnitude / 100);
    text += static_cast<char>('0' + magnitude / 10 % 10);
    text += static_cast<char>('0' + magnitude % 10);
  } else if (e + n > 0) {
    if (e >= 0) {
      text += d + std::string(e, '0');
    } else {
      text += d.substr(0, e + n) + "." + d.substr(e + n);
    }
  } else {
    text += "." + std::string(-(e + n), '0') + d;
  }
  return text;
}

}  // namespace

std::string formatSingleBits(std::uint32_t bits) {
  if ((bits & 0x7fff'ffff) == 0) return " 0";
  const std::string sign = (bits >> 31) != 0 ? "-" : " ";
  const std::uint32_t exponentBits = (bits >> 23) & 0xff;
  const std::uint32_t fractionBits = bits & 0x7f'ffff;

  if (exponentBits == 0xff) {
    // Chosen on the double the single widens to, as the hardware widens it.
    const double widened = static_cast<double>(std::bit_cast<float>(bits));
    const auto wide = std::bit_cast<std::uint64_t>(widened);
    const std::uint64_t wideFraction = wide & ((std::uint64_t{1} << 52) - 1);
    const bool wideNegative = (wide >> 63) != 0;
    std::string marker = "1#NAN";
    if (wideFraction == 0) {
      marker = "1#INF";
    } else if (wideNegative && wideFraction == std::uint64_t{1} << 51) {
      marker = "1#IND";
    }
    return sign + layOut({marker, -4});
  }

  Decimal number = exponentBits == 0 ? exactDecimal(fractionBits, -149)
                                     : exactDecimal(fractionBits | 0x80'0000,
                                                    static_cast<int>(exponentBits) - 150);
  roundToSixteen(number);
  dropTrailingZeros(number);
  roundToSeven(number);
  dropTrailingZeros(number);
  return sign + layOut(number);
}

}  // namespace console::reference
