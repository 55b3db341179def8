#include "transmerge/trans.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "transmerge/fields.h"
#include "transmerge/firsttransition.h"

namespace transmerge {
namespace {

// Columns 1-6, common to both files: the kind of line and its level number.
template <class Line>
void decodeHead(std::string_view line, Line& out) {
  if (!readInteger(fieldView(line, 2, 6), out.number)) {
    out.number = 0;
    out.kind = LineKind::BadNumber;
    return;
  }
  out.kind = line[0] == '$' ? LineKind::Level : LineKind::Transition;
}

// The value as it is stored into a 32-bit field; INF where storing faults.
float stored(long double value) { return static_cast<float>(value); }

bool faultsWhenStored(const NewLine& line) { return std::isinf(line.strength); }
bool faultsWhenStored(const OldLine& line) { return std::isinf(line.idValue1); }

template <class File, class Decode>
File loadLines(common::TextReader& reader, const char* stage, Decode decode) {
  File file;
  std::string line;
  int32_t lineNumber = 0;
  common::progressBegin(stage, reader.size());
  while (!reader.atEnd()) {
    reader.readLine(line);
    if (common::takeIoError() != 0) {
      file.readFailed = true;
      break;
    }
    ++lineNumber;
    if ((lineNumber & 4095) == 0) common::progressUpdate(reader.position());
    if (line.empty()) continue;
    const auto decoded = decode(line);
    if (faultsWhenStored(decoded)) file.faultingLines.emplace_back(file.lines.size(), lineNumber);
    file.lines.push_back(decoded);
  }
  common::progressEnd();
  if (common::takeIoError() != 0) file.readFailed = true;
  reader.close();
  return file;
}

[[noreturn]] void fail(const char* text) { common::failWith(std::string(text) + common::kBell); }

[[noreturn]] void levelNotFound(const char* fileName, int32_t number) {
  common::failWith("Level No " + common::formatInteger(number, 0) + " in " + fileName + " TRANS file is not found." +
                   common::kBell);
}

// Stores a decoded value into a 32-bit field; a value beyond the float range
// is the overflow fault, reported at that line of the file.
template <class File>
float storeChecked(float value, const char* fileName, const File& file, std::size_t index) {
  if (std::isinf(value)) {
    common::setFaultLocation(std::string("transmerge, ") + fileName + " TRANS file line " +
                             std::to_string(file.lineNumberOf(index)));
    return common::toFloat(static_cast<long double>(value));
  }
  return value;
}

// How many transitions the NEW file gives each level, up to the first line
// that stops the run, so that they can be stored level by level.
std::vector<std::size_t> newTransitionCounts(const LevelStore& store, const NewTransFile& file) {
  std::vector<std::size_t> counts(store.levels.size(), 0);
  int32_t current = kNoLevel;
  bool stopped = false;
  file.lines.forEach([&](std::size_t, const NewLine& line) {
    if (stopped || line.kind == LineKind::BadNumber) {
      stopped = true;
      return;
    }
    if (line.kind == LineKind::Level) {
      current = store.byNewNumber(line.number);
      stopped = current == kNoLevel;
      return;
    }
    stopped = current == kNoLevel || store.byNewNumber(line.number) == kNoLevel || !line.strengthOk;
    if (!stopped) ++counts[static_cast<std::size_t>(current)];
  });
  return counts;
}

}  // namespace

NewLine decodeNewLine(std::string_view line) {
  NewLine out;
  decodeHead(line, out);
  if (out.kind == LineKind::Transition) {
    long double strength = 0;
    out.strengthOk = readReal(fieldView(line, 7, 12), strength);
    out.strength = stored(strength);
  }
  return out;
}

OldLine decodeOldLine(std::string_view line) {
  OldLine out;
  decodeHead(line, out);
  if (out.kind == LineKind::Level) {
    if (line.size() > 43 && line[43] == '*') out.flags |= OldLine::kMarked;
  } else if (out.kind == LineKind::Transition) {
    // A value beginning with "." is read with "0" in front of it.
    const std::string_view field = fieldView(line, 46, 57);
    char text[16];
    std::size_t length = 0;
    if (!field.empty() && field[0] == '.') text[length++] = '0';
    for (const char c : field) text[length++] = c;
    const std::string_view value(text, length);
    if (!value.empty() && value[0] != '0') out.flags |= OldLine::kClassified;
    long double idValue1 = 0;
    const bool valueOk = readReal(value, idValue1);
    const bool number1Ok = readInteger(fieldView(line, 40, 45), out.idNumber1);
    const bool number2Ok = readInteger(fieldView(line, 69, 74), out.idNumber2);
    if (valueOk) out.flags |= OldLine::kValueOk;
    if (valueOk && number1Ok && number2Ok) out.flags |= OldLine::kFieldsOk;
    out.idValue1 = stored(idValue1);
  }
  return out;
}

NewTransFile loadNewTrans(common::TextReader& file) {
  return loadLines<NewTransFile>(file, "transmerge: reading the NEW TRANS file", decodeNewLine);
}

OldTransFile loadOldTrans(common::TextReader& file) {
  return loadLines<OldTransFile>(file, "transmerge: reading the OLD TRANS file", decodeOldLine);
}

template <class Line>
int32_t TransFile<Line>::lineNumberOf(std::size_t index) const {
  const auto found = std::lower_bound(faultingLines.begin(), faultingLines.end(), std::make_pair(index, INT32_MIN));
  return found == faultingLines.end() || found->first != index ? 0 : found->second;
}

void mergeNewTrans(LevelStore& store, NewTransFile& file) {
  const char* const syntax = "Syntax error in NEW TRANS file.";
  const std::vector<std::size_t> counts = newTransitionCounts(store, file);
  std::size_t total = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    store.levels[i].firstNew = total;
    total += counts[i];
  }
  store.newTransitions.resize(total);

