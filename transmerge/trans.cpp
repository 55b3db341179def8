#include "transmerge/trans.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "transmerge/fields.h"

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
    auto decoded = decode(line);
    decoded.lineNumber = lineNumber;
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
float storeChecked(float value, const char* fileName, int32_t lineNumber) {
  if (std::isinf(value)) {
    common::setFaultLocation(std::string("transmerge, ") + fileName + " TRANS file line " + std::to_string(lineNumber));
    return common::toFloat(static_cast<long double>(value));
  }
  return value;
}

// The first transition under each level for a given lower level, which is
// what a scan of the level's transitions in order finds. Short lists are
// scanned; long ones get a map when they are first searched.
class FirstTransition {
 public:
  explicit FirstTransition(std::size_t levelCount) : maps_(levelCount) {}

  int32_t find(const MergeLevel& level, int32_t upper, int32_t lower) {
    const auto& transitions = level.transitions;
    if (transitions.size() <= kScanned) {
      for (std::size_t t = 0; t < transitions.size(); ++t) {
        if (transitions[t].lowerLevel == lower) return static_cast<int32_t>(t);
      }
      return -1;
    }
    auto& map = maps_[static_cast<std::size_t>(upper)];
    if (!map) {
      map = std::make_unique<std::unordered_map<int32_t, int32_t>>();
      for (std::size_t t = 0; t < transitions.size(); ++t) map->emplace(transitions[t].lowerLevel, static_cast<int32_t>(t));
    }
    const auto found = map->find(lower);
    return found == map->end() ? -1 : found->second;
  }

  // A transition appended to a level's list.
  void added(int32_t upper, int32_t lower, int32_t position) {
    auto& map = maps_[static_cast<std::size_t>(upper)];
    if (map) map->emplace(lower, position);
  }

 private:
  static constexpr std::size_t kScanned = 16;
  std::vector<std::unique_ptr<std::unordered_map<int32_t, int32_t>>> maps_;
};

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
    out.marked = line.size() > 43 && line[43] == '*';
  } else if (out.kind == LineKind::Transition) {
    // A value beginning with "." is read with "0" in front of it.
    const std::string_view field = fieldView(line, 46, 57);
    char text[16];
    std::size_t length = 0;
    if (!field.empty() && field[0] == '.') text[length++] = '0';
    for (const char c : field) text[length++] = c;
    const std::string_view value(text, length);
    out.classified = !value.empty() && value[0] != '0';
    long double idValue1 = 0;
    out.valueOk = readReal(value, idValue1);
    const bool number1Ok = readInteger(fieldView(line, 40, 45), out.idNumber1);
    const bool number2Ok = readInteger(fieldView(line, 69, 74), out.idNumber2);
    out.fieldsOk = out.valueOk && number1Ok && number2Ok;
    out.idValue1 = stored(idValue1);
  }
  return out;
}

NewTransFile loadNewTrans(common::TextReader& file) {
  return loadLines<NewTransFile>(file, "Reading NEW TRANS file", decodeNewLine);
}

OldTransFile loadOldTrans(common::TextReader& file) {
  return loadLines<OldTransFile>(file, "Reading OLD TRANS file", decodeOldLine);
}

void mergeNewTrans(LevelStore& store, const NewTransFile& file) {
  const char* const syntax = "Syntax error in NEW TRANS file.";
  int32_t current = kNoLevel;
  file.lines.forEach([&](const NewLine& line) {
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
    transition.strength = storeChecked(line.strength, "NEW", line.lineNumber);
    store.levels[static_cast<std::size_t>(current)].transitions.push_back(transition);
  });
  if (file.readFailed) fail("Error reading NEW TRANS file.");
}

void mergeOldTrans(LevelStore& store, const OldTransFile& file) {
  const char* const syntax = "Syntax error in OLD TRANS file.";
  FirstTransition first(store.levels.size());
  int32_t current = kNoLevel;
  file.lines.forEach([&](const OldLine& line) {
    if (line.kind == LineKind::BadNumber) fail(syntax);
    if (line.kind == LineKind::Level) {
      current = store.byOldNumber(line.number);
      if (current == kNoLevel) levelNotFound("OLD", line.number);
      store.levels[static_cast<std::size_t>(current)].marked = line.marked;
      return;
    }
    if (current == kNoLevel) fail(syntax);
    const int32_t lower = store.byOldNumber(line.number);
    if (lower == kNoLevel) levelNotFound("OLD", line.number);

    MergeLevel& level = store.levels[static_cast<std::size_t>(current)];
    int32_t position = first.find(level, current, lower);
    if (position < 0) {
      if (!line.classified) return;  // neither found nor classified: dropped
      // Classified in the OLD file only: added with strength 0.
      position = static_cast<int32_t>(level.transitions.size());
      MergeTransition added;
      added.lowerLevel = lower;
      level.transitions.push_back(added);
      first.added(current, lower, position);
    }
    // The value is read and stored before the two numbers are read, so a
    // value beyond the float range faults even when a number is unreadable.
    if (!line.valueOk) fail(syntax);
    MergeTransition& target = level.transitions[static_cast<std::size_t>(position)];
    target.idValue1 = storeChecked(line.idValue1, "OLD", line.lineNumber);
    if (!line.fieldsOk) fail(syntax);
    target.idNumber1 = line.idNumber1;
    target.idNumber2 = line.idNumber2;
  });
  if (file.readFailed) fail("Error reading OLD TRANS file.");
}

}  // namespace transmerge
