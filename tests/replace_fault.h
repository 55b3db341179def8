// Runs of a program with one of its file calls made to fail, through the
// preloaded fault shim of tests/faults.
#pragma once

#include <string>
#include <vector>

#include "harness.h"

namespace replacefault {

// `form` names the call: "write:2" makes the second write() to a file fail
// with ENOSPC (standard input, output and error do not count); "read:N"
// fails the N-th read() of a file with EIO, "fsync:N" the N-th fsync() and
// "rename:N" the N-th rename() with EIO. A trailing "+" ("write:2+") fails
// that call and every later one of its kind. "read:NAME" (a name, not a
// number) fails every read() of the file NAME with EIO.
inline harness::Result runWithFault(const std::string& form, harness::Run run) {
  const std::size_t colon = form.find(':');
  if (form.substr(0, colon) == "read" && form.find_first_not_of("0123456789+", colon + 1) != std::string::npos) {
    const std::vector<std::string> shim =
        harness::faultShim({"FAULT_READ_FILE=" + form.substr(colon + 1), "FAULT_READ_AFTER=0"});
    run.environment.insert(run.environment.end(), shim.begin(), shim.end());
    return harness::run(run);
  }
  const bool onwards = !form.empty() && form.back() == '+';
  const std::string at = form.substr(colon + 1, form.size() - colon - 1 - (onwards ? 1 : 0));
  std::vector<std::string> settings{"FAULT_MODE=fail", "FAULT_CALL=" + form.substr(0, colon), "FAULT_AT=" + at};
  if (onwards) settings.push_back("FAULT_ONWARDS=1");
  const std::vector<std::string> shim = harness::faultShim(settings);
  run.environment.insert(run.environment.end(), shim.begin(), shim.end());
  return harness::run(run);
}

}  // namespace replacefault
