#include "lineprep/reduced_list.h"

#include <cmath>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/text.h"

namespace lineprep {
namespace {

using common::RealClass;

std::string fixed(long double value, int width, int decimals) {
  return common::formatFixed(value, width, decimals, RealClass::Extended);
}

// Configuration name, "(", parent term, ")", term, then J in 4 with 1 decimal.
std::string levelLabel(const State& state, const Level& level) {
  std::string label;
  if (level.configIndex >= 1 && level.configIndex <= 100) {
    label = state.configTable.slots[static_cast<std::size_t>(level.configIndex)].value_or("");
  }
  label += "(" + common::columns(level.term, 1, 2) + ")" + common::columns(level.term, 3, 3);
  label += fixed((static_cast<long double>(level.twoJPlusOne) - 1.0L) / 2.0L, 4, 1);
  return label;
}

}  // namespace

void writeTransitionLine(const State& state, common::TextWriter& file, TransitionId id) {
  const Transition& t = state.transition(id);
  if (t.strength < 0.1f) return;
  const Level& upper = state.level(t.upper);
  const Level& lower = state.level(t.lower);
  const long double upperEnergy = levelEnergy(upper);
  const long double lowerEnergy = levelEnergy(lower);
  const long double gap = std::fabs(upperEnergy - lowerEnergy);
  if (gap == 0.0L) common::runtimeFault(200);
  const Parameters& p = state.params;
  std::string line = fixed(lowerEnergy, 10, 3) + " " + levelLabel(state, lower) + " -" + fixed(upperEnergy, 10, 3) +
                     " " + levelLabel(state, upper) + fixed(100000.0L / gap, 11, 3) + fixed(t.strength, 7, 0) + " ";
  line += t.doubtful ? '?' : ' ';
  line += lower.expEnergy >= 0.0f ? '*' : ' ';
  line += upper.expEnergy >= 0.0f ? '*' : ' ';
  line += (upper.lifetime >= p.metastableLifetime && p.metastableScaling > 1.0f) ? 'M' : ' ';
  file.writeLine(line);
  if (common::takeIoError() != 0) {
    common::failWith(std::string("File write error. May be, insufficient space on disk.") + common::kBell);
  }
}

void writeReducedList(State& state) {
  common::setFaultLocation("lineprep, reduced line list");
  common::TextWriter& file = state.params.reducedFile;
  for (TransitionId id : state.reducedTransitions) writeTransitionLine(state, file, id);
  file.close();
  if (common::takeIoError() != 0) {
    common::failWith(std::string("Error closing file. May be, insufficient space on disk.") + common::kBell);
  }
}

}  // namespace lineprep
