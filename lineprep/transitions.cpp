#include "lineprep/transitions.h"

#include <cmath>
#include <string>

#include "common/console.h"
#include "common/faults.h"
#include "common/numbers.h"
#include "common/sort.h"
#include "common/text.h"
#include "lineprep/config_section.h"
#include "lineprep/listing_read.h"

namespace lineprep {

using common::columns;
using common::containsText;
using common::kBell;
using common::RealClass;

// ---- TransitionIndex ----

uint64_t TransitionIndex::hash(LevelId upper, LevelId lower) {
  uint64_t h = (static_cast<uint64_t>(upper) << 32 | lower) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 31;
  return h;
}

TransitionId TransitionIndex::find(const State& state, LevelId upper, LevelId lower) const {
  if (table_.empty()) return kNoTransition;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash(upper, lower) & mask;; i = (i + 1) & mask) {
    const TransitionId id = table_[i];
    if (id == kNoTransition) return kNoTransition;
    const Transition& t = state.transition(id);
    if (t.upper == upper && t.lower == lower) return id;
  }
}

void TransitionIndex::insert(const State& state, TransitionId id) {
  if ((count_ + 1) * 2 > table_.size()) grow(state);
  const Transition& t = state.transition(id);
  const std::size_t mask = table_.size() - 1;
  std::size_t i = hash(t.upper, t.lower) & mask;
  while (table_[i] != kNoTransition) i = (i + 1) & mask;
  table_[i] = id;
  ++count_;
}

void TransitionIndex::grow(const State& state) {
  std::vector<TransitionId> old = std::move(table_);
  table_.assign(old.empty() ? 1024 : old.size() * 2, kNoTransition);
  const std::size_t mask = table_.size() - 1;
  for (TransitionId id : old) {
    if (id == kNoTransition) continue;
    const Transition& t = state.transition(id);
    std::size_t i = hash(t.upper, t.lower) & mask;
    while (table_[i] != kNoTransition) i = (i + 1) & mask;
    table_[i] = id;
  }
}

TransitionId findTransition(const State& state, const TransitionScan& scan, LevelId upper, LevelId lower) {
  return scan.pairs.find(state, upper, lower);
}

// ---- The scan ----

namespace {

struct ScanState {
  bool inTable = false;
  LevelId firstLevel = kNoLevel;
  float numberAfterGA = 0.0f;
  int64_t storedTransitionCount = 0;
};

void transitionLine(State& state, TransitionScan& scan, ScanState& s, const std::string& line) {
  const int e = common::findText(line, "E+");
  long double gA = 0.0L;
  const common::RealParse gaRead = common::parseReal(columns(line, e - 5, 9), RealClass::Extended);
  bool afterOk = true;
  if (gaRead.ok()) {
    gA = gaRead.value;
    std::string after = columns(line, e + 5, 5);
    if (!after.empty() && after[0] == ' ') after.erase(0, 1);
    const common::RealParse afterRead = common::parseReal(after, RealClass::Extended);
    afterOk = afterRead.ok();
    if (afterOk) s.numberAfterGA = common::toFloat(afterRead.value);
  }
  if (!gaRead.ok() || !afterOk) {
    if (s.storedTransitionCount == 0) common::failWith("Transitions source file format error.");
    if (!afterOk) s.numberAfterGA = 0.0f;
  }

  const LevelId secondLevel = matchDesignation(state, scan.matcher, line);
  if (s.firstLevel == kNoLevel || secondLevel == kNoLevel) return;
  const float firstEnergy = state.level(s.firstLevel).calcEnergy;
  const float secondEnergy = state.level(secondLevel).calcEnergy;
  const uint8_t sorting = state.params.printSorting;
  if (!(firstEnergy > secondEnergy) && (sorting == 3 || sorting == 7)) return;
  const LevelId upper = firstEnergy > secondEnergy ? s.firstLevel : secondLevel;
  const LevelId lower = firstEnergy > secondEnergy ? secondLevel : s.firstLevel;

  if (gA > state.maxGA) state.maxGA = common::toFloat(gA);
  if (gA >= state.params.minGA && findTransition(state, scan, upper, lower) == kNoTransition) {
    Transition t;
    t.strength = common::toFloat(gA);
    t.doubtful = std::fabs(static_cast<long double>(s.numberAfterGA)) < 0.2L;
    t.upper = upper;
    t.lower = lower;
    state.transitionStore.push_back(t);
    const auto id = static_cast<TransitionId>(state.transitionStore.size() - 1);
    state.level(upper).transitions.push_back(id);
    scan.pairs.insert(state, id);
    ++s.storedTransitionCount;
  }
}

void lifetimeLine(State& state, const ScanState& s, const std::string& line) {
  const int at = common::findText(line, "SUMFI");
  const common::RealParse read = common::parseReal(columns(line, at + 43, 9), RealClass::Extended);
  if (!read.ok()) common::failWith(std::string("Source file format error.") + kBell);
  const long double value = read.value;
  if (s.firstLevel != kNoLevel) {
    Level& level = state.level(s.firstLevel);
    if (value < level.lifetime || level.lifetime < 1e-20L) {
      level.lifetime = value;
      if (value > state.params.metastableLifetime) ++state.metastableLevelCount;
    }
  }
  if (value < state.minLifetime) state.minLifetime = common::toFloat(value);
}

}  // namespace

