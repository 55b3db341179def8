// The reduced line list and its transition line writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lineprep/model.h"
#include "lineprep/ordered_lines.h"

namespace lineprep {

// The transition line writer. The level fields of a line depend on the
// level alone and are made once per level.
class TransitionLines {
 public:
  explicit TransitionLines(const State& state);

  // Makes the transition line of `id` (none for a strength below 0.1; a
  // zero energy gap is the division fault 200). Safe on several threads.
  void make(TransitionId id, ItemLines& out) const;

 private:
  // What a line takes from each of its levels, indexed by LevelId.
  struct LevelFields {
    long double energy = 0;  // levelEnergy
    char experimental = ' ';
    char metastable = ' ';
  };
  const State& state_;
  std::vector<LevelFields> fields_;
  LevelTexts levelPart_;  // energy, blank, label
};

// Writes the transition lines of the entries of reducedTransitions (only
// those marked in `keep`, by TransitionId, when it is given) to `file`, in
// list order, and closes it; a failed close ends the run with "Error
// closing file. May be, insufficient space on disk." (bell).
void writeTransitionLines(State& state, const TransitionLines& lines, common::TextWriter& file,
                          const std::vector<uint8_t>* keep = nullptr);

// Writes every entry of reducedTransitions to the reduced line-list file and
// closes it.
void writeReducedList(State& state, const TransitionLines& lines);

}  // namespace lineprep
