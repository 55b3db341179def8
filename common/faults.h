// Run-time faults, failed allocations and the end of a run.
#pragma once

#include <new>
#include <string>
#include <string_view>

namespace common {

// What the program is doing, named in "Runtime error NNN at WHERE.".
// Programs keep it current, e.g. "eavshift, line 12".
void setFaultLocation(std::string where);
const std::string& faultLocation();

// Writes "Runtime error NNN at WHERE." to standard output, closes the open
// files and ends the process with exit code `code` (200, 205, 207).
[[noreturn]] void runtimeFault(int code);

// Ends the run: console output is passed on, the exit hooks run (open output
// files are flushed and closed, temporary files removed, the terminal
// restored), and the process exits with `code`. Only the first thread to
// get here ends the run; any other waits for the process to end.
[[noreturn]] void endRun(int code);

// A failed allocation is the old platform's lack of free memory: the run
// ends with the memory message (default "Insufficient memory." with a bell)
// and exit code 1, through the clean-up of every other failure. An
// allocation by `new` (strings, vectors, every container) that fails comes
// here by itself; a system call that fails with ENOMEM (opendir, realpath,
// ...) is brought here by failOnLackOfMemory.
void setOutOfMemoryMessage(std::string_view message);  // allocates nothing
[[noreturn]] void failForLackOfMemory();
// Ends the run as failForLackOfMemory when `err` is ENOMEM.
void failOnLackOfMemory(int err);

// Threading rule: only the main thread ends the run. On any other thread a
// failed allocation throws std::bad_alloc instead; the code that runs jobs on
// helper threads runs each through runHelperJob, which keeps the failure,
// and the thread that waits for the helpers calls endIfHelperFailed once
// they are done with their jobs (it then ends the run as the main thread).
// A helper whose job failed must still report it as done, so that nobody
// waits for it for ever.
template <typename Job>
void runHelperJob(Job&& job) noexcept;
void endIfHelperFailed();

// Functions run by endRun before the process exits, the last added first,
// each with the object it acts on and the exit code. They run after a failed
// allocation too, so they allocate nothing. An object that no longer needs
// its hook (a file closed) removes it.
using ExitHook = void (*)(void* subject, int exitCode);
void addExitHook(ExitHook hook, void* subject = nullptr);
void removeExitHook(ExitHook hook, void* subject);

namespace detail {
void keepHelperFailure() noexcept;
}

template <typename Job>
void runHelperJob(Job&& job) noexcept {
  try {
    job();
  } catch (const std::bad_alloc&) {
    detail::keepHelperFailure();
  }
}

}  // namespace common
