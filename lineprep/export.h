// The stages after the LINEMATCH question, the META report and the shared
// level formats.
#pragma once

#include <string>

#include "lineprep/model.h"

namespace lineprep {

// A failed write and a failed close of the files written after the
// analysis (with the bell).
inline constexpr const char* kFileWriteError = "File write error. May be, insufficient space on disk.";
inline constexpr const char* kFileCloseError = "Error closing file. May be, insufficient space on disk.";

// Sorts every level's transitions by the lower level's calcEnergy, highest
// first.
void sortLevelTransitions(State& state);

// Removes the levels that no kept transition connects; counts them in
// state.removedLevelCount.
void removeUnconnectedLevels(State& state);

// Numbers the levels and writes ENLEV.DAT (file already created), then
// closes it.
void writeEnlev(State& state, common::TextWriter& file);
// Writes TRANS.DAT (file already created), then closes it.
void writeTrans(State& state, common::TextWriter& file);

// Sorts the levels in CONF-J-E order and writes the CONF-J-E file, then
// closes it.
void writeConfJE(State& state);

// Writes the META report (the caller has checked its condition); also puts
// the column header line into the reduced line list. Its transition lines
// are made by `lines` (made here when not given).
class TransitionLines;
void writeMetaReport(State& state, const TransitionLines& lines);
void writeMetaReport(State& state);

// Designation of a level, at most 11 characters.
std::string designation(const State& state, const Level& level);
// "*" when expEnergy >= 0, else a blank.
char experimentalMark(const Level& level);
// "M" when the level is marked metastable (marksMetastable).
char metastableMark(const State& state, const Level& level);

}  // namespace lineprep
