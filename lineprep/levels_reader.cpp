/*
 * Reads the levels listing into the level list and configTable, then sorts the list. readLevels
 * follows the blocks of "J=" lines and hands those of the first and third to parseLevelLine, with
 * GroupState carrying the group and its count of names between lines. Names are compared exactly,
 * so they must pass through normaliseConfigName before findConfig. sortLevels has to run before
 * LevelIndex::build, which relies on its order.
 */
#include "lineprep/levels_reader.h"

#include "common/console.h"
#include "common/faults.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "common/sort.h"
#include "common/text.h"
#include "lineprep/listing_read.h"

namespace lineprep {

using common::columnRange;
using common::columns;
using common::findText;

// "ab cd ef" becomes "abcde", and "a b" keeps its inner blank and is filled to "a b  ". A text of
// blanks alone stays empty and is not filled.
std::string normaliseConfigName(std::string_view text) {
  std::string name = common::trimTrailingBlanks(text);
  if (name.size() > 5) {
    std::string packed;
    for (char c : name) {
      if (c != ' ') packed += c;
    }
    name = packed.substr(0, std::min<std::size_t>(packed.size(), 5));
  }
  if (!name.empty() && name.size() < 5) name.append(5 - name.size(), ' ');
  return name;
}

int findConfig(const ConfigTable& table, std::string_view name) {
  for (int slot = 1; slot <= 100; ++slot) {
    const auto& held = table.slots[static_cast<std::size_t>(slot)];
    if (held && *held == name) return slot;
  }
  return -1;
}

// "1.5" gives 4, and ".5" becomes "0.5" and gives 2. On false, twoJPlusOne is not set, but jText
// may have changed.
bool parseTwoJPlusOne(std::string& jText, int& twoJPlusOne) {
  jText = common::trimLeadingBlanks(jText);
  if (!jText.empty() && jText[0] == '.') jText.insert(0, "0");
  const common::RealParse j = common::parseReal(jText, common::RealClass::Extended);
  if (!j.ok()) return false;
  twoJPlusOne = common::roundToInteger(2.0L * j.value + 1.0L, common::RealClass::Extended);
  return true;
}

namespace {

struct GroupState {
  bool secondGroup = false;
  int namesInGroup = 0;  // configuration names created in the current group
};

[[noreturn]] void levelsFormatError() { common::failWithBell("Levels source file format error."); }

float levelReal(std::string_view field) {
  const common::RealParse value = common::parseReal(common::trimLeadingBlanks(field), common::RealClass::Extended);
  if (!value.ok()) levelsFormatError();
  return common::toFloat(value.value);
}

void parseLevelLine(State& state, GroupState& group, const std::string& line) {
  const int j = findText(line, "J=");
  Level level;
  level.expEnergy = levelReal(columns(line, 1, 12));

  // The calculated energy follows the first blank or "*" from column 12 on.
  int k = 0;
  for (int c = 12; c <= static_cast<int>(line.size()); ++c) {
    const char ch = line[static_cast<std::size_t>(c - 1)];
    if (ch == ' ' || ch == '*') {
      k = c;
      break;
    }
  }
  if (k == 0) levelsFormatError();
  level.calcEnergy = levelReal(columns(line, k + 1, 10));

  // A starred level has no usable experimental energy.
  if (line.find('*') != std::string::npos) {
    // The value is made negative, or left at zero, whatever the sign of calcEnergy: 12.5 is stored
    // as -12.5.
    level.expEnergy = level.calcEnergy > 0.0f ? -level.calcEnergy : level.calcEnergy;
  }

  const std::string raw = columnRange(line, j + 16, j + 22);
  const std::string name = normaliseConfigName(raw);
  int slot = findConfig(state.configTable, name);
  // A name already held, in either group, keeps its slot and does not count against the 50.
  if (slot < 1) {
    ++group.namesInGroup;
    if (group.namesInGroup > 50) common::failWithBell("Too many configurations.");
    // The first group fills slots 1, 2, 3 upward and the second 100, 99, 98 downward; with at most
    // 50 names each they end at 50 and 51 and never meet.
    slot = group.secondGroup ? 101 - group.namesInGroup : group.namesInGroup;
    state.configTable.slots[static_cast<std::size_t>(slot)] = name;
  }
  level.configIndex = slot;

  // The term stands at fixed offsets from the configuration field.
  const std::string rest =
      line.size() > static_cast<std::size_t>(j + 1) ? line.substr(static_cast<std::size_t>(j + 1)) : "";
  int p = 0;
  if (raw.empty()) {
    p = rest.empty() ? 0 : 1;
  } else {
    p = findText(rest, raw);
  }
  // `p` is where the configuration field starts in the text after "J=": from column 15, the term
  // is taken from columns 23 to 24 and 27 to 29. That makes at most 5 characters, the limit of
  // LevelIndex::packTerm.
  level.term = columns(rest, p + 8, 2) + columns(rest, p + 12, 3);

  std::string jText = columns(rest, 1, 4);
  if (!parseTwoJPlusOne(jText, level.twoJPlusOne)) {
    common::failWithBell("Levels file format error.");
  }

  state.levelStore.push_back(std::move(level));
  // The id is the level's position in levelStore. Sorting moves only the ids in levels, so an id
  // stays valid.
  state.levels.push_back(static_cast<LevelId>(state.levelStore.size() - 1));
}

}  // namespace

// A block ends at the first line without "J=", but the next one begins only at the next level
// line, so several such lines in a row count as one gap. Reading stops once the third block has
// ended, or at the end of the file.
void readLevels(State& state, common::TextReader& file) {
  common::setFaultLocation("lineprep, levels file");
  bool previousWasLevel = false;
  bool blockEnded = false;
  bool skipping = false;
  GroupState group;
  std::string line;
  common::progressBegin("lineprep: reading the levels listing", file.size());
  for (uint64_t count = 1; !file.atEnd(); ++count) {
    if (count % 4096 == 0) common::progressUpdate(file.position());
    readListingLine(file, line, kLevelsReadError);
    if (findText(line, "J=") != 0) {
      if (blockEnded) {
        if (!skipping) {
          skipping = true;  // the second block begins
        } else {
          skipping = false;  // the third block begins
          group.secondGroup = true;
          group.namesInGroup = 0;
        }
      }
      blockEnded = false;
      // Set for skipped lines too, as otherwise the end of the second block would go unnoticed.
      previousWasLevel = true;
      if (!skipping) parseLevelLine(state, group, line);
    } else {
      if (previousWasLevel) blockEnded = true;
      previousWasLevel = false;
    }
    if (blockEnded && group.secondGroup) break;
  }
  common::progressEnd();
  checkListingRead(file, kLevelsReadError);
}

void sortLevels(State& state) {
  std::vector<float> keys;
  keys.reserve(state.levels.size());
  for (LevelId id : state.levels) keys.push_back(state.level(id).calcEnergy);
  // The keys are sorted together with the ids, so keys[i] must belong to levels[i] on entry.
  common::mergeExchangeSortDescending(keys.data(), state.levels.data(), state.levels.size());
}

}  // namespace lineprep
