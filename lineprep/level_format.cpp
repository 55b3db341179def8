/*
 * Builds the text lines that describe a level in the output files. longLevelLine and
 * shortLevelLine each put their own number and energy columns first, then share appendTail for J,
 * designation, metastable mark and lifetime. The fields are simply appended in order, so a changed
 * width shifts every column after it.
 */
#include "lineprep/level_format.h"

#include <cmath>

#include "common/numbers.h"
#include "common/text.h"
#include "lineprep/export.h"

namespace lineprep {
namespace {

using common::RealClass;

std::string fixed(long double value, int width, int decimals) {
  return common::formatFixed(value, width, decimals, RealClass::Extended);
}

// "  J=", J, " /", the designation, "/   ", the metastable mark and the
// lifetime when it lies above the threshold: the tail of both level lines.
void appendTail(std::string& line, const State& state, const Level& level) {
  line += "  J=";
  line += formatJ(level);
  line += " /";
  line += designation(state, level);
  line += "/   ";
  line += metastableMark(state, level);
  if (exceedsMetastableLifetime(state.params, level.lifetime)) {
    line += common::formatScientific(level.lifetime, 10, RealClass::Extended);
  }
}

}  // namespace

// Slot 3 gives -3 and slot 98 gives 3, so the sign tells the two groups apart.
int configNumber(int slot) { return slot <= 50 ? -slot : 101 - slot; }

std::string formatJ(const Level& level) {
  return fixed((static_cast<long double>(level.twoJPlusOne) - 1.0L) / 2.0L, 4, 1);
}

// With names, 5 characters, a blank and a term of 5 just fill the 11 allowed; an empty or invalid
// slot leaves the name out. Otherwise slot 3 with term "abc" gives "-3 (ab) c", the number being
// filled to 3 so that the bracket keeps its column.
std::string designation(const State& state, const Level& level) {
  std::string text;
  if (state.params.configNaming) {
    const int slot = level.configIndex;
    if (slot >= 1 && slot <= 100 && state.configTable.slots[slot]) text = *state.configTable.slots[slot];
    text += ' ';
    text += level.term;
  } else {
    text = common::formatInteger(configNumber(level.configIndex), 0);
    if (text.size() < 3) text.append(3 - text.size(), ' ');
    text += '(';
    text += common::columns(level.term, 1, 2);
    text += ") ";
    text += common::columns(level.term, 3, 3);
  }
  return common::cutToCapacity(text, 11);
}

// The sign of expEnergy is the flag: parseLevelLine stores a negative value for a level without a
// usable experimental energy, which is why the line builders print the absolute value.
char experimentalMark(const Level& level) { return level.expEnergy >= 0.0f ? '*' : ' '; }

char metastableMark(const State& state, const Level& level) {
  return marksMetastable(state.params, level.lifetime) ? 'M' : ' ';
}

std::string longLevelLine(const State& state, const Level& level) {
  const bool experimental = level.expEnergy >= 0.0f;
  const float uncertainty = experimental ? state.params.expUncertainty : state.params.thUncertainty;
  // Energies are held in thousands of cm-1; the files give cm-1.
  const long double exp = std::fabs(static_cast<long double>(level.expEnergy));
  const long double calc = level.calcEnergy;
  std::string line;
  line.reserve(96);
  line += common::formatInteger(level.number, 3);
  line += fixed(calc * 1000.0L, 12, 3);
  line += fixed(uncertainty, 12, 3);
  line += fixed(exp * 1000.0L, 12, 3);
  line += ' ';
  line += experimentalMark(level);
  // For a level read with calcEnergy 12.5 and no experimental energy, expEnergy is -12.5, so the
  // difference printed is 0.
  line += fixed((exp - calc) * 1000.0L, 12, 3);
  appendTail(line, state, level);
  return line;
}

std::string shortLevelLine(const State& state, const Level& level, long long number) {
  std::string line;
  line.reserve(72);
  line += common::formatInteger(number, 3);
  line += fixed(std::fabs(static_cast<long double>(level.expEnergy)) * 1000.0L, 12, 3);
  line += ' ';
  line += experimentalMark(level);
  appendTail(line, state, level);
  return line;
}

}  // namespace lineprep
