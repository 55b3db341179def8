// Failures that end a run with a message: after a pending I/O error, and
// with an output of no use erased. Each case ends a process, so each runs
// as a death test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/replacefile.h"
#include "common/textfile.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

// Console output goes to standard error, which a death test can match.
void consoleToStandardError() { ::dup2(2, 1); }

// Guards an operation that left `pending` behind; a run that goes on says so.
void guardAfter(int pending) {
  consoleToStandardError();
  if (pending != 0) common::setIoError(pending);
  common::failOnIoError("Error reading ING11 file.");
  std::fprintf(stderr, "went on");
  common::endRun(0);
}

TEST(FailOnIoError, FailsWithTheMessageAndBellOnlyWhenAnErrorIsPending) {
  const struct {
    int pending;
    int exitCode;
    const char* console;
  } cases[] = {
      {0, 0, "^went on$"},
      {common::kIoFileNotFound, 1, "^Error reading ING11 file.\a\n$"},
      {common::kIoDiskWrite, 1, "^Error reading ING11 file.\a\n$"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(guardAfter(c.pending), testing::ExitedWithCode(c.exitCode), c.console) << c.pending;
  }
}

class FailErasingOutput : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = harness::makeTempDir("rcgerase");
    input_ = (dir_ / "ing11").string();
    output_ = (dir_ / "topmix").string();
    std::ofstream(input_) << "deck line\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a line to the output, leaves `pending` behind and guards that.
  // An output on a full device fails again when the helper closes it.
  void writeThenGuard(int pending, bool fullDevice) const {
    consoleToStandardError();
    if (fullDevice) fs::create_symlink("/dev/full", output_);
    common::TextReader input;
    common::TextWriter output;
    if (!input.open(input_) || !output.create(output_)) ::_exit(99);
    output.writeLine("half a table");
    if (pending != 0) common::setIoError(pending);
    common::failErasingOutputOnIoError(output, input, "Error writing output file.");
    std::fprintf(stderr, "went on");
    output.close();
    common::endRun(0);
  }

  fs::path dir_;
  std::string input_;
  std::string output_;
};

// The output is erased (also when closing it fails), and the input stays as
// it was.
TEST_F(FailErasingOutput, ErasesTheOutputOnlyWhenAnErrorIsPending) {
  const struct {
    int pending;
    bool fullDevice;
    int exitCode;
    const char* console;
    bool outputRemains;
  } cases[] = {
      {0, false, 0, "^went on$", true},
      {common::kIoDiskRead, false, 1, "^Error writing output file.\a\n$", false},
      {common::kIoDiskWrite, false, 1, "^Error writing output file.\a\n$", false},
      {common::kIoDiskWrite, true, 1, "^Error writing output file.\a\n$", false},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(writeThenGuard(c.pending, c.fullDevice), testing::ExitedWithCode(c.exitCode), c.console)
        << c.pending;
    EXPECT_EQ(fs::is_symlink(output_) || fs::exists(output_), c.outputRemains) << c.pending << c.fullDevice;
    if (c.outputRemains) {
      EXPECT_EQ(harness::readWhole(output_), "half a table\r\n");
    }
    EXPECT_EQ(harness::readWhole(input_), "deck line\r\n") << c.pending;
    fs::remove(output_);
  }
}

}  // namespace
