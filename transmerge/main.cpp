// transmerge: carries the classification fields and level marks of an OLD
// TRANS file over to a NEW one through a combined levels table, and writes
// the merged TRANS output file.
#include <malloc.h>

#include <string>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/startup.h"
#include "transmerge/inputs.h"
#include "transmerge/levels.h"
#include "transmerge/output.h"
#include "transmerge/trans.h"
#include "transmerge/usage_text.h"

namespace {

// The blocks that the stages read, decode and render into come and go in
// like sizes: freed ones stay with the allocator for the next ones, rather
// than going back to the system and coming back as new pages to fault in.
void keepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemory();
  common::startProgram(argc, argv, kTransmergeUsage, common::InterruptStyle::EchoCaret);
  using namespace transmerge;
  common::setOutOfMemoryMessage(std::string("Insufficient memory.") + common::kBell);

  static Inputs inputs;
  obtainInputs(inputs);

  static LevelStore store;
  common::consoleWriteLine("Reading levels data...");
  store.readTable(inputs.table, inputs.namesMode);
  inputs.table.close();
  common::consoleWriteLine("done.");

  common::consoleWriteLine("Reading NEW TRANS file...");
  readNewTrans(store, inputs.newTrans);
  common::consoleWriteLine("done.");

  common::consoleWriteLine("Reading OLD TRANS file...");
  readOldTrans(store, inputs.oldTrans);
  common::consoleWriteLine("done.");

  if (store.levels.empty()) common::failWithBell("No levels found.");

  common::consoleWrite("Sorting levels...");
  const std::vector<int32_t> order = store.orderByNewNumber();
  common::consoleWriteLine("done.");

  common::consoleWrite("Writing to the output files...");
  common::setFaultLocation("transmerge, TRANS output file");
  writeTransOutput(store, order, inputs.namesMode, inputs.output.writer());
  // An output that replaces an input is put in place here, complete.
  inputs.output.close();
  if (common::takeIoError() != 0) {
    common::consoleWriteLine();
    common::failWithBell("Error closing TRANS output file.");
  }
  common::consoleWriteLine("done.");

  common::consoleWriteLine("Ok.");
  common::endRun(0);
}
