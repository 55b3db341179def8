/*
 * Runs a fixture program as a child process in its own scratch directory and judges the result
 * against a run without the fault. runUnderShim and runPlain differ in the environment they build;
 * both hand it to runInScratch, which lays out the files, lets runChild fork and wait, and reads
 * console, exit status and directory back into an Outcome. brokenRules and
 * brokenByFailedAllocation then compare a faulted Outcome with a clean one and return one text per
 * broken rule, both leaning on lostFiles for the files that the clean run replaces. The caller
 * must make the clean run first, with the same FixtureRun.
 */
#include "fault_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness.h"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace faults {
namespace fs = std::filesystem;

// Each entry is a whole NAME=value text, so that plainEnvironment can drop an inherited setting of
// the same name before adding these.
const std::vector<std::string> kSanitizerOptions = {
    std::string("ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:exitcode=86:") +
        harness::kShimBeforeSanitizer,
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86",
};

namespace {

using harness::readWhole;
using harness::writeWhole;

// Lists one level only: a directory becomes "@dir" whatever it holds, so a change inside it goes
// unnoticed. The map sorts by name, which makes two listings comparable although directory order
// is unspecified.
Files listDirectory(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_directory() ? "@dir" : readWhole(entry.path());
  }
  return files;
}

// Each record is an index, a call and a name separated by white space, so a name must be non-empty
// and free of spaces. Reading stops at the first record that does not parse; a file that does not
// exist gives an empty list.
std::vector<Call> readTrace(const fs::path& path) {
  std::vector<Call> calls;
  std::ifstream in(path);
  Call call;
  while (in >> call.index >> call.call >> call.name) calls.push_back(call);
  return calls;
}

// The count the shim keeps in its file (a native long), 0 without one.
long readAllocationCount(const fs::path& path) {
  const std::string bytes = fs::exists(path) ? readWhole(path) : std::string();
  long count = 0;
  // Fewer bytes than a long leave the count at 0. The copy avoids reading a long through a
  // character pointer.
  if (bytes.size() >= sizeof count) std::memcpy(&count, bytes.data(), sizeof count);
  return count;
}

// Compares names up to and including the '=': "ASAN_OPTIONS=x" matches any entry starting with
// "ASAN_OPTIONS=", but not "ASAN_OPTIONS_2=y". Each of `variables` must contain an '=', because
// npos + 1 is 0 and two empty prefixes are equal.
bool setIn(const std::vector<std::string>& variables, const std::string& entry) {
  for (const std::string& v : variables) {
    if (entry.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0) return true;
  }
  return false;
}

// Our environment without the shim's variables, and `extra` (which
// replaces variables of the same name).
std::vector<std::string> plainEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // rfind with position 0 is a starts-with test. Settings left in the tester's own environment
    // would otherwise inject a fault into, or preload a library for, a run meant to be clean.
    if (entry.rfind("FAULT_", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0 && !setIn(extra, entry)) {
      env.push_back(entry);
    }
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The child's environment: ours, the shim and the fault.
std::vector<std::string> childEnvironment(const fs::path& dir, const Fault& fault, const fs::path* trace,
                                          const std::vector<std::string>& extra) {
  std::vector<std::string> all = kSanitizerOptions;
  // `extra` is not filtered for the shim's prefix, which is how a test can hand over FAULT_ERRNO.
  all.insert(all.end(), extra.begin(), extra.end());
  std::vector<std::string> env = plainEnvironment(all);
  env.push_back(std::string("LD_PRELOAD=") + RCG_FAULT_SHIM);
  env.push_back("FAULT_DIR=" + dir.string());
  // Calls are numbered from 1, so 0 matches none of them, and a clean run can still carry a chunk
  // size.
  env.push_back("FAULT_AT=" + std::to_string(fault.at));
  env.push_back("FAULT_MODE=" + (fault.mode.empty() ? std::string("none") : fault.mode));
  if (fault.chunk) env.push_back("FAULT_CHUNK=" + std::to_string(fault.chunk));
  if (fault.allocAt) env.push_back("FAULT_ALLOC_AT=" + std::to_string(fault.allocAt));
  // A null pointer means an untraced run. The ".allocations" suffix must stay the same as in
  // runInScratch, which reads the count back.
  if (trace) {
    env.push_back("FAULT_TRACE=" + trace->string());
    env.push_back("FAULT_ALLOC_COUNT=" + trace->string() + ".allocations");
  }
  return env;
}

// The pointers lead into `texts`, which must stay alive and unchanged while the list is in use.
// The closing null is the end mark that execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (auto& t : texts) list.push_back(t.data());
  list.push_back(nullptr);
  return list;
}

