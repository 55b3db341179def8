// The scan of the transitions listing and the reduction of the stored
// transitions to the reduced list.
#pragma once

#include <cstdint>
#include <vector>

#include "lineprep/designation.h"
#include "lineprep/model.h"

namespace lineprep {

struct TransitionScan {
  DesignationMatcher matcher;
};

// Reads the transitions listing (state.params.transitionsFile) to its end:
// renumbers the configurations, stores the transitions at or above minGA
// under their upper levels, records lifetimes and the statistics.
void analyseTransitions(State& state, TransitionScan& scan);

// Keeps the first transition of each (upper, lower) pair in the store, in
// the order found, and lists them under their upper levels in that order:
// the scan takes down every transition at or above minGA.
void keepFirstOfEachPair(State& state);

// Turns the gA of the stored transitions into relative intensities and
// collects those at or above minIntensity into reducedTransitions.
void reduceTransitions(State& state);

// Sorts reducedTransitions by decreasing energy difference.
void sortReducedTransitions(State& state);

}  // namespace lineprep
