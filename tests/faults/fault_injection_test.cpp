// Every file call of every fixture run fails in turn, and every read and
// write moves only half its bytes in turn; each faulted run must end as the
// clean run did, or say so with exit code 1, and must keep the user's files.
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>

#include "fixture_runs.h"
#include "violations.h"

namespace faults {
namespace {

// Faults that programs do not survive yet, each with the fault it needs:
// {fixture run, mode, call, file}, "*" for any. A listed fault must still
// break a rule (the test says when it no longer does: then remove it).
const std::vector<ExpectedViolation> kExpectedViolations = {};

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

// On a file system without hard links (FAT, for one) link() fails with
// EPERM: the deck is then put in place by renames, with the same result.
TEST(DeckWithoutHardLinks, IsReplacedAsWithThem) {
  for (const char* name : {"parsubst_two_blocks", "parsubst_upper_case", "eavshift_prompt"}) {
    SCOPED_TRACE(name);
    const FixtureRun& run = fixtureRun(name);
    const Outcome clean = runUnderShim(run, {}, true);
    long link = 0;
    for (const Call& call : clean.calls) {
      if (call.call == "link") link = call.index;
    }
    ASSERT_NE(link, 0) << "no link call";
    const Outcome faulted = runUnderShim(run, {link, "fail"}, false, {"FAULT_ERRNO=" + std::to_string(EPERM)});
    EXPECT_EQ(faulted.output, clean.output);
    EXPECT_EQ(faulted.exitCode, 0);
    EXPECT_EQ(faulted.files, clean.files);
  }
}

}  // namespace
}  // namespace faults
