// Outputs that are the run's own inputs: transmerge replaces its NEW or OLD
// TRANS file only with a complete merged file; transmerge and lineprep refuse
// runs whose output would destroy an input before it is read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "listing_lines.h"
#include "replace_fault.h"
#include "table_lines.h"

namespace {

namespace fs = std::filesystem;

using tablelines::lines;
using tablelines::side;
using tablelines::tableLine;

// Runs the programs through the harness and compares the console text, the exit code and the files
// left behind. The transmerge tests start from the files of mergeFiles and expect either kMerged
// in place of an input or the inputs untouched. The refusal tests expect the message built by
// refusal and exit code 1. File maps are mostly compared whole, so a leftover temporary file or a
// second spelling of a name fails a test as surely as wrong contents. The tests share constants
// only and can run in any order.
const char* const kCloseError = "Error closing TRANS output file.\a\n";

// The name is the output's, spelled as the run was given it, and not the input's: with output
// table and table argument TABLE the message says table.
std::string refusal(const std::string& name) { return "Output file " + name + " is also an input file.\a\n"; }

// ---- transmerge ----
const std::string& kTable = tablelines::kSmallTable;
const std::string& kNew = tablelines::kSmallNew;
const std::string& kOld = tablelines::kSmallOld;
// Compared byte for byte, so the column widths and the trailing blanks are part of the
// expectation.
const std::string kMerged = lines({
    "$    1    J= 0.5  3d4s2 a2D          0.000 * ",
    "$    2    J= 1.5  3d4s2 a2D       1500.250   ",
    "+    1    25       0.000 *         .000    17      12.500       .000     4   ",
});
// Ends without a line break because the last stage is still open; a failure while writing
// therefore adds a line break before its message.
const std::string kStages =
    "Reading levels data...\ndone.\n"
    "Reading NEW TRANS file...\ndone.\n"
    "Reading OLD TRANS file...\ndone.\n"
    "Sorting levels...done.\n"
    "Writing to the output files...";

// Builds a new map on each call, so a test can turn its copy into the expected result without
// touching another test.
harness::Files mergeFiles() { return {{"new.dat", kNew}, {"old.dat", kOld}, {"table", kTable}}; }

// With the default empty input a run that stops at a prompt meets the end of input at once.
harness::Run transmerge(const std::vector<std::string>& args, const std::string& input = "") {
  return {"transmerge", args, input, mergeFiles()};
}

TEST(TransmergeInPlace, ReplacingAnInputGivesTheFileOfAnOrdinaryRun) {
  // An ordinary run to a separate file comes first, and the in-place runs must match both its file
  // and its console text.
  const auto ordinary = harness::run(transmerge({"new.dat", "old.dat", "out.dat", "table", "1"}));
  ASSERT_EQ(ordinary.files.at("out.dat"), kMerged);
  struct Case {
    const char* what;
    // The order is NEW file, OLD file, output, table and naming.
    std::vector<std::string> args;
    const char* replaced;
  };
  const Case cases[] = {
      {"output is the NEW file", {"new.dat", "old.dat", "new.dat", "table", "1"}, "new.dat"},
      {"output is the OLD file", {"new.dat", "old.dat", "old.dat", "table", "1"}, "old.dat"},
      {"another spelling", {"new.dat", "old.dat", "NEW.DAT", "table", "1"}, "new.dat"},
      {"a path through the directory", {"new.dat", "old.dat", "./new.dat", "table", "1"}, "new.dat"},
      {"a DOS path through the directory", {"new.dat", "old.dat", ".\\NEW.DAT", "table", "1"}, "new.dat"},
  };
  for (const Case& c : cases) {
    const auto result = harness::run(transmerge(c.args));
    EXPECT_EQ(result.output, ordinary.output) << c.what;
    EXPECT_EQ(result.exitCode, 0) << c.what;
    harness::Files expected = mergeFiles();
    // Only the replaced input changes. Since the whole map is compared, an additional file named
    // NEW.DAT would fail the row for the other spelling.
    expected[c.replaced] = ordinary.files.at("out.dat");
    EXPECT_EQ(result.files, expected) << c.what;
  }
}

TEST(TransmergeInPlace, AnOutputLinkedToAnInputReplacesTheLinkedFile) {
  // out.dat links to new.dat: new.dat takes the merged contents, the link stays.
  auto run = transmerge({"new.dat", "old.dat", "out.dat", "table", "1"});
  // The target is relative, so it is found beside the link in the directory of the run.
  run.setup = [](const fs::path& dir) { fs::create_symlink("new.dat", dir / "out.dat"); };
  const auto result = harness::run(run);
  EXPECT_EQ(result.exitCode, 0);
  harness::Files expected = mergeFiles();
  expected["new.dat"] = kMerged;
  // The harness shows a link as @link: and its target, which tells a kept link from a regular file
  // written in its place.
  expected["out.dat"] = "@link:new.dat";
  EXPECT_EQ(result.files, expected);
}

TEST(TransmergeInPlace, AFailureLeavesTheInputWholeAndNoTemporaryFile) {
  // The write, sync and rename faults strike after all stages were announced, so their output
  // starts with kStages; the read fault ends the run while the NEW file is being read.
  const struct {
    const char* fault;
    std::string output;
    int exitCode;
  } cases[] = {
      {"write:1", kStages + std::string("\n") + kCloseError, 1},
      {"write:1+", kStages + std::string("\n") + kCloseError, 1},
      {"fsync:1", kStages + std::string("\n") + kCloseError, 1},
      {"rename:1", kStages + std::string("\n") + kCloseError, 1},
      {"read:new.dat", "Reading levels data...\ndone.\nReading NEW TRANS file...\nError reading NEW TRANS file.\a\n", 1},
  };
  for (const auto& c : cases) {
    const auto result = replacefault::runWithFault(c.fault, transmerge({"new.dat", "old.dat", "new.dat", "table", "1"}));
    EXPECT_EQ(result.output, c.output) << c.fault;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.fault;
    // One comparison covers both promises of the test: new.dat holds its old contents, and no file
    // was added.
    EXPECT_EQ(result.files, mergeFiles()) << c.fault;
  }
  // A merged file written out in several pieces (the output goes out in
  // blocks of some thousand lines): a later piece fails.
  std::vector<std::string> table, levels;
  // The energies rise by 100 per level, up to 1700000.000, which fits the 12 columns; the number
  // fits its 5 up to 17000.
  for (int n = 1; n <= 17000; ++n) {
    char number[8], energy[16];
    std::snprintf(number, sizeof number, "%5d", n);
    std::snprintf(energy, sizeof energy, "%12.3f", 100.0 * n);
    table.push_back(tableLine(side(number, energy, " 0.5", "3d4s2 a2D  "), side(number, energy, " 0.5", "3d4s2 a2D  ")));
    levels.push_back(std::string("$") + number);
  }
  const harness::Files large = {{"new.dat", lines(levels)}, {"old.dat", lines(levels)}, {"table", lines(table)}};
  // With these faults an earlier piece has already been written, so the input survives only if the
  // pieces go to another file first.
  for (const char* fault : {"write:2", "write:3"}) {
    const auto result = replacefault::runWithFault(
        fault, {"transmerge", {"new.dat", "old.dat", "new.dat", "table", "1"}, "", large});
    EXPECT_EQ(result.output, kStages + std::string("\n") + kCloseError) << fault;
    EXPECT_EQ(result.exitCode, 1) << fault;
    // EXPECT_TRUE on the comparison keeps a failure from printing files of 17000 lines.
    EXPECT_TRUE(result.files == large) << fault;
  }
  // The sync of the directory after the rename is not essential: the merged
  // file is in place.
  const auto late = replacefault::runWithFault("fsync:2", transmerge({"new.dat", "old.dat", "new.dat", "table", "1"}));
  // By now the rename has replaced the input, so the run reports success although the sync failed.
  EXPECT_EQ(late.exitCode, 0);
  EXPECT_EQ(late.files.at("new.dat"), kMerged);
}

TEST(TransmergeInPlace, EveryEarlyEndRemovesTheTemporaryFile) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    // Serves both as the files before the run and as those expected after it, because none of
    // these ends may change anything.
    harness::Files files;
    std::string output;
    // The ends differ in their code: an empty answer is an ordinary end with 0, the end of input
    // gives 255 and an error in the table gives 1.
    int exitCode;
  } cases[] = {
      {"empty answer at the table prompt", {"new.dat", "old.dat", "new.dat"}, "\n", mergeFiles(),
       "Combined levels table file name: ", 0},
      {"end of input at the naming prompt", {"new.dat", "old.dat", "new.dat", "table"}, "", mergeFiles(),
       "Configurations naming: 0 for numbers, 1 for names [0/1]: ^C\n", 255},
      {"an error in the table", {"new.dat", "old.dat", "new.dat", "bad", "1"}, "",
       {{"new.dat", kNew}, {"old.dat", kOld}, {"bad", lines({"    x       0.000 0.5"})}},
       "Reading levels data...\nError: empty configuration name is found in levels file.\a\n", 1},
  };
  for (const auto& c : cases) {
    // The run is written out instead of using transmerge() because the last row needs its own
    // table file.
    const auto result = harness::run({"transmerge", c.args, c.input, c.files});
    EXPECT_EQ(result.output, c.output) << c.what;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(result.files, c.files) << c.what;
  }
}

