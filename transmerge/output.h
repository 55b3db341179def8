// The TRANS output file: the levels in new-number order, each followed by its
// transitions, highest lower-level energy first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/textfile.h"
#include "transmerge/levels.h"

namespace transmerge {

// Configuration name, then the term, cut to 11 characters.
std::string designation(const LevelStore& store, const MergeLevel& level, bool namesMode);

// Writes every level of `order` that has a new number, each followed by its
// transitions in order of lower-level energy; the text is rendered in chunks
// on the processors there are and written in order. Write errors show when
// the file is closed.
void writeTransOutput(LevelStore& store, const std::vector<int32_t>& order, bool namesMode,
                      common::TextWriter& out);

}  // namespace transmerge
