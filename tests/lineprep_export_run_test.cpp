// lineprep end to end after the answer Y: the per-level transition sort, the
// removal of unconnected levels, ENLEV.DAT, TRANS.DAT, the CONF-J-E file,
// the META report and every failure of those files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "listing_lines.h"

namespace {

using harness::crlf;
namespace fs = std::filesystem;

using listing::designationLine;
using listing::joinLines;
using listing::levelLine;
using listing::lifetimeLine;
using listing::put;
using listing::rightAligned;
using listing::tableRow;
using listing::transitionLine;


// ---- The scenario ----
//
// First group (3d2 slot 1, 3d4s slot 2): G 0.0 (experimental zero), A 1.5,
// B starred at 1.5 (the same energy as A), C 2.25 / 2.0, D starred at 2.5.
// Second group (3d4p slot 100): U 30.0, V starred at 35.5, W 40.0.
// Sorted by decreasing calcEnergy the list is W V U D C B A G (the exchange
// sequence puts B before A).
//
// W: W-D gA 2E5; lifetime 1E-8. V: V-A 4E6, V-B 1E6 (doubtful); lifetime
// 2.0. U: U-A 5E7, U-B 2E7, U-C 1E7, U-G 1E8; lifetime 0.5. maxGA is 1E8,
// so with scale 1000 the intensities are gA / 1E5: W-D 2 (below
// minIntensity 5: set to 0), V-A 40, V-B 10, U-A 500, U-B 200, U-C 100,
// U-G 1000.

struct Par {
  std::string minGA = "1.0E+05";
  std::string minIntensity = "5";
  std::string metastables = "N";
  std::string lifetime = "0";
  std::string scaling = "0";
  std::string naming = "0";
  std::string remove = "N";
  std::string confJE;
};

std::string parFile(const Par& p) {
  return joinLines({"trans.lst", "levels.lst", "reduced.lst", p.minGA, p.minIntensity, "1000", p.metastables,
                    p.lifetime, p.scaling, "0", p.naming, "0.001", "10", p.remove, p.confJE});
}

std::string levelsFile() {
  return joinLines({
      "  RCG levels listing, first parity",
      levelLine("0.00000", "0.0000", "0.0", "3d2    ", "1S3P "),
      levelLine("1.50000", "1.5000", "1.0", "3d2    ", "1S3F "),
      levelLine("1.00000", "1.5000", "2.0", "3d2    ", "1S3F ", true),
      levelLine("2.25000", "2.0000", "1.0", "3d4s   ", "2D3D "),
      levelLine("1.00000", "2.5000", "0.0", "3d4s   ", "2D1S ", true),
      "  second block (skipped)",
      "  J= not read",
      "  second parity",
      levelLine("30.00000", "30.0000", "1.0", "3d4p   ", "2D3P "),
      levelLine("1.00000", "35.5000", "2.0", "3d4p   ", "2D1D ", true),
      levelLine("40.00000", "40.0000", "1.0", "3d4p   ", "2D3D "),
      "  end",
  });
}

std::string transitionsFile(const std::string& wToD = "2.000E+05") {
  return joinLines({
      "  RCG transitions listing",
      "     E(UPPER)   J   CONF    LAMBDA     GA",
      designationLine("40.00000", "1.0", "2D3D ", "3d4p   "),
      transitionLine("2.500", "0.0", "2", "2D1S ", wToD, " 0.50"),
      lifetimeLine("1.000E-08"),
      designationLine("35.50000", "2.0", "2D1D ", "3d4p   "),
      transitionLine("1.500", "1.0", "1", "1S3F ", "4.000E+06", " 0.50"),
      transitionLine("1.500", "2.0", "1", "1S3F ", "1.000E+06", " 0.10"),
      lifetimeLine("2.000E+00"),
      designationLine("30.00000", "1.0", "2D3P ", "3d4p   "),
      transitionLine("1.500", "1.0", "1", "1S3F ", "5.000E+07", " 0.50"),
      transitionLine("1.500", "2.0", "1", "1S3F ", "2.000E+07", " 0.30"),
      transitionLine("2.000", "1.0", "2", "2D3D ", "1.000E+07", " 0.40"),
      transitionLine("0.000", "0.0", "1", "1S3P ", "1.000E+08", " 0.90"),
      lifetimeLine("5.000E-01"),
  });
}

harness::Files scenario(const Par& par, const std::string& wToD = "2.000E+05") {
  return {{"lineprep.par", parFile(par)}, {"levels.lst", levelsFile()}, {"trans.lst", transitionsFile(wToD)}};
}

harness::Result runLineprep(harness::Files files, std::function<void(const fs::path&)> setup = {},
                            const std::string& input = "y") {
  return harness::run({"lineprep", {}, input, std::move(files), std::move(setup)});
}

std::function<void(const fs::path&)> fullDisk(const std::string& name) {
  return [name](const fs::path& dir) { fs::create_symlink("/dev/full", dir / name); };
}
std::function<void(const fs::path&)> directory(const std::string& name) {
  return [name](const fs::path& dir) { fs::create_directory(dir / name); };
}

std::string consoleToQuestion(const std::string& minLifetime = " 1.0E-0008", const std::string& metastable = "",
                              const std::string& maxGA = " 1.0E+0008") {
  return "Sorting levels...done.\n"
         "\n"
         "Analyzing...\n"
         "done.\n"
         "\n"
         "Max. gA            =" + maxGA + " sec-1\n"
         "Min. rad. lifetime =" + minLifetime + "sec\n" + metastable +
         "\n"
         "Reducing transitions file...\n"
         "done.\n"
         "Convert to LINEMATCH [Y/N]? Y\n"
         "Sorting transitions...done.\n";
}

std::string consoleExport(const std::string& removal, bool confJE) {
  return removal +
         "Writing levels to ENLEV.DAT...\n"
         "done.\n"
         "Writing trans. probabilities to TRANS.DAT...\n"
         "done.\n" +
         (confJE ? "Creating levels file sorted by CONF-J-E order...\n" : "") +
         "done.\n"
         "\n"
         "Ok.\n";
}

const std::string kRemovedTwo = "Removing unconnected levels...done. 2 levels are removed.\n";

// The reduced list (ordered by decreasing energy difference: V-A and V-B
// 34.0, U-G 30.0, U-A and U-B 28.5, U-C 27.75).
const char* const kReducedList =
    "     1.500 3d2  (1S)3F  1.0 -    35.500 3d4p (2D)1D  2.0   2941.176     40  *  \n"
    "     1.500 3d2  (1S)3F  2.0 -    35.500 3d4p (2D)1D  2.0   2941.176     10 ?   \n"
    "     0.000 3d2  (1S)3P  0.0 -    30.000 3d4p (2D)3P  1.0   3333.333   1000  ** \n"
    "     1.500 3d2  (1S)3F  1.0 -    30.000 3d4p (2D)3P  1.0   3508.772    500  ** \n"
    "     1.500 3d2  (1S)3F  2.0 -    30.000 3d4p (2D)3P  1.0   3508.772    200   * \n"
    "     2.250 3d4s (2D)3D  1.0 -    30.000 3d4p (2D)3P  1.0   3603.604    100  ** \n";

// ENLEV.DAT without removal: numbers 1 to 8 in list order. Uncertainty
// 0.001 for experimental levels, 10 for the starred ones (V, D, B).
const char* const kEnlevAll =
    "  1   40000.000       0.001   40000.000 *       0.000  J= 1.0 /1  (2D) 3D /    \n"
    "  2   35500.000      10.000   35500.000         0.000  J= 2.0 /1  (2D) 1D /    \n"
    "  3   30000.000       0.001   30000.000 *       0.000  J= 1.0 /1  (2D) 3P /    \n"
    "  4    2500.000      10.000    2500.000         0.000  J= 0.0 /-2 (2D) 1S /    \n"
    "  5    2000.000       0.001    2250.000 *     250.000  J= 1.0 /-2 (2D) 3D /    \n"
    "  6    1500.000      10.000    1500.000         0.000  J= 2.0 /-1 (1S) 3F /    \n"
    "  7    1500.000       0.001    1500.000 *       0.000  J= 1.0 /-1 (1S) 3F /    \n"
    "  8       0.000       0.001       0.000 *       0.000  J= 0.0 /-1 (1S) 3P /    \n";

const std::string kClass = "     0        .000       .000     0   \n";

// TRANS.DAT without removal. U's transitions were found in the order A, B,
// C, G; sorted by the lower level's calcEnergy they run C (2.0), then the
// equal pair B and A (1.5) in the order the exchange sequence leaves them,
// then G. W-D (intensity set to 0) is not written.
const std::string kTransAll =
    "$    1    J= 1.0  1  (2D) 3D     40000.000 * \n"
    "$    2    J= 2.0  1  (2D) 1D     35500.000   \n"
    "+    7    40    1500.000 *    34000.000" + kClass +
    "+    6    10    1500.000      34000.000" + kClass +
    "$    3    J= 1.0  1  (2D) 3P     30000.000 * \n"
    "+    5   100    2250.000 *    27750.000" + kClass +
    "+    6   200    1500.000      28500.000" + kClass +
    "+    7   500    1500.000 *    28500.000" + kClass +
    "+    8  1000       0.000 *    30000.000" + kClass +
    "$    4    J= 0.0  -2 (2D) 1S      2500.000   \n"
    "$    5    J= 1.0  -2 (2D) 3D      2250.000 * \n"
    "$    6    J= 2.0  -1 (1S) 3F      1500.000   \n"
    "$    7    J= 1.0  -1 (1S) 3F      1500.000 * \n"
    "$    8    J= 0.0  -1 (1S) 3P         0.000 * \n";

// After the removal of W (no written transition, lower level of none) and
// then D (lower level only of W's transition): V U C B A G, numbered 1 to 6.
const char* const kEnlevRemoved =
    "  1   35500.000      10.000   35500.000         0.000  J= 2.0 /1  (2D) 1D /    \n"
    "  2   30000.000       0.001   30000.000 *       0.000  J= 1.0 /1  (2D) 3P /    \n"
    "  3    2000.000       0.001    2250.000 *     250.000  J= 1.0 /-2 (2D) 3D /    \n"
    "  4    1500.000      10.000    1500.000         0.000  J= 2.0 /-1 (1S) 3F /    \n"
    "  5    1500.000       0.001    1500.000 *       0.000  J= 1.0 /-1 (1S) 3F /    \n"
    "  6       0.000       0.001       0.000 *       0.000  J= 0.0 /-1 (1S) 3P /    \n";

const std::string kTransRemoved =
    "$    1    J= 2.0  1  (2D) 1D     35500.000   \n"
    "+    5    40    1500.000 *    34000.000" + kClass +
    "+    4    10    1500.000      34000.000" + kClass +
    "$    2    J= 1.0  1  (2D) 3P     30000.000 * \n"
    "+    3   100    2250.000 *    27750.000" + kClass +
    "+    4   200    1500.000      28500.000" + kClass +
    "+    5   500    1500.000 *    28500.000" + kClass +
    "+    6  1000       0.000 *    30000.000" + kClass +
    "$    3    J= 1.0  -2 (2D) 3D      2250.000 * \n"
    "$    4    J= 2.0  -1 (1S) 3F      1500.000   \n"
    "$    5    J= 1.0  -1 (1S) 3F      1500.000 * \n"
    "$    6    J= 0.0  -1 (1S) 3P         0.000 * \n";

// CONF-J-E order with numbered configurations: "-1" < "-2" < "1" as texts;
// within one, 2J+1 and then the energy.
const char* const kConfJEAll =
    "    8       0.000 0.0 -1 (1S) 3P \n"
    "    7    1500.000 1.0 -1 (1S) 3F \n"
    "    6    1500.000 2.0 -1 (1S) 3F \n"
    "    4    2500.000 0.0 -2 (2D) 1S \n"
    "    5    2250.000 1.0 -2 (2D) 3D \n"
    "    3   30000.000 1.0 1  (2D) 3P \n"
    "    1   40000.000 1.0 1  (2D) 3D \n"
    "    2   35500.000 2.0 1  (2D) 1D \n";

const char* const kConfJERemoved =
    "    6       0.000 0.0 -1 (1S) 3P \n"
    "    5    1500.000 1.0 -1 (1S) 3F \n"
    "    4    1500.000 2.0 -1 (1S) 3F \n"
    "    3    2250.000 1.0 -2 (2D) 3D \n"
    "    2   30000.000 1.0 1  (2D) 3P \n"
    "    1   35500.000 2.0 1  (2D) 1D \n";

// With named configurations the order is 3d2 < 3d4p < 3d4s.
const char* const kConfJERemovedNamed =
    "    6       0.000 0.0 3d2   1S3P \n"
    "    5    1500.000 1.0 3d2   1S3F \n"
    "    4    1500.000 2.0 3d2   1S3F \n"
    "    2   30000.000 1.0 3d4p  2D3P \n"
    "    1   35500.000 2.0 3d4p  2D1D \n"
    "    3    2250.000 1.0 3d4s  2D3D \n";

// The same file with every numbered designation replaced by the named one
// (both are 11 characters at the same columns).
std::string named(std::string text) {
  const std::map<std::string, std::string> names = {
      {"1  (2D) 3D ", "3d4p  2D3D "}, {"1  (2D) 1D ", "3d4p  2D1D "}, {"1  (2D) 3P ", "3d4p  2D3P "},
      {"-2 (2D) 1S ", "3d4s  2D1S "}, {"-2 (2D) 3D ", "3d4s  2D3D "}, {"-1 (1S) 3F ", "3d2   1S3F "},
      {"-1 (1S) 3P ", "3d2   1S3P "},
  };
  for (const auto& [number, name] : names) {
    for (std::size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + name.size())) {
      text.replace(at, number.size(), name);
    }
  }
  return text;
}

