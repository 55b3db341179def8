// The records of ING11 field by field: what the first line of a record says
// (CI or configuration, which layout, its count and names), where each
// parameter field and its paired PARVALS value lie, when the record goes on
// to its next line, and how a value reads.
//
// Two layouts stand side by side, decided by the first line of each record:
// the classic one ("H" in column 71) and the one today's RCN2 writes ("h").
// They differ only in a CI line's count and second name and in the values a
// configuration line may hold in decimal form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/numbers.h"

namespace common::deck {

enum class Layout { Classic, Today };

struct RecordKind {
  bool ci = false;  // column 10 of the first line is "-"
  Layout layout = Layout::Classic;  // Today when column 71 holds "h"
};
RecordKind recordKind(std::string_view firstLine);

// Tail of every parameter line and continuation line: kept by every tool.
constexpr int kTailColumn = 71;

// Columns 1-18, the label of a configuration or CI line.
std::string recordLabel(std::string_view line);
// Columns 1-20, the head of a record's first line (label and count).
std::string recordHead(std::string_view line);
// Columns 7-15 of a configuration line.
std::string configurationName(std::string_view line);
// The two names of a CI line, nine characters each: columns 1-9, and
// columns 11-19 (classic) or 11-18 and a blank (today's, whose count
// takes columns 19-20).
std::string firstCiName(std::string_view line);
std::string secondCiName(std::string_view line);

// The parameter count of a record: columns 19-20, or column 20 alone on a
// classic CI line; leading blanks removed, read as an integer.
IntegerParse parameterCount(std::string_view firstLine);
// A CI line's count by a rule that never fails: on a classic line the
// character code of column 20 less that of "0" (none below "1", more than 9
// above "9"); on today's line the integer in columns 19-20, none when it
// does not read.
int characterCiCount(std::string_view line);

// One parameter field of a record and the PARVALS value paired with it.
struct Field {
  int parameter = 0;      // from 1
  bool beginsLine = false;  // first field of a continuation line: the next lines come first
  int valueStart = 0;     // the nine value columns of ING11 start here,
  int flagColumn = 0;     // the flag column follows them
  int parvalsStart = 0;   // the PARVALS value: parvalsWidth columns from here
  int parvalsWidth = 0;
};

// How the parameters after the fifth are laid out.
enum class Continuation {
  EverySeven,  // seven fields on each continuation line
  OneLine,     // all on one continuation line (a classic CI line as
               // mixsurvey reads it: parameter i in field i-5)
};

// Parameter i of a record: fields 1-5 of the first line from column 21,
// then fields of ten columns from column 1 of each continuation line.
Field fieldOf(RecordKind kind, int parameter, Continuation continuation = Continuation::EverySeven);

// Walks the fields of a record of `count` parameters in order (none when
// the count is 0 or less).
class FieldWalk {
 public:
  FieldWalk(RecordKind kind, int count, Continuation continuation = Continuation::EverySeven);
  // Moves to the next parameter; false after the last.
  bool next();
  const Field& field() const { return field_; }
  // The column after the fields walked on the current line (21 before the
  // first): the rest of that line starts there.
  int restColumn() const { return restColumn_; }
  // The current field's value on `line`, the record's current line, in
  // thousands of cm-1; none when it does not read.
  std::optional<double> value(std::string_view line) const;

 private:
  RecordKind kind_;
  int count_;
  Continuation continuation_;
  Field field_;
  int restColumn_ = 21;
};

// Whether a value of a record stands as written, in thousands of cm-1:
// every CI value, and on today's configuration lines a value whose nine
// columns hold a decimal point or an exponent. Other configuration values
// are whole numbers with four implied decimals.
bool readsAsWritten(RecordKind kind, std::string_view valueColumns);

}  // namespace common::deck
