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

// The extended-class real of a text (as a real is read); false when it does
// not read.
inline bool readReal(std::string_view text, long double& value) {
  const common::RealParse parsed = common::parseReal(text, common::RealClass::Extended);
  value = parsed.value;
  return parsed.ok();
}

}  // namespace transmerge