// ---- Complete runs answered Y ----

TEST(LineprepExport, WithoutRemovalOrConfJE) {
  const auto result = runLineprep(scenario(Par{}));
  EXPECT_EQ(result.output, consoleToQuestion() + consoleExport("", false));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kReducedList));
  EXPECT_EQ(result.files.at("enlev.dat"), crlf(kEnlevAll));
  EXPECT_EQ(result.files.at("trans.dat"), crlf(kTransAll));
  EXPECT_EQ(result.files.size(), 6u);  // three inputs, three outputs
}

TEST(LineprepExport, WithRemovalAndConfJEInBothNamingModes) {
  for (bool naming : {false, true}) {
    SCOPED_TRACE(naming ? "named" : "numbered");
    Par par;
    par.naming = naming ? "1" : "0";
    par.remove = "Y";
    par.confJE = "levels.cje";
    const auto result = runLineprep(scenario(par));
    EXPECT_EQ(result.output, consoleToQuestion() + consoleExport(kRemovedTwo, true));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.files.at("reduced.lst"), crlf(kReducedList));
    EXPECT_EQ(result.files.at("enlev.dat"), crlf(naming ? named(kEnlevRemoved) : kEnlevRemoved));
    EXPECT_EQ(result.files.at("trans.dat"), crlf(naming ? named(kTransRemoved) : kTransRemoved));
    EXPECT_EQ(result.files.at("levels.cje"), crlf(naming ? kConfJERemovedNamed : kConfJERemoved));
  }
}

