/*
 * Turns the column layout of ING11 records into fields and values. A record's first line gives its
 * kind and count; a FieldWalk built from these advances one parameter at a time, and fieldOf works
 * out the columns from the parameter number alone. The walk holds no text: the caller passes the
 * current line to value() and must itself move to the next line whenever the new field has
 * beginsLine set.
 */
#include "common/fieldwalk.h"

#include <algorithm>

#include "common/deck.h"
#include "common/text.h"

namespace common::deck {
namespace {

constexpr int kFirstLineFields = 5;
constexpr int kContinuationFields = 7;

bool isToday(std::string_view line) { return columnChar(line, 71) == 'h'; }

// Field j of a record's first line: value columns 10j+11 .. 10j+19, flag
// 10j+20. The paired PARVALS values lie at 21-30, 31-39 (nine columns),
// 40-49, 50-59, 60-69 for a configuration and at 20-29, 30-39, ... for a CI
// record.
Field firstLineField(bool ci, int j) {
  Field field;
  field.valueStart = 10 * j + 11;
  if (ci || j >= 3) {
    field.parvalsStart = 10 * j + 10;
    field.parvalsWidth = 10;
  } else {
    field.parvalsStart = j == 1 ? 21 : 31;
    field.parvalsWidth = j == 1 ? 10 : 9;
  }
  return field;
}

// Field j of a continuation line: columns 10j-9 .. 10j in ING11 and PARVALS.
Field continuationField(int j) {
  Field field;
  field.valueStart = 10 * j - 9;
  field.parvalsStart = field.valueStart;
  field.parvalsWidth = 10;
  return field;
}

}  // namespace

RecordKind recordKind(std::string_view firstLine) {
  return {columnChar(firstLine, 10) == '-', isToday(firstLine) ? Layout::Today : Layout::Classic};
}

std::string recordLabel(std::string_view line) { return columns(line, 1, 18); }

std::string recordHead(std::string_view line) { return columns(line, 1, 20); }

std::string configurationName(std::string_view line) { return columns(line, 7, 9); }

std::string firstCiName(std::string_view line) { return columns(line, 1, 9); }

std::string secondCiName(std::string_view line) {
  if (!isToday(line)) return columns(line, 11, 9);
  return columns(line, 11, 8) + ' ';
}

IntegerParse parameterCount(std::string_view firstLine) {
  const RecordKind kind = recordKind(firstLine);
  // Column 19 of a classic CI line is the last character of the second name, so the count there is
  // column 20 alone.
  const int first = kind.ci && kind.layout == Layout::Classic ? 20 : 19;
  return readDeckInteger(firstLine, first, 20);
}

int characterCiCount(std::string_view line) {
  int count = 0;
  if (isToday(line)) {
    const IntegerParse parsed = parameterCount(line);
    count = parsed.ok() ? parsed.value : 0;
  } else {
    // A blank in column 20 gives 32 - 48 = -16, which the max below raises to 0.
    count = static_cast<unsigned char>(columnChar(line, 20)) - '0';
  }
  return std::max(count, 0);
}

Field fieldOf(RecordKind kind, int parameter, Continuation continuation) {
  Field field;
  if (parameter <= kFirstLineFields) {
    field = firstLineField(kind.ci, parameter);
  } else if (continuation == Continuation::OneLine) {
    field = continuationField(parameter - kFirstLineFields);
    field.beginsLine = parameter == kFirstLineFields + 1;
  } else {
    // Parameters 6 to 12 give j = 1 to 7; parameter 13 gives j = 1 again, on a new line.
    const int j = (parameter - kFirstLineFields - 1) % kContinuationFields + 1;
    field = continuationField(j);
    field.beginsLine = j == 1;
  }
  field.parameter = parameter;
  field.flagColumn = field.valueStart + 9;
  return field;
}

FieldWalk::FieldWalk(RecordKind kind, int count, Continuation continuation)
    : kind_(kind), count_(count), continuation_(continuation) {}

// Parameter 0 means before the first field, so a count of 0 or less ends the walk at once. After
// the last field, field_ and restColumn_ stay as they were, so the rest of the line can still be
// found.
bool FieldWalk::next() {
  if (field_.parameter >= count_) return false;
  field_ = fieldOf(kind_, field_.parameter + 1, continuation_);
  restColumn_ = field_.flagColumn + 1;
  return true;
}

std::optional<double> FieldWalk::value(std::string_view line) const {
  const int last = field_.valueStart + 8;
  const RealParse parsed = readDeckReal(line, field_.valueStart, last);
  if (!parsed.ok()) return std::nullopt;
  const double value = static_cast<double>(parsed.value);
  if (readsAsWritten(kind_, columnRangeView(line, field_.valueStart, last))) return value;
  return shortResult(value * 0.0001);
}

bool readsAsWritten(RecordKind kind, std::string_view valueColumns) {
  if (kind.ci) return true;
  if (kind.layout == Layout::Classic) return false;
  return valueColumns.find_first_of(".Ee") != std::string_view::npos;
}

}  // namespace common::deck
