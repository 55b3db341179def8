// elcompare end to end: the name dialogue, the field comparison, el.cmp,
// its read and write failures and the replacement of el.cmp by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "harness.h"
#include "replace_fault.h"

using harness::crlf;

namespace {

// Columns 22-31 and 54-63 of a line built from its two fields.
std::string elLine(const std::string& first, const std::string& second, char fill = '.') {
  // The 21 fill characters put the first field at column 22, and padding to 53 puts the second at
  // column 54. With two fields of ten characters the line is 63 long.
  std::string line(21, fill);
  line += first;
  line.resize(53, fill);
  line += second;
  return line;
}

const std::string kEqual = elLine("  12.345  ", "  12.345  ");
const std::string kDiffer = elLine("  12.345  ", "  12.346  ");
const std::string kShifted = elLine("  12.345  ", " 12.345   ");  // same number, other columns
// Equal as a number but not as text, so the line counts as different: the fields are compared
// character by character, blanks included.
const std::string kDecimals = elLine("  12.345  ", "  12.3450 ");
const std::string kShort = "less than 22 chars";           // two empty fields
// Nine characters reach into the first field (columns 22-30) and none into the second, so the
// fields differ and the line is copied. In kShort both are empty and thus equal.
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
  // Both fields end at column 63, well before the cut at 255, so the cut cannot change the
  // comparison. The long tail of the second line plays no part in it either, and that line is
  // dropped.
  std::string longLine = kDiffer;
  longLine.resize(300, 'z');
  std::string longEqual = kEqual;
  longEqual.resize(300, 'q');
  const auto result = harness::run({"elcompare", {"long.el"}, "", {{"long.el", crlf(longLine + "\n" + longEqual + "\n")}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files.at("el.cmp"), crlf(longLine.substr(0, 255) + "\n"));
}

TEST(Elcompare, UnixAndDosLineEndsAndCaseInsensitiveNames) {
  // The input has bare LF ends, but el.cmp is written with CR LF whatever the input used.
  const auto result = harness::run({"elcompare", {"CALC.EL"}, "", {{"calc.el", kDiffer + "\n" + kEqual + "\n"}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files.at("el.cmp"), crlf(kDiffer + "\n"));
}

TEST(Elcompare, CtrlZEndsTheInput) {
  // kDecimals after the Ctrl-Z would be copied if reading went on, so its absence from el.cmp
  // shows where the input ended.
  const std::string el = crlf(kDiffer + "\n") + "\x1a" + crlf(kDecimals + "\n");
  const auto result = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", el}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files.at("el.cmp"), crlf(kDiffer + "\n"));
}

// An input without lines is no error: el.cmp is still created, with no bytes in it.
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
  // In the row of bad names a CR LF and a lone CR each end one answer. If CR LF counted as two
  // ends, the empty answer between them would stop the dialogue after "nope". Giving up is not a
  // failure, so the exit code is 0 in every row, and no el.cmp appears.
  const Case cases[] = {
      {"no argument, empty answer", {}, "\n", "EL file name: ", false},
      {"no argument, end of input", {}, "", "EL file name: ", false},
      {"missing file, then a good name", {"absent.el"}, "calc.el\n", "EL file name: Ok.\n", true},
      {"bad names repeat the prompt", {}, "nope\r\nsub\rcalc.el\r\n", "EL file name: EL file name: EL file name: Ok.\n",
       true},
      {"a directory does not open", {"sub"}, "\n", "EL file name: ", false},
  };
  for (const Case& c : cases) {
    // The directory "sub" exists in every case, so that naming it tests a name that is found but
    // cannot be opened as a file.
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

// ---- Failures: a message, exit code 1, never "Ok." ----

const char* const kReadError = "Error reading EL file.\a\n";
const char* const kWriteError = "Error writing el.cmp.\a\n";

// Many differing lines, so that el.cmp is written in many pieces and the
// EL file takes many reads.
std::string manyLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kDiffer + "\n";
  return crlf(text);
}

// True when `part` is `whole` cut after one of its line ends.
bool wholeLinePrefix(const std::string& part, const std::string& whole) {
  // An empty part passes, as a failure may come before anything is written. A part longer than the
  // whole fails, because compare also takes the lengths into account.
  return whole.compare(0, part.size(), part) == 0 && (part.empty() || part.back() == '\n');
}

TEST(ElcompareFailure, UnwritableElCmpIsAWriteError) {
  // The four setups fail at different moments: while writing, at the close, or already when el.cmp
  // is to be created. The user sees the same message and exit code for each, and the EL file stays
  // as it was.
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> setup;
    int lines;
  } cases[] = {
      // nothing reaches the disk: the first write out fails
      {"full device, many lines", [](const auto& dir) { std::filesystem::create_symlink("/dev/full", dir / "el.cmp"); },
       400},
      // all of it is written out at the close, which fails
      {"full device, one line", [](const auto& dir) { std::filesystem::create_symlink("/dev/full", dir / "el.cmp"); }, 1},
      {"a directory cannot be created", [](const auto& dir) { std::filesystem::create_directory(dir / "el.cmp"); }, 1},
      {"a missing directory", [](const auto& dir) { std::filesystem::create_symlink("nowhere/el.cmp", dir / "el.cmp"); },
       1},
  };
  for (const auto& c : cases) {
    const auto result = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", manyLines(c.lines)}}, c.setup});
    EXPECT_EQ(result.output, kWriteError) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.files.at("calc.el"), manyLines(c.lines)) << c.what;
  }
}

TEST(ElcompareFailure, ElCmpKeepsWhatWasWrittenBeforeAFailedWrite) {
  const std::string full = manyLines(400);
  for (const char* fault : {"write:1", "write:2", "write:3+"}) {
    const auto result = replacefault::runWithFault(fault, {"elcompare", {"calc.el"}, "", {{"calc.el", full}}});
    EXPECT_EQ(result.output, kWriteError) << fault;
    EXPECT_EQ(result.exitCode, 1) << fault;
    // What remains of el.cmp must end at a line end: a failed write may lose lines but not leave
    // half of one.
    EXPECT_TRUE(wholeLinePrefix(result.files.at("el.cmp"), full)) << fault;
    EXPECT_LT(result.files.at("el.cmp").size(), full.size()) << fault;
  }
}

TEST(ElcompareFailure, ReadErrorOfTheElFile) {
  // Large enough to take several reads.
  const std::string el = manyLines(30000);
  // With the very first read failing, el.cmp is present but empty, so it is created before any
  // line has been read.
  const auto first = replacefault::runWithFault("read:1", {"elcompare", {"calc.el"}, "", {{"calc.el", el}}});
  EXPECT_EQ(first.output, kReadError);
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_EQ(first.files.at("el.cmp"), "");
  EXPECT_EQ(first.files.at("calc.el"), el);

  // Lines copied before the failure stay in el.cmp.
  const auto later = replacefault::runWithFault("read:2", {"elcompare", {"calc.el"}, "", {{"calc.el", el}}});
  EXPECT_EQ(later.output, kReadError);
  EXPECT_EQ(later.exitCode, 1);
  const std::string& kept = later.files.at("el.cmp");
  EXPECT_TRUE(wholeLinePrefix(kept, el));
  // The lines from the first read have to reach the disk although the run ends with an error.
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), el.size());
}

