#include "lineprep/transitions.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/lineblocks.h"
#include "common/progress.h"
#include "common/workers.h"
#include "common/numbers.h"
#include "common/ordered_pipeline.h"
#include "common/text.h"
#include "lineprep/config_section.h"
#include "lineprep/listing_read.h"
#include "lineprep/scanned_line.h"

namespace lineprep {

using common::RealClass;

// ---- The scan ----

namespace {

struct ScanState {
  bool inTable = false;
  LevelId firstLevel = kNoLevel;
  float numberAfterGA = 0.0f;
  int64_t takenTransitionCount = 0;  // transitions taken down, pairs found again included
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

// A transition is doubtful when the number after its gA lies below 0.2.
bool isDoubtful(float numberAfterGA) { return std::fabs(static_cast<long double>(numberAfterGA)) < 0.2L; }

// The transition lines under one level line ("* * *"), whose level (or
// kNoLevel) is the first level of each.
class TransitionsUnder {
 public:
  TransitionsUnder(const State& state, LevelId first)
      : first_(first),
        firstEnergy_(first == kNoLevel ? 0.0f : state.level(first).calcEnergy),
        upperOnly_(state.params.printSorting == 3 || state.params.printSorting == 7) {}

  // A transition line whose other level is `second` (or kNoLevel): when
  // both are known, counted for maxGA and, at or above minGA, written at
  // `at` under its upper level. Returns the count written, 0 or 1: a pair
  // taken down before keeps its place, the later ones are dropped after
  // the scan (keepFirstOfEachPair), as nothing in the scan asks whether
  // they were. `at` is written in any case.
  std::size_t put(StoredGA gA, bool doubtful, LevelId second, float secondEnergy, float& maxGA,
                  Transition* at) const {
    if (first_ == kNoLevel || second == kNoLevel) return 0;
    const bool firstIsUpper = firstEnergy_ > secondEnergy;
    if (!firstIsUpper && upperOnly_) return 0;
    if (gA.value > maxGA) maxGA = common::toFloat(gA.value);
    *at = Transition{};
    at->strength = gA.value;
    at->doubtful = doubtful;
    at->upper = firstIsUpper ? first_ : second;
    at->lower = firstIsUpper ? second : first_;
    return gA.atLeastMinGA ? 1 : 0;
  }

