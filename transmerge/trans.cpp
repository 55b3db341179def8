#include "transmerge/trans.h"

#include <cmath>
#include <string>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "transmerge/decoded_lines.h"
#include "transmerge/fields.h"
#include "transmerge/firsttransition.h"

namespace transmerge {
namespace {

// Columns 1-6, common to both files: the kind of line and its level number.
template <class Line>
void decodeHead(std::string_view line, Line& out) {
  if (!readIntegerField(line, 2, 6, out.number)) {
    out.number = 0;
    out.kind = LineKind::BadNumber;
    return;
  }
  out.kind = line[0] == '$' ? LineKind::Level : LineKind::Transition;
}

// The value as it is stored into a 32-bit field; INF where storing faults.
float stored(long double value) { return static_cast<float>(value); }

// Classification value 1 (columns 46-57) of an OLD transition line.
struct ClassificationValue {
  bool classified = false;  // not beginning with 0
  bool ok = false;          // read as a real
  float stored = 0;         // as stored; INF when storing faults

  // Of the 12 columns as they stand: the usual column read at once, any
  // other text without its leading blanks by the general reading.
  static ClassificationValue of(std::string_view columns) {
    ClassificationValue out;
    if (readStoredThreeDecimalColumn(columns, out.stored, out.classified)) {
      out.ok = true;
      return out;
    }
    return read(common::trimLeadingBlanksView(columns));
  }

 private:
  static ClassificationValue read(std::string_view field) {
    // A value beginning with "." is read with "0" in front of it.
    char text[16];
    std::size_t length = 0;
    if (!field.empty() && field[0] == '.') text[length++] = '0';
    for (const char c : field) text[length++] = c;
    const std::string_view value(text, length);
    ClassificationValue out;
    out.classified = !value.empty() && value[0] != '0';
    long double idValue1 = 0;
    out.ok = readReal(value, idValue1);
    out.stored = transmerge::stored(idValue1);
    return out;
  }
};

// Looks up the level of every level and transition line of a block. The
// numbers come in any order, so each one's slot is fetched some lines ahead.
template <class Line, class Prefetch, class Find>
void lookUpLevels(std::vector<Line>& lines, Prefetch prefetch, Find find) {
  constexpr std::size_t kAhead = 16;
  const auto numbered = [](const Line& line) { return line.kind == LineKind::Level || line.kind == LineKind::Transition; };
  for (std::size_t i = 0; i < lines.size() && i < kAhead; ++i) {
    if (numbered(lines[i])) prefetch(lines[i].number);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + kAhead < lines.size() && numbered(lines[i + kAhead])) prefetch(lines[i + kAhead].number);
    if (numbered(lines[i])) lines[i].level = find(lines[i].number);
  }
}

[[noreturn]] void levelNotFound(const char* fileName, int32_t number) {
  common::failWithBell("Level No " + common::formatInteger(number, 0) + " in " + fileName +
                       " TRANS file is not found.");
}

// Stores a decoded value into a 32-bit field; a value beyond the float range
// is the overflow fault, reported at that line of the file.
[[noreturn]] void storeFault(float value, const char* fileName, int32_t lineNumber) {
  common::setFaultLocation(std::string("transmerge, ") + fileName + " TRANS file line " + std::to_string(lineNumber));
  common::toFloat(static_cast<long double>(value));
  __builtin_unreachable();
}
inline float storeChecked(float value, const char* fileName, int32_t lineNumber) {
  if (std::isinf(value)) [[unlikely]] storeFault(value, fileName, lineNumber);
  return value;
}

const char* const kNewSyntax = "Syntax error in NEW TRANS file.";
const char* const kOldSyntax = "Syntax error in OLD TRANS file.";

// One line of the NEW file; `current` is the level of the last level line.
void mergeNewLine(LevelStore& store, int32_t& current, const NewLine& line, int32_t lineNumber) {
  if (line.kind == LineKind::Empty) return;
  if (line.kind == LineKind::BadNumber) common::failWithBell(kNewSyntax);
  if (line.kind == LineKind::Level) {
    current = line.level;
    if (current == kNoLevel) levelNotFound("NEW", line.number);
    return;
  }
  // A transition needs the level line it belongs to.
  if (current == kNoLevel) common::failWithBell(kNewSyntax);
  const int32_t lower = line.level;
  if (lower == kNoLevel) levelNotFound("NEW", line.number);
  if (!line.strengthOk) common::failWithBell(kNewSyntax);
  MergeTransition transition;
  transition.lowerLevel = lower;
  transition.strength = storeChecked(line.strength, "NEW", lineNumber);
  store.addNewTransition(current, transition);
}

// An OLD transition line under `current` for the lower level `lower`.
void mergeClassification(LevelStore& store, FirstTransition& first, int32_t current, int32_t lower,
                         const OldLine& line, int32_t lineNumber) {
  MergeLevel& level = store.levels[static_cast<std::size_t>(current)];
  int32_t position = first.find(current, lower, line.amongNew);
  if (position < 0) {
    if (!line.has(OldLine::kClassified)) return;  // neither found nor classified: dropped
    // Classified in the OLD file only: added with strength 0.
    position = static_cast<int32_t>(level.transitionCount());
    MergeTransition added;
    added.lowerLevel = lower;
    level.added.push_back(added);
    first.added(current, lower, position);
  }
  // The value is read and stored before the two numbers are read, so a
  // value beyond the float range faults even when a number is unreadable.
  if (!line.has(OldLine::kValueOk)) common::failWithBell(kOldSyntax);
  MergeTransition& target = store.transition(level, static_cast<std::size_t>(position));
  target.idValue1 = storeChecked(line.idValue1, "OLD", lineNumber);
  if (!line.has(OldLine::kFieldsOk)) common::failWithBell(kOldSyntax);
  target.idNumber1 = line.idNumber1;
  target.idNumber2 = line.idNumber2;
}

// One line of the OLD file; `current` is the level of the last level line.
void mergeOldLine(LevelStore& store, FirstTransition& first, int32_t& current, const OldLine& line,
                  int32_t lineNumber) {
  if (line.kind == LineKind::Empty) return;
  if (line.kind == LineKind::BadNumber) common::failWithBell(kOldSyntax);
  if (line.kind == LineKind::Level) {
    current = line.level;
    if (current == kNoLevel) levelNotFound("OLD", line.number);
    store.levels[static_cast<std::size_t>(current)].marked = line.has(OldLine::kMarked);
    return;
  }
  if (current == kNoLevel) common::failWithBell(kOldSyntax);
  const int32_t lower = line.level;
  if (lower == kNoLevel) levelNotFound("OLD", line.number);
  mergeClassification(store, first, current, lower, line, lineNumber);
}

}  // namespace

