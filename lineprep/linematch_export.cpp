// ENLEV.DAT and TRANS.DAT, the two files LINEMATCH reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "lineprep/export.h"
#include "lineprep/level_format.h"
#include "lineprep/ordered_lines.h"

namespace lineprep {
namespace {

using common::RealClass;

constexpr const char* kTransWriteError = "Error writing to file.";

// The four classification fields, filled outside lineprep.
constexpr char kEmptyClassification[] = "     0        .000       .000     0   ";
constexpr std::size_t kClassificationSize = sizeof kEmptyClassification - 1;

// |expEnergy| in cm-1 (energies are held in thousands of cm-1).
long double experimentalEnergy(const Level& level) {
  return std::fabs(static_cast<long double>(level.expEnergy)) * 1000.0L;
}

void closeChecked(common::TextWriter& file) {
  file.close();
  common::failOnIoError(kFileCloseError);
}

}  // namespace

void writeEnlev(State& state, common::TextWriter& file) {
  int32_t count = 0;
  for (LevelId id : state.levels) state.level(id).number = ++count;
  // The lines are made on the shared threads; the test for a write error
  // follows every line.
  const std::vector<LevelId>& levels = state.levels;
  writeInOrder(
      levels.size(), 256, [&](std::size_t i, ItemLines& out) { out.add(longLevelLine(state, state.level(levels[i]))); },
      file, kFileWriteError, [](std::size_t) {});
  closeChecked(file);
}

namespace {

// The lines of TRANS.DAT. The lower-level fields of a transition line depend
// on the level alone: made once per level, not once per transition.
class TransLines {
 public:
  explicit TransLines(const State& state)
      : state_(state),
        lowerNumber_(state.levelStore.size()),
        lowerEnergy_(state.levelStore.size()),
        magnitude_(state.levelStore.size()) {
    lowerNumber_.setAll(state.levels, [&](LevelId id, std::string& text) {
      magnitude_[id] = std::fabs(state.level(id).expEnergy);
      common::appendInteger(text, state.level(id).number, 5);
    });
    lowerEnergy_.setAll(state.levels, [&](LevelId id, std::string& text) {
      common::appendFixed(text, experimentalEnergy(state.level(id)), 12, 3, RealClass::Extended);
      text += ' ';
      text += experimentalMark(state.level(id));
    });
  }

  // The block of the level at `index` in the list: its level line, then
  // its written transitions.
  // The records of a level's list lie scattered in the store: each is
  // fetched a few lines ahead, the first ones of the next level's list
  // while this level's lines are made.
  void make(std::size_t index, ItemLines& out) const {
    const LevelId id = state_.levels[index];
    if (index + 1 < state_.levels.size()) fetch(state_.level(state_.levels[index + 1]).transitions, 0, kFetchAhead);
    levelLine(index, state_.level(id), out);
    const std::vector<TransitionId>& list = state_.level(id).transitions;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i + kFetchAhead < list.size()) __builtin_prefetch(&state_.transition(list[i + kFetchAhead]));
      const Transition& transition = state_.transition(list[i]);
      if (writtenToTrans(transition)) transitionLine(magnitude_[id], transition, out);
    }
  }

 private:
  void levelLine(std::size_t index, const Level& level, ItemLines& out) const {
    const std::string name = designation(state_, level);
    char* at = out.line(name.size() + 3 * common::fieldRoom(13));
    *at++ = '$';
    at = common::putInteger(at, static_cast<long long>(index) + 1, 5);
    at = common::putText(at, "    J=", 0);
    at = common::putText(at, formatJ(level), 0);
    at = common::putText(at, "  ", 0);
    at = common::putText(at, name, 0);
    at = common::putFixed(at, experimentalEnergy(level), 13, 3, RealClass::Extended);
    at[0] = ' ';
    at[1] = experimentalMark(level);
    at[2] = ' ';
    out.end(at + 3);
  }

  void transitionLine(float upperMagnitude, const Transition& transition, ItemLines& out) const {
    const LevelId lower = transition.lower;
    char* at = out.line(lowerNumber_.size(lower) + lowerEnergy_.size(lower) + kClassificationSize +
                        2 * common::fieldRoom(13));
    *at++ = '+';
    at = lowerNumber_.put(at, lower);
    at = common::putFixed(at, transition.strength, 6, 0, RealClass::Extended);
    at = lowerEnergy_.put(at, lower);
    // (|upper expEnergy| - |lower expEnergy|) x 1000, in cm-1.
    at = common::putFixedDifference(at, upperMagnitude, magnitude_[lower], 1000, 13, 3, RealClass::Extended);
    std::memcpy(at, kEmptyClassification, kClassificationSize);
    out.end(at + kClassificationSize);
  }

  static constexpr std::size_t kFetchAhead = 8;
  // Fetches the records at positions [first, first + count) of `list` (those there are).
  void fetch(const std::vector<TransitionId>& list, std::size_t first, std::size_t count) const {
    const std::size_t last = std::min(list.size(), first + count);
    for (std::size_t k = first; k < last; ++k) __builtin_prefetch(&state_.transition(list[k]));
  }

  const State& state_;
  LevelTexts lowerNumber_;
  LevelTexts lowerEnergy_;     // energy, blank, experimental mark
  std::vector<float> magnitude_;  // |expEnergy|
};

}  // namespace

void writeTrans(State& state, common::TextWriter& file) {
  const TransLines lines(state);
  const std::vector<LevelId>& levels = state.levels;
  auto makeBlock = [&](std::size_t index, ItemLines& out) { lines.make(index, out); };
  // A level holds up to thousands of transitions: a few levels per task,
  // more where levels have few transitions (about 2048 lines a task). The
  // test for a write error follows each level's block.
  const std::size_t transitions = std::max<std::size_t>(state.transitionStore.size(), 1);
  const std::size_t levelsPerTask = std::max<std::size_t>(16, levels.size() * 2048 / transitions);
  common::progressBegin("lineprep: writing TRANS.DAT", levels.size());
  writeInOrder(levels.size(), levelsPerTask, makeBlock, file, kTransWriteError,
               [](std::size_t done) { common::progressUpdate(done); });
  common::progressEnd();
  closeChecked(file);
}

}  // namespace lineprep
