#include "common/numbers.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// ---- Eighteen digits by integer arithmetic ----
//
// |value| = m * 2^s exactly. With k = 17 - E, X = |value| * 10^k lies in
// [10^17, 10^18); for 0 <= k <= 27, m * 5^k fits into 128 bits, so X's
// integer part and the remainder are exact and the rounding half to even is
// decided exactly. Other magnitudes take the big-integer expansion.

constexpr uint64_t kTen17 = 100000000000000000ull;
constexpr uint64_t kTen18 = 1000000000000000000ull;

struct Binary {
  uint64_t mantissa;  // |value| = mantissa * 2^shift
  int shift;
};

Binary binaryOf(long double magnitude) {
  uint64_t mantissa = 0;
  uint16_t exponentBits = 0;
  static_assert(sizeof(long double) >= 10, "80-bit extended long double expected");
  std::memcpy(&mantissa, &magnitude, 8);
  std::memcpy(&exponentBits, reinterpret_cast<const char*>(&magnitude) + 8, 2);
  const int biased = exponentBits & 0x7FFF;
  return {mantissa, (biased == 0 ? 1 : biased) - 16383 - 63};
}

// floor(|value| * 10^k) and whether the rounding half to even goes up;
// false when the product leaves 128 bits.
constexpr auto kPowersOfFive = [] {
  std::array<uint64_t, 28> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

bool scaledByPowerOfTen(const Binary& b, int k, uint64_t& whole, bool& roundUp) {
  if (k < 0 || k > 27) return false;
  Uint128 product = b.mantissa;
  product *= kPowersOfFive[static_cast<std::size_t>(k)];
  const int t = b.shift + k;  // X = product * 2^t
  if (t >= 0) {
    if (t >= 64 || (product >> (64 - t)) != 0) return false;
    const Uint128 x = product << t;
    if (x >> 64) return false;
    whole = static_cast<uint64_t>(x);
    roundUp = false;
    return true;
  }
  const int right = -t;
  if (right >= 128) return false;
  const Uint128 quotient = product >> right;
  if (quotient >> 64) return false;
  const Uint128 remainder = product - (quotient << right);
  const Uint128 half = static_cast<Uint128>(1) << (right - 1);
  whole = static_cast<uint64_t>(quotient);
  roundUp = remainder > half || (remainder == half && (whole & 1u));
  return true;
}

// The 18 digits (as an integer in [10^17, 10^18)) and the exponent E of a
// finite positive value, rounded half to even; false outside the fast range.
bool fastEighteenDigits(long double magnitude, uint64_t& digits, int& exponent) {
  const Binary b = binaryOf(magnitude);
  if (b.mantissa == 0) return false;
  const int log2 = 63 - __builtin_clzll(b.mantissa) + b.shift;  // floor(log2 |value|)
  // floor(log2 * log10(2)), exact for |log2| < 2^16 up to the one-off that
  // the loop corrects.
  int e = (log2 * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint64_t whole = 0;
    bool up = false;
    if (!scaledByPowerOfTen(b, 17 - e, whole, up)) return false;
    if (whole < kTen17) {
      --e;
      continue;
    }
    if (whole >= kTen18) {
      ++e;
      continue;
    }
    if (up) ++whole;
    if (whole == kTen18) {
      whole = kTen17;
      ++e;
    }
    digits = whole;
    exponent = e;
    return true;
  }
  return false;
}

// ---- The digit string of a rendering ----

struct Digits {
  char digits[24];  // kept digits; every later position is 0
  int count = 0;
  int exponent = 0;  // decimal exponent of the first digit
  char at(int i) const { return (i >= 0 && i < count) ? digits[i] : '0'; }
  void assign(int n, char c) {
    count = n;
    std::memset(digits, c, static_cast<std::size_t>(n));
  }
};

constexpr int digitCount(RealClass cls) { return cls == RealClass::Extended ? 18 : 12; }
constexpr int shownLimit(RealClass cls) { return cls == RealClass::Extended ? 18 : 11; }

// The 18 decimal digits of n < 10^18, two at a time.
void writeEighteenDigits(char* out, uint64_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (int i = 16; i >= 0; i -= 2) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    out[i] = kPairs[pair];
    out[i + 1] = kPairs[pair + 1];
  }
}

