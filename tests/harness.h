// End-to-end harness: runs a built program in a fresh temporary directory
// holding fixture files, with given arguments and standard input, and
// returns its console text, its exit code and every file it left behind.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// File name -> contents. After a run, a symbolic link is listed as
// "@link:" + target and a directory as "@dir" (neither is read).
using Files = std::map<std::string, std::string>;

struct Run {
  std::string program;                 // "lineprep", "elcompare", ...
  std::vector<std::string> args;       // command-line arguments
  std::string input;                   // standard input (a pipe)
  Files files;                         // written into the directory first
  // Extra preparation of the directory (symlinks to /dev/full, directories).
  std::function<void(const std::filesystem::path&)> setup = nullptr;
  // Extra environment of the program, as NAME=value (a preloaded shim).
  std::vector<std::string> environment = {};
};

struct Result {
  std::string output;  // standard output, byte for byte
  int exitCode = -1;   // exit code; 128 + signal when killed
  Files files;         // every entry of the directory after the run
};

Result run(const Run& spec);

// Turns "\n" into "\r\n": fixtures and expected files are written with
// plain line ends in the tests and compared with CR LF.
std::string crlf(std::string_view text);

// Whole files as bytes, and a fresh scratch directory named PREFIX-XXXXXX
// in the temporary directory.
std::string readWhole(const std::filesystem::path& path);
void writeWhole(const std::filesystem::path& path, const std::string& contents);
std::filesystem::path makeTempDir(const std::string& prefix);

// Path of a built program.
std::string programPath(const std::string& program);

// A sanitized program insists that its runtime is loaded first; this option
// lets it accept the fault shim preloaded ahead of it.
constexpr const char* kShimBeforeSanitizer = "verify_asan_link_order=0";

// The environment that preloads the fault shim (tests/faults/shim.c, where
// its settings are described) with `settings`, e.g. {"FAULT_MODE=fail",
// "FAULT_CALL=write", "FAULT_AT=2"}: for Run::environment.
std::vector<std::string> faultShim(const std::vector<std::string>& settings);

}  // namespace harness