TEST(TransmergeRefusal, ATableThatIsTheOutputIsRefused) {
  // In the row with typed output, the directory of missing/out does not exist, so the program asks
  // for another name and gets ./table, which is refused although it is spelled differently. In the
  // typed table rows the output is already open: a new out.dat stays behind empty, while old.dat,
  // which was to be replaced, keeps its contents.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string output;
    harness::Files files;  // after the run
  } cases[] = {
      // named on the command line: refused before the output is created
      {"both arguments", {"new.dat", "old.dat", "table", "TABLE", "1"}, "", refusal("table"), mergeFiles()},
      {"typed output, table argument", {"new.dat", "old.dat", "missing/out", "table", "1"}, "./table\n",
       "TRANS output file name: " + refusal("./table"), mergeFiles()},
      // the output is also the NEW file: its replacement is given up
      {"output and table are the NEW file", {"new.dat", "old.dat", "new.dat", "new.dat", "1"}, "", refusal("new.dat"),
       mergeFiles()},
      // typed after the output was created: that output stays empty, as
      // after any later failure
      {"typed table", {"new.dat", "old.dat", "out.dat"}, "out.dat\n",
       "Combined levels table file name: " + refusal("out.dat"),
       {{"new.dat", kNew}, {"old.dat", kOld}, {"table", kTable}, {"out.dat", ""}}},
      {"typed table, replacing the OLD file", {"new.dat", "old.dat", "old.dat"}, "OLD.DAT\n",
       "Combined levels table file name: " + refusal("old.dat"), mergeFiles()},
  };
  for (const auto& c : cases) {
    const auto result = harness::run(transmerge(c.args, c.input));
    EXPECT_EQ(result.output, c.output) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.files, c.files) << c.what;
  }
}

