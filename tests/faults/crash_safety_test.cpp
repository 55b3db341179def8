// The programs that replace a user's file are killed (SIGKILL) right before
// and right after each of their file calls in turn; whenever they die,
// ING11, CONFIG.SYS or the TRANS file must be there, whole (old or new),
// and the old content must still be found (the file itself or its backup).
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include "fixture_runs.h"
#include "violations.h"

namespace faults {
namespace {

// Kills that lose a user's file today (none): {fixture run, mode, call,
// file}, as in the fault injection test. A listed kill must still lose the
// file.
const std::vector<ExpectedViolation> kExpectedLosses = {};

// Every call of the plain run, and again with reads and writes cut to a few
// bytes, so that the kills also fall inside the files.
constexpr long kSmallChunk = 61;

struct Param {
  std::string run;
  long chunk;
};

void PrintTo(const Param& param, std::ostream* out) { *out << param.run << " chunk " << param.chunk; }

class KilledAtEveryCall : public testing::TestWithParam<Param> {};

TEST_P(KilledAtEveryCall, LosesNoFile) {
  const FixtureRun& run = fixtureRun(GetParam().run);
  const long chunk = GetParam().chunk;
  const Outcome clean = runUnderShim(run, {0, "", chunk}, true);
  ASSERT_EQ(clean.signal, 0);
  ASSERT_EQ(clean.exitCode, 0);
  ASSERT_FALSE(clean.calls.empty());

  int kills = 0;
  for (const std::string mode : {"kill", "killafter"}) {
    ViolationLedger ledger(kExpectedLosses, run.name, mode);
    for (const Call& call : clean.calls) {
      const Outcome killed = runUnderShim(run, {call.index, mode, chunk});
      ASSERT_EQ(killed.signal, SIGKILL) << "not killed at call " << call.index;
      ++kills;
      ledger.check(call, lostFiles(run, clean, killed));
    }
    ledger.reportStaleEntries();
  }
  std::cout << run.name << " chunk " << chunk << ": " << kills << " kills\n";
}

std::vector<Param> allParams() {
  std::vector<Param> params;
  for (const char* name : {"parsubst_two_blocks", "parsubst_old_backup", "parsubst_upper_case", "eavshift_argument",
                           "eavshift_prompt", "bootedit_raise", "bootedit_append_restart", "bootedit_upper_case",
                           "transmerge_in_place"}) {
    params.push_back({name, 0});
    params.push_back({name, kSmallChunk});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Crashes, KilledAtEveryCall, testing::ValuesIn(allParams()),
                         [](const testing::TestParamInfo<Param>& info) {
                           return info.param.run + (info.param.chunk ? "_small" : "");
                         });

}  // namespace
}  // namespace faults
