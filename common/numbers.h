// Rendering and reading of numbers in the two real classes.
//
// Extended class (lineprep, transmerge): long double arithmetic, 18 digits,
// 4-digit scientific exponent. Short class (mixsurvey, ratios, parsubst,
// eavshift): double arithmetic within the range of the old 48-bit real,
// 12 digits cut and at most 11 shown, 2-digit scientific exponent.
// Digits are generated exactly from the binary value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/faults.h"

namespace common {

enum class RealClass { Extended, Short };

// Largest and smallest magnitudes of the short class.
extern const double kShortRealMax;  // (2 - 2^-39) * 2^126
extern const double kShortRealMin;  // 2^-128

// "-" for negative values, digits without leading zeros, blanks in front up
// to `width`; never cut.
std::string formatInteger(long long value, int width);

// Blanks in front of `text` up to `width`; never cut.
std::string formatText(std::string_view text, int width);

// Fixed form with `decimals` decimals, padded in front to `width`.
std::string formatFixed(long double value, int width, int decimals, RealClass cls);

// Scientific form whose digit count follows from `width`, padded to `width`.
std::string formatScientific(long double value, int width, RealClass cls);

// The same texts appended to `out`, without a temporary string.
void appendInteger(std::string& out, long long value, int width);
void appendFixed(std::string& out, long double value, int width, int decimals, RealClass cls);
void appendScientific(std::string& out, long double value, int width, RealClass cls);

// The same fields written into a caller's buffer, for lines made in bulk:
// each writes its field at `at` and returns its end. A put may use up to
// fieldRoom(width) bytes at `at`; those past the returned end are scratch
// that the next field overwrites.
constexpr std::size_t fieldRoom(int width) { return static_cast<std::size_t>(width > 0 ? width : 0) + 64; }
char* putInteger(char* at, long long value, int width);
char* putText(char* at, std::string_view text, int width);
char* putFixed(char* at, long double value, int width, int decimals, RealClass cls);
// The same for a 32-bit field, read off its bits (a whole number without
// decimals written as an integer).
char* putFixed(char* at, float value, int width, int decimals, RealClass cls);
// The fixed form of a x factor - b x factor, computed in long double
// arithmetic: gaps of energies held as 32-bit fields, in other units.
char* putFixedDifference(char* at, float a, float b, uint32_t factor, int width, int decimals, RealClass cls);

// Result of a conversion: errorPos 0 means success; otherwise the value is 0
// and errorPos is the 1-based index of the first unusable character, or
// length + 1 when the text ended too early.
struct IntegerParse {
  int32_t value = 0;
  int errorPos = 0;
  bool ok() const { return errorPos == 0; }
};
struct RealParse {
  long double value = 0;
  int errorPos = 0;
  bool ok() const { return errorPos == 0; }
};

// The usual integer field: an optional sign and at most 9 decimal digits,
// nothing else. True with its value for such a text (parseInteger reads it
// the same), false for any other text.
inline bool parseShortDecimal(std::string_view text, int32_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() <= first || text.size() - first > 9) return false;
  int32_t magnitude = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    magnitude = magnitude * 10 + static_cast<int32_t>(digit);
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// The usual right-aligned integer column: at most 8 characters, blanks and
// then at least one decimal digit, nothing else. True with its value for
// such a text (parseInteger reads it the same once the blanks are removed),
// false for any other text. All its characters are looked at at once.
inline bool parseBlankPaddedDigits(std::string_view text, int32_t& value) {
  const std::size_t n = text.size();
  if (n == 0 || n > 8) return false;
  // The n characters as the low bytes of a word, the first lowest.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  uint64_t word = 0;
  if (n >= 4) {
    uint32_t low = 0;
    uint32_t high = 0;
    __builtin_memcpy(&low, p, 4);
    __builtin_memcpy(&high, p + n - 4, 4);
    word = low | static_cast<uint64_t>(high) << (8 * (n - 4));
  } else {
    for (std::size_t i = 0; i < n; ++i) word |= static_cast<uint64_t>(p[i]) << (8 * i);
  }
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  // Leading blanks: the first byte that is not a blank ends them (the bytes
  // past the text are 0, never blanks).
  const uint64_t notBlank = word ^ (kOnes * ' ');
  if (notBlank == 0) return false;
  const std::size_t blanks = static_cast<std::size_t>(__builtin_ctzll(notBlank)) / 8;
  if (blanks >= n) return false;
  const std::size_t count = n - blanks;
  const uint64_t digits = word >> (8 * blanks);
  const uint64_t kept = count == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
  // Every kept byte between '0' and '9': its high half 3, and still 3 after
  // adding 6.
  if ((digits & kOnes * 0xF0) != (kOnes * 0x30 & kept) ||
      ((digits + kOnes * 6) & kOnes * 0xF0 & kept) != (kOnes * 0x30 & kept)) {
    return false;
  }
  // The digit values, the last one in the highest byte, combined pairwise.
  uint64_t v = (digits & kOnes * 0x0F) << (8 * (8 - count));
  v = (v * 2561) >> 8 & 0x00FF00FF00FF00FFull;
  v = (v * 6553601) >> 16 & 0x0000FFFF0000FFFFull;
  v = (v * 42949672960001ull) >> 32;
  value = static_cast<int32_t>(v);
  return true;
}

namespace detail {
IntegerParse parseAnyInteger(std::string_view text);
}

// The usual field inline, every other text by the general rule.
inline IntegerParse parseInteger(std::string_view text) {
  IntegerParse simple;
  if (parseShortDecimal(text, simple.value)) return simple;
  return detail::parseAnyInteger(text);
}
namespace detail {

// Powers of ten that the 64-bit significand holds exactly (5^27 < 2^64).
inline constexpr long double kExactPowersOfTen[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The value of a decimal digit; 10 or more for any other byte.
inline unsigned decimalDigit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - 48u; }

// The printed form "d.dddE+dd" (or "E-dd") in its 9 characters, as
// parseSimpleExtended reads it: the 4 digits times or divided by an exact
// power of ten. False for any other text, or beyond the exact powers.
inline bool parseNineCharacterScientific(std::string_view text, long double& value) {
  if (text.size() != 9) return false;
  uint64_t bytes;
  std::memcpy(&bytes, text.data(), 8);
  const uint64_t x = bytes ^ 0x302B453030302E30ull;  // "0.000E+0": each byte 0 where it matches
  constexpr uint64_t kDigits = 0xFF0000FFFFFF00FFull;  // bytes 0, 2 to 4 and 7
  const uint64_t d = x & kDigits;
  const unsigned sign = static_cast<unsigned>(x >> 48) & 0xFF;  // 0 for "+", 6 for "-"
  const unsigned last = decimalDigit(text[8]);
  if ((x & 0x0000FF000000FF00ull) != 0 || (sign != 0 && sign != 6) || (((d + 0x7600007676760076ull) | d) & 0x8000008080800080ull) != 0 ||
      last >= 10) {
    return false;
  }
  const uint64_t mantissa = (d & 0xFF) * 1000 + (d >> 16 & 0xFF) * 100 + (d >> 24 & 0xFF) * 10 + (d >> 32 & 0xFF);
  const int exponent = static_cast<int>(d >> 56) * 10 + static_cast<int>(last);
  const int scale = (sign == 0 ? exponent : -exponent) - 3;
  if (mantissa == 0) {
    value = 0;
    return true;
  }
  if (scale > 27 || scale < -27) return false;
  const auto m = static_cast<long double>(mantissa);
  value = scale >= 0 ? m * kExactPowersOfTen[scale] : m / kExactPowersOfTen[-scale];
  return true;
}

// The common well-formed number: at most 19 digits and a decimal scale
// within 27. Its value is the integer of its digits times or divided by an
// exact power of ten: one correctly rounded operation, the value strtold
// gives. Anything else (errors included) returns false, and the reading
// that handles every text takes it.
inline __attribute__((always_inline)) bool parseSimpleExtended(std::string_view text, long double& value) {
  if (parseNineCharacterScientific(text, value)) return true;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t mantissa = 0;
  const char* const first = p;
  for (unsigned digit; p != end && (digit = decimalDigit(*p)) < 10; ++p) mantissa = mantissa * 10 + digit;
  auto digits = p - first;
  int scale = 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    for (unsigned digit; p != end && (digit = decimalDigit(*p)) < 10; ++p) mantissa = mantissa * 10 + digit;
    scale = -static_cast<int>(p - fraction);
    digits += p - fraction;
  } else if (digits == 0) {
    return false;
  }
  if (digits > 19) return false;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool negativeExponent = false;
    if (p != end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    int exponent = 0;
    const char* const exponentFirst = p;
    for (unsigned digit; p != end && (digit = decimalDigit(*p)) < 10 && p - exponentFirst < 4; ++p) {
      exponent = exponent * 10 + static_cast<int>(digit);
    }
    if (p == exponentFirst || exponent > 4998) return false;
    scale += negativeExponent ? -exponent : exponent;
  }
  if (p != end) return false;
  long double result = static_cast<long double>(mantissa);
  if (mantissa != 0) {
    if (scale > 27 || scale < -27) return false;
    result = scale >= 0 ? result * kExactPowersOfTen[scale] : result / kExactPowersOfTen[-scale];
  }
  value = negative ? -result : result;
  return true;
}

// parseReal of every text.
RealParse parseRealByRule(std::string_view text, RealClass cls);

}  // namespace detail