// Takes `env` by value because execve wants pointers to writable strings. The argument and
// environment lists are built before the fork, which leaves the child little more than system
// calls to make before the program takes over.
void runChild(const FixtureRun& run, const fs::path& base, const fs::path& dir, std::vector<std::string> env,
              Outcome& outcome) {
  std::vector<std::string> argvText{harness::programPath(run.program)};
  argvText.insert(argvText.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv = pointers(argvText);
  std::vector<char*> envp = pointers(env);
  const std::string in = (base / "stdin").string(), out = (base / "stdout").string(),
                    err = (base / "stderr").string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and the flushing of stdio buffers that the fork copied from
    // the test process; a plain exit could print the test's pending output twice.
    if (inFd < 0 || outFd < 0 || errFd < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // A pending alarm survives execve, so the limit holds for the program itself; unless the
    // program handles SIGALRM, the timeout appears as outcome.signal.
    alarm(60);  // a hung program fails its case instead of the suite
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // A signal that reaches the test process can interrupt the wait; the child is still running
  // then, so the wait is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exited child keeps signal 0, and a killed one keeps exitCode -1, which no exit status
  // equals.
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

bool isBackupOf(const FixtureRun& run, const std::string& name) {
  for (const auto& [file, backup] : run.backups) {
    if (backup == name) return true;
  }
  return false;
}

// Equal directories, but for a file that a failed delete left behind.
bool sameFiles(const Files& clean, const Files& faulted, const Call& call) {
  if (clean == faulted) return true;
  // Only the file named by the faulted unlink is excused, and only if the clean run does not have
  // it. With "tmp" left by a failed unlink, the directories count as equal when they match after
  // "tmp" is taken out; one more difference and they do not.
  if (call.call != "unlink" || !faulted.count(call.name) || clean.count(call.name)) return false;
  Files rest = faulted;
  rest.erase(call.name);
  return rest == clean;
}

// Counts without overlap, as the search goes on behind each hit: "aa" occurs once in "aaa". `part`
// must not be empty, or the search would stay where it is and not end.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The calls that find, open or create a file by the name given.
bool opensByName(const Call& call) {
  for (const char* kind : {"open", "fstat", "stat", "lstat", "opendir", "readdir"}) {
    if (call.call == kind) return true;
  }
  return false;
}

// A failed open (or a failed lookup of the name) that brought a name prompt
// back: the dialogue then goes on with the next answers, whatever they name.
bool reopensDialogue(const FixtureRun& run, const Outcome& clean, const Outcome& faulted, const Call& call) {
  if (!opensByName(call)) return false;
  // Counts are compared because a dialogue shows its prompts in the clean run too: one prompt
  // there and two here means that it came back. A run without listed prompts is not excused.
  for (const std::string& prompt : run.namePrompts) {
    if (occurrences(faulted.output, prompt) > occurrences(clean.output, prompt)) return true;
  }
  return false;
}

std::string shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\a') {
      out += "\\a";
    } else {
      out += c;
    }
  }
  // The limit applies to the escaped text, where a line feed counts as two characters.
  return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}

