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
  addIfAbsent(state, t.upper, t.lower, id);
}

bool TransitionIndex::addIfAbsent(const State& state, LevelId upper, LevelId lower, TransitionId id) {
  if (upper >= byUpper_.size()) byUpper_.resize(std::max<std::size_t>(upper + 1, state.levelStore.size()));
  Table& table = byUpper_[upper];
  if (table.entries.empty()) table.entries.assign(16, 0);
  const std::size_t mask = table.entries.size() - 1;
  const uint64_t key = static_cast<uint64_t>(lower) + 1;
  std::size_t i = slotOf(lower, mask);
  for (; table.entries[i] != 0; i = (i + 1) & mask) {
    if ((table.entries[i] >> 32) == key) return false;
  }
  const uint64_t entry = key << 32 | id;
  if ((table.count + 1) * 2 > table.entries.size()) {
    std::vector<uint64_t> old = std::move(table.entries);
    table.entries.assign(old.size() * 2, 0);
    for (uint64_t held : old) {
      if (held != 0) place(table, held);
    }
    place(table, entry);
  } else {
    table.entries[i] = entry;
  }
  ++table.count;
  return true;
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

// gA as the store takes it: its 32-bit value and whether it reaches minGA;
// 0 when it does not read. (Rounding keeps every comparison with a 32-bit
// maxGA, so the 32-bit value serves there.)
struct StoredGA {
  float value = 0;
  bool atLeastMinGA = false;
};

StoredGA storedGA(const ScannedLine& line, float minGA) {
  const long double gA = line.gaOk ? line.gA : 0.0L;
  return {static_cast<float>(gA), gA >= minGA};
}

// A transition line whose two levels are known: counted for maxGA and
// stored under its upper level unless its pair is there already.
void storeTransition(State& state, TransitionScan& scan, ScanState& s, StoredGA gA, LevelId secondLevel,
                     float secondEnergy) {
  if (s.firstLevel == kNoLevel || secondLevel == kNoLevel) return;
  const float firstEnergy = state.level(s.firstLevel).calcEnergy;
  const uint8_t sorting = state.params.printSorting;
  if (!(firstEnergy > secondEnergy) && (sorting == 3 || sorting == 7)) return;
  const LevelId upper = firstEnergy > secondEnergy ? s.firstLevel : secondLevel;
  const LevelId lower = firstEnergy > secondEnergy ? secondLevel : s.firstLevel;

  if (gA.value > state.maxGA) state.maxGA = common::toFloat(gA.value);
  const auto id = static_cast<TransitionId>(state.transitionStore.size());
  if (gA.atLeastMinGA && scan.pairs.addIfAbsent(state, upper, lower, id)) {
    Transition t;
    t.strength = common::toFloat(gA.value);
    t.doubtful = std::fabs(static_cast<long double>(s.numberAfterGA)) < 0.2L;
    t.upper = upper;
    t.lower = lower;
    state.transitionStore.push_back(t);
    ++s.storedTransitionCount;
  }
}

void transitionLine(State& state, TransitionScan& scan, ScanState& s, const ScannedLine& line) {
  bool afterOk = true;
  if (line.gaOk) {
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
  storeTransition(state, scan, s, storedGA(line, state.params.minGA), secondLevel, secondEnergy);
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

// What the scan needs of a line that holds none of the texts it acts on,
// or of a transition line that needs nothing of the scan's state but the
// group of the level before and the level index version: its other level
// found for that group within the tolerance, gA and the number after it
// read, nothing on it that faults or is reported. The scan takes these
// from the few bytes here, any other line from its whole ScannedLine.
struct ReadyLine {
  enum Kind : uint8_t { kWhole, kPlain, kTransition };
  LevelId other[2] = {kNoLevel, kNoLevel};  // by lookupGroup; kNoLevel: not ready for that group
  float otherEnergy[2] = {0, 0};
  StoredGA gA;
  float after = 0;
  Kind kind = kWhole;
};

ReadyLine readyLine(const ScannedLine& line, const OtherLevelAhead& other, float minGA) {
  ReadyLine ready;
  if (line.kinds == 0) {
    ready.kind = ReadyLine::kPlain;
    return ready;
  }
  if (line.kinds != ScannedLine::kTransition || !line.gaOk || !line.afterOk || std::isinf(line.after)) return ready;
  ready.gA = storedGA(line, minGA);
  if (std::isinf(ready.gA.value)) return ready;
  const float energy = static_cast<float>(line.energy);
  for (int group = 0; group < 2; ++group) {
    if ((other.groups >> group & 1) == 0 || other.level[group] == kNoLevel ||
        !withinDesignationTolerance(energy, other.calcEnergy[group])) {
      continue;
    }
    ready.kind = ReadyLine::kTransition;
    ready.other[group] = other.level[group];
    ready.otherEnergy[group] = other.calcEnergy[group];
  }
  ready.after = line.after;
  return ready;
}

// The lines of one block of the listing and what was found in them.
struct ScannedBlock {
  common::LineBlocks::Piece piece;  // the bytes as read, cut into `lines` beside the reading
  std::vector<std::string_view> lines;
  std::vector<ScannedLine> scanned;
  std::vector<ReadyLine> ready;
  uint32_t indexVersion = 0;  // of the lookups made ahead
  uint64_t position = 0;      // bytes read after the block
};

// The lines in file order, the configuration table section included: an
// "ENERGIES IN UNITS" line starts it, the lines up to the first one holding
// "---" are passed over, each "---" line is a row, and the first line after
// the rows is taken as an ordinary line (it starts no new section).
class LineSequence {
 public:
  LineSequence(State& state, TransitionScan& scan) : state_(state), scan_(scan) {}

  // Line i of a block: a ready line as it was made ready, when the scan is
  // outside the configuration table section (and, for a transition line, in
  // the table of transitions, with the group and the level index it was
  // looked up with). True when the line was taken whole (only then can it
  // write to lineprep.err).
  bool take(const ScannedBlock& block, std::size_t i) {
    const ReadyLine& ready = block.ready[i];
    if (ready.kind != ReadyLine::kWhole && section_ != Section::Seeking) {
      if (ready.kind == ReadyLine::kPlain) {
        section_ = Section::None;  // it ends a table's rows, as any line without "---"
        return false;
      }
      const int group = lookupGroup(scan_.matcher.starLevelInSecondGroup);
      if (s_.inTable && ready.other[group] != kNoLevel && block.indexVersion == scan_.matcher.index.version()) {
        section_ = Section::None;
        s_.numberAfterGA = ready.after;
        storeTransition(state_, scan_, s_, ready.gA, ready.other[group], ready.otherEnergy[group]);
        return false;
      }
    }
    take(block.scanned[i]);
    return true;
  }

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

// The listing is read in blocks of this size.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

// Each level's list of the transitions it is the upper level of, in the
// order they were found: the scan stores them only in transitionStore.
void listUnderUpperLevels(State& state) {
  std::vector<uint32_t> counts(state.levelStore.size(), 0);
  for (const Transition& t : state.transitionStore) ++counts[t.upper];
  for (std::size_t id = 0; id < counts.size(); ++id) state.levelStore[id].transitions.reserve(counts[id]);
  for (std::size_t id = 0; id < state.transitionStore.size(); ++id) {
    state.level(state.transitionStore[id].upper).transitions.push_back(static_cast<TransitionId>(id));
  }
}

}  // namespace

void analyseTransitions(State& state, TransitionScan& scan) {
  common::setFaultLocation("lineprep, analysis of the transitions file");
  scan.matcher.index.build(state);
  common::TextReader& file = state.params.transitionsFile;
  // The blocks ahead are read and examined on the shared threads while this
  // thread takes the lines of the current one in order. The examination
  // looks up the other levels of the transition lines with the level index
  // as it stands and makes ready the lines that need nothing more; the
  // lines that hold anything else, or that the scan meets in another group
  // or after a later table row, are taken whole. The window holds a block
  // for each thread and two more.
  common::WorkerPool& pool = common::sharedPool();
  const std::size_t window = pool.threads() + 2;
  common::LineBlocks blocks(file, common::readBlockBytes(kBlockBytes), common::kTextCapacity,
                            static_cast<int>(window));
  common::OrderedPipeline<ScannedBlock> pipeline(pool, window);
  LineSequence sequence(state, scan);
  const float minGA = state.params.minGA;
  common::progressBegin("lineprep: analysing the transitions listing", file.size());
  // A failed write to lineprep.err leaves its error pending, which ends the
  // reading of the listing after that line, as it ends every read.
  bool stoppedByError = common::ioErrorPending();
  if (!stoppedByError) {
    pipeline.run(
        [&](std::size_t, ScannedBlock& block) {
          const bool any = blocks.take(block.piece);
          block.position = blocks.position();
          return any;
        },
        [&](std::size_t, ScannedBlock& block) {
          blocks.cut(block.piece, block.lines);
          block.scanned.resize(block.lines.size());
          block.ready.resize(block.lines.size());
          LookAhead ahead(scan.matcher.index);
          for (std::size_t i = 0; i < block.lines.size(); ++i) {
            ScannedLine& line = block.scanned[i];
            line = scanLine(block.lines[i]);
            block.ready[i] = readyLine(line, ahead.take(line), minGA);
          }
          block.indexVersion = ahead.version();
        },
        [&](std::size_t, ScannedBlock& block) {
          for (std::size_t i = 0; i < block.scanned.size(); ++i) {
            if (sequence.take(block, i) && common::ioErrorPending()) {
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
  listUnderUpperLevels(state);
}

// ---- The reduction ----

void reduceTransitions(State& state) {
  common::setFaultLocation("lineprep, reduction of the transitions");
  const Parameters& p = state.params;
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    const bool metastable = scalesMetastable(p, level.lifetime);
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
  const std::size_t n = state.reducedTransitions.size();
  std::vector<float> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Transition& t = state.transition(state.reducedTransitions[i]);
    const long double difference = static_cast<long double>(levelEnergy(state.level(t.upper))) -
                                   static_cast<long double>(levelEnergy(state.level(t.lower)));
    keys[i] = common::toFloat(std::fabs(difference));
  }
  // The passes are taken down first and then run on the threads in one
  // call; a long pass is split, its exchanges being disjoint.
  struct Pass {
    int64_t first, last;
    std::function<void(int64_t, int64_t)> work;
  };
  std::vector<Pass> passes;
  common::mergeExchangeSortDescending(keys.data(), state.reducedTransitions.data(), n,
                                      [&](int64_t first, int64_t last, const auto& work) {
                                        passes.push_back({first, last, work});
                                      });
  common::WorkerPool& pool = common::sharedPool();
  constexpr int64_t kShortestPiece = 32768;
  const int64_t most = std::min<int64_t>(pool.threads() * 2, 32);
  auto piecesOf = [&](const Pass& pass) {
    return pool.threads() < 2 ? 1 : std::clamp<int64_t>((pass.last - pass.first) / kShortestPiece, 1, most);
  };
  pool.runPhases(
      passes.size(), [&](std::size_t phase) { return static_cast<std::size_t>(piecesOf(passes[phase])); },
      [&](std::size_t phase, std::size_t piece) {
        const Pass& pass = passes[phase];
        const int64_t pieces = piecesOf(pass);
        const int64_t span = pass.last - pass.first;
        const auto k = static_cast<int64_t>(piece);
        pass.work(pass.first + span * k / pieces, pass.first + span * (k + 1) / pieces);
      });
}

}  // namespace lineprep