TEST(LineprepExport, ConfJEWithoutRemoval) {
  Par par;
  par.confJE = "levels.cje";
  const auto result = runLineprep(scenario(par));
  EXPECT_EQ(result.output, consoleToQuestion() + consoleExport("", true));
  EXPECT_EQ(result.files.at("levels.cje"), crlf(kConfJEAll));
  EXPECT_EQ(result.files.at("trans.dat"), crlf(kTransAll));
}

TEST(LineprepExport, AnswerNLeavesTheConfJEFileEmpty) {
  Par par;
  par.confJE = "levels.cje";
  par.remove = "Y";
  const auto result = runLineprep(scenario(par), {}, "n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("levels.cje"), "");
  EXPECT_EQ(result.files.count("enlev.dat"), 0u);
  EXPECT_EQ(result.files.count("trans.dat"), 0u);
}

TEST(LineprepExport, ReducedEntryOfARemovedLevel) {
  // minGA and minIntensity 0: W-D with gA 0 gets the intensity 0, which is
  // in the reduced list (not written there, below 0.1). W is removed all
  // the same, its entry leaves the list, and D, held only by that entry,
  // goes too: the files are those of the ordinary removal.
  Par par;
  par.minGA = "0";
  par.minIntensity = "0";
  par.remove = "Y";
  par.confJE = "levels.cje";
  const auto result = runLineprep(scenario(par, "0.000E+00"));
  EXPECT_EQ(result.output, consoleToQuestion() + consoleExport(kRemovedTwo, true));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kReducedList));
  EXPECT_EQ(result.files.at("enlev.dat"), crlf(kEnlevRemoved));
  EXPECT_EQ(result.files.at("trans.dat"), crlf(kTransRemoved));
  EXPECT_EQ(result.files.at("levels.cje"), crlf(kConfJERemoved));
}

