// Known violations that the fault tests tolerate until they are fixed, and
// the bookkeeping that reports every other violation as a failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_run.h"

namespace faults {

// "*" matches anything; "a|b" matches a or b.
struct ExpectedViolation {
  std::string run;   // fixture run
  std::string mode;  // "fail", "half", "kill", "killafter"
  std::string call;  // the faulted call: "read", "write", "rename", ...
  std::string file;  // the file of the faulted call
};

class ViolationLedger {
 public:
  ViolationLedger(const std::vector<ExpectedViolation>& expected, std::string run, std::string mode)
      : run_(std::move(run)), mode_(std::move(mode)) {
    for (const ExpectedViolation& e : expected) {
      if (matches(e.run, run_) && matches(e.mode, mode_)) entries_.push_back({e, 0});
    }
  }

  // A faulted run that broke rules is a failure unless an entry expects it.
  void check(const Call& call, const std::vector<std::string>& broken) {
    if (broken.empty()) return;
    for (Entry& entry : entries_) {
      if (matches(entry.expected.call, call.call) && matches(entry.expected.file, call.name)) {
        ++entry.hits;
        ++hits_;
        return;
      }
    }
    std::string text;
    for (const std::string& b : broken) text += "\n  " + b;
    ADD_FAILURE() << run_ << ", " << mode_ << " at call " << call.index << " (" << call.call << " " << call.name
                  << "):" << text;
  }

  int expectedHits() const { return hits_; }

  // An entry that nothing breaks any more is stale: it must be removed.
  void reportStaleEntries() const {
    for (const Entry& entry : entries_) {
      if (entry.hits == 0) {
        ADD_FAILURE() << "expected violation {" << entry.expected.run << ", " << entry.expected.mode << ", "
                      << entry.expected.call << ", " << entry.expected.file
                      << "} no longer occurs: remove it from the expected violations";
      }
    }
  }

 private:
  struct Entry {
    ExpectedViolation expected;
    int hits;
  };
  static bool matches(const std::string& pattern, const std::string& value) {
    if (pattern == "*") return true;
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = pattern.find('|', start);
      if (pattern.compare(start, bar == std::string::npos ? std::string::npos : bar - start, value) == 0) return true;
      if (bar == std::string::npos) return false;
      start = bar + 1;
    }
  }
  std::string run_;
  std::string mode_;
  std::vector<Entry> entries_;
  int hits_ = 0;
};

}  // namespace faults