  int32_t current = kNoLevel;
  file.lines.drain([&](std::size_t index, const NewLine& line) {
    if (line.kind == LineKind::BadNumber) fail(syntax);
    if (line.kind == LineKind::Level) {
      current = store.byNewNumber(line.number);
      if (current == kNoLevel) levelNotFound("NEW", line.number);
      return;
    }
    // A transition needs the level line it belongs to.
    if (current == kNoLevel) fail(syntax);
    const int32_t lower = store.byNewNumber(line.number);
    if (lower == kNoLevel) levelNotFound("NEW", line.number);
    if (!line.strengthOk) fail(syntax);
    MergeTransition transition;
    transition.lowerLevel = lower;
    transition.strength = storeChecked(line.strength, "NEW", file, index);
    MergeLevel& level = store.levels[static_cast<std::size_t>(current)];
    store.newTransitions[level.firstNew + level.newCount++] = transition;
  });
  if (file.readFailed) fail("Error reading NEW TRANS file.");
}

void mergeOldTrans(LevelStore& store, OldTransFile& file) {
  const char* const syntax = "Syntax error in OLD TRANS file.";
  FirstTransition first(store);
  int32_t current = kNoLevel;
  file.lines.drain([&](std::size_t index, const OldLine& line) {
    if (line.kind == LineKind::BadNumber) fail(syntax);
    if (line.kind == LineKind::Level) {
      current = store.byOldNumber(line.number);
      if (current == kNoLevel) levelNotFound("OLD", line.number);
      store.levels[static_cast<std::size_t>(current)].marked = line.has(OldLine::kMarked);
      return;
    }
    if (current == kNoLevel) fail(syntax);
    const int32_t lower = store.byOldNumber(line.number);
    if (lower == kNoLevel) levelNotFound("OLD", line.number);

    MergeLevel& level = store.levels[static_cast<std::size_t>(current)];
    int32_t position = first.find(current, lower);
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
    if (!line.has(OldLine::kValueOk)) fail(syntax);
    MergeTransition& target = store.transition(level, static_cast<std::size_t>(position));
    target.idValue1 = storeChecked(line.idValue1, "OLD", file, index);
    if (!line.has(OldLine::kFieldsOk)) fail(syntax);
    target.idNumber1 = line.idNumber1;
    target.idNumber2 = line.idNumber2;
  });
  if (file.readFailed) fail("Error reading OLD TRANS file.");
}

}  // namespace transmerge