TEST(LineprepExport, ScaledGABelowMinGAKeepsItsLowerLevel) {
  // Every upper level is metastable (lifetimes from 1E-8 up, threshold
  // 1E-9); scaling 0.5 brings W-D to 1E5, under minGA 1.5E5: it is not
  // taken into the reduced list but keeps 1E5 as its strength, so TRANS.DAT
  // writes it, and D, its lower level, stays. The other intensities halve;
  // V-B at 5 is still kept. A scaling below 1 marks nothing "M", but every
  // lifetime above the threshold is written.
  Par par;
  par.minGA = "1.5E+05";
  par.metastables = "Y";
  par.lifetime = "1.0E-09";
  par.scaling = "0.5";
  par.remove = "Y";
  const auto result = runLineprep(scenario(par));
  EXPECT_EQ(result.output,
            consoleToQuestion() +
                consoleExport("Removing unconnected levels...done. 0 levels are removed.\n", false));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("enlev.dat"),
            crlf("  1   40000.000       0.001   40000.000 *       0.000  J= 1.0 /1  (2D) 3D /     1.0E-0008\n"
                 "  2   35500.000      10.000   35500.000         0.000  J= 2.0 /1  (2D) 1D /     2.0E+0000\n"
                 "  3   30000.000       0.001   30000.000 *       0.000  J= 1.0 /1  (2D) 3P /     5.0E-0001\n"
                 "  4    2500.000      10.000    2500.000         0.000  J= 0.0 /-2 (2D) 1S /    \n"
                 "  5    2000.000       0.001    2250.000 *     250.000  J= 1.0 /-2 (2D) 3D /    \n"
                 "  6    1500.000      10.000    1500.000         0.000  J= 2.0 /-1 (1S) 3F /    \n"
                 "  7    1500.000       0.001    1500.000 *       0.000  J= 1.0 /-1 (1S) 3F /    \n"
                 "  8       0.000       0.001       0.000 *       0.000  J= 0.0 /-1 (1S) 3P /    \n"));
  EXPECT_EQ(result.files.at("trans.dat"),
            crlf("$    1    J= 1.0  1  (2D) 3D     40000.000 * \n"
                 "+    4100000    2500.000      37500.000" + kClass +
                 "$    2    J= 2.0  1  (2D) 1D     35500.000   \n"
                 "+    7    20    1500.000 *    34000.000" + kClass +
                 "+    6     5    1500.000      34000.000" + kClass +
                 "$    3    J= 1.0  1  (2D) 3P     30000.000 * \n"
                 "+    5    50    2250.000 *    27750.000" + kClass +
                 "+    6   100    1500.000      28500.000" + kClass +
                 "+    7   250    1500.000 *    28500.000" + kClass +
                 "+    8   500       0.000 *    30000.000" + kClass +
                 "$    4    J= 0.0  -2 (2D) 1S      2500.000   \n"
                 "$    5    J= 1.0  -2 (2D) 3D      2250.000 * \n"
                 "$    6    J= 2.0  -1 (1S) 3F      1500.000   \n"
                 "$    7    J= 1.0  -1 (1S) 3F      1500.000 * \n"
                 "$    8    J= 0.0  -1 (1S) 3P         0.000 * \n"));
}

