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

namespace detail {
IntegerParse parseAnyInteger(std::string_view text);
}

// The usual field inline, every other text by the general rule.
inline IntegerParse parseInteger(std::string_view text) {
  IntegerParse simple;
  if (parseShortDecimal(text, simple.value)) return simple;
  return detail::parseAnyInteger(text);
}
RealParse parseReal(std::string_view text, RealClass cls);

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
