// The opening of every program's run.
#pragma once

#include "common/console.h"
#include "common/usage.h"

namespace common {

// In this order: answers --help and --version (exit code 0), refuses a
// mistyped option (exit code 1), both before anything is read or written;
// then sets up the console (initConsole) and names the program as the
// location of a run-time fault.
void startProgram(int argc, char** argv, const ProgramUsage& usage, InterruptStyle style);

}  // namespace common
