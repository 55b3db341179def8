// ENLEV.DAT and TRANS.DAT, the two files LINEMATCH reads.
#include <cmath>
#include <string>

#include "common/console.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "lineprep/export.h"
#include "lineprep/level_format.h"

namespace lineprep {
namespace {

using common::RealClass;

const std::string kWriteError = std::string("File write error. May be, insufficient space on disk.") + common::kBell;
const std::string kCloseError = std::string("Error closing file. May be, insufficient space on disk.") + common::kBell;
const std::string kTransWriteError = std::string("Error writing to file.") + common::kBell;

// The four classification fields, filled outside lineprep.
constexpr const char* kEmptyClassification = "     0        .000       .000     0   ";

std::string fixed(long double value, int width, int decimals) {
  return common::formatFixed(value, width, decimals, RealClass::Extended);
}

long double experimentalWavenumber(const Level& level) {
  return std::fabs(static_cast<long double>(level.expEnergy)) * 1000.0L;
}

void closeChecked(common::TextWriter& file) {
  file.close();
  if (common::takeIoError() != 0) common::failWith(kCloseError);
}

}  // namespace

void writeEnlev(State& state, common::TextWriter& file) {
  int32_t count = 0;
  for (LevelId id : state.levels) {
    Level& level = state.level(id);
    level.number = ++count;
    file.writeLine(longLevelLine(state, level));
    if (common::takeIoError() != 0) common::failWith(kWriteError);
  }
  closeChecked(file);
}

void writeTrans(State& state, common::TextWriter& file) {
  long long position = 0;
  std::string line;
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    const long double upperEnergy = std::fabs(static_cast<long double>(level.expEnergy));
    line = "$";
    line += common::formatInteger(++position, 5);
    line += "    J=";
    line += formatJ(level);
    line += "  ";
    line += designation(state, level);
    line += fixed(upperEnergy * 1000.0L, 13, 3);
    line += ' ';
    line += experimentalMark(level);
    line += ' ';
    file.writeLine(line);
    for (TransitionId t : level.transitions) {
      const Transition& transition = state.transition(t);
      if (!(static_cast<long double>(transition.strength) >= 1e-10L)) continue;
      const Level& lower = state.level(transition.lower);
      const long double lowerEnergy = std::fabs(static_cast<long double>(lower.expEnergy));
      line = "+";
      line += common::formatInteger(lower.number, 5);
      line += fixed(transition.strength, 6, 0);
      line += fixed(experimentalWavenumber(lower), 12, 3);
      line += ' ';
      line += experimentalMark(lower);
      line += fixed((upperEnergy - lowerEnergy) * 1000.0L, 13, 3);
      line += kEmptyClassification;
      file.writeLine(line);
    }
    if (common::takeIoError() != 0) common::failWith(kTransWriteError);
  }
  closeChecked(file);
}

}  // namespace lineprep
