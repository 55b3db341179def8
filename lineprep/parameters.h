// lineprep.par: fifteen lines in a fixed order.
#pragma once

#include "lineprep/model.h"

namespace lineprep {

// Reads lineprep.par into state.params, opens the two listings and creates
// the reduced line-list file and, when named, the CONF-J-E file. Any failure
// writes its message and ends the run with exit code 1.
void readParameters(State& state);

}  // namespace lineprep
