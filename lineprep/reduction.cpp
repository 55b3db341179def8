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

namespace {

// The key of a reduced transition: its energy difference, from the levels'
// energies gathered in a small table.
long double energyDifference(const State& state, const std::vector<float>& energies, TransitionId id) {
  const Transition& t = state.transition(id);
  return std::fabs(static_cast<long double>(energies[t.upper]) - static_cast<long double>(energies[t.lower]));
}

}  // namespace

void sortReducedTransitions(State& state) {
  // The keys are made in runs on the threads. A difference beyond the float
  // range is the overflow fault, which only this thread may raise: a run
  // that meets one is made again here, where toFloat raises it.
  const std::size_t n = state.reducedTransitions.size();
  std::vector<float> energies(state.levelStore.size());
  for (std::size_t id = 0; id < energies.size(); ++id) energies[id] = levelEnergy(state.levelStore[id]);
  std::vector<float> keys(n);
  common::WorkerPool& pool = common::sharedPool();
  constexpr std::size_t kKeysPerRun = 65536;
  const std::size_t runs = (n + kKeysPerRun - 1) / kKeysPerRun;
  std::vector<char> overflows(runs, 0);
  const auto keysOf = [&](std::size_t run, auto convert) {
    for (std::size_t i = run * kKeysPerRun; i < std::min(n, (run + 1) * kKeysPerRun); ++i) {
      keys[i] = convert(energyDifference(state, energies, state.reducedTransitions[i]));
    }
  };
  pool.run(runs, [&](std::size_t run) {
    keysOf(run, [&](long double key) {
      const auto stored = static_cast<float>(key);
      if (std::isinf(stored)) overflows[run] = 1;
      return stored;
    });
  });
  for (std::size_t run = 0; run < runs; ++run) {
    if (overflows[run] != 0) keysOf(run, [](long double key) { return common::toFloat(key); });
  }
  common::mergeExchangeSortDescending(keys.data(), state.reducedTransitions.data(), n, pool);
}

}  // namespace lineprep
