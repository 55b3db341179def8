// Removal of the levels that no kept transition connects.
//
// A level is connected while
//   1. one of its own transitions has a strength above 1e-10, or
//   2. it is the lower level of a live entry of reducedTransitions, or
//   3. it is the lower level of a transition that TRANS.DAT will write
//      (strength of at least 1e-10) owned by a level still in the list.
// Rule 3 keeps every level that TRANS.DAT names. A removed level takes its
// own transitions with it, and its entries leave reducedTransitions, so no
// later stage looks into a destroyed transition.
//
// Removing one level can only take connections away from others, so the
// levels left are the same whatever the order of removal: the repeated scan
// from the first entry is done here as one worklist pass over the counts of
// connections, in time linear in levels and transitions.
#include <vector>

#include "lineprep/export.h"
#include "lineprep/level_format.h"

namespace lineprep {
namespace {

bool ownsStrongTransition(const State& state, const Level& level) {
  for (TransitionId id : level.transitions) {
    if (static_cast<long double>(state.transition(id).strength) > 1e-10L) return true;
  }
  return false;
}

}  // namespace

void removeUnconnectedLevels(State& state) {
  const std::size_t levelCount = state.levelStore.size();
  std::vector<char> listed(levelCount, 0);
  for (LevelId id : state.levels) listed[id] = 1;

  // How often each transition stands in reducedTransitions with a live owner.
  std::vector<uint32_t> reducedUses(state.transitionStore.size(), 0);
  for (TransitionId id : state.reducedTransitions) {
    const Transition& t = state.transition(id);
    if (!t.destroyed && t.upper != kNoLevel && listed[t.upper]) ++reducedUses[id];
  }

  // Connections of each level through rules 2 and 3; rule 1 pins a level.
  std::vector<uint64_t> support(levelCount, 0);
  std::vector<char> pinned(levelCount, 0);
  auto weight = [&](TransitionId id) -> uint64_t {
    return reducedUses[id] + (writtenToTrans(state.transition(id)) ? 1 : 0);
  };
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    pinned[id] = ownsStrongTransition(state, level) ? 1 : 0;
    for (TransitionId t : level.transitions) {
      const LevelId lower = state.transition(t).lower;
      if (lower != kNoLevel) support[lower] += weight(t);
    }
  }

  std::vector<LevelId> pending;
  for (LevelId id : state.levels) {
    if (!pinned[id] && support[id] == 0) pending.push_back(id);
  }
  bool anyRemoved = false;
  while (!pending.empty()) {
    const LevelId id = pending.back();
    pending.pop_back();
    Level& level = state.level(id);
    listed[id] = 0;
    level.removed = true;
    anyRemoved = true;
    ++state.removedLevelCount;
    for (TransitionId t : level.transitions) {
      Transition& transition = state.transition(t);
      const LevelId lower = transition.lower;
      const uint64_t w = weight(t);
      transition.destroyed = true;
      if (lower == kNoLevel || w == 0) continue;
      support[lower] -= w;
      if (support[lower] == 0 && listed[lower] && !pinned[lower]) pending.push_back(lower);
    }
    level.transitions.clear();
    level.transitions.shrink_to_fit();
  }
  if (!anyRemoved) return;

  // The remaining levels and reduced entries keep their relative order.
  std::size_t kept = 0;
  for (LevelId id : state.levels) {
    if (!state.level(id).removed) state.levels[kept++] = id;
  }
  state.levels.resize(kept);
  kept = 0;
  for (TransitionId id : state.reducedTransitions) {
    if (!state.transition(id).destroyed) state.reducedTransitions[kept++] = id;
  }
  state.reducedTransitions.resize(kept);
}

}  // namespace lineprep
