// The "ENERGIES IN UNITS" section of the transitions listing: its table
// puts the k-th configuration of each group into slots k and 101 - k.
#pragma once

#include <string>

#include "common/textfile.h"
#include "lineprep/designation.h"
#include "lineprep/model.h"

namespace lineprep {

// Exchanges slots a and b in configTable and in every level.
void moveConfig(State& state, LevelIndex& index, int a, int b);

// Does nothing unless `line` holds "ENERGIES IN UNITS"; otherwise reads the
// section's table and leaves in `line` the first line after it (empty at the
// end of the file).
void handleConfigSection(State& state, LevelIndex& index, common::TextReader& file, std::string& line);

}  // namespace lineprep