void analyseTransitions(State& state, TransitionScan& scan) {
  common::setFaultLocation("lineprep, analysis of the transitions file");
  scan.matcher.index.build(state);
  common::TextReader& file = state.params.transitionsFile;
  ScanState s;
  std::string line;
  while (!file.atEnd()) {
    readListingLine(file, line, kTransitionsReadError);
    handleConfigSection(state, scan.matcher.index, file, line);
    if (!s.inTable) {
      if (containsText(line, "LAMBDA")) s.inTable = true;
      continue;
    }
    if (containsText(line, "* * *")) s.firstLevel = matchDesignation(state, scan.matcher, line);
    if (containsText(line, "E+") && !containsText(line, "SUMF") && !containsText(line, "GAMIN") &&
        !containsText(line, "GM*") && !containsText(line, "GA=")) {
      transitionLine(state, scan, s, line);
    }
    if (containsText(line, "SUMFI")) lifetimeLine(state, s, line);
  }
  checkListingRead(file, kTransitionsReadError);
}

// ---- The reduction ----

void reduceTransitions(State& state) {
  common::setFaultLocation("lineprep, reduction of the transitions");
  const Parameters& p = state.params;
  const bool scaling = std::fabs(static_cast<long double>(p.metastableScaling) - 1.0L) > 0.01L;
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    const bool metastable = scaling && level.lifetime >= p.metastableLifetime;
    for (TransitionId tid : level.transitions) {
      Transition& t = state.transition(tid);
      if (metastable) t.strength = common::toFloat(static_cast<long double>(t.strength) * p.metastableScaling);
      if (t.strength < p.minGA) continue;
      // With a maxGA of 0 there is nothing to normalise by: the intensity is 0.
      t.strength = state.maxGA == 0.0f ? 0.0f
                                       : common::toFloat(static_cast<long double>(t.strength) * p.intensityScale /
                                                         static_cast<long double>(state.maxGA));
      if (t.strength >= p.minIntensity) {
        state.reducedTransitions.push_back(tid);
        if (metastable) ++state.metastableTransitionCount;
      } else {
        t.strength = 0.0f;
      }
    }
  }
}

void sortReducedTransitions(State& state) {
  struct Key {
    float energyDifference;
    TransitionId id;
  };
  std::vector<Key> keys;
  keys.reserve(state.reducedTransitions.size());
  for (TransitionId id : state.reducedTransitions) {
    const Transition& t = state.transition(id);
    const long double difference = static_cast<long double>(levelEnergy(state.level(t.upper))) -
                                   static_cast<long double>(levelEnergy(state.level(t.lower)));
    keys.push_back({common::toFloat(std::fabs(difference)), id});
  }
  common::mergeExchangeSort(keys, [](const Key& a, const Key& b) { return a.energyDifference > b.energyDifference; });
  for (std::size_t i = 0; i < keys.size(); ++i) state.reducedTransitions[i] = keys[i].id;
}

}  // namespace lineprep
