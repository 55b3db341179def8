// The combined levels table and the level store: one MergeLevel per table
// line, the distinct configuration names, the lookups by new and by old level
// number, and the order by new number in which the levels are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/textfile.h"
#include "transmerge/blocklist.h"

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
  bool marked = false;
  int32_t twoJPlusOne = 0;
  // The transitions listed under this level, in order of creation: first
  // those of the NEW file (a run of LevelStore::newTransitions once they are
  // all in), then those added from the OLD file.
  std::size_t firstNew = 0;
  std::size_t newCount = 0;
  std::vector<MergeTransition> added;
  std::size_t transitionCount() const { return newCount + added.size(); }
};

constexpr int32_t kNoLevel = -1;

// The first level, in table order, holding each level number: a plain array
// over the range of the numbers when they lie close together, else a map.
class NumberIndex {
 public:
  void build(const std::vector<int32_t>& numbers);
  int32_t find(int32_t number) const {
    if (dense_) {
      const int64_t slot = static_cast<int64_t>(number) - lowest_;
      return slot >= 0 && slot < static_cast<int64_t>(slots_.size()) ? slots_[static_cast<std::size_t>(slot)]
                                                                      : kNoLevel;
    }
    const auto found = map_.find(number);
    return found == map_.end() ? kNoLevel : found->second;
  }
  // Starts fetching the slot of a number that find() will be asked for.
  void prefetch(int32_t number) const {
    const int64_t slot = static_cast<int64_t>(number) - lowest_;
    if (dense_ && slot >= 0 && slot < static_cast<int64_t>(slots_.size())) {
      __builtin_prefetch(&slots_[static_cast<std::size_t>(slot)]);
    }
  }

 private:
  bool dense_ = true;
  int64_t lowest_ = 0;
  std::vector<int32_t> slots_;
  std::unordered_map<int32_t, int32_t> map_;
};

struct TableLine;  // a decoded line of the table

class LevelStore {
 public:
  // Reads the whole table (stops the run on any error in it).
  void readTable(common::TextReader& table, bool namesMode);

  // The first level, in table order, with that new or old number; kNoLevel
  // when there is none.
  int32_t byNewNumber(int32_t number) const { return byNew_.find(number); }
  int32_t byOldNumber(int32_t number) const { return byOld_.find(number); }
  void prefetchByNewNumber(int32_t number) const { byNew_.prefetch(number); }
  void prefetchByOldNumber(int32_t number) const { byOld_.prefetch(number); }

  const std::string& configName(const MergeLevel& level) const {
    return configNames[static_cast<std::size_t>(level.configIndex)];
  }

  // Indices of the levels ordered by new number, as the merge-exchange sort
  // orders them (levels without a new number aside, which are not written).
  std::vector<int32_t> orderByNewNumber() const;

  // Appends a transition of the NEW file to the list of the level `upper`.
  void addNewTransition(int32_t upper, const MergeTransition& transition) {
    MergeLevel& level = levels[static_cast<std::size_t>(upper)];
    if (!regrouping_ && level.newCount != 0 && level.firstNew + level.newCount != newTransitions.size()) {
      startRegrouping();
    }
    if (regrouping_) {
      uppers_.push_back(upper);
    } else if (level.newCount == 0) {
      level.firstNew = newTransitions.size();
    }
    ++level.newCount;
    newTransitions.push_back(transition);
  }
  // Makes each level's NEW transitions one run of newTransitions, once the
  // last of them is in.
  void finishNewTransitions();

  // The transition at `position` of a level's list (order of creation).
  MergeTransition& transition(MergeLevel& level, std::size_t position) {
    return position < level.newCount ? newTransitions[level.firstNew + position] : level.added[position - level.newCount];
  }
  const MergeTransition& transition(const MergeLevel& level, std::size_t position) const {
    return position < level.newCount ? newTransitions[level.firstNew + position] : level.added[position - level.newCount];
  }

  std::vector<MergeLevel> levels;  // table order
  std::vector<std::string> configNames;
  BlockList<MergeTransition> newTransitions;  // level by level

 private:
  void addTableLine(const TableLine& line, int32_t lineNumber);
  int32_t nameIndex(std::string_view name);
  void buildLookups();
  void startRegrouping();

  std::unordered_map<uint64_t, int32_t> nameIndex_;  // names packed with their length
  NumberIndex byNew_;
  NumberIndex byOld_;
  // While the NEW file is read, transitions are kept in file order, and so
  // stay level by level as long as each level's lines come in one piece.
  // Once a level's lines resume after another level's, the upper level of
  // every transition is kept here, and the transitions are regrouped at the
  // end.
  std::vector<int32_t> uppers_;
  bool regrouping_ = false;
};

}  // namespace transmerge
