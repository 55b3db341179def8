// The META report: the metastable levels and the kept transitions down from
// them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/workers.h"
#include "lineprep/export.h"
#include "lineprep/level_format.h"
#include "lineprep/reduced_list.h"

namespace lineprep {
namespace {

// Written into the reduced line list, whose transition lines it titles.
constexpr const char* kReducedListHeader =
    "          1st level                   2nd level         LAMBDA(A) GA(SEC-1)";

// The transitions down from metastable levels, marked by TransitionId (the
// list runs by energy, the records lie in file order); the store is walked
// in runs on the shared threads.
std::vector<uint8_t> transitionsFromMetastableLevels(const State& state) {
  std::vector<uint8_t> metastableLevel(state.levelStore.size());
  for (LevelId id = 0; id < metastableLevel.size(); ++id) {
    metastableLevel[id] = exceedsMetastableLifetime(state.params, state.level(id).lifetime);
  }
  const std::vector<Transition>& store = state.transitionStore;
  std::vector<uint8_t> marked(store.size());
  constexpr std::size_t kPerTask = 65536;
  common::sharedPool().run((store.size() + kPerTask - 1) / kPerTask, [&](std::size_t task) {
    const std::size_t end = std::min(store.size(), (task + 1) * kPerTask);
    for (std::size_t id = task * kPerTask; id < end; ++id) {
      const LevelId upper = store[id].upper;
      marked[id] = upper != kNoLevel && metastableLevel[upper];
    }
  });
  return marked;
}

}  // namespace

void writeMetaReport(State& state, const TransitionLines& lines) {
  const long double threshold = state.params.metastableLifetime;
  auto metastable = [&](LevelId id) { return exceedsMetastableLifetime(state.params, state.level(id).lifetime); };
  common::setFaultLocation("lineprep, META report");

  // A failed create leaves its error pending; the first test below reports it.
  common::TextWriter file;
  file.create(common::fixedName("meta"));
  file.writeLine("Metastable levels: LFT>=" +
                 common::formatScientific(threshold, 9, common::RealClass::Extended));
  long long position = 0;
  for (LevelId id : state.levels) {
    ++position;
    if (!metastable(id)) continue;
    file.writeLine(shortLevelLine(state, state.level(id), position));
    common::failOnIoError(kFileWriteError);
  }
  // N is rounded only here, after the level lines: a factor beyond the
  // integer range faults with line 1 and the level lines already written.
  const std::string factor =
      common::formatInteger(common::roundToInteger(state.params.metastableScaling, common::RealClass::Extended), 0);
  file.writeLine();
  file.writeLine("Transitions down from metasteble levels: gA is multiplied by " + factor);
  file.writeLine(std::string(55, ' ') + "Lambda (A) gA*" + factor + " (s-1)");
  common::failOnIoError("Error creating META file.");

  state.params.reducedFile.writeLine(kReducedListHeader);

  const std::vector<uint8_t> fromMetastable = transitionsFromMetastableLevels(state);
  writeTransitionLines(state, lines, file, &fromMetastable);
}

void writeMetaReport(State& state) { writeMetaReport(state, TransitionLines(state)); }

}  // namespace lineprep
