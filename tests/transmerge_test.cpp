// transmerge end to end: the merge in both naming modes, the levels table
// rules, every message, the prompts, the in-place merge and the round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/text.h"
#include "harness.h"
#include "table_lines.h"
#include "transmerge/fields.h"

using harness::crlf;

namespace {

namespace fs = std::filesystem;

using tablelines::lines;
using tablelines::side;
using tablelines::tableLine;

// The fields of a transition line from column 40 on, for a transition without a classification:
// number 0, two values written ".000" and a last number 0. The output forms the first value as
// "0.000", so an expected line spells it that way even where the input used this tail.
const std::string kZeroClass = "     0        .000       .000     0   ";

// ---- The main fixture: names mode ----
// old 1 = new 1, old 2 = new 2, old 7 = new 3, old 3 = new 4, old 4 = new 5,
// old 5 has no new number. Table order is not new-number order.
const std::string kTable = lines({
    tableLine(side("    3", "   20000.500", " 2.5", "3d24s a4F  "), side("    7", "   20010.000", " 2.5", "3d24s a4F  ")),
    tableLine(side("    1", "       0.000", " 0.5", "3d4s2 a2D  "), side("    1", "       0.000", " 0.5", "3d4s2 a2D  ")),
    tableLine(side("    5", "   31000.000", "10.5", "3d24p z4D  "), side("    4", "   31005.000", "10.5", "3d24p z4D  ")),
    tableLine(side("     ", "    5000.000", " 1.5", "3d4s2 b2D  "), side("    5", "    5000.000", " 1.5", "3d4s2 b2D  ")),
    tableLine(side("    2", "    1500.250", " 1.5", "3d4s2 a2D  "), side("    2", "    1510.000", " 1.5", "3d4s2 a2D  ")),
    tableLine(side("    4", "   20000.500", " 3.5", "3d24s b4F  "), side("    3", "   20010.000", " 3.5", "3d24s b4F  ")),
});

// NEW file in the new numbering; under level 5 the lower levels 4 and 3
// have equal energies and 4 comes first.
const std::string kNew = lines({
    "$    1    J= 0.5  3d4s2 a2D          0.000   ",
    "$    2    J= 1.5  3d4s2 a2D       1500.250   ",
    "+    1    25       0.000          0.000" + kZeroClass,
    "$    3    J= 2.5  3d24s a4F      20000.500   ",
    "+    1    90       0.000      20000.500" + kZeroClass,
    "+    2    40    1500.250      18500.250" + kZeroClass,
    "$    4    J= 3.5  3d24s b4F      20000.500   ",
    "+    1    10       0.000      20000.500" + kZeroClass,
    "",
    "$    5    J=10.5  3d24p z4D      31000.000   ",
    "+    4    55   20000.500      11000.500" + kZeroClass,
    "+    1    12       0.000      31000.000" + kZeroClass,
    "+    3    70   20000.500      11000.500" + kZeroClass,
    "+    2    33    1500.250      29500.750" + kZeroClass,
});

// OLD file in the old numbering.
const std::string kOld = lines({
    "$    1    J= 0.5  3d4s2 a2D          0.000 * ",  // 45 characters, marked
    // 1 -> 2 is not in NEW and "0.5" begins with 0: dropped
    "+    2     0    1510.000 *        0.000     3         0.5       .000     0   ",
    "$    2    J= 1.5  3d4s2 a2D       1510.000 ",  // 43 characters: not marked
    "+    1    25       0.000 *        0.000    17      12.500       .000     4   ",
    "$    7    J= 2.5  3d24s a4F      20010.000 *",  // 44 characters, marked
    "+    1    90       0.000 *        0.000" + kZeroClass,
    "+    2    40    1510.000          0.000     5       0.500       .000     2   ",
    "$    3    J= 3.5  3d24s b4F      20010.000   ",
    // 4 -> 2 is not in NEW but classified: added with strength 0
    "*    2     0    1510.000          0.000    21      13.125       .000     3   ",
    "+    1    10       0.000 *        0.000     9        .000       .000     0   ",
    // 4 -> 3 is not in NEW and ".000" is no classification: dropped, its
    // unreadable number fields are never read
    "+    7     0   20010.000 *        0.000   abc        .000       .000   xyz   ",
    "$    4    J=10.5  3d24p z4D      31005.000 * ",
    // added under new 5, but old 5 has no new number: never written
    "+    5     0    5000.000          0.000    11       7.000       .000     1   ",
    "+    3    55   20010.000          0.000     8       3.250       .000     6   ",
    "+    3    55   20010.000          0.000     8       4.750       .000     6   ",  // overwrites
});

// Energies come from the new side of the table: old 7 -> 2 was listed at 1510.000 and is written
// under new 3 at 1500.250. The second energy column is always ".000", whatever NEW held there
// (18500.250 for that pair). The star on a transition line is the mark of its lower level, not
// something read from the transition: 5 -> 3 and 5 -> 1 carry it without any OLD line, because
// levels 3 and 1 are marked. Transitions fall by lower-level energy, equal ones keeping NEW's
// order, so 4 stands before 3.
const std::string kMerged = lines({
    "$    1    J= 0.5  3d4s2 a2D          0.000 * ",
    "$    2    J= 1.5  3d4s2 a2D       1500.250   ",
    "+    1    25       0.000 *         .000    17      12.500       .000     4   ",
    "$    3    J= 2.5  3d24s a4F      20000.500 * ",
    "+    2    40    1500.250           .000     5       0.500       .000     2   ",
    "+    1    90       0.000 *         .000     0       0.000       .000     0   ",
    "$    4    J= 3.5  3d24s b4F      20000.500   ",
    "+    2     0    1500.250           .000    21      13.125       .000     3   ",
    "+    1    10       0.000 *         .000     9       0.000       .000     0   ",
    "$    5    J=10.5  3d24p z4D      31000.000 * ",
    "+    4    55   20000.500           .000     8       4.750       .000     6   ",
    "+    3    70   20000.500 *         .000     0       0.000       .000     0   ",
    "+    2    33    1500.250           .000     0       0.000       .000     0   ",
    "+    1    12       0.000 *         .000     0       0.000       .000     0   ",
});

// The three reading stages end their line before the work starts, so an error message there begins
// on a line of its own. The last two stages leave the line open until "done.", which matters when
// the closing of the output fails.
const std::string kStages =
    "Reading levels data...\ndone.\n"
    "Reading NEW TRANS file...\ndone.\n"
    "Reading OLD TRANS file...\ndone.\n"
    "Sorting levels...done.\n"
    "Writing to the output files...done.\n"
    "Ok.\n";

// Printed without a line end. The accepted key is echoed after it with a line end, so the tests
// expect "0\n" or "1\n" straight after this text.
const char* const kNamingPrompt = "Configurations naming: 0 for numbers, 1 for names [0/1]: ";

// Builds a new set on each call, so a test may rename, replace or drop a file without touching the
// others.
harness::Files mainFiles() { return {{"new.dat", kNew}, {"old.dat", kOld}, {"table", kTable}}; }

// The reference case: the tests below that expect kMerged again differ from it in how the names,
// the naming mode or the files are given.
TEST(TransmergeMerge, NamesModeCarriesClassificationsAndMarks) {
  const auto result = harness::run({"transmerge", {"new.dat", "old.dat", "out.dat", "table", "1"}, "", mainFiles()});
  EXPECT_EQ(result.output, kStages);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("out.dat"), kMerged);
  // Neither input may change when the output has a name of its own.
  EXPECT_EQ(result.files.at("new.dat"), kNew);
  EXPECT_EQ(result.files.at("old.dat"), kOld);
}

