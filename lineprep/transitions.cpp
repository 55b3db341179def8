#include "lineprep/transitions.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <memory>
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
#include "lineprep/ordered_lines.h"
#include "lineprep/scanned_line.h"

namespace lineprep {

using common::columns;
using common::containsText;
using common::kBell;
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

// The level that a transition line without "* * *" designates, from the
// fields read beforehand. Whenever the lookup has something to report, the
// line goes through matchDesignation, which reads it again the same way and
// writes the report.
LevelId otherLevel(State& state, DesignationMatcher& matcher, const ScannedLine& line, float& calcEnergy) {
  if (!line.jOk) common::failWith(std::string("Format error in transitions file.") + kBell);
  const int twoJPlusOne = common::roundToInteger(2.0L * line.j + 1.0L, RealClass::Extended);
  if (!line.energyOk) common::failWith(std::string("Format error in transitions file.") + kBell);
  const float energy = common::toFloat(line.energy);
  int slot = line.configNumber;
  if (!matcher.starLevelInSecondGroup) slot = 101 - slot;
  const LevelId found = matcher.index.nearestPacked(slot, twoJPlusOne, line.term, energy, &calcEnergy);
  if (found != kNoLevel && std::fabs(static_cast<long double>(energy) - static_cast<long double>(calcEnergy)) <= 0.05L) {
    return found;
  }
  const LevelId reported = matchDesignation(state, matcher, line.text);
  if (reported != kNoLevel) calcEnergy = state.level(reported).calcEnergy;
  return reported;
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

  float secondEnergy = 0.0f;
  LevelId secondLevel = kNoLevel;
  if (line.is(ScannedLine::kStars)) {
    secondLevel = matchDesignation(state, scan.matcher, line.text);
    if (secondLevel != kNoLevel) secondEnergy = state.level(secondLevel).calcEnergy;
  } else {
    secondLevel = otherLevel(state, scan.matcher, line, secondEnergy);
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

namespace {

// The lines of one block and what was found in them. The lines are
// examined in tasks of kLinesPerTask, taken in turn by whichever thread
// is free: the pool's, and the one that takes the lines in order once it
// is done with the block before.
struct ScannedBlock {
  std::vector<std::string_view> lines;
  std::vector<ScannedLine> scanned;
  bool any = false;
  std::size_t tasks = 0;
  std::atomic<std::size_t> nextTask{0};
  // Whether the lines and tasks are known yet.
  bool cut = false;
  std::mutex mutex;
  std::condition_variable cutDone;
};

// Examines the lines of the next task not yet taken; false when none is left.
bool examineNextTask(ScannedBlock& block) {
  const std::size_t task = block.nextTask.fetch_add(1, std::memory_order_relaxed);
  if (task >= block.tasks) return false;
  const std::size_t end = std::min(block.lines.size(), (task + 1) * kLinesPerTask);
  for (std::size_t i = task * kLinesPerTask; i < end; ++i) block.scanned[i] = scanLine(block.lines[i]);
  return true;
}

void markCut(ScannedBlock& block) {
  {
    std::lock_guard<std::mutex> lock(block.mutex);
    block.cut = true;
  }
  block.cutDone.notify_all();
}

void readAndExamine(common::LineBlocks& blocks, common::WorkerPool& pool, ScannedBlock& block) {
  block.tasks = 0;
  block.nextTask.store(0, std::memory_order_relaxed);
  try {
    block.any = blocks.next(block.lines);
    block.scanned.resize(block.lines.size());
  } catch (...) {  // a failed allocation on the reader thread: nobody waits for the block
    markCut(block);
    throw;
  }
  block.tasks = (block.lines.size() + kLinesPerTask - 1) / kLinesPerTask;
  markCut(block);
  // Each of the pool's runs takes one task; tasks taken by another thread
  // meanwhile leave some runs with nothing to do.
  pool.run(block.tasks, [&](std::size_t) { examineNextTask(block); });
}

// Takes tasks of a block being examined until none is left.
void helpExamine(ScannedBlock& block) {
  {
    std::unique_lock<std::mutex> lock(block.mutex);
    block.cutDone.wait(lock, [&] { return block.cut; });
  }
  while (examineNextTask(block)) {
  }
}

}  // namespace

void analyseTransitions(State& state, TransitionScan& scan) {
  common::setFaultLocation("lineprep, analysis of the transitions file");
  scan.matcher.index.build(state);
  common::TextReader& file = state.params.transitionsFile;
  // With more than one thread, the next block is read and examined while
  // this thread takes the lines of the current one in order. On one
  // thread, smaller blocks keep what was found in the cache.
  const unsigned threads = common::defaultThreadCount();
  const bool ahead = threads > 1;
  const std::size_t blockBytes = ahead ? common::LineBlocks::kDefaultBlock : common::LineBlocks::kDefaultBlock / 8;
  common::LineBlocks blocks(file, common::tunedSize("LINEPREP_CHUNK", blockBytes));
  common::WorkerPool pool(ahead ? threads - 1 : 1);
  std::unique_ptr<common::BackgroundThread> reader;
  if (ahead) reader = std::make_unique<common::BackgroundThread>();
  LineSequence sequence(state, scan);
  ScannedBlock block[2];
  common::progressBegin("lineprep: analysing the transitions listing", file.size());
  // A failed write to lineprep.err leaves its error pending, which ends the
  // reading of the listing after that line, as it ends every read.
  bool stoppedByError = common::ioErrorPending();
  int current = 0;
  if (!stoppedByError) readAndExamine(blocks, pool, block[current]);
  while (!stoppedByError && block[current].any) {
    ScannedBlock& following = block[1 - current];
    following.cut = false;
    if (ahead) reader->start([&] { readAndExamine(blocks, pool, following); });
    for (const ScannedLine& line : block[current].scanned) {
      sequence.take(line);
      if (common::ioErrorPending()) {
        stoppedByError = true;
        break;
      }
    }
    if (ahead) {
      if (!stoppedByError) helpExamine(following);
      reader->wait();
    } else if (!stoppedByError) {
      readAndExamine(blocks, pool, following);
    }
    common::progressUpdate(blocks.position());
    current = 1 - current;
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
  const std::size_t n = state.reducedTransitions.size();
  std::vector<float> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Transition& t = state.transition(state.reducedTransitions[i]);
    const long double difference = static_cast<long double>(levelEnergy(state.level(t.upper))) -
                                   static_cast<long double>(levelEnergy(state.level(t.lower)));
    keys[i] = common::toFloat(std::fabs(difference));
  }
  // Long passes are split over the threads; their exchanges are disjoint.
  common::WorkerPool& pool = outputPool();
  const std::size_t pieces = std::min<std::size_t>(pool.threads() * 2, 32);
  common::mergeExchangeSortDescending(keys.data(), state.reducedTransitions.data(), n,
                                      [&](int64_t first, int64_t last, const auto& work) {
                                        if (pieces < 2 || last - first < 65536) return work(first, last);
                                        const int64_t span = last - first;
                                        pool.run(pieces, [&](std::size_t k) {
                                          work(first + span * static_cast<int64_t>(k) / static_cast<int64_t>(pieces),
                                               first + span * static_cast<int64_t>(k + 1) / static_cast<int64_t>(pieces));
                                        });
                                      });
}

}  // namespace lineprep
