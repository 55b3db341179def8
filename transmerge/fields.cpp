/*
 * Converts numbers and text between character fields and values, with a quick path for the common
 * forms and the routines of common/numbers.h for the rest. The readers try a plain digit loop
 * first and hand the whole text to the shared parser when it does not fit. The put functions write
 * at a caller's pointer and return the end of the field, without a terminating zero. Numbers are
 * built backwards in a local buffer, then moved out right-aligned. The append functions for
 * numbers wrap the put functions for a std::string.
 */
#include "transmerge/fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "common/numbers.h"

namespace transmerge {
namespace {

// Ends at 10^19, the largest power of ten below 2^64. readReal indexes it with up to 19 decimals.
constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull,
                               10000000000000000000ull};

// 5^0 to 5^25, each exact in 64 bits. scaledMagnitude must refuse larger exponents before it
// indexes here.
constexpr auto kPow5 = [] {
  std::array<uint64_t, 26> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks in front of the `length` characters at `text` up to `width`.
char* putPadded(char* at, const char* text, std::size_t length, int width) {
  // Text as long as the width or longer is written whole, not cut, and a width of zero or less
  // adds no blanks.
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    const std::size_t blanks = static_cast<std::size_t>(width) - length;
    std::memset(at, ' ', blanks);
    at += blanks;
  }
  std::memcpy(at, text, length);
  return at + length;
}

// The same for a short number text (at most 24 characters, width at most
// 16), by fixed-size moves: it writes up to 40 characters at `at`, of which
// the ones beyond the returned end are scratch.
char* putShortPadded(char* at, const char* text, std::size_t length, int width) {
  if (width > 16) return putPadded(at, text, length, width);
  std::memset(at, ' ', 16);
  if (length < static_cast<std::size_t>(width)) at += static_cast<std::size_t>(width) - length;
  // Reads 24 characters whatever `length` is, so the source needs that many behind `text`. Callers
  // get them by ending their digits in the middle of a 48-character buffer.
  std::memcpy(at, text, 24);
  return at + length;
}

// Writes the decimal digits of `value` so that they end at `end`; returns
// the first of them.
char* digitsBefore(char* end, uint64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Two digits a step, lowest pair first: 1234 stores "34", leaves 12, and the code below stores
  // "12". Zero skips the loop and still yields one digit.
  while (value >= 100) {
    const std::size_t pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    *--end = kPairs[pair + 1];
    *--end = kPairs[pair];
  }
  if (value >= 10) {
    const std::size_t pair = static_cast<std::size_t>(value) * 2;
    *--end = kPairs[pair + 1];
    *--end = kPairs[pair];
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// |value| x 10^decimals rounded as the fixed form rounds it, for the floats
// whose exact decimal expansion has at most 18 significant digits (then the
// 18-digit rounding of the fixed form changes nothing and only the final
// rounding, ties away from zero, remains). False for any other value.
bool scaledMagnitude(float value, int decimals, uint64_t& scaled) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t biased = (bits >> 23) & 0xffu;
  const uint32_t fraction = bits & 0x7fffffu;
  if (biased == 0xffu) return false;  // INF, NAN
  // Zero must leave here, since counting the trailing zero bits of 0 is undefined.
  if (biased == 0 && fraction == 0) {
    scaled = 0;
    return true;
  }
  // From here |value| = mantissa * 2^exponent. Normal floats get their implicit top bit back;
  // moving trailing zero bits into the exponent makes k below as small as it can be.
  uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
  int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  const int zeros = __builtin_ctzll(mantissa);
  mantissa >>= zeros;
  exponent += zeros;
  if (exponent >= 0) {
    // A mantissa below 2^24 shifted by at most 26 stays below 2^50. With the 10^15 limit and at
    // most 3 decimals, the scaled result stays below 10^18.
    if (exponent > 26) return false;
    const uint64_t whole = mantissa << exponent;
    if (whole >= kPow10[15]) return false;
    scaled = whole * kPow10[decimals];
    return true;
  }
  // value = mantissa * 5^k / 10^k: its digits are those of mantissa * 5^k.
  const int k = -exponent;
  if (k > 25) return false;
  // The product can exceed 64 bits before it is compared, hence the 128-bit type.
  if (static_cast<unsigned __int128>(mantissa) * kPow5[k] >= kPow10[18]) return false;
  const uint64_t product = mantissa * kPow10[decimals];  // < 2^34
  // Divides by 2^k and adds the highest bit shifted out, which rounds a half up in magnitude. For
  // 0.125 with 2 decimals, mantissa 1 and k 3 give 100 >> 3 = 12, plus bit 1, so 13. k is at least
  // 1 here, so k - 1 is a valid shift.
  scaled = (product >> k) + ((product >> (k - 1)) & 1u);
  return true;
}

// Sets the point `decimals` digits from the right: 13 with 2 decimals becomes "0.13". The sign
// comes separately because a scaled value of zero cannot carry it.
char* putScaled(char* out, bool negative, uint64_t scaled, int width, int decimals) {
  char text[48];
  char* end = text + 24;  // room behind for the fixed-size move
  char* at = end;
  for (int i = 0; i < decimals; ++i) {
    *--at = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (decimals > 0) *--at = '.';
  at = digitsBefore(at, scaled);
  if (negative) *--at = '-';
  return putShortPadded(out, at, static_cast<std::size_t>(end - at), width);
}

// Text beyond kFieldRoom characters is cut, so a long result cannot overrun a buffer of that size.
char* putShared(char* at, const std::string& text) {
  const std::size_t length = std::min(text.size(), kFieldRoom);
  std::memcpy(at, text.data(), length);
  return at + length;
}

// A field put into a small buffer and appended.
template <class Put>
void appendField(std::string& out, Put put) {
  char text[kFieldRoom];
  out.append(text, static_cast<std::size_t>(put(text) - text));
}

}  // namespace

bool readInteger(std::string_view text, int32_t& value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  const std::size_t digits = text.size() - i;
  // Nine digits cannot overflow int32_t. Longer numbers, and text with any other character, go to
  // parseInteger, which gets the sign too.
  if (digits >= 1 && digits <= 9) {
    int32_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) magnitude = magnitude * 10 + (text[i] - '0');
    if (i == text.size()) {
      value = negative ? -magnitude : magnitude;
      return true;
    }
  }
  const common::IntegerParse parsed = common::parseInteger(text);
  // Assigned even when the parse fails, so callers must check the result before using the value.
  value = parsed.value;
  return parsed.ok();
}

bool readReal(std::string_view text, long double& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  // Beyond 19 digits the mantissa may wrap; that is harmless, as the digit count then rejects it.
  // Leading zeros count as digits.
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits, ++decimals) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
    }
  }
  // "-12.50" arrives with mantissa 1250 and 2 decimals, giving -12.5. An exponent, a trailing
  // blank or a lone point falls through to parseReal.
  if (i == text.size() && digits >= 1 && digits <= 19) {
    // Both operands are exact in the 64-bit significand (5^19 < 2^64), so
    // the quotient is the correctly rounded value of the decimal.
    long double magnitude = static_cast<long double>(mantissa);
    if (decimals > 0) magnitude /= static_cast<long double>(kPow10[decimals]);
    value = negative ? -magnitude : magnitude;
    return true;
  }
  const common::RealParse parsed = common::parseReal(text, common::RealClass::Extended);
  value = parsed.value;
  return parsed.ok();
}

