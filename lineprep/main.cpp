// lineprep: from RCG's levels and transitions listings to the reduced line
// list and, on request, the LINEMATCH files.
#include <string>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "common/startup.h"
#include "common/text.h"
#include "lineprep/export.h"
#include "lineprep/levels_reader.h"
#include "lineprep/parameters.h"
#include "lineprep/reduced_list.h"
#include "lineprep/transitions.h"
#include "lineprep/usage_text.h"

namespace {

using common::consoleWrite;
using common::consoleWriteLine;

std::string scientific(float value) { return common::formatScientific(value, 10, common::RealClass::Extended); }

// Creates one of the LINEMATCH files, stopping the run when that fails.
void createExportFile(common::TextWriter& file, const char* dosName, const char* failure) {
  // Drops an error still pending from earlier work, so that the check after the create reports
  // only this file's failure under its own message.
  common::clearIoError();
  file.create(common::fixedName(dosName));
  common::failOnIoError(failure);
}

}  // namespace

// Runs the stages in a fixed order on one State: read and sort the levels, analyse the
// transitions, reduce them, write the reduced list, then export if the user agrees. Each stage
// relies on what the ones before it left in the State.
int main(int argc, char** argv) {
  common::startProgram(argc, argv, kLineprepUsage, common::InterruptStyle::EchoCaret);
  using namespace lineprep;

  State state;
  readParameters(state);
  // Only a starting capacity: both lists grow past 500.
  state.levels.reserve(500);
  state.reducedTransitions.reserve(500);
  state.metastableLevelCount = 0;
  state.minLifetime = 1e20f;
  state.maxGA = 0.0f;

  readLevels(state, state.params.levelsFile);
  state.params.levelsFile.close();
  // An error from closing the input is dropped here, otherwise the next failOnIoError would report
  // it under an unrelated message.
  common::clearIoError();

  consoleWrite("Sorting levels...");
  // Has to come before the analysis, whose level index keeps its candidates in level-list order,
  // by decreasing calcEnergy.
  sortLevels(state);
  consoleWriteLine("done.");
  consoleWriteLine();

  consoleWriteLine("Analyzing...");
  TransitionScan scan;
  analyseTransitions(state, scan);
  state.params.transitionsFile.close();
  common::clearIoError();
  consoleWriteLine("done.");

  // The error file is created at the first designation problem, so an open one means at least one
  // was found. The run then ends with code 1, before any reduction.
  if (scan.matcher.errorFileOpen) {
    consoleWriteLine("Some errors in level designations were detected.");
    consoleWriteLine("See file LINEPREP.ERR for detailes.");
    scan.matcher.errorFile.close();
    common::failOnIoError("Error closing the error file.");
    common::endRun(1);
  }

  const Parameters& p = state.params;
  consoleWriteLine();
  consoleWriteLine("Max. gA            =" + scientific(state.maxGA) + " sec-1");
  consoleWriteLine("Min. rad. lifetime =" + scientific(state.minLifetime) + "sec");
  // The factor must exceed 1.0: at exactly 1.0 no count is printed, and no META report is written
  // below.
  if (asksMetastableScaling(p)) {
    consoleWriteLine(common::formatInteger(state.metastableLevelCount, 0) + " metastable levels found.");
  }
  consoleWriteLine();

  state.metastableTransitionCount = 0;
  consoleWriteLine("Reducing transitions file...");
  reduceTransitions(state);
  // The sort and the writing share one progress line, counted by the
  // entries of the reduced list written.
  common::progressBegin("lineprep: reducing the transitions", state.reducedTransitions.size());
  sortReducedTransitions(state);
  {
    // The META report and the reduced list write the same transition lines.
    const TransitionLines lines(state);
    // Must precede writeReducedList, because the report also puts the column header into the
    // reduced list, above the transition lines it titles.
    if (asksMetastableScaling(p) && state.metastableTransitionCount != 0) writeMetaReport(state, lines);
    writeReducedList(state, lines);
  }
  common::progressEnd();
  consoleWriteLine("done.");

  consoleWrite("Convert to LINEMATCH [Y/N]? ");
  char answer = 0;
  // Other keys are ignored without an echo; a lower-case y or n counts too.
  while (answer != 'Y' && answer != 'N') {
    answer = common::upperCase(static_cast<char>(common::consoleReadKeyOrInterrupt()));
  }
  consoleWriteLine(std::string(1, answer));
  if (answer == 'N') common::endRun(0);

  common::setFaultLocation("lineprep, LINEMATCH export");
  consoleWrite("Sorting transitions...");
  sortLevelTransitions(state);
  consoleWriteLine("done.");

  if (p.removeUnconnected) {
    state.removedLevelCount = 0;
    consoleWrite("Removing unconnected levels...");
    // Has to run before writeEnlev numbers the list: with the second of three levels removed, the
    // third becomes number 2 and the numbers stay without gaps.
    removeUnconnectedLevels(state);
    consoleWriteLine("done. " + common::formatInteger(state.removedLevelCount, 0) + " levels are removed.");
  }

  common::TextWriter enlev;
  createExportFile(enlev, "enlev.dat", "Error creating ENLEV.DAT file.");
  consoleWriteLine("Writing levels to ENLEV.DAT...");
  writeEnlev(state, enlev);
  consoleWriteLine("done.");

  common::TextWriter trans;
  createExportFile(trans, "trans.dat", "Error creating TRANS.DAT file.");
  consoleWriteLine("Writing trans. probabilities to TRANS.DAT...");
  // Needs writeEnlev first: the transition lines print the level numbers assigned there, while the
  // "$" lines print list position plus one. Both agree only while the list keeps its order.
  writeTrans(state, trans);
  consoleWriteLine("done.");

  if (p.hasConfJEFile) {
    consoleWriteLine("Creating levels file sorted by CONF-J-E order...");
    // Comes last because it reorders state.levels but leaves the numbers alone, so its lines still
    // show the ENLEV.DAT numbers.
    writeConfJE(state);
  }
  consoleWriteLine("done.");
  consoleWriteLine();

  // The level store owns every level and transition; the reduced list only
  // refers to them.
  state.reducedTransitions.clear();
  state.levels.clear();
  state.transitionStore.clear();
  state.levelStore.clear();

  consoleWriteLine("Ok.");
  common::endRun(0);
}