TEST(TransmergeMerge, ALevelListedInTwoPiecesKeepsItsTransitionsInFileOrder) {
  // Level 5 comes back after levels 2 and 3. Its list is 3, 1, 4, 2 in the
  // order of creation: lower levels 3 and 4 have equal energies, so 3, from
  // the first piece, stays in front of 4.
  const std::string newTrans = lines({
      "$    1",
      "$    5",
      "+    3    70",
      "+    1    12",
      "$    2",
      "+    1    25",
      "$    3",
      "+    1    90",
      "+    2    40",
      "$    5",
      "+    4    55",
      "+    2    33",
      "$    4",
      "+    1    10",
  });
  harness::Files files = mainFiles();
  // These lines stop after the number or the strength, yet the output has full lines: J, name and
  // energies are taken from the table. The levels also come as 1, 5, 2, 3, 5, 4 and must still be
  // written in the order of their numbers.
  files["new.dat"] = newTrans;
  const auto result = harness::run({"transmerge", {"new.dat", "old.dat", "out.dat", "table", "1"}, "", files});
  EXPECT_EQ(result.output, kStages);
  std::string expected = kMerged;
  // Level 5 is the last one written and "$" starts level lines only, so the first match is its
  // heading and the rest of the text is its list. The text before it has to stay as in kMerged.
  const std::size_t level5 = expected.find("$    5");
  expected.replace(level5, std::string::npos,
                   lines({
                       "$    5    J=10.5  3d24p z4D      31000.000 * ",
                       "+    3    70   20000.500 *         .000     0       0.000       .000     0   ",
                       "+    4    55   20000.500           .000     8       4.750       .000     6   ",
                       "+    2    33    1500.250           .000     0       0.000       .000     0   ",
                       "+    1    12       0.000 *         .000     0       0.000       .000     0   ",
                   }));
  EXPECT_EQ(result.files.at("out.dat"), expected);
}

TEST(TransmergeMerge, FifthArgumentTwoAlsoSelectsNames) {
  const auto result = harness::run({"transmerge", {"new.dat", "old.dat", "out.dat", "table", "2"}, "", mainFiles()});
  EXPECT_EQ(result.output, kStages);
  EXPECT_EQ(result.files.at("out.dat"), kMerged);
}

