#include "transmerge/trans.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/lineblocks.h"
#include "common/numbers.h"
#include "common/ordered_pipeline.h"
#include "common/progress.h"
#include "common/workers.h"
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

// TRANS files are read in blocks of this size.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

// The value as it is stored into a 32-bit field; INF where storing faults.
float stored(long double value) { return static_cast<float>(value); }

bool faultsWhenStored(const NewLine& line) { return std::isinf(line.strength); }
bool faultsWhenStored(const OldLine& line) { return std::isinf(line.idValue1); }

// The lines of one block of a TRANS file, decoded.
template <class Line>
struct DecodedBlock {
  std::vector<std::string_view> lines;
  std::vector<Line> decoded;                                // the non-empty lines
  std::vector<std::pair<std::size_t, std::size_t>> faults;  // decoded index, line index
  uint64_t position = 0;                                    // bytes read after the block
};

// Blocks are read in turn and decoded on the shared threads, and their
// lines are kept in file order.
template <class File, class Decode>
File loadLines(common::TextReader& reader, const char* stage, Decode decode) {
  using Line = decltype(decode(std::string_view()));
  File file;
  common::WorkerPool& pool = common::sharedPool();
  const std::size_t window = 2 * pool.threads();
  common::LineBlocks blocks(reader, common::readBlockBytes(kBlockBytes), common::kTextCapacity,
                            static_cast<int>(window));
  common::OrderedPipeline<DecodedBlock<Line>> pipeline(pool, window);
  int32_t lineNumber = 0;
  common::progressBegin(stage, reader.size());
  pipeline.run(
      [&](std::size_t, DecodedBlock<Line>& block) {
        const bool any = blocks.next(block.lines);
        block.position = blocks.position();
        return any;
      },
      [&](std::size_t, DecodedBlock<Line>& block) {
        block.decoded.clear();
        block.faults.clear();
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
          if (block.lines[i].empty()) continue;
          block.decoded.push_back(decode(block.lines[i]));
          if (faultsWhenStored(block.decoded.back())) block.faults.emplace_back(block.decoded.size() - 1, i);
        }
      },
      [&](std::size_t, DecodedBlock<Line>& block) {
        for (const auto& [index, line] : block.faults) {
          file.faultingLines.emplace_back(file.lines.size() + index, lineNumber + static_cast<int32_t>(line) + 1);
        }
        for (const Line& line : block.decoded) file.lines.push_back(line);
        lineNumber += static_cast<int32_t>(block.lines.size());
        common::progressUpdate(block.position);
        return true;
      });
  common::progressEnd();
  file.readFailed = reader.readFailed();
  reader.close();
  return file;
}

[[noreturn]] void levelNotFound(const char* fileName, int32_t number) {
  common::failWithBell("Level No " + common::formatInteger(number, 0) + " in " + fileName +
                       " TRANS file is not found.");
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
    if (line.kind == LineKind::BadNumber) common::failWithBell(syntax);
    if (line.kind == LineKind::Level) {
      current = store.byNewNumber(line.number);
      if (current == kNoLevel) levelNotFound("NEW", line.number);
      return;
    }
    // A transition needs the level line it belongs to.
    if (current == kNoLevel) common::failWithBell(syntax);
    const int32_t lower = store.byNewNumber(line.number);
    if (lower == kNoLevel) levelNotFound("NEW", line.number);
    if (!line.strengthOk) common::failWithBell(syntax);
    MergeTransition transition;
    transition.lowerLevel = lower;
    transition.strength = storeChecked(line.strength, "NEW", file, index);
    MergeLevel& level = store.levels[static_cast<std::size_t>(current)];
    store.newTransitions[level.firstNew + level.newCount++] = transition;
  });
  if (file.readFailed) common::failWithBell("Error reading NEW TRANS file.");
}

void mergeOldTrans(LevelStore& store, OldTransFile& file) {
  const char* const syntax = "Syntax error in OLD TRANS file.";
  FirstTransition first(store);
  int32_t current = kNoLevel;
  file.lines.drain([&](std::size_t index, const OldLine& line) {
    if (line.kind == LineKind::BadNumber) common::failWithBell(syntax);
    if (line.kind == LineKind::Level) {
      current = store.byOldNumber(line.number);
      if (current == kNoLevel) levelNotFound("OLD", line.number);
      store.levels[static_cast<std::size_t>(current)].marked = line.has(OldLine::kMarked);
      return;
    }
    if (current == kNoLevel) common::failWithBell(syntax);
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
    if (!line.has(OldLine::kValueOk)) common::failWithBell(syntax);
    MergeTransition& target = store.transition(level, static_cast<std::size_t>(position));
    target.idValue1 = storeChecked(line.idValue1, "OLD", file, index);
    if (!line.has(OldLine::kFieldsOk)) common::failWithBell(syntax);
    target.idNumber1 = line.idNumber1;
    target.idNumber2 = line.idNumber2;
  });
  if (file.readFailed) common::failWithBell("Error reading OLD TRANS file.");
}

}  // namespace transmerge
