/*
 * Chains the shared opening steps over one command line, then copies the program's name from usage
 * for fault reports.
 */
#include "common/startup.h"

#include <string>

#include "common/faults.h"

namespace common {

void startProgram(int argc, char** argv, const ProgramUsage& usage, InterruptStyle style) {
  answerInfoRequest(argc, argv, usage);
  refuseMistypedOption(argc, argv, usage);
  initConsole(argc, argv, style);
  setFaultLocation(std::string(usage.name));
}

}  // namespace common
