// The reduced line list and its transition line writer.
#pragma once

#include "lineprep/model.h"

namespace lineprep {

// Writes one transition line (nothing for a strength below 0.1) and tests
// for a write error after it ("File write error. ..." and exit code 1).
void writeTransitionLine(const State& state, common::TextWriter& file, TransitionId id);

// Writes every entry of reducedTransitions to the reduced line-list file and
// closes it.
void writeReducedList(State& state);

}  // namespace lineprep
