#include "common/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/faults.h"

namespace common {

const double kShortRealMax = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
const double kShortRealMin = std::ldexp(1.0, -128);

namespace {

// ---- Exact decimal expansion of a binary floating-point value ----

// Unsigned big integer in base 1e9, least significant limb first.
using BigDecimal = std::vector<uint32_t>;
constexpr uint32_t kLimbBase = 1000000000u;

void multiplySmall(BigDecimal& n, uint64_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : n) {
    const uint64_t product = limb * factor + carry;
    limb = static_cast<uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  while (carry != 0) {
    n.push_back(static_cast<uint32_t>(carry % kLimbBase));
    carry /= kLimbBase;
  }
}

BigDecimal fromUint64(uint64_t value) {
  BigDecimal n;
  do {
    n.push_back(static_cast<uint32_t>(value % kLimbBase));
    value /= kLimbBase;
  } while (value != 0);
  return n;
}

std::string toDigitString(const BigDecimal& n) {
  std::string text = std::to_string(n.back());
  for (std::size_t i = n.size() - 1; i-- > 0;) {
    std::string limb = std::to_string(n[i]);
    text.append(9 - limb.size(), '0');
    text += limb;
  }
  return text;
}

// The exact decimal digits of a finite positive value, and the decimal
// exponent of the first digit.
struct Expansion {
  std::string digits;
  int exponent = 0;
};

// The common case: m * 2^shift (shift >= 0) or m * 5^k (k = -shift) fits
// into 128 bits, so no big integer is needed.
using Uint128 = unsigned __int128;

bool fitsIn128(int shift) {
  if (shift >= 0) return shift < 64;
  return -shift <= 27;  // 5^27 < 2^63, so m * 5^27 < 2^127
}

std::string digitsOf128(uint64_t mantissa, int shift) {
  Uint128 n = mantissa;
  if (shift >= 0) {
    n <<= shift;
  } else {
    uint64_t power = 1;
    for (int k = -shift; k > 0; --k) power *= 5;
    n *= power;
  }
  constexpr uint64_t kTen19 = 10000000000000000000ull;
  const uint64_t high = static_cast<uint64_t>(n / kTen19);
  uint64_t low = static_cast<uint64_t>(n % kTen19);
  char text[40];
  int at = 40;
  if (high == 0) {
    do {
      text[--at] = static_cast<char>('0' + low % 10);
      low /= 10;
    } while (low != 0);
  } else {
    for (int i = 0; i < 19; ++i, low /= 10) text[--at] = static_cast<char>('0' + low % 10);
    for (uint64_t h = high; h != 0; h /= 10) text[--at] = static_cast<char>('0' + h % 10);
  }
  return std::string(text + at, text + 40);
}

Expansion exactExpansion(long double value) {
  int binaryExponent = 0;
  const long double fraction = std::frexp(value, &binaryExponent);
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  int shift = binaryExponent - 64;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++shift;
  }
  Expansion e;
  if (fitsIn128(shift)) {
    e.digits = digitsOf128(mantissa, shift);
    e.exponent = static_cast<int>(e.digits.size()) - 1 + (shift < 0 ? shift : 0);
    return e;
  }
  BigDecimal n = fromUint64(mantissa);
  int decimalShift = 0;
  if (shift >= 0) {
    for (int left = shift; left > 0; left -= 31) multiplySmall(n, uint64_t{1} << (left < 31 ? left : 31));
  } else {
    // m * 2^-k = m * 5^k / 10^k
    for (int left = -shift; left > 0; left -= 13) {
      uint64_t power = 1;
      for (int i = 0; i < (left < 13 ? left : 13); ++i) power *= 5;
      multiplySmall(n, power);
    }
    decimalShift = shift;
  }
  e.digits = toDigitString(n);
  e.exponent = static_cast<int>(e.digits.size()) - 1 + decimalShift;
  return e;
}

// ---- The digit string of a rendering ----

struct Digits {
  std::string digits;  // kept digits; every later position is 0
  int exponent = 0;    // decimal exponent of the first digit
  char at(int i) const {
    return (i >= 0 && static_cast<std::size_t>(i) < digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
  }
};

constexpr int digitCount(RealClass cls) { return cls == RealClass::Extended ? 18 : 12; }
constexpr int shownLimit(RealClass cls) { return cls == RealClass::Extended ? 18 : 11; }

// Adds one unit to the last of `digits`; returns false on a carry out of the
// first digit.
bool incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return true;
    }
    digits[i] = '0';
  }
  return false;
}

