// One allocation of every fixture run fails in turn, at points spread over
// the run: the run must end as the clean run did, or with the program's
// memory message and exit code 1, keeping the user's files and leaving no
// temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "fixture_runs.h"
#include "violations.h"

namespace faults {
namespace {

// Failed allocations that programs do not survive yet: {fixture run,
// "alloc", "alloc", "*"}. A listed fault must still break a rule.
const std::vector<ExpectedViolation> kExpectedViolations = {};

// Points that say nothing about the program's handling of memory, counted
// apart: in the sanitizer build, a failed allocation that the sanitizer
// runtime meets inside itself (starting a thread, for one) stops it with an
// internal check; and a failed allocation inside the start of a thread makes
// the system refuse the thread (std::system_error), which is the business of
// the thread pools (a refused thread is done without), not of this test.
const char* notAboutMemory(const Outcome& faulted) {
  if (faulted.errors.find("Sanitizer: CHECK failed") != std::string::npos) return "inside the sanitizer runtime";
  if (faulted.errors.find("std::system_error") != std::string::npos) return "a refused thread";
  return nullptr;
}

// The first allocations of a run (the console, the command line, the first
// files) each fail in turn; the rest of the run gets points spread evenly
// up to its last allocation, so that a long run costs no more than a short.
constexpr long kFirstPoints = 12;
constexpr long kSpreadPoints = 88;

std::vector<long> allocationPoints(long count) {
  std::vector<long> points;
  for (long k = 1; k <= std::min(count, kFirstPoints); ++k) points.push_back(k);
  const long rest = count - kFirstPoints;
  if (rest <= 0) return points;
  const long steps = std::min(rest, kSpreadPoints);
  for (long i = 1; i <= steps; ++i) points.push_back(kFirstPoints + (rest * i + steps - 1) / steps);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

TEST(AllocationPoints, CoverTheStartAndSpreadOverTheRest) {
  EXPECT_EQ(allocationPoints(3), (std::vector<long>{1, 2, 3}));
  const std::vector<long> many = allocationPoints(100000);
  EXPECT_EQ(many.size(), static_cast<std::size_t>(kFirstPoints + kSpreadPoints));
  EXPECT_EQ(many[kFirstPoints - 1], kFirstPoints);
  EXPECT_EQ(many.back(), 100000);
  EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
  const std::vector<long> few = allocationPoints(kFirstPoints + 5);
  EXPECT_EQ(few.size(), static_cast<std::size_t>(kFirstPoints + 5));
  EXPECT_EQ(few.back(), kFirstPoints + 5);
}

class EveryAllocationPoint : public testing::TestWithParam<std::string> {};

TEST_P(EveryAllocationPoint, EndsWithTheMemoryMessage) {
  const FixtureRun& run = fixtureRun(GetParam());
  const Outcome clean = runUnderShim(run, {}, true);
  ASSERT_EQ(clean.signal, 0);
  ASSERT_EQ(clean.errors, "");
  ASSERT_GT(clean.allocations, 0) << "the shim counted no allocation";

  ViolationLedger ledger(kExpectedViolations, run.name, "alloc");
  const std::vector<long> points = allocationPoints(clean.allocations);
  std::map<std::string, int> apart;
  for (long at : points) {
    Fault fault;
    fault.allocAt = at;
    const Outcome faulted = runUnderShim(run, fault);
    if (const char* why = notAboutMemory(faulted)) {
      ++apart[why];
      continue;
    }
    ledger.check({at, "alloc", "memory"}, brokenByFailedAllocation(run, clean, faulted));
  }
  std::cout << run.name << ": " << clean.allocations << " allocations, " << points.size() << " failed in turn";
  for (const auto& [why, count] : apart) std::cout << ", " << count << " of them " << why;
  std::cout << "\n";
  ledger.reportStaleEntries();
}

INSTANTIATE_TEST_SUITE_P(Allocations, EveryAllocationPoint, testing::ValuesIn(fixtureRunNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace faults