// A fifth argument of "0" does not settle the mode: the prompt still appears. Of the keys "a2\r 0"
// the first four are passed over without an echo, and the 0 is taken. So 2 selects names as an
// argument but is no answer at the prompt.
TEST(TransmergeMerge, NumbersModeFromThePromptIgnoringOtherKeys) {
  // Numbers mode: name in 23-25, term in 27-28 and 31-33.
  const std::string table = lines({
      tableLine(side("    1", "       0.000", " 0.5", "-1 (AB) CDE"), side("    1", "       0.000", " 0.5", "-1 (AB) CDE")),
      tableLine(side("    3", "    9000.125", " 2.0", "2  (KL) MNO"), side("    2", "    9001.000", " 2.0", "2  (KL) MNO")),
      tableLine(side("    2", "    1200.000", " 1.5", "-1 (FG) HIJ"), side("    3", "    1201.000", " 1.5", "-1 (FG) HIJ")),
  });
  const std::string newTrans = lines({
      "$    1    J= 0.5  -1 (AB) CDE        0.000   ",
      "$    2    J= 1.5  -1 (FG) HIJ     1200.000   ",
      "+    1     5       0.000          0.000" + kZeroClass,
      "$    3    J= 2.0  2  (KL) MNO     9000.125   ",
      "+    1     7       0.000          0.000" + kZeroClass,
      "+    2     8    1200.000          0.000" + kZeroClass,
  });
  // Old 3 is new 2 and old 2 is new 3, so the levels change places. The line for old 2 -> 3 has to
  // end up as new 3 -> 2, with its classification 12 and the value -3.500.
  const std::string oldTrans = lines({
      "$    1    J= 0.5  -1 (AB) CDE        0.000 * ",
      "$    3    J= 1.5  -1 (FG) HIJ     1201.000   ",
      "+    1     5       0.000 *        0.000     4       1.500       .000     2   ",
      "$    2    J= 2.0  2  (KL) MNO     9001.000   ",
      "+    3     8    1201.000          0.000    12      -3.500       .000     1   ",
  });
  const auto result = harness::run({"transmerge",
                                    {"new.dat", "old.dat", "out.dat", "table", "0"},
                                    "a2\r 0",
                                    {{"new.dat", newTrans}, {"old.dat", oldTrans}, {"table", table}}});
  EXPECT_EQ(result.output, std::string(kNamingPrompt) + "0\n" + kStages);
  EXPECT_EQ(result.exitCode, 0);
  // New 3 lists 2 (1200.000) before 1 (0.000), although NEW had them the other way round. The pair
  // 3 -> 1 is missing in OLD and gets zeros; its star comes from the mark of level 1.
  EXPECT_EQ(result.files.at("out.dat"), lines({
                                            "$    1    J= 0.5  -1 (AB) CDE        0.000 * ",
                                            "$    2    J= 1.5  -1 (FG) HIJ     1200.000   ",
                                            "+    1     5       0.000 *         .000     4       1.500       .000     2   ",
                                            "$    3    J= 2.0  2  (KL) MNO     9000.125   ",
                                            "+    2     8    1200.000           .000    12      -3.500       .000     1   ",
                                            "+    1     7       0.000 *         .000     0       0.000       .000     0   ",
                                        }));
}

// The output is created once its name is accepted, and NEW is read only in a later stage. The
// merge in place therefore works only if creating the output leaves the NEW data readable until
// that stage is over.
TEST(TransmergeMerge, MergesInPlaceWhenTheOutputIsTheNewFile) {
  harness::Files files = mainFiles();
  files["trans.dat"] = kNew;
  // Without new.dat beside it, trans.dat is the sole source of the NEW transitions.
  files.erase("new.dat");
  const auto result = harness::run({"transmerge", {"trans.dat", "old.dat", "trans.dat", "table", "1"}, "", files});
  EXPECT_EQ(result.output, kStages);
  EXPECT_EQ(result.files.at("trans.dat"), kMerged);
}

// The output has the form of an OLD file, so it can be merged again. The pair 4 -> 2, which NEW
// lacks, must be recognised as classified and added a second time, and the level marks must be
// found again in column 44, where the output puts them.
TEST(TransmergeMerge, RoundTripThroughTheOutputGivesTheSameFile) {
  const auto first = harness::run({"transmerge", {"new.dat", "old.dat", "out.dat", "table", "1"}, "", mainFiles()});
  // The second run is fed kMerged itself, so it counts as a round trip only if the first run
  // really wrote that text.
  ASSERT_EQ(first.files.at("out.dat"), kMerged);
  // Every level keeps its new number on the old side.
  const std::string identity = lines({
      tableLine(side("    1", "       0.000", " 0.5", "3d4s2 a2D  "), side("    1", "       0.000", " 0.5", "3d4s2 a2D  ")),
      tableLine(side("    2", "    1500.250", " 1.5", "3d4s2 a2D  "), side("    2", "    1500.250", " 1.5", "3d4s2 a2D  ")),
      tableLine(side("    3", "   20000.500", " 2.5", "3d24s a4F  "), side("    3", "   20000.500", " 2.5", "3d24s a4F  ")),
      tableLine(side("    4", "   20000.500", " 3.5", "3d24s b4F  "), side("    4", "   20000.500", " 3.5", "3d24s b4F  ")),
      tableLine(side("    5", "   31000.000", "10.5", "3d24p z4D  "), side("    5", "   31000.000", "10.5", "3d24p z4D  ")),
  });
  // NEW is the same as in the first run. Pairs whose classification is zero come back through it,
  // since a zero classification in OLD alone would not add them.
  const auto second = harness::run({"transmerge",
                                    {"new.dat", "first.dat", "second.dat", "identity", "1"},
                                    "",
                                    {{"new.dat", kNew}, {"first.dat", kMerged}, {"identity", identity}}});
  EXPECT_EQ(second.output, kStages);
  EXPECT_EQ(second.files.at("second.dat"), kMerged);
}

// ---- The levels table ----

