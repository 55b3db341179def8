// lineprep end to end: which group a designation is looked up in when the
// levels listing is short of blocks or the transitions listing starts with a
// transition line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "listing_lines.h"

namespace {

using harness::crlf;
using listing::designationLine;
using listing::joinLines;
using listing::levelLine;
using listing::transitionLine;

harness::Files filesWith(const std::string& levels, const std::vector<std::string>& transitions) {
  const std::vector<std::string> par = {"trans.lst", "levels.lst", "reduced.lst", "1.0E+05", "0.01", "1000", "N", "0",
                                        "0",         "0",          "1",           "0.001",   "10",   "N",    ""};
  return {{"lineprep.par", joinLines(par)}, {"levels.lst", levels}, {"trans.lst", joinLines(transitions)}};
}

const std::string kLambda = "        LAMBDA";
// A first-group level 3p (0.0, J 0.5) and a level 4s (50.0, J 0.5).
const std::string kLevel3p = levelLine("0.00000", "0.0000", "0.5", "3p     ", "1S2P ");
const std::string kLevel4s = levelLine("50.00000", "50.0000", "0.5", "4s     ", "1S2S ");
const std::string kDesignate4s = designationLine("50.00000", "0.5", "1S2S ", "4s     ");
// From 4s down to 3p, configuration number 1.
const std::string kTo3p = transitionLine("0.000", "0.5", "1", "1S2P ", "1.000E+08", " 0.50");

const char* const kProblems =
    "Sorting levels...done.\n\nAnalyzing...\ndone.\n"
    "Some errors in level designations were detected.\n"
    "See file LINEPREP.ERR for detailes.\n";

TEST(LineprepReviewGroups, DesignationsAgainstShortLevelsListings) {
  struct Case {
    const char* what;
    std::string levels;
    std::string errorFile;
  };
  const std::vector<Case> cases = {
      // Nothing is known: the designation and the transition line both miss
      // (the unknown name makes the number a first-group slot, 1, empty).
      {"empty levels file", "",
       "Error: level       50.000 not found in the list.\n"
       "Error: level        0.000 not found in the list.\n"},
      // The second block is skipped, so 4s never enters the table; the
      // transition line then finds 3p in slot 1.
      {"two blocks", joinLines({kLevel3p, "", kLevel4s, ""}), "Error: level       50.000 not found in the list.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = harness::run({"lineprep", {}, "N", filesWith(c.levels, {kLambda, kDesignate4s, kTo3p}), {}});
    EXPECT_EQ(result.output, kProblems);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.files.at("lineprep.err"), crlf(c.errorFile));
    EXPECT_EQ(result.files.at("reduced.lst"), "");
  }
}

TEST(LineprepReviewGroups, TransitionLinesBeforeTheFirstDesignation) {
  // Before any designation line the number of a transition line is a
  // second-group number: 1 is slot 100, where 4s sits, so the line matches
  // (and, with no designated level, is not stored and leaves maxGA alone).
  // Read as slot 1 it would miss 4s and stop the run.
  const std::string levels = joinLines({kLevel3p, "", " J= second block", "", kLevel4s});
  const std::string toThe4s = transitionLine("50.000", "0.5", "1", "1S2S ", "1.000E+08", " 0.50");
  const auto result = harness::run({"lineprep", {}, "N", filesWith(levels, {kLambda, toThe4s}), {}});
  EXPECT_EQ(result.output,
            "Sorting levels...done.\n\nAnalyzing...\ndone.\n\n"
            "Max. gA            = 0.0E+0000 sec-1\n"
            "Min. rad. lifetime = 1.0E+0020sec\n\n"
            "Reducing transitions file...\ndone.\nConvert to LINEMATCH [Y/N]? N\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.count("lineprep.err"), 0u);
  EXPECT_EQ(result.files.at("reduced.lst"), "");
}

}  // namespace
