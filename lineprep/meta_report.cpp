// The META report: the metastable levels and the kept transitions down from
// them.
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "lineprep/export.h"
#include "lineprep/level_format.h"
#include "lineprep/reduced_list.h"

namespace lineprep {
namespace {

// Written into the reduced line list, whose transition lines it titles.
constexpr const char* kReducedListHeader =
    "          1st level                   2nd level         LAMBDA(A) GA(SEC-1)";

}  // namespace

void writeMetaReport(State& state) {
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

  // The transitions down from metastable levels, marked in store order
  // (the list runs by energy).
  std::vector<uint8_t> fromMetastable(state.transitionStore.size());
  for (std::size_t id = 0; id < fromMetastable.size(); ++id) {
    const LevelId upper = state.transitionStore[id].upper;
    fromMetastable[id] = upper != kNoLevel && metastable(upper);
  }
  writeTransitionLines(state, file, &fromMetastable);
}

}  // namespace lineprep
