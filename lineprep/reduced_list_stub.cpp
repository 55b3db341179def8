// Placeholder until the reduced line list is built.
#include "lineprep/reduced_list.h"

namespace lineprep {

void writeTransitionLine(const State&, common::TextWriter&, TransitionId) {}
void writeReducedList(State&) {}

}  // namespace lineprep
