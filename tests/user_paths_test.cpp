// Names the user gives, end to end: backslashes separate directories and
// every component of the path matches without regard to case, in
// lineprep.par, transmerge's arguments and answers, and elcompare's name.
// Each run through DOS paths must equal the same run with the files given
// by their plain names in the current directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "listing_lines.h"
#include "table_lines.h"

namespace fs = std::filesystem;

namespace {

using harness::crlf;

void writeFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Places files below the run directory ("sub/levels.lst"), creating the
// directories on the way; returns a setup for harness::run.
std::function<void(const fs::path&)> tree(harness::Files files) {
  return [files](const fs::path& dir) {
    for (const auto& [name, contents] : files) writeFile(dir / name, contents);
  };
}

// ---- lineprep ----

std::string parFile(const std::string& transitions, const std::string& levels, const std::string& reduced,
                    const std::string& confJE = "") {
  return listing::joinLines({transitions, levels, reduced, "1.0E+05", "0.01", "1000", "N", "0", "0", "0", "1", "0.001",
                             "10", "N", confJE});
}

// One level in each group and one transition between them.
const std::string kLevels = listing::joinLines({
    "  first group",
    listing::levelLine("0.00000", "0.0000", "2.0", "3d2    ", "1S3F "),
    "  second block",
    "  J= skipped",
    "  third block",
    listing::levelLine("30.00000", "30.0100", "3.0", "3d4p   ", "2D3F "),
    "  end",
});

const std::string kTransitions = listing::joinLines({
    "  RCG transitions listing",
    "      ENERGIES IN UNITS OF 1000 CM-1",
    "      CONFIGURATIONS",
    listing::tableRow("3d2    ", "3d4p   "),
    "  end of table",
    "     E(UPPER)   J   CONF    LAMBDA     GA",
    listing::designationLine("30.01000", "3.0", "2D3F ", "3d4p   "),
    listing::transitionLine("0.000", "2.0", "1", "1S3F ", "4.000E+05", " 0.25"),
    listing::lifetimeLine("2.000E-08"),
});

// A directory outside the run's own, for outputs that must be inspected
// below the top level; short, so its path fits a lineprep.par line.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/upXXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // The path with backslashes, as a DOS parameters file would spell it.
  std::string dos(const std::string& rest) const {
    std::string text = path_.string() + "\\" + rest;
    for (char& c : text) c = c == '/' ? '\\' : c;
    return text;
  }

 private:
  fs::path path_;
};

TEST(UserPaths, LineprepParametersNameFilesInOtherDirectories) {
  const auto plain = harness::run({"lineprep",
                                   {},
                                   "Y",
                                   {{"lineprep.par", parFile("trans.lst", "levels.lst", "reduced.lst", "confje.lst")},
                                    {"trans.lst", kTransitions},
                                    {"levels.lst", kLevels}}});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  ASSERT_NE(plain.files.at("reduced.lst"), "") << plain.output;

  // Inputs in subdirectories of another case; the reduced list by an
  // absolute DOS path into an existing directory and file of another case
  // (reused, not doubled); the CONF-J-E file through ".." and ".".
  const Scratch scratch;
  writeFile(scratch.path() / "Out" / "reduced.lst", "old list\r\n");
  const std::string reducedLine = scratch.dos("OUT\\Reduced.lst");
  ASSERT_LE(reducedLine.size(), 39u);
  const auto dos = harness::run(
      {"lineprep",
       {},
       "Y",
       {{"lineprep.par", parFile("Data\\Trans.LST", "Sub\\Levels.lst", reducedLine, "..\\WORK\\.\\ConfJE.lst")}},
       tree({{"data/trans.lst", kTransitions}, {"sub/levels.lst", kLevels}})});
  EXPECT_EQ(dos.output, plain.output);
  EXPECT_EQ(dos.exitCode, 0);
  for (const char* name : {"enlev.dat", "trans.dat"}) EXPECT_EQ(dos.files.at(name), plain.files.at(name)) << name;
  EXPECT_EQ(dos.files.at("ConfJE.lst"), plain.files.at("confje.lst"));
  EXPECT_EQ(readFile(scratch.path() / "Out" / "reduced.lst"), plain.files.at("reduced.lst"));
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
    entries.push_back(fs::relative(entry.path(), scratch.path()).string());
  EXPECT_EQ(entries, (std::vector<std::string>{"Out", "Out/reduced.lst"}));
}

