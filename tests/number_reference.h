// A reference for the fixed form computed another way: the C library's
// correctly rounded digits, then the rounding of the kept digits.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace test {

// Steps 2 to 4 of the fixed form applied to the correctly rounded 18 digits
// that printf gives: the reference for formatFixed in the range lineprep's
// files use (energies, wavelengths, intensities and their products).
inline std::string fixedFromPrintf(long double value, int decimals) {
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.17LE", value);
  const bool negative = printed[0] == '-';
  const char* p = printed + (negative ? 1 : 0);
  std::string digits = std::string(1, p[0]) + std::string(p + 2, 17);
  int exponent = std::atoi(std::strchr(p, 'E') + 1);
  if (value == 0) exponent = 0;
  const int kept = decimals + exponent + 1;
  if (kept < 0) {
    digits.clear();
  } else if (kept < 18) {
    const bool up = digits[static_cast<std::size_t>(kept)] >= '5';
    digits.resize(static_cast<std::size_t>(kept));
    int at = kept - 1;
    while (up && at >= 0 && digits[static_cast<std::size_t>(at)] == '9') digits[static_cast<std::size_t>(at--)] = '0';
    if (up && at >= 0) ++digits[static_cast<std::size_t>(at)];
    if (up && at < 0) {
      digits = "1";
      ++exponent;
    }
  }
  auto digit = [&](int i) { return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0'; };
  std::string text = negative ? "-" : "";
  if (exponent < 0) {
    text += '0';
  } else {
    for (int i = 0; i <= exponent; ++i) text += digit(i);
  }
  if (decimals > 0) text += '.';
  for (int j = 1; j <= decimals; ++j) text += exponent + j < 0 ? '0' : digit(exponent + j);
  return text;
}

}  // namespace test