NewLine decodeNewLine(std::string_view line) {
  NewLine out;
  if (line.empty()) return out;
  decodeHead(line, out);
  if (out.kind == LineKind::Transition) out.strengthOk = readStoredRealField(line, 7, 12, out.strength);
  return out;
}

OldLine decodeOldLine(std::string_view line) {
  OldLine out;
  if (line.empty()) return out;
  decodeHead(line, out);
  if (out.kind == LineKind::Level) {
    if (line.size() > 43 && line[43] == '*') out.flags |= OldLine::kMarked;
  } else if (out.kind == LineKind::Transition) {
    const ClassificationValue value = ClassificationValue::of(columnView(line, 46, 57));
    if (value.classified) out.flags |= OldLine::kClassified;
    const bool number1Ok = readIntegerField(line, 40, 45, out.idNumber1);
    const bool number2Ok = readIntegerField(line, 69, 74, out.idNumber2);
    if (value.ok) out.flags |= OldLine::kValueOk;
    if (value.ok && number1Ok && number2Ok) out.flags |= OldLine::kFieldsOk;
    out.idValue1 = value.stored;
  }
  return out;
}

void finishNewBlock(std::vector<NewLine>& lines, const LevelStore& store) {
  lookUpLevels(lines, [&store](int32_t number) { store.prefetchByNewNumber(number); },
               [&store](int32_t number) { return store.byNewNumber(number); });
}

void finishOldBlock(std::vector<OldLine>& lines, const LevelStore& store) {
  lookUpLevels(lines, [&store](int32_t number) { store.prefetchByOldNumber(number); },
               [&store](int32_t number) { return store.byOldNumber(number); });
  int32_t upper = kNoLevel;  // the lines before the block's first level line are searched in the merge
  for (OldLine& line : lines) {
    if (line.kind == LineKind::Level) {
      upper = line.level;
    } else if (line.kind == LineKind::Transition && upper != kNoLevel && line.level != kNoLevel) {
      line.amongNew = FirstTransition::amongNew(store, upper, line.level);
    }
  }
}

void readNewTrans(LevelStore& store, common::TextReader& file) {
  int32_t current = kNoLevel;
  forEachDecodedLine(file, "transmerge: reading the NEW TRANS file",
                     [](std::string_view text) { return decodeNewLine(text); },
                     [&](const NewLine& line, std::string_view, int32_t lineNumber) {
                       mergeNewLine(store, current, line, lineNumber);
                     },
                     [&store](std::vector<NewLine>& lines) { finishNewBlock(lines, store); });
  store.finishNewTransitions();
  if (file.readFailed()) common::failWithBell("Error reading NEW TRANS file.");
  file.close();
}

void readOldTrans(LevelStore& store, common::TextReader& file) {
  FirstTransition first(store);
  int32_t current = kNoLevel;
  forEachDecodedLine(file, "transmerge: reading the OLD TRANS file",
                     [](std::string_view text) { return decodeOldLine(text); },
                     [&](const OldLine& line, std::string_view, int32_t lineNumber) {
                       mergeOldLine(store, first, current, line, lineNumber);
                     },
                     [&store](std::vector<OldLine>& lines) { finishOldBlock(lines, store); });
  if (file.readFailed()) common::failWithBell("Error reading OLD TRANS file.");
  file.close();
}

}  // namespace transmerge
