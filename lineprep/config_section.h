// The "ENERGIES IN UNITS" section of the transitions listing: its table
// puts the k-th configuration of each group into slots k and 101 - k.
#pragma once

#include <string>
#include <string_view>

#include "lineprep/designation.h"
#include "lineprep/model.h"

namespace lineprep {

// Exchanges slots a and b in configTable and in every level.
void moveConfig(State& state, LevelIndex& index, int a, int b);

// One row of the section's table (a line holding "---"), the k-th: puts its
// two names into slots k and 101 - k. Stops the run beyond 50 rows or on a
// name that configTable does not hold.
void placeTableRow(State& state, LevelIndex& index, std::string_view line, int k);

}  // namespace lineprep
