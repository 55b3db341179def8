// elcompare end to end: the name dialogue, the field comparison, el.cmp.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"

using harness::crlf;

namespace {

// Columns 22-31 and 54-63 of a line built from its two fields.
std::string elLine(const std::string& first, const std::string& second, char fill = '.') {
  std::string line(21, fill);
  line += first;
  line.resize(53, fill);
  line += second;
  return line;
}

const std::string kEqual = elLine("  12.345  ", "  12.345  ");
const std::string kDiffer = elLine("  12.345  ", "  12.346  ");
const std::string kShifted = elLine("  12.345  ", " 12.345   ");  // same number, other columns
const std::string kDecimals = elLine("  12.345  ", "  12.3450 ");
const std::string kShort = "less than 22 chars";           // two empty fields
const std::string kThirty = std::string(30, 'x');          // first field only

TEST(Elcompare, CopiesExactlyTheLinesWhoseFieldsDiffer) {
  const std::string el = crlf(kEqual + "\n" + kDiffer + "\n" + kShort + "\n" + kThirty + "\n" + kShifted + "\n" +
                              kDecimals + "\n");
  const auto result = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", el}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("el.cmp"), crlf(kDiffer + "\n" + kThirty + "\n" + kShifted + "\n" + kDecimals + "\n"));
  EXPECT_EQ(result.files.at("calc.el"), el);
}

TEST(Elcompare, LongLinesAreComparedAndWrittenCutTo255) {
  std::string longLine = kDiffer;
  longLine.resize(300, 'z');
  std::string longEqual = kEqual;
  longEqual.resize(300, 'q');
  const auto result = harness::run({"elcompare", {"long.el"}, "", {{"long.el", crlf(longLine + "\n" + longEqual + "\n")}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files.at("el.cmp"), crlf(longLine.substr(0, 255) + "\n"));
}

TEST(Elcompare, UnixAndDosLineEndsAndCaseInsensitiveNames) {
  const auto result = harness::run({"elcompare", {"CALC.EL"}, "", {{"calc.el", kDiffer + "\n" + kEqual + "\n"}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files.at("el.cmp"), crlf(kDiffer + "\n"));
}

TEST(Elcompare, CtrlZEndsTheInput) {
  const std::string el = crlf(kDiffer + "\n") + "\x1a" + crlf(kDecimals + "\n");
  const auto result = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", el}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files.at("el.cmp"), crlf(kDiffer + "\n"));
}

TEST(Elcompare, EmptyInputGivesEmptyOutput) {
  const auto result = harness::run({"elcompare", {"empty.el"}, "", {{"empty.el", ""}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("el.cmp"), "");
}

TEST(Elcompare, NameDialogue) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string output;
    bool createsOutput;
  };
  const Case cases[] = {
      {"no argument, empty answer", {}, "\n", "EL file name: ", false},
      {"no argument, end of input", {}, "", "EL file name: ", false},
      {"missing file, then a good name", {"absent.el"}, "calc.el\n", "EL file name: Ok.\n", true},
      {"bad names repeat the prompt", {}, "nope\r\nsub\rcalc.el\r\n", "EL file name: EL file name: EL file name: Ok.\n",
       true},
      {"a directory does not open", {"sub"}, "\n", "EL file name: ", false},
  };
  for (const Case& c : cases) {
    const auto result = harness::run({"elcompare", c.args, c.input, {{"calc.el", crlf(kDiffer + "\n")}},
                                      [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / "sub"); }});
    EXPECT_EQ(result.output, c.output) << c.what;
    EXPECT_EQ(result.exitCode, 0) << c.what;
    EXPECT_EQ(result.files.count("el.cmp"), c.createsOutput ? 1u : 0u) << c.what;
  }
}

TEST(Elcompare, EmptyAnswerLeavesAnExistingOutputAlone) {
  const auto result = harness::run({"elcompare", {}, "\n", {{"el.cmp", "old"}}});
  EXPECT_EQ(result.output, "EL file name: ");
  EXPECT_EQ(result.files.at("el.cmp"), "old");
}

TEST(Elcompare, WriteFailureStopsSilentlyWithoutOk) {
  const auto result = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", crlf(kDiffer + "\n" + kDiffer + "\n")}},
                                    [](const std::filesystem::path& dir) {
                                      std::filesystem::create_symlink("/dev/full", dir / "el.cmp");
                                    }});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(Elcompare, UnwritableOutputStopsSilentlyWithoutOk) {
  const auto result = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", crlf(kDiffer + "\n")}},
                                    [](const std::filesystem::path& dir) {
                                      std::filesystem::create_directory(dir / "el.cmp");
                                    }});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("el.cmp"), "@dir");
}

TEST(Elcompare, InputNamedElCmpIsReadBeforeItIsReplaced) {
  const auto result =
      harness::run({"elcompare", {"EL.CMP"}, "", {{"el.cmp", crlf(kEqual + "\n" + kDiffer + "\n" + kEqual + "\n")}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files.at("el.cmp"), crlf(kDiffer + "\n"));
  EXPECT_EQ(result.files.size(), 1u);
}

}  // namespace