TEST(TransmergeTable, NamesAreExactAndTakenFromTheOldSideWhenBlank) {
  const std::string table = lines({
      // name "1    " with term "a2D  "
      tableLine(side("    1", "       0.000", " 0.5", "1     a2D  "), side("    1", "       0.000", " 0.5", "")),
      // ends in column 23: name "1" alone, a different name; term all blanks
      side("    2", "     100.000", " 1.5", "1"),
      // new side blank: the name comes from columns 63-67
      tableLine(side("    3", "     200.000", " 2.5", "      b4F  "), side("    3", "     200.000", " 2.5", "3d5  ")),
      // blank on both sides but reaching column 63: a blank name
      tableLine(side("    4", "     300.000", " 3.5", "      c4F  "), side("    4", "     300.000", " 3.5", "     ")),
      // ends inside the term: the missing term characters are blanks
      side("    5", "     400.000", " 0.0", "3d6   d2"),
      // the same new number again: the lookup takes the first in table order
      tableLine(side("    2", "     900.000", " 4.5", "9z    q1S  "), side("    9", "     900.000", " 4.5", "")),
  });
  const std::string newTrans = lines({
      "$    1",
      "$    2",
      "+    1     3",
      "$    3",
      "$    4",
      "$    5",
  });
  const auto result = harness::run({"transmerge",
                                    {"new.dat", "old.dat", "out.dat", "table", "1"},
                                    "",
                                    {{"new.dat", newTrans}, {"old.dat", ""}, {"table", table}}});
  EXPECT_EQ(result.output, kStages);
  // The two names "1" can be told apart in the output: "1    " fills its five columns and starts
  // at the left, while the one-character name is set to the right as "    1". Level 2 appears
  // twice, and the transition with strength 3 stands only under the first one in table order (J=
  // 1.5). As OLD is empty, its classification fields are zeros.
  EXPECT_EQ(result.files.at("out.dat"), lines({
                                            "$    1    J= 0.5  1     a2D          0.000   ",
                                            "$    2    J= 1.5      1            100.000   ",
                                            "+    1     3       0.000           .000     0       0.000       .000     0   ",
                                            "$    2    J= 4.5  9z    q1S        900.000   ",
                                            "$    3    J= 2.5  3d5   b4F        200.000   ",
                                            "$    4    J= 3.5        c4F        300.000   ",
                                            "$    5    J= 0.0  3d6   d2         400.000   ",
                                        }));
}

TEST(TransmergeTable, EqualNewNumbersComeOutInTheSortsOwnOrder) {
  // Keys 2, 2, 1: the exchange of the first and third items puts the second
  // level numbered 2 ahead of the first. The NEW file's level 2 is the first
  // in table order.
  const std::string table = lines({
      side("    2", "     100.000", " 1.5", "3d5   a2D  "),
      side("    2", "     900.000", " 4.5", "3d5   b2G  "),
      side("    1", "       0.000", " 0.5", "3d5   c2S  "),
  });
  const auto result = harness::run({"transmerge",
                                    {"new.dat", "old.dat", "out.dat", "table", "1"},
                                    "",
                                    {{"new.dat", lines({"$    1", "$    2", "+    1     3"})}, {"old.dat", ""}, {"table", table}}});
  EXPECT_EQ(result.output, kStages);
  // A stable sort would put J= 1.5 ahead of J= 4.5. The transition stays with J= 1.5 because the
  // lookup goes by table order, which the sort of the written levels does not affect.
  EXPECT_EQ(result.files.at("out.dat"), lines({
                                            "$    1    J= 0.5  3d5   c2S          0.000   ",
                                            "$    2    J= 4.5  3d5   b2G        900.000   ",
                                            "$    2    J= 1.5  3d5   a2D        100.000   ",
                                            "+    1     3       0.000           .000     0       0.000       .000     0   ",
                                        }));
}

TEST(TransmergeTable, LevelLinesWriteJAndTheEnergyInTheFixedForm) {
  // J and the energy as read and stored, written by the general fixed form:
  // J's usual values and those beyond them, energies of 12 columns and wider.
  const struct {
    // J is kept as the integer 2J+1. The texts 127 and 128 give 255 and 257, on both sides of the
    // largest unsigned 8-bit value; -0.5 gives 0 and -1 gives -1.
    const char* j;
    // Energies are stored as 32-bit floats, so some of these texts cannot come back as they were
    // read: 16777217 is written as 16777216.000 and 99999999.999 as 100000000.000.
    const char* energy;
  } levels[] = {
      {" 0.0", "       0.000"}, {" 0.5", "    1500.250"}, {"10.5", "99999999.999"}, {"99.5", "12345678.500"},
      {" 127", "      -0.001"}, {" 128", "-1234567.500"}, {"-0.5", "      1.0E20"}, {"  -1", "   16777217."},
      {"9999", "      0.0005"}, {" 2.5", "     -0.0004"}, {" 3.5", "-9999999.999"}, {" 4.5", "     1.5E-30"},
  };
  std::vector<std::string> table, expected;
  int32_t number = 0;
  for (const auto& level : levels) {
    // Numbers run 1, 2, 3 and on in the order of the list, so the order by new number is the
    // list's order and the expected lines can be collected in the same loop.
    const std::string numberText = common::formatInteger(++number, 5);
    table.push_back(side(numberText, level.energy, level.j, "3d4s2 a2D  "));
    long double j = 0, energy = 0;
    // The readings go through the program's own reader, which here gets the text without its
    // leading blanks. A text it refuses would make the expectation meaningless, so the test stops.
    ASSERT_TRUE(transmerge::readReal(common::trimLeadingBlanksView(level.j), j));
    ASSERT_TRUE(transmerge::readReal(common::trimLeadingBlanksView(level.energy), energy));
    // J takes the same way as in the program, to the integer 2J+1 and back: 10.5 gives 22, and (22
    // - 1) / 2 is 10.5 again.
    const long double twoJPlusOne = std::nearbyint(j * 2 + 1);
    // The cast to float repeats the loss of digits that storing the energy causes. Formatting the
    // long double directly would expect digits the program no longer has.
    expected.push_back("$" + numberText + "    J=" +
                       common::formatFixed((twoJPlusOne - 1) / 2, 4, 1, common::RealClass::Extended) + "  3d4s2 a2D  " +
                       common::formatFixed(static_cast<float>(energy), 13, 3, common::RealClass::Extended) + "   ");
  }
  // Empty NEW and OLD files are valid input; the levels are then written without transitions. Only
  // a table without levels ends the run with a message.
  const auto result = harness::run({"transmerge",
                                    {"new.dat", "old.dat", "out.dat", "table", "1"},
                                    "",
                                    {{"new.dat", ""}, {"old.dat", ""}, {"table", lines(table)}}});
  EXPECT_EQ(result.output, kStages);
  EXPECT_EQ(result.files.at("out.dat"), lines(expected));
}