// The P significant digits of |value|: rounded half to even in the extended
// class, cut in the short class.
Digits significantDigits(long double magnitude, RealClass cls) {
  const int p = digitCount(cls);
  Digits d;
  if (magnitude == 0) {
    d.digits.assign(static_cast<std::size_t>(p), '0');
    return d;
  }
  Expansion e = exactExpansion(magnitude);
  d.exponent = e.exponent;
  if (static_cast<int>(e.digits.size()) <= p) {
    d.digits = e.digits;
    d.digits.append(static_cast<std::size_t>(p) - e.digits.size(), '0');
    return d;
  }
  d.digits = e.digits.substr(0, static_cast<std::size_t>(p));
  if (cls == RealClass::Short) return d;
  const char next = e.digits[static_cast<std::size_t>(p)];
  bool up = next > '5';
  if (next == '5') {
    const bool restNonZero = e.digits.find_first_not_of('0', static_cast<std::size_t>(p) + 1) != std::string::npos;
    up = restNonZero || ((d.digits.back() - '0') % 2 == 1);
  }
  if (up && !incrementDigits(d.digits)) {
    d.digits.assign(static_cast<std::size_t>(p), '0');
    d.digits[0] = '1';
    ++d.exponent;
  }
  return d;
}

// Keeps `kept` digits, rounding on the next digit, ties away from zero.
void keepDigits(Digits& d, int kept, RealClass cls) {
  if (cls == RealClass::Short && kept >= 12) kept = 11;
  if (cls == RealClass::Extended && kept >= 18) return;
  if (kept < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<std::size_t>(kept) >= d.digits.size()) return;
  const bool up = d.digits[static_cast<std::size_t>(kept)] >= '5';
  d.digits.resize(static_cast<std::size_t>(kept));
  if (up && !incrementDigits(d.digits)) {
    d.digits.assign(1, '1');
    ++d.exponent;
  }
}

std::string padFront(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

bool nonFinite(long double value, std::string& text) {
  if (std::isnan(value)) {
    text = "NAN";
    return true;
  }
  if (std::isinf(value)) {
    text = value < 0 ? "-INF" : "INF";
    return true;
  }
  return false;
}

std::string scientificText(long double value, int width, int n, RealClass cls) {
  Digits d = significantDigits(std::fabs(value), cls);
  keepDigits(d, n, cls);
  std::string text;
  text += std::signbit(value) ? '-' : ' ';
  text += d.at(0);
  text += '.';
  for (int i = 1; i < n; ++i) text += d.at(i);
  text += 'E';
  text += d.exponent < 0 ? '-' : '+';
  std::string exponent = std::to_string(d.exponent < 0 ? -d.exponent : d.exponent);
  const std::size_t exponentDigits = cls == RealClass::Extended ? 4 : 2;
  if (exponent.size() < exponentDigits) exponent.insert(0, exponentDigits - exponent.size(), '0');
  text += exponent;
  return padFront(text, width);
}

}  // namespace

std::string formatInteger(long long value, int width) { return padFront(std::to_string(value), width); }

std::string formatText(std::string_view text, int width) { return padFront(std::string(text), width); }

std::string formatFixed(long double value, int width, int decimals, RealClass cls) {
  std::string special;
  if (nonFinite(value, special)) return padFront(special, width);
  if (decimals < 0) decimals = 0;
  if (decimals > shownLimit(cls)) decimals = shownLimit(cls);
  Digits d = significantDigits(std::fabs(value), cls);
  if (cls == RealClass::Extended && d.exponent >= 36) return scientificText(value, width, 18, cls);
  keepDigits(d, decimals + d.exponent + 1, cls);
  std::string text;
  if (std::signbit(value)) text += '-';
  if (d.exponent < 0) {
    text += '0';
  } else {
    for (int i = 0; i <= d.exponent; ++i) text += d.at(i);
  }
  if (decimals > 0) {
    text += '.';
    for (int j = 1; j <= decimals; ++j) {
      const int position = d.exponent + j;
      text += position < 0 ? '0' : d.at(position);
    }
  }
  return padFront(text, width);
}

std::string formatScientific(long double value, int width, RealClass cls) {
  std::string special;
  if (nonFinite(value, special)) return padFront(special, width);
  int n = width - (cls == RealClass::Extended ? 8 : 6);
  if (n < 2) n = 2;
  if (n > shownLimit(cls)) n = shownLimit(cls);
  return scientificText(value, width, n, cls);
}

