// The scan of the transitions listing and the reduction of the stored
// transitions to the reduced list.
#pragma once

#include <cstdint>
#include <vector>

#include "lineprep/designation.h"
#include "lineprep/model.h"

namespace lineprep {

// The stored transitions by (upper, lower): an open-addressing table of
// transition ids, the key being read back from the transition itself.
class TransitionIndex {
 public:
  TransitionId find(const State& state, LevelId upper, LevelId lower) const;
  void insert(const State& state, TransitionId id);

 private:
  static uint64_t hash(LevelId upper, LevelId lower);
  void grow(const State& state);
  std::vector<TransitionId> table_;  // kEmpty or an id
  std::size_t count_ = 0;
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
