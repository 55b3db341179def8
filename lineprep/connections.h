// What keeps a level in the list when unconnected levels are removed (see
// removal.cpp), counted transition by transition.
#pragma once

#include <cstdint>
#include <vector>

#include "lineprep/level_format.h"
#include "lineprep/model.h"

namespace lineprep {

// Empty counts for every level of the store.
inline void startCountingConnections(State::Connections& connections, std::size_t levels) {
  connections.pinned.assign(levels, 0);
  connections.asLower.assign(levels, 0);
}

// A transition above 1e-10 keeps its upper level; an entry of
// reducedTransitions and a transition TRANS.DAT writes each keep the
// lower level.
inline uint64_t connectionsOfLowerLevel(const Transition& transition) {
  return (transition.reduced ? 1u : 0u) + (writtenToTrans(transition) ? 1u : 0u);
}
// Counts the connections of `transition`, owned by `upper`: its upper level
// in `connections`, its lower level in `asLower` (connections.asLower, or
// the counts of a run of levels, added later by addConnections).
inline void countConnections(State::Connections& connections, std::vector<uint64_t>& asLower, LevelId upper,
                             const Transition& transition) {
  if (static_cast<long double>(transition.strength) > 1e-10L) connections.pinned[upper] = 1;
  if (transition.lower != kNoLevel) asLower[transition.lower] += connectionsOfLowerLevel(transition);
}
inline void countConnections(State::Connections& connections, LevelId upper, const Transition& transition) {
  countConnections(connections, connections.asLower, upper, transition);
}
inline void addConnections(State::Connections& connections, const std::vector<uint64_t>& asLower) {
  for (std::size_t id = 0; id < asLower.size(); ++id) connections.asLower[id] += asLower[id];
}

}  // namespace lineprep
