// transmerge's TRANS output and combined levels table names keep at most 80
// characters: a longer name, given or typed, ends the run with a message
// instead of opening a file of a cut name. The NEW and OLD names keep 255.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(__FILE__).parent_path().parent_path() / "examples" / "transmerge";

harness::Files exampleFiles() {
  harness::Files files;
  for (const char* name : {"new.dat", "old.dat", "table"}) files[name] = harness::readWhole(kExamples / name);
  return files;
}

// A name of `length` characters ending in ".dat".
std::string nameOf(std::size_t length, char letter = 'n') { return std::string(length - 4, letter) + ".dat"; }

const std::string kTooLongOutput = "TRANS output file name is longer than 80 characters.\a\n";
const std::string kTooLongTable = "Combined levels table file name is longer than 80 characters.\a\n";

TEST(TransmergeNames, LongerThanKeptIsAnError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string output;
    harness::Files created;  // beside the inputs after the run
  };
  const std::vector<Case> cases = {
      {"output name given", {"new.dat", "old.dat", nameOf(81), "table", "1"}, "", kTooLongOutput, {}},
      {"output name typed", {"new.dat", "old.dat"}, nameOf(81) + "\n", "TRANS output file name: " + kTooLongOutput,
       {}},
      // The output was created when its name was accepted, and stays empty.
      {"table name given", {"new.dat", "old.dat", "out.dat", nameOf(81), "1"}, "", kTooLongTable,
       {{"out.dat", ""}}},
      {"table name typed", {"new.dat", "old.dat", "out.dat"}, nameOf(200) + "\n",
       "Combined levels table file name: " + kTooLongTable, {{"out.dat", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Files files = exampleFiles();
    const harness::Result result = harness::run({"transmerge", c.args, c.input, files});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, 1);
    files.insert(c.created.begin(), c.created.end());
    EXPECT_EQ(result.files, files);
  }
}

// At the limits the names are used whole: the merged file is the one a run
// with short names writes.
TEST(TransmergeNames, NamesAtTheLimitsAreUsedWhole) {
  const harness::Result reference =
      harness::run({"transmerge", {"new.dat", "old.dat", "merged.dat", "table", "1"}, "", exampleFiles()});
  ASSERT_EQ(reference.exitCode, 0) << reference.output;
  const std::string merged = reference.files.at("merged.dat");
  ASSERT_FALSE(merged.empty());

  harness::Files files = exampleFiles();
  files[nameOf(255)] = files["new.dat"];
  files[nameOf(80)] = files["table"];
  const std::string output = nameOf(80, 'o');
  harness::Result result = harness::run({"transmerge", {nameOf(255), "old.dat", output, nameOf(80), "1"}, "", files});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, reference.output);
  EXPECT_EQ(result.files[output], merged);

  // Typed at the prompts, the same.
  files.erase(output);
  result = harness::run({"transmerge", {nameOf(255), "old.dat"}, output + "\n" + nameOf(80) + "\n1", files});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.files[output], merged);
}

}  // namespace
