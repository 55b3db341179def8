// Run-time faults and the end of a run.
#pragma once

#include <string>

namespace common {

// What the program is doing, named in "Runtime error NNN at WHERE.".
// Programs keep it current, e.g. "eavshift, line 12".
void setFaultLocation(std::string where);
const std::string& faultLocation();

// Writes "Runtime error NNN at WHERE." to standard output, closes the open
// files and ends the process with exit code `code` (200, 205, 207).
[[noreturn]] void runtimeFault(int code);

// Ends the run: console output is passed on, open output files are flushed
// and closed, the terminal is restored, and the process exits with `code`.
[[noreturn]] void endRun(int code);

// The message and exit code given when an allocation fails (a failed
// allocation is the old platform's lack of free memory). Default:
// "Insufficient memory." with a bell, exit code 1.
void setOutOfMemoryMessage(std::string message);

// Functions run by endRun before the process exits (flushing files).
using ExitHook = void (*)();
void addExitHook(ExitHook hook);

}  // namespace common
