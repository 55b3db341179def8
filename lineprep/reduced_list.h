// The reduced line list and its transition line writer.
#pragma once

#include <string>
#include <vector>

#include "lineprep/model.h"

namespace lineprep {

// The transition line writer. The level fields of a line depend on the
// level alone and are made once per level.
class TransitionLines {
 public:
  explicit TransitionLines(const State& state);

  // Writes one transition line (nothing for a strength below 0.1) and tests
  // for a write error after it ("File write error. ..." and exit code 1).
  void write(common::TextWriter& file, TransitionId id);

 private:
  const State& state_;
  std::vector<std::string> lowerPart_;  // energy, blank, label
  std::vector<std::string> upperPart_;  // " -", energy, blank, label
  std::string line_;
};

// Writes every entry of reducedTransitions to the reduced line-list file and
// closes it.
void writeReducedList(State& state);

}  // namespace lineprep
