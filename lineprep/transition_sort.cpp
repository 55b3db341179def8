// Each level's transitions in TRANS.DAT order: the highest lower level first.
#include <vector>

#include "common/sort.h"
#include "lineprep/export.h"

namespace lineprep {

void sortLevelTransitions(State& state) {
  std::vector<float> keys;
  for (LevelId levelId : state.levels) {
    std::vector<TransitionId>& list = state.level(levelId).transitions;
    if (list.size() < 2) continue;
    keys.clear();
    for (TransitionId id : list) keys.push_back(state.level(state.transition(id).lower).calcEnergy);
    common::mergeExchangeSortDescending(keys.data(), list.data(), list.size());
  }
}

}  // namespace lineprep
