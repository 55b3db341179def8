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

// Reduces one transition of a level; true when it is taken. A strength
// beyond the 32-bit range is the overflow fault 205, returned in `fault`
// for the main thread to raise.
bool reduceTransition(const State& state, Transition& t, bool metastable, int& fault) {
  const Parameters& p = state.params;
  if (metastable && !common::toFloatWithin(static_cast<long double>(t.strength) * p.metastableScaling, t.strength)) {
    fault = 205;
    return false;
  }
  if (t.strength < p.minGA) return false;
  // With a maxGA of 0 there is nothing to normalise by: the intensity is 0.
  if (state.maxGA == 0.0f) {
    t.strength = 0.0f;
  } else if (!common::toFloatWithin(static_cast<long double>(t.strength) * p.intensityScale /
                                        static_cast<long double>(state.maxGA),
                                    t.strength)) {
    fault = 205;
    return false;
  }
  if (t.strength >= p.minIntensity) return true;
  t.strength = 0.0f;
  return false;
}

// What the reduction of a run of levels gives, joined in level order. The
// first run takes its transitions down into reducedTransitions and counts
// into the state's connections itself; the others into their own.
struct ReducedRun {
  std::vector<TransitionId> ownTaken;
  std::vector<uint64_t> ownAsLower;  // connections as a lower level, by LevelId
  std::vector<TransitionId>* taken = nullptr;
  std::vector<uint64_t>* asLower = nullptr;
  int64_t metastableTaken = 0;
  int fault = 0;
};

// Reduces the levels [first, last) of the list, each transition in list
// order; a fault ends the run there.
void reduceRun(State& state, std::size_t first, std::size_t last, ReducedRun& run) {
  for (std::size_t i = first; i < last; ++i) {
    const LevelId id = state.levels[i];
    const Level& level = state.level(id);
    const bool metastable = scalesMetastable(state.params, level.lifetime);
    for (TransitionId tid : level.transitions) {
      Transition& t = state.transition(tid);
      t.reduced = reduceTransition(state, t, metastable, run.fault);
      if (run.fault != 0) return;
      if (t.reduced) {
        run.taken->push_back(tid);
        if (metastable) ++run.metastableTaken;
      }
      countConnections(state.connections, *run.asLower, id, t);
    }
  }
}

// The first level of each run: runs of about equal numbers of transitions.
std::vector<std::size_t> runStarts(const State& state, std::size_t runs) {
  std::size_t total = 0;
  for (LevelId id : state.levels) total += state.level(id).transitions.size();
  std::vector<std::size_t> starts{0};
  std::size_t seen = 0;
  for (std::size_t i = 0; i < state.levels.size() && starts.size() < runs; ++i) {
    seen += state.level(state.levels[i]).transitions.size();
    if (seen * runs >= total * starts.size()) starts.push_back(i + 1);
  }
  starts.push_back(state.levels.size());
  return starts;
}

}  // namespace

void reduceTransitions(State& state) {
  common::setFaultLocation("lineprep, reduction of the transitions");
  // Runs of levels are reduced on the shared threads; each transition
  // belongs to one level, so the runs touch records of their own. The
  // connections of the levels are counted on the way, for the removal.
  startCountingConnections(state.connections, state.levelStore.size());
  common::WorkerPool& pool = common::sharedPool();
  const std::vector<std::size_t> starts = runStarts(state, pool.threads());
  std::vector<ReducedRun> runs(starts.size() - 1);
  runs[0].taken = &state.reducedTransitions;
  runs[0].asLower = &state.connections.asLower;
  pool.run(runs.size(), [&](std::size_t r) {
    ReducedRun& run = runs[r];
    if (r > 0) {
      run.ownAsLower.assign(state.levelStore.size(), 0);
      run.taken = &run.ownTaken;
      run.asLower = &run.ownAsLower;
    }
    reduceRun(state, starts[r], starts[r + 1], run);
  });
  std::size_t taken = 0;
  for (const ReducedRun& run : runs) {
    if (run.fault != 0) common::runtimeFault(run.fault);
    taken += run.taken->size();
  }
  state.reducedTransitions.reserve(taken);
  state.metastableTransitionCount += runs[0].metastableTaken;
  for (std::size_t r = 1; r < runs.size(); ++r) {
    state.reducedTransitions.insert(state.reducedTransitions.end(), runs[r].ownTaken.begin(), runs[r].ownTaken.end());
    state.metastableTransitionCount += runs[r].metastableTaken;
    addConnections(state.connections, runs[r].ownAsLower);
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