// ---- The META report ----

TEST(LineprepExport, MetaReportWithScalingTen) {
  // Threshold 0.5: U's lifetime equals it, V's (2.0) lies above. Both are
  // metastable for the reduction (gA times 10) and carry "M"; only V is
  // listed in META (at its position 2 in the level list), has its lifetime
  // written and has its transitions in META's transition section.
  Par par;
  par.metastables = "Y";
  par.lifetime = "0.5";
  par.scaling = "10";
  const auto result = runLineprep(scenario(par));
  EXPECT_EQ(result.output, consoleToQuestion(" 1.0E-0008", "1 metastable levels found.\n") +
                               consoleExport("", false));
  EXPECT_EQ(result.exitCode, 0);
  const std::string vLines =
      "     1.500 3d2  (1S)3F  1.0 -    35.500 3d4p (2D)1D  2.0   2941.176    400  * M\n"
      "     1.500 3d2  (1S)3F  2.0 -    35.500 3d4p (2D)1D  2.0   2941.176    100 ?  M\n";
  EXPECT_EQ(result.files.at("meta"),
            crlf("Metastable levels: LFT>= 5.0E-0001\n"
                 "  2   35500.000    J= 2.0 /1  (2D) 1D /   M 2.0E+0000\n"
                 "\n"
                 "Transitions down from metasteble levels: gA is multiplied by 10\n"
                 "                                                       Lambda (A) gA*10 (s-1)\n" +
                 vLines));
  EXPECT_EQ(result.files.at("reduced.lst"),
            crlf("          1st level                   2nd level         LAMBDA(A) GA(SEC-1)\n" + vLines +
                 "     0.000 3d2  (1S)3P  0.0 -    30.000 3d4p (2D)3P  1.0   3333.333  10000  **M\n"
                 "     1.500 3d2  (1S)3F  1.0 -    30.000 3d4p (2D)3P  1.0   3508.772   5000  **M\n"
                 "     1.500 3d2  (1S)3F  2.0 -    30.000 3d4p (2D)3P  1.0   3508.772   2000   *M\n"
                 "     2.250 3d4s (2D)3D  1.0 -    30.000 3d4p (2D)3P  1.0   3603.604   1000  **M\n"));
  EXPECT_EQ(result.files.at("enlev.dat"),
            crlf("  1   40000.000       0.001   40000.000 *       0.000  J= 1.0 /1  (2D) 3D /    \n"
                 "  2   35500.000      10.000   35500.000         0.000  J= 2.0 /1  (2D) 1D /   M 2.0E+0000\n"
                 "  3   30000.000       0.001   30000.000 *       0.000  J= 1.0 /1  (2D) 3P /   M\n"
                 "  4    2500.000      10.000    2500.000         0.000  J= 0.0 /-2 (2D) 1S /    \n"
                 "  5    2000.000       0.001    2250.000 *     250.000  J= 1.0 /-2 (2D) 3D /    \n"
                 "  6    1500.000      10.000    1500.000         0.000  J= 2.0 /-1 (1S) 3F /    \n"
                 "  7    1500.000       0.001    1500.000 *       0.000  J= 1.0 /-1 (1S) 3F /    \n"
                 "  8       0.000       0.001       0.000 *       0.000  J= 0.0 /-1 (1S) 3P /    \n"));
  EXPECT_EQ(result.files.at("trans.dat"),
            crlf("$    1    J= 1.0  1  (2D) 3D     40000.000 * \n"
                 "$    2    J= 2.0  1  (2D) 1D     35500.000   \n"
                 "+    7   400    1500.000 *    34000.000" + kClass +
                 "+    6   100    1500.000      34000.000" + kClass +
                 "$    3    J= 1.0  1  (2D) 3P     30000.000 * \n"
                 "+    5  1000    2250.000 *    27750.000" + kClass +
                 "+    6  2000    1500.000      28500.000" + kClass +
                 "+    7  5000    1500.000 *    28500.000" + kClass +
                 "+    8 10000       0.000 *    30000.000" + kClass +
                 "$    4    J= 0.0  -2 (2D) 1S      2500.000   \n"
                 "$    5    J= 1.0  -2 (2D) 3D      2250.000 * \n"
                 "$    6    J= 2.0  -1 (1S) 3F      1500.000   \n"
                 "$    7    J= 1.0  -1 (1S) 3F      1500.000 * \n"
                 "$    8    J= 0.0  -1 (1S) 3P         0.000 * \n"));
}

