// Each level's transitions in TRANS.DAT order: the highest lower level first.
#include <algorithm>
#include <vector>

#include "common/sort.h"
#include "lineprep/export.h"
#include "lineprep/ordered_lines.h"

namespace lineprep {

void sortLevelTransitions(State& state) {
  // Each level's list is its own: runs of levels are sorted on the threads.
  constexpr std::size_t kLevelsPerTask = 64;
  const std::vector<LevelId>& levels = state.levels;
  const std::size_t tasks = (levels.size() + kLevelsPerTask - 1) / kLevelsPerTask;
  common::sharedPool().run(tasks, [&](std::size_t task) {
    std::vector<float> keys;
    const std::size_t end = std::min(levels.size(), (task + 1) * kLevelsPerTask);
    for (std::size_t i = task * kLevelsPerTask; i < end; ++i) {
      std::vector<TransitionId>& list = state.level(levels[i]).transitions;
      if (list.size() < 2) continue;
      keys.clear();
      for (TransitionId id : list) keys.push_back(state.level(state.transition(id).lower).calcEnergy);
      common::mergeExchangeSortDescending(keys.data(), list.data(), list.size());
    }
  });
}

}  // namespace lineprep
