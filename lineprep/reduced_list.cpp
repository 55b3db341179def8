/*
 * Formats one text line per transition of the reduced list and writes the lines in list order. The
 * constructor of the line writer first renders each listed level's energy and label, so that
 * making a line is mostly copying two ready pieces and formatting two numbers. Worker threads make
 * the lines through writeInOrder, while the calling thread alone writes, reports progress and
 * closes the file.
 */
#include "lineprep/reduced_list.h"

#include <cmath>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "common/text.h"
#include "lineprep/export.h"

namespace lineprep {

namespace {

using common::RealClass;

// Configuration name, "(", parent term, ")", term, then J in 4 with 1 decimal.
void appendLevelLabel(std::string& label, const State& state, const Level& level) {
  // An index outside 1 to 100, or an empty slot, adds no name; the label then starts at the
  // parenthesis.
  if (level.configIndex >= 1 && level.configIndex <= 100) {
    label += state.configTable.slots[static_cast<std::size_t>(level.configIndex)].value_or("");
  }
  label += "(" + common::columns(level.term, 1, 2) + ")" + common::columns(level.term, 3, 3);
  common::appendFixed(label, (static_cast<long double>(level.twoJPlusOne) - 1.0L) / 2.0L, 4, 1, RealClass::Extended);
}

}  // namespace

TransitionLines::TransitionLines(const State& state)
    : state_(state), fields_(state.levelStore.size()), levelPart_(state.levelStore.size()) {
  levelPart_.setAll(state.levels, [&](LevelId id, std::string& text) {
    const Level& level = state.level(id);
    fields_[id] = {levelEnergy(level), experimentalMark(level), metastableMark(state, level)};
    common::appendFixed(text, levelEnergy(level), 10, 3, RealClass::Extended);
    text += ' ';
    appendLevelLabel(text, state, level);
  });
}

void TransitionLines::make(TransitionId id, ItemLines& out) const {
  const Transition& t = state_.transition(id);
  // Tested before the gap, so a weak transition between equal energies raises no fault.
  if (t.strength < 0.1f) return;
  const LevelFields& upper = fields_[t.upper];
  const LevelFields& lower = fields_[t.lower];
  const long double gap = std::fabs(upper.energy - lower.energy);
  // Only recorded here, on a worker; writeAll raises it after writing the lines of earlier items.
  if (gap == 0.0L) return out.fault(200);
  // Room for the two numbers at any width they may take.
  char* at = out.line(levelPart_.size(t.lower) + levelPart_.size(t.upper) + 2 + 2 * common::fieldRoom(11));
  // The pieces must go in left to right: put may copy a full 32-byte block, and what follows
  // overwrites the surplus.
  at = levelPart_.put(at, t.lower);
  at[0] = ' ';
  at[1] = '-';
  at = levelPart_.put(at + 2, t.upper);
  at = common::putFixed(at, 100000.0L / gap, 11, 3, RealClass::Extended);
  at = common::putFixed(at, t.strength, 7, 0, RealClass::Extended);
  at[0] = ' ';
  at[1] = t.doubtful ? '?' : ' ';
  at[2] = lower.experimental;
  at[3] = upper.experimental;
  at[4] = upper.metastable;
  out.end(at + 5);
}

void writeTransitionLines(State& state, const TransitionLines& lines, common::TextWriter& file,
                          const std::vector<uint8_t>* keep) {
  const std::vector<TransitionId>& list = state.reducedTransitions;
  writeInOrder(
      list.size(), 8192,
      [&](std::size_t i, ItemLines& out) {
        auto kept = [&](std::size_t at) { return !keep || (*keep)[list[at]]; };
        // The list runs by energy, the records lie in file order: the ones
        // to write are fetched ahead.
        if (i + 16 < list.size() && kept(i + 16)) __builtin_prefetch(&state.transition(list[i + 16]));
        // A skipped entry makes no line but still counts as an item.
        if (kept(i)) lines.make(list[i], out);
      },
      file, kFileWriteError, [&](std::size_t done) {
        if (!keep) common::progressUpdate(done);  // the reduced list
      });
  file.close();
  common::failOnIoError(kFileCloseError);
}

void writeReducedList(State& state, const TransitionLines& lines) {
  common::setFaultLocation("lineprep, reduced line list");
  writeTransitionLines(state, lines, state.params.reducedFile);
}

}  // namespace lineprep