TEST(UserPaths, LineprepOutputInAMissingDirectoryFailsToBeCreated) {
  const auto result = harness::run({"lineprep",
                                     {},
                                     "N",
                                     {{"lineprep.par", parFile("trans.lst", "levels.lst", "nodir\\out.lst")},
                                      {"trans.lst", kTransitions},
                                      {"levels.lst", kLevels}}});
  EXPECT_EQ(result.output, "Can not create reduced linelist file nodir\\out.lst\a\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.files.size(), 3u);  // no "nodir\out.lst", no "nodir"
}
// ---- transmerge ----

using tablelines::lines;
using tablelines::side;
using tablelines::tableLine;

const std::string& kTable = tablelines::kSmallTable;
const std::string& kNew = tablelines::kSmallNew;
const std::string& kOld = tablelines::kSmallOld;

TEST(UserPaths, TransmergeArgumentsAndAnswersWithBackslashes) {
  const auto plain = harness::run(
      {"transmerge", {"new.dat", "old.dat", "out.dat", "table", "1"}, "", {{"new.dat", kNew}, {"old.dat", kOld}, {"table", kTable}}});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  ASSERT_NE(plain.files.at("out.dat").find("17      12.500"), std::string::npos);  // the classification came over

  // The output by an absolute DOS path into a directory of another case; the
  // table name on the command line names a missing file, so the prompt's
  // answer is used.
  const Scratch scratch;
  fs::create_directory(scratch.path() / "res");
  const auto dos = harness::run({"transmerge",
                                 {"New\\NEW.dat", "OLD\\old.dat", scratch.dos("RES\\Merged.dat"), "Tables\\missing", "1"},
                                 "TABLES\\Table\n",
                                 {},
                                 tree({{"new/new.dat", kNew}, {"old/Old.DAT", kOld}, {"tables/TABLE", kTable}})});
  EXPECT_EQ(dos.output, "Combined levels table file name: " + plain.output);
  EXPECT_EQ(dos.exitCode, 0);
  EXPECT_EQ(readFile(scratch.path() / "res" / "Merged.dat"), plain.files.at("out.dat"));
}

// ---- elcompare ----

std::string elLine(const std::string& first, const std::string& second) {
  std::string line(21, '.');
  line += first;
  line.resize(53, '.');
  return line + second;
}

const std::string kEl = crlf(elLine("  12.345  ", "  12.345  ") + "\n" + elLine("  12.345  ", "  12.346  ") + "\n");

TEST(UserPaths, ElcompareNamesWithMixedCaseAndDrives) {
  const auto plain = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", kEl}}});
  ASSERT_EQ(plain.output, "Ok.\n");
  ASSERT_EQ(plain.files.at("el.cmp"), crlf(elLine("  12.345  ", "  12.346  ") + "\n"));

  struct Case {
    std::vector<std::string> args;
    std::string answer;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"DATA\\Sets\\Calc.EL"}, "", "Ok.\n"},
      {{"data/SETS/calc.el"}, "", "Ok.\n"},
      {{"c:\\Data\\sets\\CALC.EL"}, "", "Ok.\n"},  // drive C is the current directory
      {{"C:data\\sets\\calc.el"}, "", "Ok.\n"},
      {{".\\DATA\\..\\data\\Sets\\calc.el"}, "", "Ok.\n"},
      // Another drive is no directory here: refused without a message.
      {{"d:\\data\\sets\\calc.el"}, "data\\sets\\calc.el\n", "EL file name: Ok.\n"},
      // A directory, with or without a trailing backslash, does not open.
      {{"DATA\\Sets\\"}, "Data\\Sets\\Calc.El\n", "EL file name: Ok.\n"},
      {{"data"}, "\\nowhere\\calc.el\nDATA\\SETS\\CALC.EL\n", "EL file name: EL file name: Ok.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.at(0));
    const auto result = harness::run({"elcompare", c.args, c.answer, {}, tree({{"data/sets/calc.el", kEl}})});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.files.at("el.cmp"), plain.files.at("el.cmp"));
  }

  // el.cmp itself named by a DOS path is read before it is replaced.
  const auto itself = harness::run({"elcompare", {"C:\\EL.CMP"}, "", {{"el.cmp", kEl}}});
  EXPECT_EQ(itself.output, "Ok.\n");
  EXPECT_EQ(itself.files.at("el.cmp"), plain.files.at("el.cmp"));
}

}  // namespace
