#include "lineprep/transitions.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/lineblocks.h"
#include "common/progress.h"
#include "common/workers.h"
#include "common/numbers.h"
#include "common/sort.h"
#include "common/text.h"
#include "lineprep/config_section.h"
#include "lineprep/listing_read.h"
#include "lineprep/scanned_line.h"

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

// The level that a transition line without "* * *" designates, from the
// fields read beforehand. Whenever the lookup has something to report, the
// line goes through matchDesignation, which reads it again the same way and
// writes the report.
LevelId otherLevel(State& state, DesignationMatcher& matcher, const ScannedLine& line) {
  if (!line.jOk) common::failWith(std::string("Format error in transitions file.") + kBell);
  const int twoJPlusOne = common::roundToInteger(2.0L * line.j + 1.0L, RealClass::Extended);
  if (!line.energyOk) common::failWith(std::string("Format error in transitions file.") + kBell);
  const float energy = common::toFloat(line.energy);
  int slot = line.configNumber;
  if (!matcher.starLevelInSecondGroup) slot = 101 - slot;
  const LevelId found = matcher.index.nearestPacked(slot, twoJPlusOne, line.term, energy);
  if (found != kNoLevel &&
      std::fabs(static_cast<long double>(energy) - static_cast<long double>(state.level(found).calcEnergy)) <= 0.05L) {
    return found;
  }
  return matchDesignation(state, matcher, line.text);
}

void transitionLine(State& state, TransitionScan& scan, ScanState& s, const ScannedLine& line) {
  long double gA = 0.0L;
  bool afterOk = true;
  if (line.gaOk) {
    gA = line.gA;
    afterOk = line.afterOk;
    if (afterOk) s.numberAfterGA = common::toFloat(line.after);
  }
  if (!line.gaOk || !afterOk) {
    if (s.storedTransitionCount == 0) common::failWith("Transitions source file format error.");
    if (!afterOk) s.numberAfterGA = 0.0f;
  }

  const LevelId secondLevel = line.is(ScannedLine::kStars) ? matchDesignation(state, scan.matcher, line.text)
                                                           : otherLevel(state, scan.matcher, line);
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

void lifetimeLine(State& state, const ScanState& s, std::string_view line) {
  const int at = common::findText(line, "SUMFI");
  const common::RealParse read = common::parseReal(common::columnsView(line, at + 43, 9), RealClass::Extended);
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

// The lines in file order, the configuration table section included: an
// "ENERGIES IN UNITS" line starts it, the lines up to the first one holding
// "---" are passed over, each "---" line is a row, and the first line after
// the rows is taken as an ordinary line (it starts no new section).
class LineSequence {
 public:
  LineSequence(State& state, TransitionScan& scan) : state_(state), scan_(scan) {}

  void take(const ScannedLine& line) {
    if (section_ == Section::Seeking) {
      if (!line.is(ScannedLine::kDashes)) return;
      section_ = Section::Rows;
      row_ = 0;
    }
    if (section_ == Section::Rows) {
      if (line.is(ScannedLine::kDashes)) return placeTableRow(state_, scan_.matcher.index, line.text, ++row_);
      section_ = Section::None;
    } else if (line.is(ScannedLine::kEnergiesInUnits)) {
      section_ = Section::Seeking;
      return take(line);
    }
    ordinary(line);
  }

 private:
  enum class Section { None, Seeking, Rows };

  void ordinary(const ScannedLine& line) {
    if (!s_.inTable) {
      if (line.is(ScannedLine::kLambda)) s_.inTable = true;
      return;
    }
    if (line.is(ScannedLine::kStars)) s_.firstLevel = matchDesignation(state_, scan_.matcher, line.text);
    if (line.is(ScannedLine::kTransition)) transitionLine(state_, scan_, s_, line);
    if (line.is(ScannedLine::kSumfi)) lifetimeLine(state_, s_, line.text);
  }

  State& state_;
  TransitionScan& scan_;
  ScanState s_;
  Section section_ = Section::None;
  int row_ = 0;
};

// Lines examined by each task of a block.
constexpr std::size_t kLinesPerTask = 4096;

}  // namespace

void analyseTransitions(State& state, TransitionScan& scan) {
  common::setFaultLocation("lineprep, analysis of the transitions file");
  scan.matcher.index.build(state);
  common::TextReader& file = state.params.transitionsFile;
  common::LineBlocks blocks(file, common::tunedSize("LINEPREP_CHUNK", common::LineBlocks::kDefaultBlock));
  common::WorkerPool pool(common::defaultThreadCount());
  LineSequence sequence(state, scan);
  std::vector<std::string_view> lines;
  std::vector<ScannedLine> scanned;
  common::progressBegin("Analyzing", file.size());
  // A failed write to lineprep.err leaves its error pending, which ends the
  // reading of the listing after that line, as it ends every read.
  bool stoppedByError = common::ioErrorPending();
  while (!stoppedByError && blocks.next(lines)) {
    scanned.resize(lines.size());
    const std::size_t tasks = (lines.size() + kLinesPerTask - 1) / kLinesPerTask;
    pool.run(tasks, [&](std::size_t task) {
      const std::size_t end = std::min(lines.size(), (task + 1) * kLinesPerTask);
      for (std::size_t i = task * kLinesPerTask; i < end; ++i) scanned[i] = scanLine(lines[i]);
    });
    for (const ScannedLine& line : scanned) {
      sequence.take(line);
      if (common::ioErrorPending()) {
        stoppedByError = true;
        break;
      }
    }
    common::progressUpdate(blocks.position());
  }
  common::progressEnd();
  if (!stoppedByError) checkListingRead(file, kTransitionsReadError);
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
