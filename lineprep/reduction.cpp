// The reduction of the stored transitions to the reduced list, and its sort.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/faults.h"
#include "common/numbers.h"
#include "common/sort.h"
#include "common/workers.h"
#include "lineprep/connections.h"
#include "lineprep/transitions.h"

namespace lineprep {

namespace {

// Reduces one transition of a level; true when it is taken.
bool reduceTransition(State& state, Transition& t, bool metastable) {
  const Parameters& p = state.params;
  if (metastable) t.strength = common::toFloat(static_cast<long double>(t.strength) * p.metastableScaling);
  if (t.strength < p.minGA) return false;
  // With a maxGA of 0 there is nothing to normalise by: the intensity is 0.
  t.strength = state.maxGA == 0.0f ? 0.0f
                                   : common::toFloat(static_cast<long double>(t.strength) * p.intensityScale /
                                                     static_cast<long double>(state.maxGA));
  if (t.strength >= p.minIntensity) return true;
  t.strength = 0.0f;
  return false;
}

}  // namespace

void reduceTransitions(State& state) {
  common::setFaultLocation("lineprep, reduction of the transitions");
  // The connections of the levels are counted on the way, for the removal.
  startCountingConnections(state.connections, state.levelStore.size());
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    const bool metastable = scalesMetastable(state.params, level.lifetime);
    for (TransitionId tid : level.transitions) {
      Transition& t = state.transition(tid);
      t.reduced = reduceTransition(state, t, metastable);
      if (t.reduced) {
        state.reducedTransitions.push_back(tid);
        if (metastable) ++state.metastableTransitionCount;
      }
      countConnections(state.connections, id, t);
    }
  }
  state.connections.counted = true;
}

void sortReducedTransitions(State& state) {
  // The keys, the energy differences, are fetched in parallel runs.
  const std::size_t n = state.reducedTransitions.size();
  std::vector<float> keys(n);
  common::WorkerPool& pool = common::sharedPool();
  constexpr std::size_t kKeysPerTask = 65536;
  pool.run((n + kKeysPerTask - 1) / kKeysPerTask, [&](std::size_t task) {
    const std::size_t end = std::min(n, (task + 1) * kKeysPerTask);
    for (std::size_t i = task * kKeysPerTask; i < end; ++i) {
      const Transition& t = state.transition(state.reducedTransitions[i]);
      const long double difference = static_cast<long double>(levelEnergy(state.level(t.upper))) -
                                     static_cast<long double>(levelEnergy(state.level(t.lower)));
      keys[i] = common::toFloat(std::fabs(difference));
    }
  });
  common::mergeExchangeSortDescending(keys.data(), state.reducedTransitions.data(), n, pool);
}

}  // namespace lineprep