TEST(LineprepExport, NoMetaReportAtScalingOne) {
  // Scaling 1.0: no META, no header in the reduced list, no "M" marks; V's
  // lifetime still lies above the threshold and is written.
  Par par;
  par.metastables = "Y";
  par.lifetime = "0.5";
  par.scaling = "1.0";
  const auto result = runLineprep(scenario(par));
  EXPECT_EQ(result.output, consoleToQuestion() + consoleExport("", false));
  EXPECT_EQ(result.files.count("meta"), 0u);
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kReducedList));
  std::string enlev = kEnlevAll;
  const std::string vLine = "  2   35500.000      10.000   35500.000         0.000  J= 2.0 /1  (2D) 1D /    ";
  enlev.replace(enlev.find(vLine), vLine.size(), vLine + " 2.0E+0000");
  EXPECT_EQ(result.files.at("enlev.dat"), crlf(enlev));
}

TEST(LineprepExport, MetaFailures) {
  struct Case {
    const char* name;
    std::string lifetime;
    std::function<void(const fs::path&)> setup;
    std::string message;
  };
  const std::vector<Case> cases = {
      // Not creatable: found by the test after the first level line.
      {"directory, one level", "0.5", directory("meta"), "File write error. May be, insufficient space on disk.\a\n"},
      // V exactly at the threshold 2.0: metastable for the reduction, but
      // no level line is written, so the test after the header lines finds
      // the failed create.
      {"directory, no level", "2.0", directory("meta"), "Error creating META file.\a\n"},
      // A full disk: the first 128 bytes go out during the header lines.
      {"full disk, one level", "0.5", fullDisk("meta"), "Error creating META file.\a\n"},
      // All three upper levels listed: the buffer fills at the second one.
      {"full disk, three levels", "1.0E-09", fullDisk("meta"),
       "File write error. May be, insufficient space on disk.\a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Par par;
    par.metastables = "Y";
    par.lifetime = c.lifetime;
    par.scaling = "10";
    const auto result = runLineprep(scenario(par), c.setup);
    EXPECT_EQ(result.exitCode, 1);
    const std::string tail = "Reducing transitions file...\n" + c.message;
    ASSERT_GE(result.output.size(), tail.size());
    EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
    EXPECT_EQ(result.files.at("reduced.lst"), "");
  }
}

// The scenario run with metastable levels from a lifetime of 0.5 and their
// gA multiplied by `scaling`.
harness::Result runScaledBy(const char* scaling) {
  Par par;
  par.metastables = "Y";
  par.lifetime = "0.5";
  par.scaling = scaling;
  return runLineprep(scenario(par));
}

TEST(LineprepExport, MetaFactorBeyondTheIntegerRange) {
  // A scaling of 3E9 rounds outside the 32-bit range: the run faults when N
  // is formed, after line 1 and V's level line are in META and before the
  // column header reaches the reduced list.
  const auto result = runScaledBy("3.0E+09");
  EXPECT_EQ(result.exitCode, 207);
  const std::string tail = "1 metastable levels found.\n\nReducing transitions file...\n"
                           "Runtime error 207 at lineprep, META report.\n";
  ASSERT_GE(result.output.size(), tail.size());
  EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
  EXPECT_EQ(result.files.at("meta"), crlf("Metastable levels: LFT>= 5.0E-0001\n"
                                          "  2   35500.000    J= 2.0 /1  (2D) 1D /   M 2.0E+0000\n"));
  EXPECT_EQ(result.files.at("reduced.lst"), "");
}

TEST(LineprepExport, ScaledStrengthBeyondTheFloatRange) {
  // A scaling of 3E+38 takes the gA of V's transitions beyond the 32-bit
  // range: the reduction (on the shared threads) ends the run with the
  // overflow fault, before anything is written.
  const auto result = runScaledBy("3.0E+38");
  EXPECT_EQ(result.exitCode, 205);
  EXPECT_TRUE(result.output.ends_with("Reducing transitions file...\n"
                                      "Runtime error 205 at lineprep, reduction of the transitions.\n"))
      << result.output;
  EXPECT_EQ(result.files.count("meta"), 0u);
  EXPECT_EQ(result.files.at("reduced.lst"), "");
}

// ---- Failures of the export files ----

// One level and no transitions: every file stays below the 128 bytes of the
// first write, so a full disk shows only when the file is closed.
harness::Files oneLevel(const std::string& confJE = "") {
  Par par;
  par.confJE = confJE;
  return {{"lineprep.par", parFile(par)},
          {"levels.lst", joinLines({levelLine("0.00000", "0.0000", "0.0", "3d2    ", "1S3P ")})},
          {"trans.lst", joinLines({"     LAMBDA"})}};
}

TEST(LineprepExport, FileFailures) {
  const std::string toQuestion = consoleToQuestion(" 1.0E-0008");
  const std::string oneLevelToQuestion = consoleToQuestion(" 1.0E+0020", "", " 0.0E+0000");
  const std::string enlevLine = "Writing levels to ENLEV.DAT...\n";
  const std::string transLine = "Writing trans. probabilities to TRANS.DAT...\n";
  struct Case {
    const char* name;
    harness::Files files;
    std::function<void(const fs::path&)> setup;
    std::string output;
    std::map<std::string, std::string> left;  // files whose contents are known
  };
  Par withConfJE;
  withConfJE.confJE = "levels.cje";
  const std::vector<Case> cases = {
      // The CONF-J-E file, created at the start, stays empty.
      {"enlev.dat not creatable", scenario(withConfJE), directory("enlev.dat"),
       toQuestion + "Error creating ENLEV.DAT file.\a\n", {{"enlev.dat", "@dir"}, {"levels.cje", ""}}},
      {"trans.dat not creatable", scenario(Par{}), directory("trans.dat"),
       toQuestion + enlevLine + "done.\nError creating TRANS.DAT file.\a\n",
       {{"enlev.dat", crlf(kEnlevAll)}, {"trans.dat", "@dir"}}},
      // The first 128 bytes go out with the second ENLEV.DAT line.
      {"enlev.dat write", scenario(Par{}), fullDisk("enlev.dat"),
       toQuestion + enlevLine + "File write error. May be, insufficient space on disk.\a\n", {}},
      // ... and within V's block of TRANS.DAT.
      {"trans.dat write", scenario(Par{}), fullDisk("trans.dat"),
       toQuestion + enlevLine + "done.\n" + transLine + "Error writing to file.\a\n",
       {{"enlev.dat", crlf(kEnlevAll)}}},
      {"enlev.dat close", oneLevel(), fullDisk("enlev.dat"),
       oneLevelToQuestion + enlevLine + "Error closing file. May be, insufficient space on disk.\a\n", {}},
      {"trans.dat close", oneLevel(), fullDisk("trans.dat"),
       oneLevelToQuestion + enlevLine + "done.\n" + transLine +
           "Error closing file. May be, insufficient space on disk.\a\n",
       {{"enlev.dat", crlf("  1       0.000       0.001       0.000 *       0.000  J= 0.0 /-1 (1S) 3P /    \n")}}},
      // Written without line-by-line tests: the failure shows at the close,
      // after both LINEMATCH files are complete.
      {"CONF-J-E close", scenario(withConfJE), fullDisk("levels.cje"),
       toQuestion + enlevLine + "done.\n" + transLine + "done.\n" +
           "Creating levels file sorted by CONF-J-E order...\n"
           "Error closing file. May be, insufficient space on disk.\a\n",
       {{"enlev.dat", crlf(kEnlevAll)}, {"trans.dat", crlf(kTransAll)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = runLineprep(c.files, c.setup);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, 1);
    for (const auto& [name, contents] : c.left) EXPECT_EQ(result.files.at(name), contents) << name;
  }
}

}  // namespace
