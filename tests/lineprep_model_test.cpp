// lineprep end to end: gA and lifetimes are read at extended precision and
// compared as read with the 32-bit thresholds of lineprep.par, so a value
// printed with the same digits as its threshold can fall just below it.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

using harness::crlf;

// Group 1: A (0.0, 4s, J 0). Group 2: B (20.0, term 1P) and C (25.0,
// term 3P), both 4p with J 1. The second block is skipped.
const char* const kLevels =
    "  levels\n"
    "     0.00000     0.0000  J= 0.0          4s      1S  1S \n"
    "\n"
    "  skipped\n"
    "     0.00000     9.0000  J= 1.0          zz      1S  1S \n"
    "\n"
    "  odd\n"
    "    20.00000    20.0000  J= 1.0          4p      1S  1P \n"
    "    25.00000    25.0000  J= 1.0          4p      1S  3P \n"
    "\n";

// B -> A with gA 1.1, C -> A with gA 1.2; C lives 1.000E-03 s.
const char* const kTransitions =
    "   E(UPPER)  J  CONF  TERM      GA       CF    LAMBDA\n"
    " * * *    20.00000  1.0      1S  1P            4p\n"
    "       0.000  0.0  1  1S  1S           1.100E+00  0.50\n"
    " * * *    25.00000  1.0      1S  3P            4p\n"
    "       0.000  0.0  1  1S  1S           1.200E+00  0.50\n"
    "    SUMFI  radiative lifetime (sec) ........   1.000E-03\n";

std::string parameters(const std::string& minGA) {
  return crlf("trans.lst\nlevels.lst\nreduced.lst\n" + minGA +
              "\n0\n1000\nY\n1.0E-03\n10\n0\n1\n0.010\n1.000\nN\n\n");
}

TEST(LineprepModel, ExtendedReadsAgainstSinglePrecisionThresholds) {
  const std::string toC = "     0.000 4s   (1S)1S  0.0 -    25.000 4p   (1S)3P  1.0   4000.000   1000  ** \n";
  const std::string toB = "     0.000 4s   (1S)1S  0.0 -    20.000 4p   (1S)1P  1.0   5000.000    917  ** \n";
  struct Case {
    const char* minGA;
    std::string reduced;
  };
  const Case cases[] = {
      // The 32-bit 1.1 lies above the extended 1.1: B -> A is not stored,
      // yet it counted for maxGA before C -> A raised it to 1.2.
      {"1.1", toC},
      // Both stored; B -> A gets 1000 * 1.1 / 1.2 (both as 32-bit floats).
      {"1.0", toC + toB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minGA);
    const auto result = harness::run({"lineprep",
                                      {},
                                      "N",
                                      {{"lineprep.par", parameters(c.minGA)},
                                       {"levels.lst", crlf(kLevels)},
                                       {"trans.lst", crlf(kTransitions)}}});
    // The extended 1.000E-03 lies below the 32-bit threshold 1.0E-03: C is
    // neither counted nor scaled, its line has no "M" and no META is made.
    EXPECT_EQ(result.output,
              "Sorting levels...done.\n\nAnalyzing...\ndone.\n\n"
              "Max. gA            = 1.2E+0000 sec-1\n"
              "Min. rad. lifetime = 1.0E-0003sec\n"
              "0 metastable levels found.\n\n"
              "Reducing transitions file...\ndone.\n"
              "Convert to LINEMATCH [Y/N]? N\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.files.size(), 4u);
    EXPECT_EQ(result.files.at("reduced.lst"), crlf(c.reduced));
  }
}

}  // namespace
