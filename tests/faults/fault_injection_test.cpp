// Every file call of every fixture run fails in turn, and every read and
// write moves only half its bytes in turn; each faulted run must end as the
// clean run did, or say so with exit code 1, and must keep the user's files.
#include <gtest/gtest.h>

#include <iostream>

#include "fixture_runs.h"
#include "violations.h"

namespace faults {
namespace {

// Faults that programs do not survive yet, each with the fault it needs:
// {fixture run, mode, call, file}, "*" for any. A listed fault must still
// break a rule (the test says when it no longer does: then remove it).
const std::vector<ExpectedViolation> kExpectedViolations = {
    // lineprep takes a read error of a listing for its end.
    {"lineprep_yes|lineprep_no|lineprep_plain_yes|lineprep_unknown_level", "fail|failsmall", "read", "trans.lst"},
    {"lineprep_unknown_level", "failsmall", "read", "levels.lst"},
    // elcompare ends with exit code 0 after a read error or a failed el.cmp.
    {"elcompare_argument|elcompare_prompt", "fail|failsmall", "open|read|write|close", "sample.el|el.cmp"},
    // An output written over its own input loses the input on a failure.
    {"transmerge_in_place|elcompare_in_place", "fail|failsmall", "*", "*"},
    // The test for CR bytes that picks a file's line ends takes a failed
    // pread for "no CR" (a DOS file is then read with LF line ends) and a
    // failed fstat for "has CR" (a Unix file is then one line); the run
    // ends with exit code 0 on the misread data.
    {"parsubst_two_blocks|parsubst_old_backup|parsubst_upper_case|eavshift_argument|eavshift_prompt|"
     "bootedit_raise|bootedit_append_restart|bootedit_upper_case|elcompare_argument|elcompare_prompt",
     "fail|failsmall", "pread", "*"},
    {"mixsurvey_unix_lines", "fail|failsmall", "fstat", "ing11"},
    // The lookup of a name without regard to case takes a failed directory
    // scan for "no such file": bootedit then takes CONFIG.SYS for missing
    // and writes a one-line file over it, or renames its result to a second
    // file config.sys; parsubst renames the new deck to ing11, not ING11.
    {"parsubst_upper_case|bootedit_upper_case", "fail|failsmall", "opendir", "."},
};

bool halvable(const Call& call) {
  return call.call == "read" || call.call == "pread" || call.call == "write" || call.call == "pwrite";
}

// The faults of a mode: "fail" and "half" on the example files as they are,
// "failsmall" with every read and write cut to a few bytes, so that each
// file takes many calls and a failure can strike inside it.
constexpr long kSmallChunk = 61;

struct Param {
  std::string run;
  std::string mode;
};

void PrintTo(const Param& param, std::ostream* out) { *out << param.run << " " << param.mode; }

Fault faultOf(const std::string& mode, long at) {
  if (mode == "failsmall") return {at, "fail", kSmallChunk};
  return {at, mode};
}

class EveryCall : public testing::TestWithParam<Param> {};

TEST_P(EveryCall, KeepsTheRules) {
  const FixtureRun& run = fixtureRun(GetParam().run);
  const std::string& mode = GetParam().mode;
  const Outcome clean = runUnderShim(run, faultOf(mode, 0), true);
  ASSERT_EQ(clean.signal, 0);
  ASSERT_EQ(clean.errors, "");
  ASSERT_FALSE(clean.calls.empty()) << "the shim saw no file call";

  ViolationLedger ledger(kExpectedViolations, run.name, mode);
  int injected = 0;
  for (const Call& call : clean.calls) {
    if (mode == "half" && !halvable(call)) continue;
    ++injected;
    const Outcome faulted = runUnderShim(run, faultOf(mode, call.index));
    ledger.check(call, brokenRules(run, clean, faulted, call));
  }
  std::cout << run.name << " " << mode << ": " << clean.calls.size() << " calls, " << injected
            << " faulted runs, " << ledger.expectedHits() << " known violations\n";
  ledger.reportStaleEntries();
}

std::vector<Param> allParams() {
  std::vector<Param> params;
  for (const std::string& name : fixtureRunNames()) {
    params.push_back({name, "fail"});
    params.push_back({name, "half"});
    params.push_back({name, "failsmall"});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryCall, testing::ValuesIn(allParams()),
                         [](const testing::TestParamInfo<Param>& info) {
                           return info.param.run + "_" + info.param.mode;
                         });

}  // namespace
}  // namespace faults