 private:
  LevelId first_;
  float firstEnergy_;
  bool upperOnly_;  // only transitions down from the first level are taken
};

// A transition line taken whole, whose other level is `secondLevel`.
void storeTransition(State& state, ScanState& s, StoredGA gA, LevelId secondLevel, float secondEnergy) {
  Transition t;
  const TransitionsUnder under(state, s.firstLevel);
  if (under.put(gA, isDoubtful(s.numberAfterGA), secondLevel, secondEnergy, state.maxGA, &t) == 0) return;
  t.strength = common::toFloat(gA.value);  // a value beyond the 32-bit range faults as it is stored
  state.transitionStore.push_back(t);
  // The first one taken down is always kept: the count of kept ones is 0
  // exactly while this one is.
  ++s.takenTransitionCount;
}

void transitionLine(State& state, TransitionScan& scan, ScanState& s, const ScannedLine& line) {
  bool afterOk = true;
  if (line.gaOk) {
    afterOk = line.afterOk;
    if (afterOk) s.numberAfterGA = common::toFloat(line.after);
  }
  if (!line.gaOk || !afterOk) {
    if (s.takenTransitionCount == 0) common::failWith("Transitions source file format error.");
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
  storeTransition(state, s, storedGA(line, state.params.minGA), secondLevel, secondEnergy);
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
  // By lookupGroup; kNoLevel: not ready for that group. Of a line that is
  // not ready, other[0] is its place among the block's whole lines.
  LevelId other[2] = {kNoLevel, kNoLevel};
  float otherEnergy[2] = {0, 0};
  StoredGA gA;
  float after = 0;
  Kind kind = kWhole;
  bool doubtful = false;  // by the number after gA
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
  ready.doubtful = isDoubtful(line.after);
  return ready;
}

// The lines of one block of the listing and what was found in them: the
// ready form of each, and the examination of each line that is not ready
// (its ReadyLine holds its place in `whole`). A ready line that the scan
// takes whole after all is examined again then (scanLine gives the same
// for the same bytes).
struct ScannedBlock {
  common::LineBlocks::Piece piece;  // the bytes as read, cut into `lines` beside the reading
  std::vector<std::string_view> lines;
  std::vector<ReadyLine> ready;
  std::vector<ScannedLine> whole;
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

  // The lines of a block in order: a ready line as it was made ready, when
  // the scan is outside the configuration table section (and, for a
  // transition line, in the table of transitions, with the group and the
  // level index it was looked up with); every other line whole. Only a
  // line taken whole changes what decides this, and only such a line can
  // write to lineprep.err: false when one leaves an I/O error pending,
  // which ends the reading after it.
  bool takeBlock(const ScannedBlock& block) {
    const std::size_t n = block.ready.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (section_ != Section::Seeking) i = takeReadyLines(block, i);
      if (i == n) break;
      const ReadyLine& ready = block.ready[i];
      if (ready.kind == ReadyLine::kWhole) {
        take(block.whole[ready.other[0]]);
      } else {
        take(scanLine(block.lines[i]));
      }
      if (common::ioErrorPending()) return false;
    }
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

  // Takes the ready lines of a block from `i` on (outside the configuration
  // table section) up to the first one to be taken whole; returns its
  // position, or the block's end. The transitions are gathered a run at a
  // time and appended to the store together.
  std::size_t takeReadyLines(const ScannedBlock& block, std::size_t i) {
    const std::size_t n = block.ready.size();
    const std::size_t first = i;
    const bool transitionsHold = s_.inTable && block.indexVersion == scan_.matcher.index.version();
    const int group = lookupGroup(scan_.matcher.starLevelInSecondGroup);
    const TransitionsUnder under(state_, s_.firstLevel);
    float maxGA = state_.maxGA;
    float after = s_.numberAfterGA;
    std::size_t held = 0;
    for (; i < n; ++i) {
      const ReadyLine& ready = block.ready[i];
      if (ready.kind == ReadyLine::kPlain) continue;
      const LevelId other = ready.other[group];
      if (ready.kind != ReadyLine::kTransition || !transitionsHold || other == kNoLevel) break;
      after = ready.after;
      held += under.put(ready.gA, ready.doubtful, other, ready.otherEnergy[group], maxGA, &run_[held]);
      if (held == run_.size()) held = appendRun(held);
    }
    appendRun(held);
    state_.maxGA = maxGA;
    s_.numberAfterGA = after;
    if (i > first) section_ = Section::None;  // each line ends a table's rows, as any line without "---"
    return i;
  }

  // Appends the first `held` transitions of the run to the store; 0.
  std::size_t appendRun(std::size_t held) {
    std::vector<Transition>& store = state_.transitionStore;
    store.insert(store.end(), run_.begin(), run_.begin() + static_cast<std::ptrdiff_t>(held));
    s_.takenTransitionCount += static_cast<int64_t>(held);
    return 0;
  }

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
  std::array<Transition, 256> run_;  // a run of ready transitions, until appended
};

// The listing is read in blocks of this size: large enough that handing a
// block from thread to thread costs little beside its lines, small enough
// that the blocks in hand stay in the processors' caches while they are
// read, examined and taken.
constexpr std::size_t kBlockBytes = std::size_t{384} << 10;

// Room for the transitions a listing of `bytes` may hold, reserved ahead
// so that the scan does not copy the store as it grows. A transition line
// takes about 90 bytes and not all are taken down; a listing that holds
// more grows the store further. Room not used takes no memory.
void reserveTransitionStore(State& state, uint64_t bytes) {
  constexpr uint64_t kBytesPerReserved = 64;
  state.transitionStore.reserve(static_cast<std::size_t>(std::min<uint64_t>(bytes / kBytesPerReserved, UINT32_MAX)));
}

// The memory pages of the reserved store just past its end, given to it on
// the shared threads, so that the thread that takes the lines in order does
// not stop at every new page it writes. Only a little room ahead of the
// transitions kept is ever touched. Once the store may outgrow its
// reserve (and so move), nothing more is prepared.
class StoreRoomAhead {
 public:
  // `shared`: there are other threads to do it.
  StoreRoomAhead(const std::vector<Transition>& store, bool shared)
      : prepared_(pageStart(store.data() + store.size())),
        limit_(shared ? pageStart(store.data() + store.capacity()) : 0) {}

  // On the ordered thread, before a block of `lines` lines is taken: each
  // line stores at most one transition.
  void beforeBlock(const std::vector<Transition>& store, std::size_t lines) {
    if (store.capacity() - store.size() >= lines) {
      wanted_.store(reinterpret_cast<uintptr_t>(store.data() + store.size()) + kAhead, std::memory_order_relaxed);
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    limit_ = 0;
  }

  // On any thread: prepares the pages up to the wanted end, unless another
  // thread is at it.
  void prepare() {
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const uintptr_t end = std::min(pageStart(wanted_.load(std::memory_order_relaxed)), limit_);
    if (end <= prepared_) return;
#ifdef MADV_POPULATE_WRITE
    if (madvise(reinterpret_cast<void*>(prepared_), end - prepared_, MADV_POPULATE_WRITE) != 0) limit_ = 0;
#endif
    prepared_ = end;
  }

 private:
  static constexpr uintptr_t kPage = 4096;
  static constexpr uintptr_t kAhead = uintptr_t{1} << 20;  // bytes of room kept ready
  static uintptr_t pageStart(uintptr_t at) { return at & ~(kPage - 1); }
  static uintptr_t pageStart(const Transition* at) { return pageStart(reinterpret_cast<uintptr_t>(at)); }

  std::mutex mutex_;
  uintptr_t prepared_;  // the pages below are ready (or were there before)
  uintptr_t limit_;     // the end of the reserve's whole pages; 0: stopped
  std::atomic<uintptr_t> wanted_{0};
};

}  // namespace

void analyseTransitions(State& state, TransitionScan& scan) {
  common::setFaultLocation("lineprep, analysis of the transitions file");
  scan.matcher.index.build(state);
  common::TextReader& file = state.params.transitionsFile;
  reserveTransitionStore(state, file.size());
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
  StoreRoomAhead room(state.transitionStore, pool.threads() > 1);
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
          block.ready.resize(block.lines.size());
          block.whole.clear();
          LookAhead ahead(scan.matcher.index);
          for (std::size_t i = 0; i < block.lines.size(); ++i) {
            const ScannedLine line = scanLine(block.lines[i]);
            ReadyLine& ready = block.ready[i];
            ready = readyLine(line, ahead.take(line), minGA);
            if (ready.kind == ReadyLine::kWhole) {
              ready.other[0] = static_cast<LevelId>(block.whole.size());
              block.whole.push_back(line);
            }
          }
          block.indexVersion = ahead.version();
          room.prepare();
        },
        [&](std::size_t, ScannedBlock& block) {
          room.beforeBlock(state.transitionStore, block.lines.size());
          if (!sequence.takeBlock(block)) {
            stoppedByError = true;
            return false;
          }
          common::progressUpdate(block.position);
          return true;
        });
  }
  common::progressEnd();
  if (!stoppedByError) checkListingRead(file, kTransitionsReadError);
  keepFirstOfEachPair(state);
}

// ---- The pairs ----

namespace {

// The candidates of the upper levels [first, last), listed by `order` in
// runs from starts[upper]: each level's list of the first of each lower
// level, in the order found; a later one is marked in `dropped`. Returns
// the count of those marked.
std::size_t listFirstOfEachLower(State& state, const std::vector<uint32_t>& order,
                                 const std::vector<uint32_t>& starts, LevelId first, LevelId last,
                                 std::vector<uint8_t>& dropped) {
  std::vector<uint32_t> seenUnder(state.levelStore.size(), 0);  // upper + 1 that met the lower level
  std::size_t count = 0;
  for (LevelId upper = first; upper < last; ++upper) {
    std::vector<TransitionId>& list = state.level(upper).transitions;
    list.reserve(starts[upper + 1] - starts[upper]);
    for (uint32_t k = starts[upper]; k < starts[upper + 1]; ++k) {
      const TransitionId id = order[k];
      uint32_t& seen = seenUnder[state.transition(id).lower];
      if (seen == upper + 1) {
        dropped[id] = 1;
        ++count;
      } else {
        seen = upper + 1;
        list.push_back(id);
      }
    }
  }
  return count;
}

// Work on `count` candidates is shared out in at most `most` pieces of at
// least this many; a single piece runs on this thread alone.
constexpr std::size_t kShortestPiece = 65536;

std::size_t piecesFor(std::size_t count, std::size_t most) {
  return std::clamp<std::size_t>(count / kShortestPiece, 1, most);
}

void runPieces(common::WorkerPool& pool, std::size_t pieces, const std::function<void(std::size_t)>& piece) {
  if (pieces == 1) return piece(0);
  pool.run(pieces, piece);
}

// The candidates by upper level, in the order found within each: those of
// `upper` are order[starts[upper]] to order[starts[upper + 1] - 1].
struct CandidatesByUpper {
  std::vector<uint32_t> starts;
  std::vector<uint32_t> order;
};

// A counting sort whose counting and placing are shared out by ranges of
// candidates; each range places its own after those of the ranges before.
CandidatesByUpper sortByUpper(const State& state, common::WorkerPool& pool) {
  const std::size_t levels = state.levelStore.size();
  const std::size_t n = state.transitionStore.size();
  const std::size_t ranges = piecesFor(n, pool.threads());
  auto forEachIn = [&](std::size_t r, const auto& take) {
    for (std::size_t id = n * r / ranges; id < n * (r + 1) / ranges; ++id) take(id, state.transitionStore[id].upper);
  };
  // Range r's count of each upper level, then where its next one goes.
  std::vector<uint32_t> next(ranges * levels, 0);
  runPieces(pool, ranges, [&](std::size_t r) {
    uint32_t* counts = next.data() + r * levels;
    forEachIn(r, [&](std::size_t, LevelId upper) { ++counts[upper]; });
  });
  CandidatesByUpper sorted{std::vector<uint32_t>(levels + 1, 0), std::vector<uint32_t>(n)};
  uint32_t position = 0;
  for (std::size_t upper = 0; upper < levels; ++upper) {
    sorted.starts[upper] = position;
    for (std::size_t r = 0; r < ranges; ++r) position += std::exchange(next[r * levels + upper], position);
  }
  sorted.starts[levels] = position;
  runPieces(pool, ranges, [&](std::size_t r) {
    uint32_t* places = next.data() + r * levels;
    forEachIn(r, [&](std::size_t id, LevelId upper) { sorted.order[places[upper]++] = static_cast<uint32_t>(id); });
  });
  return sorted;
}

// Removes the marked candidates from the store, the others keeping their
// order, and renumbers the level lists to match. `newId` (as many entries
// as the store, their values unused) receives the new numbers, found by
// ranges on the shared threads; the runs kept are then moved down in turn.
void removeDropped(State& state, const std::vector<uint8_t>& dropped, std::vector<TransitionId>& newId,
                   common::WorkerPool& pool) {
  std::vector<Transition>& store = state.transitionStore;
  const std::size_t n = store.size();
  const std::size_t ranges = piecesFor(n, pool.threads());
  auto rangeStart = [&](std::size_t r) { return n * r / ranges; };
  std::vector<std::size_t> droppedBefore(ranges + 1, 0);  // up to the range's start, once summed
  runPieces(pool, ranges, [&](std::size_t r) {
    droppedBefore[r + 1] = static_cast<std::size_t>(
        std::count(dropped.begin() + static_cast<std::ptrdiff_t>(rangeStart(r)),
                   dropped.begin() + static_cast<std::ptrdiff_t>(rangeStart(r + 1)), uint8_t{1}));
  });
  for (std::size_t r = 0; r < ranges; ++r) droppedBefore[r + 1] += droppedBefore[r];
  runPieces(pool, ranges, [&](std::size_t r) {
    std::size_t before = droppedBefore[r];
    for (std::size_t id = rangeStart(r); id < rangeStart(r + 1); ++id) {
      newId[id] = static_cast<TransitionId>(id - before);
      before += dropped[id];
    }
  });
  std::size_t kept = 0;
  for (std::size_t id = 0; id < n;) {
    const void* mark = std::memchr(dropped.data() + id, 1, n - id);
    const std::size_t runEnd = mark ? static_cast<std::size_t>(static_cast<const uint8_t*>(mark) - dropped.data()) : n;
    if (kept != id) std::memmove(store.data() + kept, store.data() + id, (runEnd - id) * sizeof(Transition));
    kept += runEnd - id;
    id = runEnd + 1;
  }
  store.resize(kept);
  for (Level& level : state.levelStore) {
    for (TransitionId& id : level.transitions) id = newId[id];
  }
}

}  // namespace

void keepFirstOfEachPair(State& state) {
  const std::size_t levels = state.levelStore.size();
  const std::size_t n = state.transitionStore.size();
  common::WorkerPool& pool = common::sharedPool();
  CandidatesByUpper byUpper = sortByUpper(state, pool);
  // The upper levels in pieces of about the same count of candidates.
  const std::size_t pieces = piecesFor(n, pool.threads() * 4);
  std::vector<LevelId> bounds(pieces + 1, static_cast<LevelId>(levels));
  bounds[0] = 0;
  for (std::size_t k = 1; k < pieces; ++k) {
    const auto at = std::upper_bound(byUpper.starts.begin(), byUpper.starts.end(), static_cast<uint32_t>(n * k / pieces));
    bounds[k] = std::max(bounds[k - 1], static_cast<LevelId>(at - byUpper.starts.begin() - 1));
  }
  std::vector<uint8_t> dropped(n, 0);
  std::vector<std::size_t> droppedIn(pieces, 0);
  runPieces(pool, pieces, [&](std::size_t k) {
    droppedIn[k] = listFirstOfEachLower(state, byUpper.order, byUpper.starts, bounds[k], bounds[k + 1], dropped);
  });
  for (std::size_t count : droppedIn) {
    if (count != 0) return removeDropped(state, dropped, byUpper.order, pool);  // the order is not needed any more
  }
}

}  // namespace lineprep