// Each level has a name of its own, c0001 to c0300. If names were numbered in 8 bits, the 257th
// would fall together with the first, so level 257 would show c0001.
TEST(TransmergeTable, MoreThan256NamesStayDistinct) {
  std::string table;
  std::string newTrans;
  for (int i = 1; i <= 300; ++i) {
    char number[6];
    char name[6];
    // Five digits and the closing zero fill the buffer exactly. The same text serves as the
    // table's number field and, after "$", as the level line in NEW.
    std::snprintf(number, sizeof number, "%5d", i);
    std::snprintf(name, sizeof name, "c%04d", i);
    // The name's five characters and the six of " 2S   " make up the 11 columns of name and term.
    // Lines end in LF here and are turned into CR LF when the files are handed over.
    table += side(number, "       1.000", " 0.5", std::string(name) + " 2S   ") + "\n";
    newTrans += std::string("$") + number + "\n";
  }
  const auto result = harness::run({"transmerge",
                                    {"new.dat", "old.dat", "out.dat", "table", "1"},
                                    "",
                                    {{"new.dat", crlf(newTrans)}, {"old.dat", ""}, {"table", crlf(table)}}});
  EXPECT_EQ(result.output, kStages);
  const std::string& out = result.files.at("out.dat");
  const std::size_t lineLength = 47;  // 45 characters and CR LF
  // Checked first and with ASSERT, because the offsets below find the start of a line only when
  // every line has this length.
  ASSERT_EQ(out.size(), 300 * lineLength);
  EXPECT_EQ(out.substr(0, lineLength), crlf("$    1    J= 0.5  c0001 2S           1.000   \n"));
  // Index 256 is the 257th line, the first one an 8-bit name number could not reach.
  EXPECT_EQ(out.substr(256 * lineLength, lineLength), crlf("$  257    J= 0.5  c0257 2S           1.000   \n"));
  EXPECT_EQ(out.substr(299 * lineLength, lineLength), crlf("$  300    J= 0.5  c0300 2S           1.000   \n"));
}

// ---- Messages ----

struct FailureCase {
  // Used as the last part of the test's name as well, so it has to be unique in the list and made
  // of letters, digits and underscores.
  const char* name;
  std::string table;
  std::string newTrans;
  std::string oldTrans;
  std::string output;  // console text
};

// A valid table in which both levels keep their numbers. Combined with kNewTwo and kOldTwo it
// merges without a message, so a case that replaces one of the three fails because of that one.
const std::string kTwoLevels = lines({
    tableLine(side("    1", "       0.000", " 0.5", "3d4s2 a2D  "), side("    1", "       0.000", " 0.5", "3d4s2 a2D  ")),
    tableLine(side("    2", "    1500.250", " 1.5", "3d4s2 a2D  "), side("    2", "    1510.000", " 1.5", "3d4s2 a2D  ")),
});
const std::string kNewTwo = lines({"$    1", "$    2", "+    1    25"});
const std::string kOldTwo = lines({"$    1", "$    2", "+    1    25       0.000          0.000" + kZeroClass});

// What the console shows up to the stage that fails; a case adds its message. The "done." of a
// stage appears only when its whole file has been accepted.
const std::string kTableFails = "Reading levels data...\n";
const std::string kNewFails = "Reading levels data...\ndone.\nReading NEW TRANS file...\n";
// Built from kNewFails when the program starts. Such strings are initialised in the order they are
// defined within a file, so this one has to stay below kNewFails.
const std::string kOldFails = kNewFails + "done.\nReading OLD TRANS file...\n";

// The case's name in the test's listing, not a dump of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TransmergeFailure : public testing::TestWithParam<FailureCase> {};

// A failure in any reading stage comes after the output name was accepted. The file therefore
// exists, and it must be empty rather than hold part of a merge.
TEST_P(TransmergeFailure, StopsWithItsMessageAndLeavesTheOutputEmpty) {
  const FailureCase& c = GetParam();
  const auto result =
      harness::run({"transmerge",
                    {"new.dat", "old.dat", "out.dat", "table", "1"},
                    "",
                    {{"new.dat", c.newTrans}, {"old.dat", c.oldTrans}, {"table", c.table}}});
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.files.at("out.dat"), "");
}

const char* const kEmptyName = "Error: empty configuration name is found in levels file.\a\n";
// This one has no full stop, unlike its neighbours, and the comparison is exact.
const char* const kTableSyntax = "Syntax error in the input file\a\n";
const char* const kNewSyntax = "Syntax error in NEW TRANS file.\a\n";
const char* const kOldSyntax = "Syntax error in OLD TRANS file.\a\n";

