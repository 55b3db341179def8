// Fixed-column fields of the TRANS files and the levels table, read by the
// shared rules.
#pragma once

#include <cstdint>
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
