// Runs a built program under the fault shim in a fresh scratch directory,
// and checks a faulted run against the run without the fault.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace faults {

// File name -> contents; a directory is listed as "@dir".
using Files = std::map<std::string, std::string>;

struct FixtureRun {
  std::string name;               // test name: letters, digits, '_'
  std::string program;            // "lineprep", "elcompare", ...
  std::vector<std::string> args;  // command-line arguments
  std::string input;              // standard input
  Files files;                    // the scratch directory before the run
  // A replaced file -> the backup that keeps its old content ("ing11" ->
  // "ing11.bak"), when the program keeps one.
  std::map<std::string, std::string> backups;
  // The prompts of a name dialogue: a file that does not open brings its
  // prompt back, which is how the program answers a failed open.
  std::vector<std::string> namePrompts;
  // Files that every failure of the run may leave behind (parsubst's
  // incomplete "tmp."), beside those of the clean run.
  std::vector<std::string> leftOnFailure;
};

// One intercepted call of a run, as the shim numbers it (from 1).
struct Call {
  long index = 0;
  std::string call;  // "open", "read", "write", "close", "rename", ...
  std::string name;  // the file's name within the scratch directory
};

struct Fault {
  long at = 0;       // 0: no fault
  std::string mode;  // "fail", "half", "kill", "killafter"
  long chunk = 0;    // when not 0, every read and write moves at most this
  long allocAt = 0;  // when not 0, the allocation (from 1, counted from the
                     // start of main) that fails
};

struct Outcome {
  std::string output;  // standard output
  std::string errors;  // standard error
  int exitCode = -1;   // when it exited
  int signal = 0;      // when it was killed
  Files files;         // the scratch directory after the run
  std::vector<Call> calls;  // the intercepted calls (traced runs only)
  long allocations = 0;     // allocations made from the start of main (traced runs only)
};

// Sanitizer options for a child: a report ends it with a code (86) that no
// program uses, and the preloaded shim may come before the sanitizer runtime.
extern const std::vector<std::string> kSanitizerOptions;

// Runs `run` with `fault` injected; `trace` records every intercepted call.
// `environment` adds variables to the child's environment.
Outcome runUnderShim(const FixtureRun& run, const Fault& fault, bool trace = false,
                     const std::vector<std::string>& environment = {});

// The fault checked is the one at `faulted` (its call and file name).
// Returns what the faulted run broke (empty when it kept the rules):
//   the console and every file equal those of `clean`, or the console
//   differs and the exit code is 1; no signal, nothing on standard error;
//   an input the clean run leaves alone is unchanged; a file the clean run
//   replaces holds its old or its new content, whole, and its old content
//   stays findable (the file itself or its backup). A temporary file that
//   survives a failed delete is accepted. A failed lookup or open that
//   brings a name prompt back is how the program answers it: then only the
//   replaced files are checked.
std::vector<std::string> brokenRules(const FixtureRun& run, const Outcome& clean, const Outcome& faulted,
                                     const Call& call);

// What a run whose allocation failed broke: the rules of brokenRules
// (without the name prompt that may come back after a failed open), and a
// run that does not end as the clean one did ends with exit code 1, its
// console ending in the program's memory message, and leaves behind no
// file that neither the clean run nor any failure of the run leaves.
std::vector<std::string> brokenByFailedAllocation(const FixtureRun& run, const Outcome& clean,
                                                  const Outcome& faulted);

// The memory messages of a program, bell included.
std::vector<std::string> memoryMessages(const std::string& program);

// Only what a killed run must keep: every file the clean run replaces is
// present and whole (old or new), and its old content is still findable.
std::vector<std::string> lostFiles(const FixtureRun& run, const Outcome& clean, const Outcome& killed);

// Runs `run` without the shim; `environment` adds variables to the child's.
Outcome runPlain(const FixtureRun& run, const std::vector<std::string>& environment = {});

// Files of examples/<dir>.
Files exampleFiles(const std::string& dir, const std::vector<std::string>& names);

}  // namespace faults
