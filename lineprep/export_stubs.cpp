// Placeholder until the export stages are built.
#include "common/console.h"
#include "lineprep/export.h"

namespace lineprep {

void sortLevelTransitions(State&) {}
void removeUnconnectedLevels(State&) {}
// Neither writes to the file nor closes it.
void writeEnlev(State&, common::TextWriter&) {}
void writeTrans(State&, common::TextWriter&) {}
void writeConfJE(State&) {}
void writeMetaReport(State&) {}
// level_format.cpp defines this function and the two marks below as well, so a program can link
// only one of the two files.
std::string designation(const State&, const Level&) { return {}; }
char experimentalMark(const Level&) { return ' '; }
char metastableMark(const State&, const Level&) { return ' '; }

}  // namespace lineprep