// Adds one unit to the last of `digits`; returns false on a carry out of the
// first digit.
bool incrementDigits(char* digits, int count) {
  for (int i = count; i-- > 0;) {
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
    d.assign(p, '0');
    return d;
  }
  uint64_t fast = 0;
  if (cls == RealClass::Extended && fastEighteenDigits(magnitude, fast, d.exponent)) {
    d.count = 18;
    writeEighteenDigits(d.digits, fast);
    return d;
  }
  Expansion e = exactExpansion(magnitude);
  d.exponent = e.exponent;
  const int available = static_cast<int>(e.digits.size());
  d.assign(p, '0');
  std::memcpy(d.digits, e.digits.data(), static_cast<std::size_t>(std::min(available, p)));
  if (available <= p || cls == RealClass::Short) return d;
  const char next = e.digits[static_cast<std::size_t>(p)];
  bool up = next > '5';
  if (next == '5') {
    const bool restNonZero = e.digits.find_first_not_of('0', static_cast<std::size_t>(p) + 1) != std::string::npos;
    up = restNonZero || ((d.digits[p - 1] - '0') % 2 == 1);
  }
  if (up && !incrementDigits(d.digits, p)) {
    d.assign(p, '0');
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
    d.count = 0;
    return;
  }
  if (kept >= d.count) return;
  const bool up = d.digits[kept] >= '5';
  d.count = kept;
  if (up && !incrementDigits(d.digits, kept)) {
    d.assign(1, '1');
    ++d.exponent;
  }
}

// Appends `length` bytes of `text` to `out` with blanks in front up to
// `width`.
void appendPadded(std::string& out, const char* text, std::size_t length, int width) {
  if (width > 0 && length < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - length, ' ');
  out.append(text, length);
}