TEST(TransmergeRefusal, ACopyOfTheOutputIsNoInput) {
  // Same contents, another file: an ordinary run.
  auto run = transmerge({"new.dat", "old.dat", "copy.dat", "table", "1"});
  // Which file it is decides, not what it holds: copy.dat equals new.dat byte for byte and is
  // still overwritten without a refusal.
  run.files["copy.dat"] = kNew;
  const auto result = harness::run(run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("copy.dat"), kMerged);
  EXPECT_EQ(result.files.at("new.dat"), kNew);
}

// ---- lineprep ----
// Refused before anything is created, so the listings need no contents.

std::vector<std::string> parLines(const std::string& reduced, const std::string& confJE) {
  // The position of each line gives its meaning: the two listings, then the reduced list in third
  // place and the CONF-J-E file in last. The refusal rows vary just these two.
  return {"trans.lst", "levels.lst", reduced, "1.0E+05", "0.01", "1000", "N", "0", "0", "0", "1", "0.001", "10", "N",
          confJE};
}

// With the default the last line is empty and names no CONF-J-E file.
harness::Files lineprepFiles(const std::string& reduced, const std::string& confJE = "") {
  return {{"lineprep.par", listing::joinLines(parLines(reduced, confJE))},
          {"trans.lst", "transitions listing\r\n"},
          {"levels.lst", "levels listing\r\n"}};
}