namespace {

struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
  bool atEnd() const { return pos >= text.size(); }
  char peek() const { return atEnd() ? '\0' : text[pos]; }
  int column() const { return static_cast<int>(pos) + 1; }
};

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Steps 2 to 4 of reading an integer: sign, "$" for hexadecimal, digits,
// within the 32-bit range. Returns the error column or 0.
int readSignedDigits(Cursor& c, int64_t& value) {
  bool negative = false;
  if (c.peek() == '+' || c.peek() == '-') {
    negative = c.peek() == '-';
    ++c.pos;
  }
  int base = 10;
  if (c.peek() == '$') {
    base = 16;
    ++c.pos;
  }
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  int count = 0;
  while (!c.atEnd()) {
    const int digit = base == 16 ? hexValue(c.peek()) : (isDecimalDigit(c.peek()) ? c.peek() - '0' : -1);
    if (digit < 0) break;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return c.column();
    ++c.pos;
    ++count;
  }
  if (count == 0) return c.column();
  value = negative ? -magnitude : magnitude;
  return 0;
}

void skipBlanks(Cursor& c) {
  while (c.peek() == ' ') ++c.pos;
}

}  // namespace

IntegerParse parseInteger(std::string_view text) {
  Cursor c{text};
  skipBlanks(c);
  int64_t value = 0;
  IntegerParse result;
  int error = readSignedDigits(c, value);
  if (error == 0 && !c.atEnd()) error = c.column();
  if (error != 0) {
    result.errorPos = error;
    return result;
  }
  result.value = static_cast<int32_t>(value);
  return result;
}

RealParse parseReal(std::string_view text, RealClass cls) {
  RealParse failed;
  Cursor c{text};
  skipBlanks(c);
  std::string number;
  if (c.peek() == '+' || c.peek() == '-') {
    if (c.peek() == '-') number += '-';
    ++c.pos;
  }
  bool anyDigitOrPoint = false;
  std::string mantissa;
  while (isDecimalDigit(c.peek())) {
    mantissa += c.peek();
    ++c.pos;
    anyDigitOrPoint = true;
  }
  if (c.peek() == '.') {
    mantissa += '.';
    ++c.pos;
    anyDigitOrPoint = true;
    while (isDecimalDigit(c.peek())) {
      mantissa += c.peek();
      ++c.pos;
    }
  }
  if (!anyDigitOrPoint) {
    failed.errorPos = c.column();
    return failed;
  }
  if (mantissa == ".") mantissa = "0";
  number += mantissa;
  if (c.peek() == 'E' || c.peek() == 'e') {
    ++c.pos;
    int64_t exponent = 0;
    const std::size_t exponentStart = c.pos;
    const int error = readSignedDigits(c, exponent);
    if (error != 0) {
      failed.errorPos = error;
      return failed;
    }
    const int64_t range = cls == RealClass::Short ? 63 : 4998;
    if (exponent < -range || exponent > range) {
      failed.errorPos = static_cast<int>(exponentStart) + 1;
      return failed;
    }
    number += 'e' + std::to_string(exponent);
  }
  if (!c.atEnd()) {
    failed.errorPos = c.column();
    return failed;
  }
  RealParse result;
  if (cls == RealClass::Short) {
    double value = std::strtod(number.c_str(), nullptr);
    if (!(std::fabs(value) <= kShortRealMax)) {
      failed.errorPos = static_cast<int>(text.size()) + 1;
      return failed;
    }
    if (std::fabs(value) < kShortRealMin) value = 0.0;
    result.value = value;
  } else {
    const long double value = std::strtold(number.c_str(), nullptr);
    if (std::isinf(value)) {
      failed.errorPos = static_cast<int>(text.size()) + 1;
      return failed;
    }
    result.value = value;
  }
  return result;
}

namespace {
int32_t checkedInteger(long double whole) {
  if (!(whole >= -2147483648.0L && whole <= 2147483647.0L)) runtimeFault(207);
  return static_cast<int32_t>(whole);
}
}  // namespace

int32_t roundToInteger(long double value, RealClass cls) {
  return checkedInteger(cls == RealClass::Extended ? std::nearbyint(value) : std::round(value));
}

int32_t truncateToInteger(long double value) { return checkedInteger(std::trunc(value)); }

float toFloat(long double value) {
  if (std::isnan(value)) return static_cast<float>(value);
  const float stored = static_cast<float>(value);
  if (std::isinf(stored)) runtimeFault(205);
  return stored;
}

double shortResult(double value) {
  if (std::isnan(value)) runtimeFault(207);
  if (std::fabs(value) > kShortRealMax) runtimeFault(205);
  if (std::fabs(value) < kShortRealMin) return 0.0;
  return value;
}

double shortDivide(double numerator, double denominator) {
  if (denominator == 0.0) runtimeFault(200);
  return shortResult(numerator / denominator);
}

}  // namespace common