char* putInteger(char* out, long long value, int width) {
  char text[48];
  char* end = text + 24;
  // Negating as unsigned also works for the lowest long long, whose magnitude does not fit the
  // signed type.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char* at = digitsBefore(end, magnitude);
  if (value < 0) *--at = '-';
  return putShortPadded(out, at, static_cast<std::size_t>(end - at), width);
}

char* putText(char* at, std::string_view text, int width) { return putPadded(at, text.data(), text.size(), width); }

char* putFixed(char* at, float value, int width, int decimals) {
  uint64_t scaled;
  // The 3-decimal limit keeps the products in scaledMagnitude within their bounds.
  if (decimals >= 0 && decimals <= 3 && scaledMagnitude(value, decimals, scaled)) {
    // signbit keeps the minus of a negative zero and of values that round to zero.
    return putScaled(at, std::signbit(value), scaled, width, decimals);
  }
  return putShared(at, common::formatFixed(value, width, decimals, common::RealClass::Extended));
}

// Writes halves / 2 with one decimal. Half a unit is 5 tenths, so 3 halves become 15 and print as
// "1.5".
char* putHalves(char* at, long long halves, int width) {
  const uint64_t magnitude = halves < 0 ? 0 - static_cast<uint64_t>(halves) : static_cast<uint64_t>(halves);
  if (magnitude > (uint64_t{1} << 40)) {
    return putShared(at, common::formatFixed(static_cast<long double>(halves) / 2, width, 1, common::RealClass::Extended));
  }
  return putScaled(at, halves < 0, magnitude * 5, width, 1);
}

void appendInteger(std::string& out, long long value, int width) {
  appendField(out, [&](char* at) { return putInteger(at, value, width); });
}

// Appends directly rather than through appendField, whose fixed buffer could not hold text of any
// length.
void appendText(std::string& out, std::string_view text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out += text;
}

void appendFixed(std::string& out, float value, int width, int decimals) {
  appendField(out, [&](char* at) { return putFixed(at, value, width, decimals); });
}

void appendHalves(std::string& out, long long halves, int width) {
  appendField(out, [&](char* at) { return putHalves(at, halves, width); });
}

}  // namespace transmerge
