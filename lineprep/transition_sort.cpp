// Each level's transitions in TRANS.DAT order: the highest lower level first.
#include <vector>

#include "common/sort.h"
#include "lineprep/export.h"

namespace lineprep {

void sortLevelTransitions(State& state) {
  struct Key {
    float lowerEnergy;
    TransitionId id;
  };
  std::vector<Key> keys;
  for (LevelId levelId : state.levels) {
    std::vector<TransitionId>& list = state.level(levelId).transitions;
    if (list.size() < 2) continue;
    keys.clear();
    for (TransitionId id : list) keys.push_back({state.level(state.transition(id).lower).calcEnergy, id});
    common::mergeExchangeSort(keys, [](const Key& a, const Key& b) { return a.lowerEnergy > b.lowerEnergy; });
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = keys[i].id;
  }
}

}  // namespace lineprep