// Runs the program in a fresh scratch directory; `environmentFor` gives the
// child's environment from the directory and the trace file's path.
template <typename Environment>
Outcome runInScratch(const FixtureRun& run, bool trace, Environment environmentFor) {
  // The console files and the trace lie in `base`, beside the "work" directory where the program
  // runs, so they do not turn up in outcome.files.
  const fs::path base = harness::makeTempDir("rcgfault");
  const fs::path dir = base / "work";
  fs::create_directory(dir);
  for (const auto& [name, contents] : run.files) writeWhole(dir / name, contents);
  writeWhole(base / "stdin", run.input);
  const fs::path tracePath = base / "trace";

  Outcome outcome;
  runChild(run, base, dir, environmentFor(dir, tracePath), outcome);
  outcome.output = readWhole(base / "stdout");
  outcome.errors = readWhole(base / "stderr");
  // runChild returns after the child has ended, so the listing shows the final state of the
  // directory.
  outcome.files = listDirectory(dir);
  if (trace) {
    outcome.calls = readTrace(tracePath);
    outcome.allocations = readAllocationCount(tracePath.string() + ".allocations");
  }
  std::error_code ignored;
  // The outcome already holds everything in memory. With the error code, a failed removal does not
  // throw and does not spoil the result.
  fs::remove_all(base, ignored);
  return outcome;
}

}  // namespace

Outcome runUnderShim(const FixtureRun& run, const Fault& fault, bool trace,
                     const std::vector<std::string>& environment) {
  return runInScratch(run, trace, [&](const fs::path& dir, const fs::path& tracePath) {
    return childEnvironment(dir, fault, trace ? &tracePath : nullptr, environment);
  });
}

Outcome runPlain(const FixtureRun& run, const std::vector<std::string>& environment) {
  std::vector<std::string> all = kSanitizerOptions;
  all.insert(all.end(), environment.begin(), environment.end());
  return runInScratch(run, false, [&](const fs::path&, const fs::path&) { return plainEnvironment(all); });
}

// Suppose the clean run turns "old" into "new" and keeps a backup. Then "old" in the file passes
// whatever the backup holds, "new" passes if the backup holds "old", and "ne" is reported. Without
// a backup entry, "new" passes alone.
std::vector<std::string> lostFiles(const FixtureRun& run, const Outcome& clean, const Outcome& killed) {
  std::vector<std::string> broken;
  for (const auto& [name, before] : run.files) {
    const auto after = clean.files.find(name);
    if (after != clean.files.end() && after->second == before) continue;  // left alone
    if (isBackupOf(run, name)) continue;  // an older backup is given up
    const auto now = killed.files.find(name);
    if (now == killed.files.end()) {
      broken.push_back(name + " is missing");
      continue;
    }
    if (now->second != before && (after == clean.files.end() || now->second != after->second)) {
      broken.push_back(name + " holds neither its old nor its new content: \"" + shown(now->second) + "\"");
      continue;
    }
    const auto backup = run.backups.find(name);
    if (now->second != before && backup != run.backups.end()) {
      const auto saved = killed.files.find(backup->second);
      if (saved == killed.files.end() || saved->second != before) {
        broken.push_back("the old content of " + name + " is lost (not in " + backup->second + ")");
      }
    }
  }
  return broken;
}