// ---- The EL file is el.cmp itself ----

const std::string kOldElCmp = crlf(kEqual + "\n" + kDiffer + "\n" + kEqual + "\n");

TEST(ElcompareInPlace, ElCmpIsReplacedByItsFilteredLines) {
  // Input and output are one file here, found under another case. Creating el.cmp directly would
  // empty it before it was read. Of the three lines only the middle one, kDiffer, stays, and the
  // map shows that no helper file is left.
  const auto result = harness::run({"elcompare", {"EL.CMP"}, "", {{"el.cmp", kOldElCmp}}});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files, (harness::Files{{"el.cmp", crlf(kDiffer + "\n")}}));
}

TEST(ElcompareInPlace, ThroughALinkTheLinkedFileIsReplaced) {
  // el.cmp is a link to the EL file: the EL file takes the new contents and
  // the link stays.
  const auto result = harness::run({"elcompare", {"calc.el"}, "", {{"calc.el", kOldElCmp}},
                                    [](const auto& dir) { std::filesystem::create_symlink("calc.el", dir / "el.cmp"); }});
  EXPECT_EQ(result.output, "Ok.\n");
  EXPECT_EQ(result.files, (harness::Files{{"calc.el", crlf(kDiffer + "\n")}, {"el.cmp", "@link:calc.el"}}));
}

TEST(ElcompareInPlace, AnyFailureLeavesElCmpWholeAndNoTemporaryFile) {
  // The two equal lines at the end matter: without them the filtered file would be the same as the
  // old one, and the test could not tell an untouched el.cmp from a replaced one.
  const std::string big = manyLines(400) + kOldElCmp;
  const struct {
    const char* fault;
    std::string output;
  } cases[] = {
      {"write:1", kWriteError}, {"write:2+", kWriteError}, {"fsync:1", kWriteError},
      {"rename:1", kWriteError}, {"read:1", kReadError},
  };
  // Unlike a separate el.cmp, which keeps the lines written before a failure, this one is also the
  // user's input. It must stay complete at whichever step the run breaks off: reading, writing,
  // fsync or the rename.
  for (const auto& c : cases) {
    const auto result = replacefault::runWithFault(c.fault, {"elcompare", {"el.cmp"}, "", {{"el.cmp", big}}});
    EXPECT_EQ(result.output, c.output) << c.fault;
    EXPECT_EQ(result.exitCode, 1) << c.fault;
    EXPECT_EQ(result.files, (harness::Files{{"el.cmp", big}})) << c.fault;
  }
}

}  // namespace