bool nonFinite(long double value, const char*& text) {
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

void appendScientificText(std::string& out, long double value, int width, int n, RealClass cls) {
  Digits d = significantDigits(std::fabs(value), cls);
  keepDigits(d, n, cls);
  char text[64];
  std::size_t length = 0;
  text[length++] = std::signbit(value) ? '-' : ' ';
  text[length++] = d.at(0);
  text[length++] = '.';
  for (int i = 1; i < n; ++i) text[length++] = d.at(i);
  text[length++] = 'E';
  text[length++] = d.exponent < 0 ? '-' : '+';
  unsigned magnitude = static_cast<unsigned>(d.exponent < 0 ? -d.exponent : d.exponent);
  char exponent[12];
  int digits = 0;
  do {
    exponent[digits++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int pad = cls == RealClass::Extended ? 4 : 2; digits < pad; --pad) text[length++] = '0';
  while (digits > 0) text[length++] = exponent[--digits];
  appendPadded(out, text, length, width);
}

}  // namespace

namespace {

constexpr auto kPowersOfTen = [] {
  std::array<uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// n / 10^k for 1 <= k <= 18, each case by a constant (a multiplication).
uint64_t divideByPowerOfTen(uint64_t n, int k) {
  switch (k) {
#define RCG_POWER_CASE(K, P) \
  case K:                    \
    return n / P##ull;
    RCG_POWER_CASE(1, 10) RCG_POWER_CASE(2, 100) RCG_POWER_CASE(3, 1000) RCG_POWER_CASE(4, 10000)
    RCG_POWER_CASE(5, 100000) RCG_POWER_CASE(6, 1000000) RCG_POWER_CASE(7, 10000000)
    RCG_POWER_CASE(8, 100000000) RCG_POWER_CASE(9, 1000000000) RCG_POWER_CASE(10, 10000000000)
    RCG_POWER_CASE(11, 100000000000) RCG_POWER_CASE(12, 1000000000000) RCG_POWER_CASE(13, 10000000000000)
    RCG_POWER_CASE(14, 100000000000000) RCG_POWER_CASE(15, 1000000000000000)
    RCG_POWER_CASE(16, 10000000000000000) RCG_POWER_CASE(17, 100000000000000000)
    RCG_POWER_CASE(18, 1000000000000000000)
#undef RCG_POWER_CASE
    default:
      return n / kPowersOfTen[static_cast<std::size_t>(k)];
  }
}

// The fixed form when the 18 digits come from the integer path and between
// 0 and 17 of them are kept: with K = d + E + 1 kept digits, the rounded
// digits q (rounded half up on digit K + 1, a carry included) are exactly
// |value| * 10^d, so the text is q with the point d places from the right.
bool appendFixedByInteger(std::string& out, long double value, int width, int decimals) {
  const long double magnitude = std::fabs(value);
  uint64_t digits = 0;
  int exponent = 0;
  if (magnitude == 0 || !fastEighteenDigits(magnitude, digits, exponent) || exponent >= 36) return false;
  const int kept = decimals + exponent + 1;
  if (kept >= 18) return false;
  uint64_t q = 0;
  if (kept >= 0) {
    const uint64_t unit = kPowersOfTen[static_cast<std::size_t>(18 - kept)];
    q = divideByPowerOfTen(digits, 18 - kept);
    if (digits - q * unit >= unit / 2) ++q;  // the next digit is 5 or more
  }
  char text[48];
  int at = 48;
  for (int i = 0; i < decimals; ++i, q /= 10) text[--at] = static_cast<char>('0' + q % 10);
  if (decimals > 0) text[--at] = '.';
  do {
    text[--at] = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q != 0);
  if (std::signbit(value)) text[--at] = '-';
  appendPadded(out, text + at, static_cast<std::size_t>(48 - at), width);
  return true;
}

}  // namespace

namespace {

// The fixed form digit by digit (every value the paths above do not take).
void appendFixedByDigits(std::string& out, long double value, int width, int decimals, RealClass cls) {
  if (cls == RealClass::Extended && decimals >= 0 && decimals <= 18 && std::isfinite(value) &&
      appendFixedByInteger(out, value, width, decimals)) {
    return;
  }
  const char* special = nullptr;
  if (nonFinite(value, special)) return appendPadded(out, special, std::strlen(special), width);
  if (decimals < 0) decimals = 0;
  if (decimals > shownLimit(cls)) decimals = shownLimit(cls);
  Digits d = significantDigits(std::fabs(value), cls);
  if (cls == RealClass::Extended && d.exponent >= 36) return appendScientificText(out, value, width, 18, cls);
  keepDigits(d, decimals + d.exponent + 1, cls);
  char text[96];
  std::size_t length = 0;
  if (std::signbit(value)) text[length++] = '-';
  if (d.exponent < 0) {
    text[length++] = '0';
  } else {
    for (int i = 0; i <= d.exponent; ++i) text[length++] = d.at(i);
  }
  if (decimals > 0) {
    text[length++] = '.';
    for (int j = 1; j <= decimals; ++j) {
      const int position = d.exponent + j;
      text[length++] = position < 0 ? '0' : d.at(position);
    }
  }
  appendPadded(out, text, length, width);
}

// ---- Fields written into a caller's buffer ----

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of `value` (0 for 0).
int decimalDigits(uint64_t value) {
  if (value == 0) return 0;
  // floor(log10) from the bit length, corrected by one comparison.
  const int bits = 64 - __builtin_clzll(value);
  const int guess = (bits * 1233) >> 12;
  return guess + (value >= kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Writes the decimal digits of `value` so that they end at `end`; returns
// the first of them.
char* digitsBefore(char* end, uint64_t value) {
  while (value >= 100) {
    const std::size_t pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  }
  if (value >= 10) {
    const std::size_t pair = static_cast<std::size_t>(value) * 2;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// The `length` characters at `text` written at `at` with blanks in front up
// to `width`.
char* putPadded(char* at, const char* text, std::size_t length, int width) {
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    const std::size_t blanks = static_cast<std::size_t>(width) - length;
    std::memset(at, ' ', blanks);
    at += blanks;
  }
  std::memcpy(at, text, length);
  return at + length;
}

// |value| x 10^decimals rounded as the extended fixed form rounds it, for
// the values whose exact decimal expansion has at most 18 significant
// digits: the 18-digit rounding then changes nothing and only the rounding
// of the kept digits (half away from zero) remains. With |value| = m x 2^-k
// (m odd) the expansion is that of m x 5^k. False for any other value.
bool exactlyScaled(const Binary& b, int decimals, uint64_t& scaled) {
  if (b.mantissa == 0) {
    scaled = 0;
    return true;
  }
  const int zeros = __builtin_ctzll(b.mantissa);
  const uint64_t m = b.mantissa >> zeros;
  const int e = b.shift + zeros;
  const uint64_t power = kPowersOfTen[static_cast<std::size_t>(decimals)];
  if (e >= 0) {
    if (e >= 60 || (m >> (60 - e)) != 0) return false;
    const Uint128 product = (static_cast<Uint128>(m) << e) * power;
    if (product >= kTen18) return false;
    scaled = static_cast<uint64_t>(product);
    return true;
  }
  const int k = -e;
  if (k > 27) return false;
  uint64_t digits = 0;
  uint64_t small = 0;
  if (!__builtin_mul_overflow(m, kPowersOfFive[static_cast<std::size_t>(k)], &digits) &&
      !__builtin_mul_overflow(m, power, &small)) {
    // The usual case (a 32-bit field, a few decimals) in 64 bits.
    if (digits >= kTen18) return false;
    scaled = (small >> k) + ((small >> (k - 1)) & 1u);
    return true;
  }
  if (static_cast<Uint128>(m) * kPowersOfFive[static_cast<std::size_t>(k)] >= kTen18) return false;
  const Uint128 product = static_cast<Uint128>(m) * power;  // m < 10^18, so below 2^120
  const Uint128 whole = product >> k;
  if ((whole >> 63) != 0) return false;
  scaled = static_cast<uint64_t>(whole) + static_cast<uint64_t>((product >> (k - 1)) & 1u);
  return true;
}

// The last `count` decimal digits of `value` (leading zeros included),
// ending at `end`; returns value / 10^count, the digits before them.
uint64_t lastDigitsBefore(char* end, uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + static_cast<std::size_t>(value % 100) * 2, 2);
    value /= 100;
  }
  if (count == 1) {
    end[-1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return value;
}

// scaled / 10^decimals in fixed form, padded to `width`, written in place.
// The decimals are written first, from the right; what remains of scaled
// is then the integer part.
char* putScaled(char* at, bool negative, uint64_t scaled, int width, int decimals) {
  const int wholeDigits = std::max(decimalDigits(scaled) - decimals, 1);
  const int length = (negative ? 1 : 0) + wholeDigits + (decimals > 0 ? decimals + 1 : 0);
  if (width > length) {
    // The usual widths by one fixed store (the room of a put allows it).
    static constexpr char kBlanks[] = "                                ";
    if (width <= 32) {
      std::memcpy(at, kBlanks, 32);
    } else {
      std::memset(at, ' ', static_cast<std::size_t>(width - length));
    }
    at += width - length;
  }
  if (negative) *at++ = '-';
  char* const point = at + wholeDigits;
  if (decimals == 0) {
    digitsBefore(point, scaled);
    return point;
  }
  *point = '.';
  digitsBefore(point, lastDigitsBefore(point + 1 + decimals, scaled, decimals));
  return point + 1 + decimals;
}

// |value| x 10^decimals rounded as the extended fixed form rounds it, read
// off the binary value m x 2^-k directly: X = m x 10^decimals / 2^k, whose
// integer part q and fraction are exact. The 18-digit rounding moves X by
// at most half a unit of its 18th digit, 10^(digits of q - 18) / 2 units,
// so wherever the fraction lies further than that from one half, rounding
// q + fraction half up gives the result of both roundings. False when the
// fraction lies that close to one half, or beyond 18 kept digits.
bool directlyScaled(const Binary& b, int decimals, uint64_t& scaled) {
  if (b.shift >= 0 || b.mantissa == 0) return false;
  const int k = -b.shift;
  if (k >= 128) {
    scaled = 0;  // below 2^-4 units: far below one half
    return true;
  }
  const Uint128 x = static_cast<Uint128>(b.mantissa) * kPowersOfTen[static_cast<std::size_t>(decimals)];
  const Uint128 q = x >> k;
  if (q >= kTen18 / 10) return false;
  const Uint128 fraction = x - (q << k);
  const Uint128 half = static_cast<Uint128>(1) << (k - 1);
  const int kept = std::min(decimalDigits(static_cast<uint64_t>(q)), 17);
  // The margin 2^k / 10^(18 - kept), taken larger as 2^k / 8^(18 - kept)
  // (and at least one unit of the fraction).
  const int marginBits = k - 3 * (18 - kept);
  const Uint128 margin = marginBits > 0 ? static_cast<Uint128>(1) << marginBits : 1;
  const Uint128 distance = fraction > half ? fraction - half : half - fraction;
  if (distance < margin) return false;
  scaled = static_cast<uint64_t>(q) + (fraction > half ? 1u : 0u);
  return true;
}

// directlyScaled in 64 bits, for the values whose mantissa without its
// trailing zeros, times 10^decimals, fits into 64 bits: the 32-bit fields,
// their products by 1000 and the differences of those. Counted in the units
// of the shortened mantissa its margin is never smaller than that of
// directlyScaled, so wherever this one answers, directlyScaled answers the
// same. False where it cannot tell; the caller then asks the paths above.
bool narrowlyScaled(const Binary& b, int decimals, uint64_t& scaled) {
  if (b.mantissa == 0) return false;
  const int zeros = __builtin_ctzll(b.mantissa);
  const uint64_t m = b.mantissa >> zeros;
  const int e = b.shift + zeros;
  uint64_t x = 0;
  if (__builtin_mul_overflow(m, kPowersOfTen[static_cast<std::size_t>(decimals)], &x)) return false;
  if (e >= 0) {
    // An integer: both paths above give it exactly below 10^17.
    if (e >= 57 || x > (kTen17 - 1) >> e) return false;
    scaled = x << e;
    return true;
  }
  const int k = -e;
  if (k >= 64) return false;
  const uint64_t q = x >> k;
  if (q >= kTen17) return false;
  const uint64_t fraction = x - (q << k);
  const uint64_t half = uint64_t{1} << (k - 1);
  // With at least as many kept digits as q has (a count from its bit
  // length, never too small), the margin is at least directlyScaled's.
  const int keptAtMost = q == 0 ? 0 : std::min(((64 - __builtin_clzll(q)) * 1233 >> 12) + 1, 17);
  const int marginBits = k - 3 * (18 - keptAtMost);
  const uint64_t margin = marginBits > 0 ? uint64_t{1} << marginBits : 1;
  const uint64_t distance = fraction > half ? fraction - half : half - fraction;
  if (distance < margin) return false;
  scaled = q + (fraction > half ? 1u : 0u);
  return true;
}

bool fixedByBinary(const Binary& b, int decimals, uint64_t& scaled) {
  return narrowlyScaled(b, decimals, scaled) || directlyScaled(b, decimals, scaled) ||
         exactlyScaled(b, decimals, scaled);
}

bool takesExactPaths(int decimals, RealClass cls) {
  return cls == RealClass::Extended && decimals >= 0 && decimals <= 18;
}

// The scaled digits and the sign of a finite value by the paths above; read
// off the bits, without the floating-point unit.
bool fixedByExactValue(long double value, int decimals, RealClass cls, uint64_t& scaled, bool& negative) {
  uint16_t top = 0;
  std::memcpy(&top, reinterpret_cast<const char*>(&value) + 8, 2);
  if (!takesExactPaths(decimals, cls) || (top & 0x7FFF) == 0x7FFF) return false;  // not finite
  negative = (top & 0x8000) != 0;
  return fixedByBinary(binaryOf(value), decimals, scaled);
}

}  // namespace

char* putInteger(char* at, long long value, int width) {
  char text[24];
  char* end = text + sizeof text;
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char* first = digitsBefore(end, magnitude);
  if (value < 0) *--first = '-';
  return putPadded(at, first, static_cast<std::size_t>(end - first), width);
}

char* putText(char* at, std::string_view text, int width) { return putPadded(at, text.data(), text.size(), width); }

char* putFixed(char* at, long double value, int width, int decimals, RealClass cls) {
  uint64_t scaled = 0;
  bool negative = false;
  if (fixedByExactValue(value, decimals, cls, scaled, negative)) return putScaled(at, negative, scaled, width, decimals);
  std::string text;
  appendFixedByDigits(text, value, width, decimals, cls);
  return putText(at, text, 0);
}

void appendInteger(std::string& out, long long value, int width) {
  char text[24];
  appendPadded(out, text, static_cast<std::size_t>(putInteger(text, value, 0) - text), width);
}

namespace {

// A finite float as m x 2^e (m of at most 24 bits); false for the others.
bool floatParts(float value, uint64_t& m, int& e) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int exponent = static_cast<int>(bits >> 23) & 0xFF;
  if (exponent == 0xFF) return false;
  m = bits & 0x7FFFFFu;
  if (exponent != 0) m |= 0x800000u;
  e = (exponent != 0 ? exponent : 1) - 150;
  return true;
}

// m x 2^e as binaryOf gives it for the same value held as a long double.
Binary normalised(uint64_t m, int e) {
  if (m == 0) return {0, 0};
  const int shift = __builtin_clzll(m);
  return {m << shift, e - shift};
}

// The scaled digits of a float m x 2^e (m of at most 24 bits) with at
// most 10 decimals: m x 2^e x 10^decimals rounded half up, which is what
// the extended fixed form gives. Off a tie of the kept digits the value lies
// at least 2^e x 10^-decimals from it, more than the 18-digit rounding can
// move it (half a unit of its 18th digit, below 2^(e+23) x 10^-17), and a
// tie has at most 18 digits (the scaled digits below 10^17), which that
// rounding keeps. False for scaled digits from 10^17 on and for exponents
// below -63: the general paths take those.
bool floatScaled(uint64_t m, int e, int decimals, uint64_t& scaled) {
  if (decimals < 0 || decimals > 10) return false;
  const uint64_t x = m * kPowersOfTen[static_cast<std::size_t>(decimals)];  // below 2^58
  if (e >= 0) {
    if (e >= 63 || (x >> (63 - e)) != 0) return false;
    scaled = x << e;
    return scaled < kTen17;
  }
  const int k = -e;
  if (k >= 64) return false;
  const uint64_t q = x >> k;
  if (q >= kTen17) return false;
  scaled = q + ((x >> (k - 1)) & 1u);
  return true;
}

}  // namespace

char* putFixed(char* at, float value, int width, int decimals, RealClass cls) {
  uint64_t m = 0;
  int e = 0;
  const bool finite = floatParts(value, m, e);
  uint64_t scaled = 0;
  if (takesExactPaths(decimals, cls) && finite &&
      (floatScaled(m, e, decimals, scaled) || fixedByBinary(normalised(m, e), decimals, scaled))) {
    return putScaled(at, std::signbit(value), scaled, width, decimals);
  }
  return putFixed(at, static_cast<long double>(value), width, decimals, cls);
}

char* putFixedDifference(char* at, float a, float b, uint32_t factor, int width, int decimals, RealClass cls) {
  // For a, b >= 0, a x factor and b x factor are exact in long double
  // arithmetic, and so is their difference wherever it fits into 64 bits:
  // then the integers below hold the very value the subtraction gives.
  uint64_t ma = 0, mb = 0, scaled = 0;
  int ea = 0, eb = 0;
  if (takesExactPaths(decimals, cls) && factor < (1u << 16) && !std::signbit(a) && !std::signbit(b) &&
      floatParts(a, ma, ea) && floatParts(b, mb, eb)) {
    if (ma == 0) ea = eb;
    if (mb == 0) eb = ea;
    const int e = std::min(ea, eb);
    if (ea - e < 23 && eb - e < 23) {  // 24 + 16 + 22 bits: below 2^63
      const int64_t x = static_cast<int64_t>((ma * factor) << (ea - e));
      const int64_t y = static_cast<int64_t>((mb * factor) << (eb - e));
      const bool negative = x < y;
      if (fixedByBinary(normalised(static_cast<uint64_t>(negative ? y - x : x - y), e), decimals, scaled)) {
        return putScaled(at, negative, scaled, width, decimals);
      }
    }
  }
  return putFixed(at, static_cast<long double>(a) * factor - static_cast<long double>(b) * factor, width, decimals, cls);
}

void appendFixed(std::string& out, long double value, int width, int decimals, RealClass cls) {
  uint64_t scaled = 0;
  bool negative = false;
  if (!fixedByExactValue(value, decimals, cls, scaled, negative)) {
    return appendFixedByDigits(out, value, width, decimals, cls);
  }
  char text[64];
  appendPadded(out, text, static_cast<std::size_t>(putScaled(text, negative, scaled, 0, decimals) - text), width);
}

void appendScientific(std::string& out, long double value, int width, RealClass cls) {
  const char* special = nullptr;
  if (nonFinite(value, special)) return appendPadded(out, special, std::strlen(special), width);
  int n = width - (cls == RealClass::Extended ? 8 : 6);
  if (n < 2) n = 2;
  if (n > shownLimit(cls)) n = shownLimit(cls);
  appendScientificText(out, value, width, n, cls);
}

std::string formatInteger(long long value, int width) {
  std::string text;
  appendInteger(text, value, width);
  return text;
}

std::string formatText(std::string_view text, int width) {
  std::string out;
  appendPadded(out, text.data(), text.size(), width);
  return out;
}

std::string formatFixed(long double value, int width, int decimals, RealClass cls) {
  std::string text;
  appendFixed(text, value, width, decimals, cls);
  return text;
}

std::string formatScientific(long double value, int width, RealClass cls) {
  std::string text;
  appendScientific(text, value, width, cls);
  return text;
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

IntegerParse detail::parseAnyInteger(std::string_view text) {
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

RealParse detail::parseRealByRule(std::string_view text, RealClass cls) {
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
  // rint rounds as nearbyint does (half to even); it only may raise the
  // inexact flag, which nothing reads, and is one instruction.
  return checkedInteger(cls == RealClass::Extended ? std::rint(value) : std::round(value));
}

int32_t truncateToInteger(long double value) { return checkedInteger(std::trunc(value)); }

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
