// bootedit end to end: what reaches the temporary file when the request is
// already met. A plain line found is copied before the copy ends, so a
// temporary file that cannot take it makes the run fail; a large enough
// FILES line is not written, so nothing can fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "harness.h"

using harness::crlf;
namespace fs = std::filesystem;

namespace {

struct SatisfiedCase {
  const char* name;
  const char* configLine;
  std::string config;
  std::string output;
  int exitCode;
};

const SatisfiedCase kCases[] = {
    {"PlainLineOnTheFirstLineIsWritten", "device=c:\\x.sys", crlf("Device=C:\\X.SYS /Q\nFILES=20\n"),
     "BOOTEDIT: Unable to change \"C:\\CONFIG.SYS\"\a\n", 1},
    {"CountLineOnTheFirstLineIsNotWritten", "FILES=30", crlf("FILES=40\nDEVICE=C:\\X.SYS\n"),
     "\nINSTALLATION COMPLETED.\n", 0},
};

void PrintTo(const SatisfiedCase& c, std::ostream* os) { *os << c.name; }

class BooteditSatisfiedWithFullTemporary : public ::testing::TestWithParam<SatisfiedCase> {};

TEST_P(BooteditSatisfiedWithFullTemporary, KeepsConfigSysAndDropsTheTemporaryLink) {
  const SatisfiedCase& c = GetParam();
  const auto result = harness::run({"bootedit", {c.configLine, "/R"}, "\x03", {{"config.sys", c.config}},
                                    [](const fs::path& d) { fs::create_symlink("/dev/full", d / "tmp.$$$"); }});
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.files, (harness::Files{{"config.sys", c.config}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BooteditSatisfiedWithFullTemporary, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
