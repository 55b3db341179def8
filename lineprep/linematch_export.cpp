// ENLEV.DAT and TRANS.DAT, the two files LINEMATCH reads.
#include <cmath>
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

constexpr const char* kWriteError = "File write error. May be, insufficient space on disk.";
constexpr const char* kCloseError = "Error closing file. May be, insufficient space on disk.";
constexpr const char* kTransWriteError = "Error writing to file.";

// The four classification fields, filled outside lineprep.
constexpr const char* kEmptyClassification = "     0        .000       .000     0   ";

std::string fixed(long double value, int width, int decimals) {
  return common::formatFixed(value, width, decimals, RealClass::Extended);
}

// |expEnergy| in cm-1 (energies are held in thousands of cm-1).
long double experimentalEnergy(const Level& level) {
  return std::fabs(static_cast<long double>(level.expEnergy)) * 1000.0L;
}

void closeChecked(common::TextWriter& file) {
  file.close();
  common::failOnIoError(kCloseError);
}

}  // namespace

void writeEnlev(State& state, common::TextWriter& file) {
  int32_t count = 0;
  for (LevelId id : state.levels) {
    Level& level = state.level(id);
    level.number = ++count;
    file.writeLine(longLevelLine(state, level));
    common::failOnIoError(kWriteError);
  }
  closeChecked(file);
}

void writeTrans(State& state, common::TextWriter& file) {
  // The lower-level fields of a transition line depend on the level alone:
  // made once per level, not once per transition.
  std::vector<std::string> lowerNumber(state.levelStore.size());
  std::vector<std::string> lowerEnergy(state.levelStore.size());
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    lowerNumber[id] = common::formatInteger(level.number, 5);
    lowerEnergy[id] = fixed(experimentalEnergy(level), 12, 3) + ' ' + experimentalMark(level);
  }
  const std::vector<LevelId>& levels = state.levels;
  auto makeBlock = [&](std::size_t index, ItemLines& out) {
    const Level& level = state.level(levels[index]);
    const long double upperEnergy = experimentalEnergy(level);
    std::string& line = out.text();
    line += '$';
    common::appendInteger(line, static_cast<long long>(index) + 1, 5);
    line += "    J=";
    line += formatJ(level);
    line += "  ";
    line += designation(state, level);
    common::appendFixed(line, upperEnergy, 13, 3, RealClass::Extended);
    line += ' ';
    line += experimentalMark(level);
    line += ' ';
    out.end();
    for (TransitionId t : level.transitions) {
      const Transition& transition = state.transition(t);
      if (!writtenToTrans(transition)) continue;
      const LevelId lower = transition.lower;
      line += '+';
      line += lowerNumber[lower];
      common::appendFixed(line, transition.strength, 6, 0, RealClass::Extended);
      line += lowerEnergy[lower];
      common::appendFixed(line, upperEnergy - experimentalEnergy(state.level(lower)), 13, 3, RealClass::Extended);
      line += kEmptyClassification;
      out.end();
    }
  };
  // A level holds up to thousands of transitions: a few levels per task.
  // The test for a write error follows each level's block.
  common::progressBegin("lineprep: writing TRANS.DAT", levels.size());
  writeInOrder(levels.size(), 16, makeBlock, file, kTransWriteError,
               [](std::size_t done) { common::progressUpdate(done); });
  common::progressEnd();
  closeChecked(file);
}

}  // namespace lineprep