namespace {

// A run that ends as the clean one did, with the same console: the exit
// code and the files are the same as well.
void compareSameConsole(const Outcome& clean, const Outcome& faulted, const Call& call,
                        std::vector<std::string>& broken) {
  // A wrong exit code is reported alone, since file differences would mostly repeat it.
  if (faulted.exitCode != clean.exitCode) {
    broken.push_back("same console, exit code " + std::to_string(faulted.exitCode));
    return;
  }
  if (sameFiles(clean.files, faulted.files, call)) return;
  for (const auto& [name, contents] : clean.files) {
    const auto got = faulted.files.find(name);
    if (got == faulted.files.end()) {
      broken.push_back("same console, but " + name + " is missing");
    } else if (got->second != contents) {
      broken.push_back("same console, but " + name + " differs: \"" + shown(got->second) + "\"");
    }
  }
  for (const auto& [name, contents] : faulted.files) {
    if (!clean.files.count(name)) broken.push_back("same console, but an extra file " + name);
  }
}

// The inputs that the clean run leaves alone are unchanged, and every file
// it replaces is whole.
void checkUserFiles(const FixtureRun& run, const Outcome& clean, const Outcome& faulted,
                    std::vector<std::string>& broken) {
  for (const auto& [name, before] : run.files) {
    const auto after = clean.files.find(name);
    const auto now = faulted.files.find(name);
    // Files that the clean run changes, and backups, are skipped here; lostFiles covers the
    // changed ones below, where old or new content is accepted.
    if (after == clean.files.end() || after->second != before || isBackupOf(run, name)) continue;
    if (now == faulted.files.end() || now->second != before) broken.push_back("the input " + name + " changed");
  }
  for (const std::string& lost : lostFiles(run, clean, faulted)) broken.push_back(lost);
}

void checkEnding(const Outcome& faulted, std::vector<std::string>& broken) {
  if (faulted.signal != 0) broken.push_back("killed by signal " + std::to_string(faulted.signal));
  // Any text on standard error breaks a rule, so a sanitizer report is caught here whatever the
  // exit code.
  if (!faulted.errors.empty()) broken.push_back("standard error: " + shown(faulted.errors));
}

// The length test comes first because the unsigned subtraction would wrap around for a text
// shorter than `end`.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::vector<std::string> brokenRules(const FixtureRun& run, const Outcome& clean, const Outcome& faulted,
                                     const Call& call) {
  std::vector<std::string> broken;
  checkEnding(faulted, broken);
  // A name prompt that came back takes the next answers, which may name any
  // file (an input, too) as an output: only the replaced files are checked.
  if (reopensDialogue(run, clean, faulted, call)) {
    for (const std::string& lost : lostFiles(run, clean, faulted)) broken.push_back(lost);
    return broken;
  }
  // An unchanged console means the fault went unnoticed or was overcome, so the whole result must
  // match. A changed console counts as a reported failure and needs exit code 1.
  if (faulted.output == clean.output) {
    compareSameConsole(clean, faulted, call, broken);
  } else if (faulted.exitCode != 1) {
    broken.push_back("console \"" + shown(faulted.output) + "\" with exit code " + std::to_string(faulted.exitCode));
  }
  // Done for both endings: a run that reports its failure must keep the user's files as well.
  checkUserFiles(run, clean, faulted, broken);
  return broken;
}

// The bell belongs to the text because the caller compares the exact end of the console, message
// and line feed. For transmerge either of the two messages will do.
std::vector<std::string> memoryMessages(const std::string& program) {
  if (program == "transmerge") return {"Not enough memory.\a", "Insufficient memory.\a"};
  return {"Insufficient memory.\a"};
}

std::vector<std::string> brokenByFailedAllocation(const FixtureRun& run, const Outcome& clean,
                                                  const Outcome& faulted) {
  std::vector<std::string> broken;
  checkEnding(faulted, broken);
  if (faulted.output == clean.output) {
    // The empty Call names no unlink, so sameFiles excuses no leftover file here.
    compareSameConsole(clean, faulted, Call{}, broken);
  } else {
    // The message closes the console, also a line that a stage left open.
    const std::vector<std::string> messages = memoryMessages(run.program);
    const bool withMessage = std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
      return endsWith(faulted.output, message + "\n");
    });
    if (faulted.exitCode != 1 || !withMessage) {
      broken.push_back("console \"" + shown(faulted.output) + "\" with exit code " +
                       std::to_string(faulted.exitCode) + ", not the memory message with exit code 1");
    }
    // A file may remain if it was there before the run, if the clean run leaves it, or if the
    // fixture lists it in leftOnFailure.
    for (const auto& [name, contents] : faulted.files) {
      const bool expected = run.files.count(name) || clean.files.count(name) ||
                            std::find(run.leftOnFailure.begin(), run.leftOnFailure.end(), name) !=
                                run.leftOnFailure.end();
      if (!expected) broken.push_back("left behind: " + name);
    }
  }
  checkUserFiles(run, clean, faulted, broken);
  return broken;
}

// Keys are bare file names, ready for the scratch directory. A missing example throws, so that a
// wrong name is not taken for an empty file.
Files exampleFiles(const std::string& dir, const std::vector<std::string>& names) {
  Files files;
  for (const std::string& name : names) {
    const fs::path path = fs::path(RCG_SOURCE_DIR) / "examples" / dir / name;
    if (!fs::exists(path)) throw std::runtime_error("no example file " + path.string());
    files[name] = readWhole(path);
  }
  return files;
}

}  // namespace faults
