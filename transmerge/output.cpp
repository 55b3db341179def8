#include "transmerge/output.h"

#include <algorithm>

#include "common/numbers.h"
#include "common/text.h"

namespace transmerge {
namespace {

using common::formatFixed;
using common::formatInteger;
using common::RealClass;

}  // namespace

std::string designation(const LevelStore& store, const MergeLevel& level, bool namesMode) {
  const std::string term(level.term, 5);
  std::string text = store.configName(level);
  if (namesMode) {
    text += ' ';
    text += term;
  } else {
    text += '(';
    text += term.substr(0, 2);
    text += ") ";
    text += term.substr(2, 3);
  }
  return common::cutToCapacity(text, 11);
}

void writeTransOutput(LevelStore& store, const std::vector<int32_t>& order, bool namesMode,
                      common::TextWriter& out) {
  auto& levels = store.levels;
  std::string line;
  for (const int32_t index : order) {
    MergeLevel& level = levels[static_cast<std::size_t>(index)];
    if (level.newNumber == 0) continue;

    line = "$";
    line += formatInteger(level.newNumber, 5);
    line += "    J=";
    line += formatFixed(static_cast<long double>(level.twoJPlusOne - 1LL) / 2, 4, 1, RealClass::Extended);
    line += common::formatText(designation(store, level, namesMode), 13);
    line += formatFixed(level.energy, 13, 3, RealClass::Extended);
    line += level.marked ? " * " : "   ";
    out.writeLine(line);

    // Highest lower-level energy first; equal energies keep their order.
    std::stable_sort(level.transitions.begin(), level.transitions.end(),
                     [&levels](const MergeTransition& a, const MergeTransition& b) {
                       return levels[static_cast<std::size_t>(a.lowerLevel)].energy >
                              levels[static_cast<std::size_t>(b.lowerLevel)].energy;
                     });

    for (const MergeTransition& transition : level.transitions) {
      const MergeLevel& lower = levels[static_cast<std::size_t>(transition.lowerLevel)];
      if (lower.newNumber == 0) continue;
      line = "+";
      line += formatInteger(lower.newNumber, 5);
      line += formatFixed(transition.strength, 6, 0, RealClass::Extended);
      line += formatFixed(lower.energy, 12, 3, RealClass::Extended);
      line += lower.marked ? " *" : "  ";
      line += "         .000";
      line += formatInteger(transition.idNumber1, 6);
      line += formatFixed(transition.idValue1, 12, 3, RealClass::Extended);
      line += "       .000";
      line += formatInteger(transition.idNumber2, 6);
      line += "   ";
      out.writeLine(line);
    }
  }
}

}  // namespace transmerge
