// lineprep and transmerge on a system that refuses threads: the work runs
// on the threads that did start, or on the calling thread alone, and every
// byte of the console and the files is the same as with all threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "lineprep_scenario.h"

namespace {

// Runs `spec` with at most `starts` threads started (-1: no limit).
harness::Result runWithThreadStarts(harness::Run spec, int starts) {
  if (starts >= 0) spec.environment = harness::faultShim({"FAULT_THREAD_STARTS=" + std::to_string(starts)});
  return harness::run(spec);
}

void expectSameAtEveryLimit(const harness::Run& spec, const harness::Result& all) {
  for (const int starts : {0, 1, 2, 5}) {
    const harness::Result limited = runWithThreadStarts(spec, starts);
    EXPECT_EQ(limited.output, all.output) << starts << " thread starts";
    EXPECT_EQ(limited.exitCode, all.exitCode) << starts << " thread starts";
    EXPECT_EQ(limited.files, all.files) << starts << " thread starts";
  }
}

TEST(ThreadStarts, LineprepRunsWholeWithTheThreadsThatStart) {
  // The scenario's level blocks over and over: a listing of many read
  // blocks whose repeated pairs and lifetimes change nothing, so the run
  // gives the scenario's reduced list.
  std::vector<std::string> lines = scenario::transitionLines();
  const std::vector<std::string> blocks(lines.begin() + 7, lines.end());
  for (int copy = 0; copy < 2500; ++copy) lines.insert(lines.end(), blocks.begin(), blocks.end());
  const harness::Run spec{"lineprep", {}, "Y", scenario::scenarioFiles(scenario::parLines(), lines)};
  const harness::Result all = runWithThreadStarts(spec, -1);
  ASSERT_EQ(all.exitCode, 0) << all.output;
  EXPECT_EQ(all.files.at("reduced.lst"), harness::crlf(scenario::kScenarioList));
  EXPECT_EQ(all.output.substr(all.output.size() - 4), "Ok.\n");
  expectSameAtEveryLimit(spec, all);
}

// A TRANS file line: "$" or "+", the level number in 2-6, then `rest`.
std::string transLine(char kind, int number, const std::string& rest) {
  char head[8];
  std::snprintf(head, sizeof head, "%c%5d", kind, number);
  return head + rest + "\r\n";
}

TEST(ThreadStarts, TransmergeRunsWholeWithTheThreadsThatStart) {
  // 3000 levels, each with 12 transitions to lower ones; the OLD file
  // classifies every third of them and adds one the NEW file lacks.
  constexpr int kLevels = 3000;
  std::string table, newTrans, oldTrans;
  for (int n = 1; n <= kLevels; ++n) {
    char line[96];
    std::snprintf(line, sizeof line, "%5d%12.3f 2.5 %-3d1S  3F %7s%5d\r\n", n, 100.0 * n, n % 7, "", kLevels + 1 - n);
    table += line;
  }
  for (int upper = 13; upper <= kLevels; ++upper) {
    newTrans += transLine('$', upper, "    J= 2.5");
    oldTrans += transLine('$', kLevels + 1 - upper, upper % 5 == 0 ? "                                      *" : "");
    auto classified = [](int number1, double value, int number2) {
      char fields[80];
      std::snprintf(fields, sizeof fields, "%33s%6d%12.3f%11s%6d   ", "", number1, value, "", number2);
      return std::string(fields);
    };
    for (int lower = upper - 12; lower < upper; ++lower) {
      char strength[8];
      std::snprintf(strength, sizeof strength, "%6d", (upper * 7 + lower) % 997);
      newTrans += transLine('+', lower, strength);
      if ((upper + lower) % 3 != 0) continue;
      oldTrans += transLine('+', kLevels + 1 - lower, classified(lower, lower * 0.5 + 0.25, upper));
    }
    oldTrans += transLine('+', kLevels + 1 - (upper > 13 ? upper - 13 : 1), classified(7, 12.5, 3));
  }
  const harness::Run spec{"transmerge",
                          {"new.dat", "old.dat", "out.dat", "table", "1"},
                          "",
                          {{"new.dat", newTrans}, {"old.dat", oldTrans}, {"table", table}}};
  const harness::Result all = runWithThreadStarts(spec, -1);
  ASSERT_EQ(all.exitCode, 0) << all.output;
  EXPECT_GT(all.files.at("out.dat").size(), newTrans.size());
  expectSameAtEveryLimit(spec, all);
}

}  // namespace
