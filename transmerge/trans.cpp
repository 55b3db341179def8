#include "transmerge/trans.h"

#include <string>
#include <unordered_map>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/text.h"

namespace transmerge {
namespace {

using common::RealClass;

// Columns first..last with leading blanks removed.
std::string field(const std::string& line, int first, int last) {
  return common::trimLeadingBlanks(common::columnRange(line, first, last));
}

// Columns 1-6, common to both files: the kind of line and its level number.
template <class Line>
void decodeHead(const std::string& line, Line& out) {
  const common::IntegerParse number = common::parseInteger(field(line, 2, 6));
  if (!number.ok()) {
    out.kind = LineKind::BadNumber;
    return;
  }
  out.number = number.value;
  out.kind = line[0] == '$' ? LineKind::Level : LineKind::Transition;
}

template <class File, class Decode>
File loadLines(common::TextReader& reader, Decode decode) {
  File file;
  std::string line;
  int32_t lineNumber = 0;
  while (!reader.atEnd()) {
    reader.readLine(line);
    if (common::takeIoError() != 0) {
      file.readFailed = true;
      break;
    }
    ++lineNumber;
    if (line.empty()) continue;
    auto decoded = decode(line);
    decoded.lineNumber = lineNumber;
    file.lines.push_back(decoded);
  }
  if (common::takeIoError() != 0) file.readFailed = true;
  reader.close();
  return file;
}

[[noreturn]] void fail(const char* text) { common::failWith(std::string(text) + common::kBell); }

[[noreturn]] void levelNotFound(const char* fileName, int32_t number) {
  common::failWith("Level No " + common::formatInteger(number, 0) + " in " + fileName + " TRANS file is not found." +
                   common::kBell);
}

uint64_t pairKey(int32_t upper, int32_t lower) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(upper)) << 32) | static_cast<uint32_t>(lower);
}

}  // namespace

NewLine decodeNewLine(const std::string& line) {
  NewLine out;
  decodeHead(line, out);
  if (out.kind == LineKind::Transition) {
    const common::RealParse strength = common::parseReal(field(line, 7, 12), RealClass::Extended);
    out.strengthOk = strength.ok();
    out.strength = strength.value;
  }
  return out;
}

OldLine decodeOldLine(const std::string& line) {
  OldLine out;
  decodeHead(line, out);
  if (out.kind == LineKind::Level) {
    out.marked = line.size() > 43 && line[43] == '*';
  } else if (out.kind == LineKind::Transition) {
    std::string value = field(line, 46, 57);
    if (!value.empty() && value[0] == '.') value = "0" + value;
    out.classified = !value.empty() && value[0] != '0';
    const common::RealParse idValue1 = common::parseReal(value, RealClass::Extended);
    const common::IntegerParse idNumber1 = common::parseInteger(field(line, 40, 45));
    const common::IntegerParse idNumber2 = common::parseInteger(field(line, 69, 74));
    out.valueOk = idValue1.ok();
    out.fieldsOk = idValue1.ok() && idNumber1.ok() && idNumber2.ok();
    out.idValue1 = idValue1.value;
    out.idNumber1 = idNumber1.value;
    out.idNumber2 = idNumber2.value;
  }
  return out;
}

NewTransFile loadNewTrans(common::TextReader& file) { return loadLines<NewTransFile>(file, decodeNewLine); }

OldTransFile loadOldTrans(common::TextReader& file) { return loadLines<OldTransFile>(file, decodeOldLine); }

void mergeNewTrans(LevelStore& store, const NewTransFile& file) {
  const char* const syntax = "Syntax error in NEW TRANS file.";
  int32_t current = kNoLevel;
  for (const NewLine& line : file.lines) {
    if (line.kind == LineKind::BadNumber) fail(syntax);
    if (line.kind == LineKind::Level) {
      current = store.byNewNumber(line.number);
      if (current == kNoLevel) levelNotFound("NEW", line.number);
      continue;
    }
    // A transition needs the level line it belongs to.
    if (current == kNoLevel) fail(syntax);
    const int32_t lower = store.byNewNumber(line.number);
    if (lower == kNoLevel) levelNotFound("NEW", line.number);
    if (!line.strengthOk) fail(syntax);
    common::setFaultLocation("transmerge, NEW TRANS file line " + std::to_string(line.lineNumber));
    MergeTransition transition;
    transition.lowerLevel = lower;
    transition.strength = common::toFloat(line.strength);
    store.levels[static_cast<std::size_t>(current)].transitions.push_back(transition);
  }
  if (file.readFailed) fail("Error reading NEW TRANS file.");
}

void mergeOldTrans(LevelStore& store, const OldTransFile& file) {
  const char* const syntax = "Syntax error in OLD TRANS file.";

  // The first transition under each level for each lower level, which is
  // what a scan of the level's transitions in order would find.
  std::unordered_map<uint64_t, int32_t> firstByPair;
  std::size_t total = 0;
  for (const MergeLevel& level : store.levels) total += level.transitions.size();
  firstByPair.reserve(total);
  for (std::size_t upper = 0; upper < store.levels.size(); ++upper) {
    const auto& transitions = store.levels[upper].transitions;
    for (std::size_t t = 0; t < transitions.size(); ++t) {
      firstByPair.emplace(pairKey(static_cast<int32_t>(upper), transitions[t].lowerLevel), static_cast<int32_t>(t));
    }
  }

  int32_t current = kNoLevel;
  for (const OldLine& line : file.lines) {
    if (line.kind == LineKind::BadNumber) fail(syntax);
    if (line.kind == LineKind::Level) {
      current = store.byOldNumber(line.number);
      if (current == kNoLevel) levelNotFound("OLD", line.number);
      store.levels[static_cast<std::size_t>(current)].marked = line.marked;
      continue;
    }
    if (current == kNoLevel) fail(syntax);
    const int32_t lower = store.byOldNumber(line.number);
    if (lower == kNoLevel) levelNotFound("OLD", line.number);

    auto& transitions = store.levels[static_cast<std::size_t>(current)].transitions;
    const uint64_t key = pairKey(current, lower);
    const auto found = firstByPair.find(key);
    int32_t position;
    if (found != firstByPair.end()) {
      position = found->second;
    } else if (line.classified) {
      // Classified in the OLD file only: added with strength 0.
      position = static_cast<int32_t>(transitions.size());
      MergeTransition added;
      added.lowerLevel = lower;
      transitions.push_back(added);
      firstByPair.emplace(key, position);
    } else {
      continue;  // neither found nor classified: dropped
    }
    // The value is read and stored before the two numbers are read, so a
    // value beyond the float range faults even when a number is unreadable.
    if (!line.valueOk) fail(syntax);
    common::setFaultLocation("transmerge, OLD TRANS file line " + std::to_string(line.lineNumber));
    MergeTransition& target = transitions[static_cast<std::size_t>(position)];
    target.idValue1 = common::toFloat(line.idValue1);
    if (!line.fieldsOk) fail(syntax);
    target.idNumber1 = line.idNumber1;
    target.idNumber2 = line.idNumber2;
  }
  if (file.readFailed) fail("Error reading OLD TRANS file.");
}

}  // namespace transmerge