// The common extended-class number inline, every other text by the rule.
inline RealParse parseReal(std::string_view text, RealClass cls) {
  if (cls == RealClass::Extended) {
    RealParse simple;
    if (detail::parseSimpleExtended(text, simple.value)) return simple;
  }
  return detail::parseRealByRule(text, cls);
}

// Nearest 32-bit integer: half to even in the extended class, half away from
// zero in the short class. Outside the 32-bit range: run-time fault 207.
int32_t roundToInteger(long double value, RealClass cls);
// Drops the fraction; outside the 32-bit range: run-time fault 207.
int32_t truncateToInteger(long double value);

// Stores a value into a 32-bit float field: beyond the float range is the
// overflow fault 205 (a not-a-number stays one). toFloatWithin stores it
// and tells instead whether it fits (false: `field` is left alone), for
// threads that may not end the run.
inline bool toFloatWithin(long double value, float& field) {
  const float stored = static_cast<float>(value);
  if (__builtin_isinf(stored)) return false;
  field = stored;
  return true;
}
inline float toFloat(long double value) {
  float stored = 0.0f;
  if (!toFloatWithin(value, stored)) runtimeFault(205);
  return stored;
}

// Brings a short-class arithmetic result into the 48-bit range: beyond the
// largest magnitude is the overflow fault 205, below the smallest gives 0.
double shortResult(double value);
// Short-class division; a zero divisor is the fault 200.
double shortDivide(double numerator, double denominator);

}  // namespace common