// Several cases fix the order of the checks. A table line without a name is reported as such even
// if its number is malformed too. An unknown lower level is reported before the strength after it
// is read ("+   -3   2x5") or the missing fields are noticed ("+    7"). A line of blanks in NEW
// is a syntax error, while the empty line in kNew is skipped; in the table an empty line is an
// error. An empty table passes all three stages and is reported only after OLD has been read.
INSTANTIATE_TEST_SUITE_P(
    Messages, TransmergeFailure,
    testing::Values(
        FailureCase{"EmptyTableLine", kTwoLevels + "\r\n", kNewTwo, kOldTwo, kTableFails + kEmptyName},
        FailureCase{"LineEndsBeforeTheName", lines({"    1       0.000 0.5 "}), kNewTwo, kOldTwo,
                    kTableFails + kEmptyName},
        FailureCase{"NamelessAndMalformed", lines({"    x       0.000 0.5"}), kNewTwo, kOldTwo,
                    kTableFails + kEmptyName},
        FailureCase{"BadNewNumber", lines({side("   1x", "       0.000", " 0.5", "3d4s2 a2D  ")}), kNewTwo, kOldTwo,
                    kTableFails + kTableSyntax},
        FailureCase{"BadOldNumber",
                    lines({tableLine(side("    1", "       0.000", " 0.5", "3d4s2 a2D  "),
                                     side("  1 2", "       0.000", " 0.5", "3d4s2 a2D  "))}),
                    kNewTwo, kOldTwo, kTableFails + kTableSyntax},
        FailureCase{"LeftAlignedEnergy", lines({side("    1", "0.000       ", " 0.5", "3d4s2 a2D  ")}), kNewTwo,
                    kOldTwo, kTableFails + kTableSyntax},
        FailureCase{"BadJ", lines({side("    1", "       0.000", " 0,5", "3d4s2 a2D  ")}), kNewTwo, kOldTwo,
                    kTableFails + kTableSyntax},
        FailureCase{"NewLevelNumberUnreadable", kTwoLevels, lines({"$    1", "$   x2"}), kOldTwo,
                    kNewFails + kNewSyntax},
        FailureCase{"NewBlankLine", kTwoLevels, lines({"$    1", "   "}), kOldTwo, kNewFails + kNewSyntax},
        FailureCase{"NewStrengthUnreadable", kTwoLevels, lines({"$    2", "+    1   2 5"}), kOldTwo,
                    kNewFails + kNewSyntax},
        FailureCase{"NewTransitionBeforeAnyLevel", kTwoLevels, lines({"+    1    25", "$    2"}), kOldTwo,
                    kNewFails + kNewSyntax},
        FailureCase{"NewLevelUnknown", kTwoLevels, lines({"$    1", "$   12"}), kOldTwo,
                    kNewFails + "Level No 12 in NEW TRANS file is not found.\a\n"},
        FailureCase{"NewLowerLevelUnknown", kTwoLevels, lines({"$    2", "+   -3   2x5"}), kOldTwo,
                    kNewFails + "Level No -3 in NEW TRANS file is not found.\a\n"},
        FailureCase{"OldLevelNumberUnreadable", kTwoLevels, kNewTwo, lines({"$    1", "$    "}),
                    kOldFails + kOldSyntax},
        FailureCase{"OldTransitionBeforeAnyLevel", kTwoLevels, kNewTwo,
                    lines({"+    1    25       0.000          0.000" + kZeroClass, "$    2"}), kOldFails + kOldSyntax},
        FailureCase{"OldLevelUnknown", kTwoLevels, kNewTwo, lines({"$    1", "$ 3000"}),
                    kOldFails + "Level No 3000 in OLD TRANS file is not found.\a\n"},
        FailureCase{"OldLowerLevelUnknown", kTwoLevels, kNewTwo, lines({"$    2", "+    7"}),
                    kOldFails + "Level No 7 in OLD TRANS file is not found.\a\n"},
        // a pair that NEW has needs all three fields readable
        FailureCase{"OldFieldsMissing", kTwoLevels, kNewTwo, lines({"$    2", "+    1    25"}), kOldFails + kOldSyntax},
        FailureCase{"OldNumberFieldUnreadable", kTwoLevels, kNewTwo,
                    lines({"$    2", "+    1    25       0.000          0.000     0        .000       .000    2a   "}),
                    kOldFails + kOldSyntax},
        // classified in OLD only: added, then its fields must read
        FailureCase{"OldAddedFieldsUnreadable", kTwoLevels, lines({"$    1", "$    2"}),
                    lines({"$    2", "+    1     0       0.000          0.000    1.      12.500       .000     0   "}),
                    kOldFails + kOldSyntax},
        FailureCase{"NoLevels", "", "", "", kOldFails + "done.\nNo levels found.\a\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(TransmergeFailureOutput, CloseFailureEndsTheOpenLineFirst) {
  // /dev/full can be opened for writing, but what is written to it fails for lack of space. The
  // output name is accepted as usual and the failure shows only at the end, when the file is
  // closed.
  const auto result = harness::run({"transmerge",
                                    {"new.dat", "old.dat", "out.dat", "table", "1"},
                                    "",
                                    mainFiles(),
                                    [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "out.dat"); }});
  // The stage's line is still open at that moment, so a line end comes before the message and
  // "done." is never printed.
  EXPECT_EQ(result.output,
            "Reading levels data...\ndone.\n"
            "Reading NEW TRANS file...\ndone.\n"
            "Reading OLD TRANS file...\ndone.\n"
            "Sorting levels...done.\n"
            "Writing to the output files...\n"
            "Error closing TRANS output file.\a\n");
  EXPECT_EQ(result.exitCode, 1);
}

TEST(TransmergeFailureOutput, ValuesBeyondTheirFieldsAreRunTimeFaults) {
  const struct {
    std::string table;
    std::string newTrans;
    std::string oldTrans;
    std::string output;
    int exitCode;
  } cases[] = {
      // an energy beyond the 32-bit float range
      {lines({side("    1", "      1.0E39", " 0.5", "3d4s2 a2D  ")}), "", "",
       kTableFails + "Runtime error 205 at transmerge, combined levels table line 1.\n", 205},
      // 2J+1 outside the 32-bit integers
      {kTwoLevels + lines({side("    3", "       0.000", "9E99", "3d4s2 a2D  ")}), "", "",
       kTableFails + "Runtime error 207 at transmerge, combined levels table line 3.\n", 207},
      {kTwoLevels, lines({"$    2", "", "+    1 4E+40"}), "",
       kNewFails + "Runtime error 205 at transmerge, NEW TRANS file line 3.\n", 205},
      {kTwoLevels, kNewTwo, lines({"$    2", "+    1     0       0.000          0.000     1      -5E+38       .000     0   "}),
       kOldFails + "Runtime error 205 at transmerge, OLD TRANS file line 2.\n", 205},
      // the value is stored before the unreadable number after it is read
      {kTwoLevels, kNewTwo, lines({"$    2", "+    1     0       0.000          0.000   1x5      -5E+38       .000     0   "}),
       kOldFails + "Runtime error 205 at transmerge, OLD TRANS file line 2.\n", 205},
  };
  for (const auto& c : cases) {
    const auto result =
        harness::run({"transmerge",
                      {"new.dat", "old.dat", "out.dat", "table", "1"},
                      "",
                      {{"new.dat", c.newTrans}, {"old.dat", c.oldTrans}, {"table", c.table}}});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // The faults come while the inputs are being read, before a level is written.
    EXPECT_EQ(result.files.at("out.dat"), "");
  }
}

// A file that opens but cannot be read.
const char* const kUnreadable = "/proc/self/clear_refs";

// Tells a read error from a file that is merely empty: both give no byte, but only the error sets
// the stream's error flag. If the file cannot even be opened the answer is false.
bool readFailsOn(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  char byte;
  // Evaluated before the close, since the stream may not be asked afterwards.
  const bool failed = std::fread(&byte, 1, 1, file) == 0 && std::ferror(file);
  std::fclose(file);
  return failed;
}

TEST(TransmergeFailureOutput, ReadErrorsOfEachInputFile) {
  // The test needs a file that passes the check of its name and fails later. Where the system or
  // the user's rights do not provide one, there is nothing to test.
  if (!readFailsOn(kUnreadable)) GTEST_SKIP() << "no file here that opens but cannot be read";
  const struct {
    const char* file;
    std::string output;
  } cases[] = {
      {"table", kTableFails + "Error reading combined levels file.\a\n"},
      {"new.dat", kNewFails + "Error reading NEW TRANS file.\a\n"},
      {"old.dat", kOldFails + "Error reading OLD TRANS file.\a\n"},
  };
  for (const auto& c : cases) {
    harness::Files files = mainFiles();
    // The link takes this file's place, and creating a link throws if the name is already in use.
    files.erase(c.file);
    const std::string name = c.file;
    const auto result =
        harness::run({"transmerge", {"new.dat", "old.dat", "out.dat", "table", "1"}, "", files,
                      [name](const fs::path& dir) { fs::create_symlink(kUnreadable, dir / name); }});
    // The names are all accepted silently, so the error belongs to the stage that reads the file;
    // the stages before it are complete.
    EXPECT_EQ(result.output, c.output) << c.file;
    EXPECT_EQ(result.exitCode, 1) << c.file;
    EXPECT_EQ(result.files.at("out.dat"), "") << c.file;
  }
}

// ---- Inputs and prompts ----

const char* const kNewPrompt = "NEW TRANS file name: ";
// The prompts have no line end and typed answers are not part of the captured output, so
// successive prompts stand directly behind one another in the expected text.
const char* const kOldPrompt = "OLD TRANS file name: ";
const char* const kOutPrompt = "TRANS output file name: ";
const char* const kTablePrompt = "Combined levels table file name: ";

struct PromptCase {
  const char* name;
  std::string input;
  std::string output;
  // True once the output's name has been accepted: giving up at the table prompt still leaves an
  // empty out.dat.
  bool outputCreated;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class TransmergePrompts : public testing::TestWithParam<PromptCase> {};

// Giving up at a file name is no error: there is no message and the exit code is 0, where a failed
// merge gives 1.
TEST_P(TransmergePrompts, AnEmptyAnswerEndsTheRunAtOnce) {
  const PromptCase& c = GetParam();
  const auto result = harness::run({"transmerge", {}, c.input, mainFiles()});
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.count("out.dat"), c.outputCreated ? 1u : 0u);
  if (c.outputCreated) {
    EXPECT_EQ(result.files.at("out.dat"), "");
  }
  // Three inputs and at most the output: the run may leave no other file behind.
  EXPECT_EQ(result.files.size(), c.outputCreated ? 4u : 3u);
}

// The end of the input counts as an empty answer. After the refused missing.dat the same prompt
// comes again without a message, and the empty line then ends the run.
INSTANTIATE_TEST_SUITE_P(
    EachPrompt, TransmergePrompts,
    testing::Values(PromptCase{"AtNew", "\n", kNewPrompt, false},
                    PromptCase{"AtEndOfInput", "", kNewPrompt, false},
                    PromptCase{"AtOld", "new.dat\n", std::string(kNewPrompt) + kOldPrompt, false},
                    PromptCase{"AtOutput", "new.dat\nold.dat\n", std::string(kNewPrompt) + kOldPrompt + kOutPrompt,
                               false},
                    PromptCase{"AtTable", "new.dat\nold.dat\nout.dat\n",
                               std::string(kNewPrompt) + kOldPrompt + kOutPrompt + kTablePrompt, true},
                    // a refused name leads back to the same prompt
                    PromptCase{"AfterARefusedName", "missing.dat\n\n", std::string(kNewPrompt) + kNewPrompt, false}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

TEST(TransmergeInputs, AllPromptsInOrderThenTheMerge) {
  // The first answer ends in CR LF and the others in LF; both must give the bare name. In "71" the
  // 7 is passed over and the 1 is taken at once, with no line end after it.
  const auto result = harness::run({"transmerge", {}, "new.dat\r\nold.dat\nout.dat\ntable\n71", mainFiles()});
  EXPECT_EQ(result.output, std::string(kNewPrompt) + kOldPrompt + kOutPrompt + kTablePrompt + kNamingPrompt + "1\n" +
                               kStages);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("out.dat"), kMerged);
}

TEST(TransmergeInputs, EachFileIsReadInItsOwnStage) {
  // The console lines say what is being read: the table, then NEW, then
  // OLD, none of them while the names are asked for (the traced read calls,
  // runs of the same file taken together).
  const fs::path trace = harness::makeTempDir("transmerge-trace") / "trace";
  // The names are typed rather than given as arguments, so a read made while the prompts are still
  // open would show up in the trace ahead of the table.
  harness::Run run{"transmerge", {}, "new.dat\nold.dat\nout.dat\ntable\n1", mainFiles()};
  run.environment = harness::faultShim({"FAULT_TRACE=" + trace.string()});
  const auto result = harness::run(run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("out.dat"), kMerged);
  std::vector<std::string> readFiles;
  std::istringstream calls(harness::readWhole(trace));
  for (std::string index, call, name; calls >> index >> call >> name;) {
    // Successive reads of one file count once. A return to an earlier file would add a further
    // entry, such as table, new.dat, table, and fail the comparison.
    if (call == "read" && (readFiles.empty() || readFiles.back() != name)) readFiles.push_back(name);
  }
  EXPECT_EQ(readFiles, (std::vector<std::string>{"table", "new.dat", "old.dat"}));
  // The checks above are EXPECT, not ASSERT, so a failed one does not keep this removal from
  // running.
  fs::remove_all(trace.parent_path());
}

TEST(TransmergeInputs, RefusedArgumentsLeadSilentlyToTheirPrompts) {
  // missing.dat cannot be read and subdir, a directory, cannot be written. Only these two are
  // asked for; the valid arguments between and after them keep their places and are not asked
  // again.
  const auto result = harness::run({"transmerge",
                                    {"missing.dat", "old.dat", "subdir", "table", "1"},
                                    "new.dat\nout.dat\n",
                                    mainFiles(),
                                    [](const fs::path& dir) { fs::create_directory(dir / "subdir"); }});
  EXPECT_EQ(result.output, std::string(kNewPrompt) + kOutPrompt + kStages);
  EXPECT_EQ(result.files.at("out.dat"), kMerged);
  // The harness shows a directory as "@dir": the refused name must not have been replaced by a
  // file.
  EXPECT_EQ(result.files.at("subdir"), "@dir");
}

// A NEW name is cut to the 255 characters of a text; an output name beyond
// its 80 characters is refused rather than cut.
TEST(TransmergeInputs, NamesAreCutOrRefusedBeyondTheirLongestLength) {
  harness::Files files = mainFiles();
  const std::string newName(255, 'n');
  files[newName] = kNew;
  const std::string outName(80, 'o');
  // The argument has 260 characters and the file 255, so the run finds NEW only by cutting the
  // name. The output name of exactly 80 is still used whole.
  auto result = harness::run({"transmerge", {newName + "extra", "old.dat", outName, "table", "1"}, "", files});
  EXPECT_EQ(result.output, kStages);
  EXPECT_EQ(result.files.at(outName), kMerged);

  result = harness::run({"transmerge", {newName + "extra", "old.dat", outName + "extra", "table", "1"}, "", files});
  EXPECT_EQ(result.output, "TRANS output file name is longer than 80 characters.\a\n");
  EXPECT_EQ(result.exitCode, 1);
  // The refusal comes before the file is created, so neither the cut name nor the full one may
  // appear.
  EXPECT_EQ(result.files.count(outName), 0u);
  EXPECT_EQ(result.files.count(outName + "extra"), 0u);
}

TEST(TransmergeInputs, EndOfInputAtTheNamingPromptInterrupts) {
  const auto result = harness::run({"transmerge", {"new.dat", "old.dat", "out.dat", "table"}, "x", mainFiles()});
  EXPECT_EQ(result.output, std::string(kNamingPrompt) + "^C\n");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.files.at("out.dat"), "");
}

}  // namespace
