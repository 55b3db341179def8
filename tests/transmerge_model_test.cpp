// transmerge end to end: numbers that do not fit the old platform's 16-bit
// level and classification fields, nor an 8-bit 2J+1, pass through whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "table_lines.h"

using harness::crlf;

namespace {

using tablelines::lines;
using tablelines::side;
using tablelines::tableLine;

// new 40000 is old 70000 (J 200, 2J+1 = 401); new 99999 is old 65537.
const std::string kTable = lines({
    tableLine(side("40000", "    2000.000", "200.", "3d5   ABCDE"), side("70000", "    2000.000", "200.", "3d5   ABCDE")),
    tableLine(side("99999", "    1000.000", " 0.5", "3d4s2 a2D  "), side("65537", "    1000.000", " 0.5", "3d4s2 a2D  ")),
});

const std::string kNew = lines({"$40000", "+99999    25"});

harness::Result merge(const std::string& oldTrans) {
  return harness::run({"transmerge",
                       {"new.dat", "old.dat", "out.dat", "table", "1"},
                       "",
                       {{"new.dat", kNew}, {"old.dat", oldTrans}, {"table", kTable}}});
}

TEST(TransmergeWideNumbers, LevelAndClassificationNumbersKeepAllTheirDigits) {
  std::string oldLevel = "$70000";
  oldLevel.resize(43, ' ');
  oldLevel += "*";
  std::string oldTransition = "+65537";
  oldTransition.resize(39, ' ');
  oldTransition += "100000      12.500       .000-40000   ";
  const auto result = merge(lines({oldLevel, oldTransition}));
  EXPECT_EQ(result.output,
            "Reading levels data...\ndone.\nReading NEW TRANS file...\ndone.\nReading OLD TRANS file...\ndone.\n"
            "Sorting levels...done.\nWriting to the output files...done.\nOk.\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("out.dat"),
            lines({"$40000    J=200.0  3d5   ABCDE     2000.000 * ",
                   "+99999    25    1000.000           .000100000      12.500       .000-40000   ",
                   "$99999    J= 0.5  3d4s2 a2D       1000.000   "}));
}

TEST(TransmergeWideNumbers, AnUnknownLevelIsNamedWithAllItsDigits) {
  // Beyond 16 bits a level number is looked up and reported whole.
  const auto result = merge(lines({"$70000", "$65536"}));
  EXPECT_EQ(result.output,
            "Reading levels data...\ndone.\nReading NEW TRANS file...\ndone.\nReading OLD TRANS file...\n"
            "Level No 65536 in OLD TRANS file is not found.\a\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.files.at("out.dat"), "");
}

}  // namespace
