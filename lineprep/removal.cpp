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
// connections (made by the reduction), in time linear in the transitions of
// the removed levels.
#include <vector>

#include "lineprep/connections.h"
#include "lineprep/export.h"

namespace lineprep {
namespace {

// The counts the reduction makes, for a state it did not reduce: the live
// entries of reducedTransitions are marked first.
void countAllConnections(State& state, const std::vector<char>& listed) {
  for (TransitionId id : state.reducedTransitions) {
    Transition& t = state.transition(id);
    if (!t.destroyed && t.upper != kNoLevel && listed[t.upper]) t.reduced = true;
  }
  startCountingConnections(state.connections, state.levelStore.size());
  for (LevelId id : state.levels) {
    for (TransitionId t : state.level(id).transitions) countConnections(state.connections, id, state.transition(t));
  }
  state.connections.counted = true;
}

}  // namespace

void removeUnconnectedLevels(State& state) {
  std::vector<char> listed(state.levelStore.size(), 0);
  for (LevelId id : state.levels) listed[id] = 1;
  if (!state.connections.counted) countAllConnections(state, listed);
  std::vector<uint64_t>& support = state.connections.asLower;
  const std::vector<uint8_t>& pinned = state.connections.pinned;

  std::vector<LevelId> pending;
  for (LevelId id : state.levels) {
    if (!pinned[id] && support[id] == 0) pending.push_back(id);
  }
  if (pending.empty()) return;
  bool reducedEntryGone = false;
  while (!pending.empty()) {
    const LevelId id = pending.back();
    pending.pop_back();
    Level& level = state.level(id);
    listed[id] = 0;
    level.removed = true;
    ++state.removedLevelCount;
    for (TransitionId t : level.transitions) {
      Transition& transition = state.transition(t);
      const LevelId lower = transition.lower;
      const uint64_t connections = connectionsOfLowerLevel(transition);
      transition.destroyed = true;
      reducedEntryGone |= transition.reduced;
      if (lower == kNoLevel || connections == 0) continue;
      support[lower] -= connections;
      if (support[lower] == 0 && listed[lower] && !pinned[lower]) pending.push_back(lower);
    }
    level.transitions.clear();
    level.transitions.shrink_to_fit();
  }

  // The remaining levels and reduced entries keep their relative order.
  std::size_t kept = 0;
  for (LevelId id : state.levels) {
    if (!state.level(id).removed) state.levels[kept++] = id;
  }
  state.levels.resize(kept);
  if (!reducedEntryGone) return;
  kept = 0;
  for (TransitionId id : state.reducedTransitions) {
    if (!state.transition(id).destroyed) state.reducedTransitions[kept++] = id;
  }
  state.reducedTransitions.resize(kept);
}

}  // namespace lineprep