TEST(LineprepRefusal, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsCreated) {
  using Setup = std::function<void(const fs::path&)>;
  // The stated return type lets a row hold either this function or nullptr for no setup.
  const auto link = [](const char* name, const char* target) -> Setup {
    // Captures by value, because name and target are gone by the time the harness calls the
    // function.
    return [=](const fs::path& dir) { fs::create_symlink(target, dir / name); };
  };
  const struct {
    const char* what;
    harness::Files files;
    Setup setup;
    std::string refused;
  } cases[] = {
      {"reduced list is the levels listing", lineprepFiles("LEVELS.LST"), nullptr, "LEVELS.LST"},
      {"reduced list is the transitions listing", lineprepFiles("./trans.lst"), nullptr, "./trans.lst"},
      {"reduced list is the parameters file", lineprepFiles("Lineprep.Par"), nullptr, "Lineprep.Par"},
      {"reduced list is a DOS path to the levels listing", lineprepFiles(".\\Levels.lst"), nullptr, ".\\Levels.lst"},
      {"CONF-J-E file is the levels listing", lineprepFiles("reduced.lst", "levels.lst"), nullptr, "levels.lst"},
      {"CONF-J-E file links to the transitions listing", lineprepFiles("reduced.lst", "cje.lst"),
       link("cje.lst", "trans.lst"), "cje.lst"},
      {"error file links to the transitions listing", lineprepFiles("reduced.lst"), link("lineprep.err", "trans.lst"),
       "LINEPREP.ERR"},
      {"meta links to the levels listing", lineprepFiles("reduced.lst"), link("META", "levels.lst"), "META"},
      {"enlev.dat links to the levels listing", lineprepFiles("reduced.lst"), link("enlev.dat", "levels.lst"),
       "ENLEV.DAT"},
      {"trans.dat links to the transitions listing", lineprepFiles("reduced.lst"), link("Trans.Dat", "trans.lst"),
       "TRANS.DAT"},
  };
  // For a linked output with a fixed name the message shows the program's spelling, LINEPREP.ERR,
  // although the link is called lineprep.err.
  for (const auto& c : cases) {
    const auto result = harness::run({"lineprep", {}, "", c.files, c.setup});
    EXPECT_EQ(result.output, refusal(c.refused)) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
    // Nothing created, nothing emptied.
    for (const auto& [name, contents] : c.files) EXPECT_EQ(result.files.at(name), contents) << c.what << ": " << name;
    // The maps are not compared whole here, since the links made by setup are in the directory
    // too; the absence of the reduced list is checked by itself.
    EXPECT_EQ(result.files.count("reduced.lst"), 0u) << c.what;
  }
}

TEST(LineprepRefusal, EarlierMessagesComeFirstAndOtherFilesAreNoInputs) {
  // A listing that does not open is reported as before.
  harness::Files missing = lineprepFiles("levels.lst");
  missing.erase("trans.lst");
  EXPECT_EQ(harness::run({"lineprep", {}, "", missing}).output, "Can not open transitions file.\a\n");

  // An existing output that is another file (a copy, same contents) is
  // emptied and written as always; the run goes on past the parameters.
  harness::Files copy = lineprepFiles("copy.lst");
  copy["copy.lst"] = copy.at("levels.lst");
  const auto result = harness::run({"lineprep", {}, "N", copy});
  // rfind with position 0 tests for a prefix: reaching the sorting stage shows that the run got
  // past the parameters without a refusal.
  EXPECT_EQ(result.output.rfind("Sorting levels...", 0), 0u) << result.output;
  EXPECT_EQ(result.files.at("levels.lst"), "levels listing\r\n");
}

// ---- The tools with fixed file names ----
// An output name that is a link to an input would empty the input before
// it is read: refused before anything is created.

TEST(FixedNameRefusal, AnOutputLinkedToAnInputIsRefused) {
  // One set of files serves all the programs, so a row needs no more than a link and its target.
  const harness::Files deck = {{"ing11", "deck\r\n"}, {"parvals", "values\r\n"}, {"ing11.hf", "other deck\r\n"}};
  const struct {
    const char* program;
    const char* link;
    const char* target;
    std::string output;
  } cases[] = {
      {"parsubst", "tmp", "ing11", refusal("TMP")},
      {"parsubst", "TMP", "parvals", refusal("TMP")},
      {"eavshift", "tmp", "ing11", refusal("TMP")},
      {"mixsurvey", "topmix", "ing11", refusal("TOPMIX")},
      {"ratios", "ratios", "parvals", refusal("RATIOS")},
      {"ratios", "ratios1", "ing11.hf", refusal("RATIOS1")},
  };
  for (const auto& c : cases) {
    const std::string link = c.link;
    const std::string target = c.target;
    // The answer 1 is there for a program that would prompt, but the expected output is the
    // refusal alone, so no prompt may come before it.
    const auto result = harness::run(
        {c.program, {}, "1\n", deck, [&](const fs::path& dir) { fs::create_symlink(target, dir / link); }});
    EXPECT_EQ(result.output, c.output) << c.program << " " << c.link;
    EXPECT_EQ(result.exitCode, 1) << c.program << " " << c.link;
    harness::Files expected = deck;
    // The link itself must survive, and comparing the whole map shows that its target was not
    // emptied and that nothing was created.
    expected[c.link] = "@link:" + target;
    EXPECT_EQ(result.files, expected) << c.program << " " << c.link;
  }
}

}  // namespace
