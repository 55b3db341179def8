// The combined levels table and the level store: one MergeLevel per table
// line, the distinct configuration names, the lookups by new and by old level
// number, and the order by new number in which the levels are written.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/textfile.h"

namespace transmerge {

// One transition listed under a level, with the classification fields that
// the OLD TRANS file supplies.
struct MergeTransition {
  int32_t lowerLevel = 0;  // index into LevelStore::levels
  float strength = 0;
  int32_t idNumber1 = 0;
  float idValue1 = 0;
  int32_t idNumber2 = 0;
};

struct MergeLevel {
  int32_t newNumber = 0;  // 0 when the new-number field is blank
  int32_t oldNumber = 0;  // 0 when the old-number field is blank
  float energy = 0;       // as written in the table, unscaled
  int32_t configIndex = 0;
  char term[5] = {' ', ' ', ' ', ' ', ' '};
  int32_t twoJPlusOne = 0;
  bool marked = false;
  std::vector<MergeTransition> transitions;
};

constexpr int32_t kNoLevel = -1;

class LevelStore {
 public:
  // Reads the whole table (stops the run on any error in it).
  void readTable(common::TextReader& table, bool namesMode);

  // The first level, in table order, with that new or old number; kNoLevel
  // when there is none.
  int32_t byNewNumber(int32_t number) const;
  int32_t byOldNumber(int32_t number) const;

  const std::string& configName(const MergeLevel& level) const {
    return configNames[static_cast<std::size_t>(level.configIndex)];
  }

  // Indices of the levels ordered by new number, by the merge-exchange sort.
  std::vector<int32_t> orderByNewNumber() const;

  std::vector<MergeLevel> levels;  // table order
  std::vector<std::string> configNames;

  // Exposed for tests: handles one table line.
  void addTableLine(const std::string& line, bool namesMode, long lineNumber);

 private:
  std::unordered_map<std::string, int32_t> nameIndex_;
  std::unordered_map<int32_t, int32_t> byNew_;
  std::unordered_map<int32_t, int32_t> byOld_;
};

}  // namespace transmerge
