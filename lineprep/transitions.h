// The scan of the transitions listing and the reduction of the stored
// transitions to the reduced list.
#pragma once

#include <cstdint>
#include <vector>

#include "lineprep/designation.h"
#include "lineprep/model.h"

namespace lineprep {

// The stored transitions by (upper, lower): for each upper level an
// open-addressing table of (lower, id) entries. The lines of one designated
// level meet one small table, which stays in the cache.
class TransitionIndex {
 public:
  TransitionId find(const State& state, LevelId upper, LevelId lower) const;
  void insert(const State& state, TransitionId id);
  // Adds `id` for the pair unless the pair is there already: false then.
  bool addIfAbsent(const State& state, LevelId upper, LevelId lower, TransitionId id);

 private:
  struct Table {
    std::vector<uint64_t> entries;  // 0, or (lower + 1) << 32 | id
    std::size_t count = 0;
  };
  static std::size_t slotOf(LevelId lower, std::size_t mask);
  static void place(Table& table, uint64_t entry);
  std::vector<Table> byUpper_;
};

struct TransitionScan {
  DesignationMatcher matcher;
  TransitionIndex pairs;
};

// The first transition of `upper` whose lower level is `lower`, or
// kNoTransition.
constexpr TransitionId kNoTransition = UINT32_MAX;
TransitionId findTransition(const State& state, const TransitionScan& scan, LevelId upper, LevelId lower);

// Reads the transitions listing (state.params.transitionsFile) to its end:
// renumbers the configurations, stores the transitions at or above minGA
// under their upper levels, records lifetimes and the statistics.
void analyseTransitions(State& state, TransitionScan& scan);

// Turns the gA of the stored transitions into relative intensities and
// collects those at or above minIntensity into reducedTransitions.
void reduceTransitions(State& state);

// Sorts reducedTransitions by decreasing energy difference.
void sortReducedTransitions(State& state);

}  // namespace lineprep
