// Runs of a program with one of its file calls made to fail, through the
// preloaded shim replace_fault_shim.c (see there for the fault forms).
#pragma once

#include <cstdlib>
#include <string>

#include "harness.h"

namespace replacefault {

// While it lives, programs started by the harness get the fault `form`
// ("write:2", "fsync:1+", ...).
class InjectedFault {
 public:
  explicit InjectedFault(const std::string& form) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    hadAsan_ = asan != nullptr;
    if (asan) savedAsan_ = asan;
    // A sanitized program would refuse a preloaded library ahead of its runtime.
    const std::string options = (hadAsan_ ? savedAsan_ + ":" : std::string()) + "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    ::setenv("LD_PRELOAD", REPLACE_FAULT_SHIM, 1);
    ::setenv("REPLACE_FAULT", form.c_str(), 1);
  }
  ~InjectedFault() {
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("REPLACE_FAULT");
    if (hadAsan_) {
      ::setenv("ASAN_OPTIONS", savedAsan_.c_str(), 1);
    } else {
      ::unsetenv("ASAN_OPTIONS");
    }
  }
  InjectedFault(const InjectedFault&) = delete;
  InjectedFault& operator=(const InjectedFault&) = delete;

 private:
  bool hadAsan_ = false;
  std::string savedAsan_;
};

inline harness::Result runWithFault(const std::string& form, const harness::Run& run) {
  const InjectedFault fault(form);
  return harness::run(run);
}

}  // namespace replacefault
