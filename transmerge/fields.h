// Fixed-column fields of the TRANS files and the levels table, read by the
// shared rules.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/numbers.h"
#include "common/text.h"

namespace transmerge {

// Columns first..last (1-based, inclusive), cut as a text column range is.
inline std::string_view columnView(std::string_view line, int first, int last) {
  return common::columnRangeView(line, first, last);
}

// Columns first..last with leading blanks removed.
inline std::string_view fieldView(std::string_view line, int first, int last) {
  return common::trimLeadingBlanksView(columnView(line, first, last));
}

// The integer of a text (as an integer is read); false when it does not read.
inline bool readInteger(std::string_view text, int32_t& value) {
  const common::IntegerParse parsed = common::parseInteger(text);
  value = parsed.value;
  return parsed.ok();
}

// The integer of columns first..last with leading blanks removed, as
// readInteger(fieldView(...)) reads it; false when it does not read.
inline bool readIntegerField(std::string_view line, int first, int last, int32_t& value) {
  const std::string_view field = columnView(line, first, last);
  if (common::parseBlankPaddedDigits(field, value)) return true;
  return readInteger(common::trimLeadingBlanksView(field), value);
}

// The extended-class real of a text (as a real is read); false when it does
// not read.
inline bool readReal(std::string_view text, long double& value) {
  const common::RealParse parsed = common::parseReal(text, common::RealClass::Extended);
  value = parsed.value;
  return parsed.ok();
}

// The usual classification value column: blanks, at most 8 digits, a
// point and 3 digits, filling the 12 columns. True with the value of its
// text without the blanks (a bare point read with "0" in front of it) as
// readStoredReal stores it, and whether that text begins with a digit
// other than 0; false for any other text. The value x is t / 1000 for the
// integer t < 10^11 of its digits. A midpoint M of two floats in
// [2^p, 2^(p+1)) is m x 2^(p-24) with m odd: for p >= 21, x - M is a whole
// number of thousandths; below, 1000 (x - M) x 2^(21-p) is an odd integer.
// So x near M is M or lies at least 2^-10, or 2^(p-31), from it, far more
// than the rounding to double or to long double moves it (2^(p-52) at
// most), and both give the float that x rounds to.
inline bool readStoredThreeDecimalColumn(std::string_view field, float& stored, bool& leadingDigit) {
  if (field.size() != 12 || field[8] != '.') return false;
  const unsigned hundreds = common::detail::decimalDigit(field[9]);
  const unsigned tens = common::detail::decimalDigit(field[10]);
  const unsigned units = common::detail::decimalDigit(field[11]);
  if (hundreds > 9 || tens > 9 || units > 9) return false;
  const std::string_view head = field.substr(0, 8);
  uint64_t notBlank = 0;
  std::memcpy(&notBlank, head.data(), sizeof notBlank);
  notBlank ^= 0x2020202020202020ull;
  int32_t whole = 0;
  if (notBlank != 0 && !common::parseBlankPaddedDigits(head, whole)) return false;
  leadingDigit = notBlank != 0 && head[static_cast<std::size_t>(__builtin_ctzll(notBlank)) / 8] != '0';
  const uint64_t thousandths = static_cast<uint64_t>(whole) * 1000 + hundreds * 100 + tens * 10 + units;
  stored = static_cast<float>(static_cast<double>(thousandths) / 1000.0);
  return true;
}

// The value of a real field as a 32-bit field stores it (INF where storing
// faults, 0 when the text does not read); false when it does not read as a
// real. A plain integer of at most 9 digits (the usual strength) is read
// the integer way: its value is exact, and so is what a real's reading
// gives, a sign kept on a zero.
inline bool readStoredReal(std::string_view text, float& stored) {
  int32_t whole = 0;
  if (common::parseShortDecimal(text, whole)) {
    stored = whole == 0 && text[0] == '-' ? -0.0f : static_cast<float>(whole);
    return true;
  }
  long double value = 0;
  const bool ok = readReal(text, value);
  stored = static_cast<float>(value);
  return ok;
}

// readStoredReal of columns first..last with leading blanks removed.
inline bool readStoredRealField(std::string_view line, int first, int last, float& stored) {
  int32_t whole = 0;
  if (common::parseBlankPaddedDigits(columnView(line, first, last), whole)) {
    stored = static_cast<float>(whole);
    return true;
  }
  return readStoredReal(fieldView(line, first, last), stored);
}

}  // namespace transmerge
