#include "lineprep/transitions.h"

#include <algorithm>
#include <cmath>
#include <functional>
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
#include "common/ordered_pipeline.h"
#include "common/sort.h"
#include "common/text.h"
#include "lineprep/config_section.h"
#include "lineprep/listing_read.h"
#include "lineprep/ordered_lines.h"
#include "lineprep/scanned_line.h"

namespace lineprep {

using common::columns;
using common::containsText;
using common::RealClass;

// ---- TransitionIndex ----

std::size_t TransitionIndex::slotOf(LevelId lower, std::size_t mask) {
  return static_cast<std::size_t>((static_cast<uint64_t>(lower) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

TransitionId TransitionIndex::find(const State&, LevelId upper, LevelId lower) const {
  if (upper >= byUpper_.size()) return kNoTransition;
  const std::vector<uint64_t>& entries = byUpper_[upper].entries;
  if (entries.empty()) return kNoTransition;
  const std::size_t mask = entries.size() - 1;
  const uint64_t key = static_cast<uint64_t>(lower) + 1;
  for (std::size_t i = slotOf(lower, mask);; i = (i + 1) & mask) {
    const uint64_t entry = entries[i];
    if (entry == 0) return kNoTransition;
    if ((entry >> 32) == key) return static_cast<TransitionId>(entry);
  }
}

void TransitionIndex::place(Table& table, uint64_t entry) {
  const std::size_t mask = table.entries.size() - 1;
  std::size_t i = slotOf(static_cast<LevelId>((entry >> 32) - 1), mask);
  while (table.entries[i] != 0) i = (i + 1) & mask;
  table.entries[i] = entry;
}

void TransitionIndex::insert(const State& state, TransitionId id) {
  const Transition& t = state.transition(id);
  if (t.upper >= byUpper_.size()) byUpper_.resize(std::max<std::size_t>(t.upper + 1, state.levelStore.size()));
  Table& table = byUpper_[t.upper];
  if ((table.count + 1) * 2 > table.entries.size()) {
    std::vector<uint64_t> old = std::move(table.entries);
    table.entries.assign(old.empty() ? 16 : old.size() * 2, 0);
    for (uint64_t entry : old) {
      if (entry != 0) place(table, entry);
    }
  }
  place(table, (static_cast<uint64_t>(t.lower) + 1) << 32 | id);
  ++table.count;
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

  float secondEnergy = 0.0f;
  LevelId secondLevel = kNoLevel;
  if (line.is(ScannedLine::kStars)) {
    secondLevel = matchDesignation(state, scan.matcher, line);
    if (secondLevel != kNoLevel) secondEnergy = state.level(secondLevel).calcEnergy;
  } else {
    secondLevel = matchOtherLevel(state, scan.matcher, line, secondEnergy);
  }
  if (s.firstLevel == kNoLevel || secondLevel == kNoLevel) return;
  const float firstEnergy = state.level(s.firstLevel).calcEnergy;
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
  if (!read.ok()) common::failWithBell("Source file format error.");
  const long double value = read.value;
  if (s.firstLevel != kNoLevel) {
    Level& level = state.level(s.firstLevel);
    if (value < level.lifetime || level.lifetime < 1e-20L) {
      level.lifetime = value;
      if (exceedsMetastableLifetime(state.params, value)) ++state.metastableLevelCount;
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
    if (line.is(ScannedLine::kStars)) s_.firstLevel = matchDesignation(state_, scan_.matcher, line);
    if (line.is(ScannedLine::kTransition)) transitionLine(state_, scan_, s_, line);
    if (line.is(ScannedLine::kSumfi)) lifetimeLine(state_, s_, line.text);
  }

  State& state_;
  TransitionScan& scan_;
  ScanState s_;
  Section section_ = Section::None;
  int row_ = 0;
};

// The lines of one block of the listing and what was found in them.
struct ScannedBlock {
  std::vector<std::string_view> lines;
  std::vector<ScannedLine> scanned;
  uint64_t position = 0;  // bytes read after the block
};

// The listing is read in blocks of this size.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

}  // namespace

void analyseTransitions(State& state, TransitionScan& scan) {
  common::setFaultLocation("lineprep, analysis of the transitions file");
  scan.matcher.index.build(state);
  common::TextReader& file = state.params.transitionsFile;
  // The blocks ahead are read and examined on the shared threads while this
  // thread takes the lines of the current one in order; the examination
  // looks up the levels of the transition lines with the level index as it
  // stands, and the lines taken after a later table row look again.
  common::WorkerPool& pool = common::sharedPool();
  const std::size_t window = 2 * pool.threads();
  common::LineBlocks blocks(file, common::readBlockBytes(kBlockBytes), common::kTextCapacity,
                            static_cast<int>(window));
  common::OrderedPipeline<ScannedBlock> pipeline(pool, window);
  LineSequence sequence(state, scan);
  common::progressBegin("lineprep: analysing the transitions listing", file.size());
  // A failed write to lineprep.err leaves its error pending, which ends the
  // reading of the listing after that line, as it ends every read.
  bool stoppedByError = common::ioErrorPending();
  if (!stoppedByError) {
    pipeline.run(
        [&](std::size_t, ScannedBlock& block) {
          const bool any = blocks.next(block.lines);
          block.position = blocks.position();
          return any;
        },
        [&](std::size_t, ScannedBlock& block) {
          block.scanned.resize(block.lines.size());
          for (std::size_t i = 0; i < block.lines.size(); ++i) {
            ScannedLine& line = block.scanned[i];
            line = scanLine(block.lines[i]);
            if (line.is(ScannedLine::kTransition) && !line.is(ScannedLine::kStars)) lookAhead(scan.matcher.index, line);
          }
        },
        [&](std::size_t, ScannedBlock& block) {
          for (const ScannedLine& line : block.scanned) {
            sequence.take(line);
            if (common::ioErrorPending()) {
              stoppedByError = true;
              return false;
            }
          }
          common::progressUpdate(block.position);
          return true;
        });
  }
  common::progressEnd();
  if (!stoppedByError) checkListingRead(file, kTransitionsReadError);
}

// ---- The reduction ----
// reduceTransitions and sortReducedTransitions: lineprep/reduction.cpp.

}  // namespace lineprep
