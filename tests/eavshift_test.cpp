// eavshift end to end: the shift of every Eav field, the prompt, the early
// end, the messages, and ING11 left as it was after every error.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "deck_lines.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using harness::crlf;

// In the expected outputs the bell follows the message text and stands before the newline. The
// runtime error text further down has none.
const std::string kBel = "\a";
// There is no line end here, so repeated prompts run together on one line, and the closing message
// follows the last of them directly.
const std::string kPrompt = "Value to add to all Eav (in 1000 cm-1): ";

// A parameter line: 20 columns of head, ten-column fields (nine value
// columns and the flag) from column 21, blanks up to column 70, the tail.
std::string paramLine(const std::string& head, const std::vector<std::string>& fields, const std::string& tail) {
  // Wrong widths throw instead of using a gtest assertion: the fatal ASSERT macros need a function
  // returning void, and most of the constants below are built before any test runs.
  if (head.size() != 20) throw std::logic_error("head must be 20 columns: " + head);
  std::string line = head;
  for (const std::string& f : fields) {
    if (f.size() != 10) throw std::logic_error("field must be 10 columns: " + f);
    line += f;
  }
  // Five fields fill the line exactly: 20 + 5 * 10 = 70. Without this check the resize below would
  // silently cut off a sixth field.
  if (line.size() > 70) throw std::logic_error("too many fields");
  // Padding to 70 puts the tail at column 71 however many fields there are. With "HR" the line
  // gets 72 characters, with "H" 71, and the decks below rely on that difference.
  line.resize(70, ' ');
  return line + tail;
}

// These constants are built from one another. Within one source file they are initialized in the
// order of their definitions, so each has to stand after the ones it uses.
const std::string kControl = "200000000 00 0000 0 1  00  9999999999 0.0 0.0 0.0  00    2222";
const std::string kTitle = "    Cu I  3d9 4s2 + 3d10 4s";
// Eav 334102 with flag 0, as in the examples: 3341020 over columns 21-30.
const std::string kConfig1 = paramLine("    1 3d9 4s2      3", {"   3341020", "   2250001", "     50000"}, "HR");
// Eav 334102 with flag 1.
const std::string kConfig2 = paramLine("    2 3d10 4s      2", {"   3341021", "   1000000"}, "HR 12 x");
// This line has the length and the tail of a configuration, yet the expected decks keep it
// unchanged. Its head has "-" in column 10, which the shifted lines of kDeck do not.
const std::string kCi = paramLine("3d9 4s2  -3d10 4s  1", {"   -0.5000"}, "HR");
// "/" in column 55 marks a line that is not shifted.
const std::string kSlashed =
    paramLine("    3 3d8 4s2 4p   4", {"   3341020", "   1000000", "   1000000", "    /     "}, "HR");
// 71 characters: not a parameter line.
const std::string kShort71 = paramLine("    4 3d9 4p       1", {"   3341020"}, "H");
const std::string kEnd = "   -1";

// Takes the lines without their ends and gives each, the last one included, a CR LF.
std::string deckOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return crlf(text);
}

// Two of the eight lines, kConfig1 and kConfig2, are to be shifted. The other six must come
// through byte for byte, so comparing the whole deck checks both the shift and the choice of
// lines.
const std::string kDeck = deckOf({kControl, kTitle, kConfig1, kConfig2, kCi, kSlashed, kShort71, kEnd});

// The parameters put the files before the input because most tests type nothing. The braces below
// follow the order of the harness instead: program, arguments, input, files, setup. The setup
// receives the directory of the run and makes the links and directories that plain file contents
// cannot describe.
harness::Result runEavshift(std::vector<std::string> args, harness::Files files, std::string input = "",
                            std::function<void(const fs::path&)> setup = {}) {
  return harness::run({"eavshift", std::move(args), std::move(input), std::move(files), std::move(setup)});
}

// The argument counts in units of 1000 cm-1 and the Eav in ten-thousandths of that, so 1.5 adds
// 15000: 334102 + 15000 = 349102, written with the flag 0 as 3491020. The flag 1 of kConfig2 is
// therefore lost, while the flag in the second field of kConfig1 (2250001) stays, since only the
// first field is rewritten.
TEST(Eavshift, ShiftsEveryUnmarkedConfigurationLine) {
  const std::string shifted = deckOf({kControl, kTitle,
                                      paramLine("    1 3d9 4s2      3", {"   3491020", "   2250001", "     50000"}, "HR"),
                                      paramLine("    2 3d10 4s      2", {"   3491020", "   1000000"}, "HR 12 x"),
                                      kCi, kSlashed, kShort71, kEnd});
  // A backup from an earlier run is there on purpose: it must give way to the deck as it was
  // before this shift.
  const auto r = runEavshift({"1.5"}, {{"ing11", kDeck}, {"ing11.bak", "an older deck\r\n"}});
  EXPECT_EQ(r.output, "Adding finished.\n");
  EXPECT_EQ(r.exitCode, 0);
  // Comparing the complete map also shows that no "tmp" is left after a successful run.
  EXPECT_EQ(r.files, (harness::Files{{"ing11", shifted}, {"ing11.bak", kDeck}}));
}

TEST(Eavshift, NegativeWideAndHalfwayResults) {
  // Shift -400: 334102 - 4000000 = -3665898; 999999999 - 4000000 =
  // 995999999; 12345.5 - 4000000 = -3987654.5, rounded away from zero.
  // Shift 1: 999999999 + 10000 = 1000009999, whose eleven characters push
  // the rest of the line right; 12345.5 + 10000 rounds up to 22346.
  // Shift 0.00005 adds half a unit: 334102.5 and 999999999.5 round up.
  const std::string rest2 = "    1 2 3 " + std::string(30, ' ') + "HR";
  // The flag digit counts as the first decimal of the Eav, so 123455 stands for 12345.5 and gives
  // the halfway cases. The second line is spelled out by hand because its results can be eleven
  // characters wide, which paramLine refuses. Its two adjacent literals join into one before rest2
  // is added.
  const std::string in = deckOf({
      paramLine("    1 3d9 4s2      1", {"   3341020"}, "HR"),
      "    2 3d10 4s      1" "9999999990" + rest2,
      paramLine("    3 3d10 4p      1", {"    123455"}, "HR"),
  });
  struct Case {
    std::string shift;
    std::vector<std::string> lines;
  };
  // With 0.00005 the third line involves no rounding: its flag 5 and the half unit make 12345.5 +
  // 0.5 = 12346 exactly, written as 123460.
  const Case cases[] = {
      {"-400",
       {paramLine("    1 3d9 4s2      1", {" -36658980"}, "HR"), "    2 3d10 4s      1" "9959999990" + rest2,
        paramLine("    3 3d10 4p      1", {" -39876550"}, "HR")}},
      {"1",
       {paramLine("    1 3d9 4s2      1", {"   3441020"}, "HR"), "    2 3d10 4s      1" "10000099990" + rest2,
        paramLine("    3 3d10 4p      1", {"    223460"}, "HR")}},
      {"0.00005",
       {paramLine("    1 3d9 4s2      1", {"   3341030"}, "HR"), "    2 3d10 4s      1" "10000000000" + rest2,
        paramLine("    3 3d10 4p      1", {"    123460"}, "HR")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    const auto r = runEavshift({c.shift}, {{"ing11", in}});
    EXPECT_EQ(r.output, "Adding finished.\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.files, (harness::Files{{"ing11", deckOf(c.lines)}, {"ing11.bak", in}}));
  }
}

// Traced through the input: "x" leads to the first prompt, "abc" to the second and "1,5" to the
// third. The empty line that follows is skipped without another prompt, and 1.5 is taken, so three
// prompts are expected and not four.
TEST(Eavshift, PromptRepeatsUntilANumberIsTyped) {
  const std::string shifted = deckOf({kControl, kTitle,
                                      paramLine("    1 3d9 4s2      3", {"   3491020", "   2250001", "     50000"}, "HR"),
                                      paramLine("    2 3d10 4s      2", {"   3491020", "   1000000"}, "HR 12 x"),
                                      kCi, kSlashed, kShort71, kEnd});
  // An argument that does not read is ignored; "1,5" does not read; the
  // rest of the line after a token is skipped ("2" is never used).
  const auto r = runEavshift({"x"}, {{"ing11", kDeck}}, "abc def\n1,5\n\n  1.5 2\n2\n");
  EXPECT_EQ(r.output, kPrompt + kPrompt + kPrompt + "Adding finished.\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files, (harness::Files{{"ing11", shifted}, {"ing11.bak", kDeck}}));
}

// The limit works on the size of the shift, not its sign: -0.000009 ends the run, while 0.00005 in
// the rounding test above is still added. Ending this way is no error, so the exit code is 0, but
// "Adding finished." is not printed.
TEST(Eavshift, TooSmallShiftEndsAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::string input, output;
  };
  const Case cases[] = {
      {{"0"}, "", ""},
      {{"-0.000009"}, "", ""},
      {{}, "0.000001\n", kPrompt},
      {{}, "", kPrompt},               // end of input gives 0
      {{}, "bad\n", kPrompt + kPrompt},  // then the end of input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The stale "tmp" comes back empty, which shows that the output file is created even when the
    // shift then turns out too small.
    const auto r = runEavshift(c.args, {{"ing11", kDeck}, {"ing11.bak", "old\r\n"}, {"tmp", "stale\r\n"}}, c.input);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.exitCode, 0);
    // ING11 and the backup untouched; the emptied "tmp." stays.
    EXPECT_EQ(r.files, (harness::Files{{"ing11", kDeck}, {"ing11.bak", "old\r\n"}, {"tmp", ""}}));
  }
}

TEST(Eavshift, FormatErrorsNameTheLineAndLeaveIng11) {
  struct Case {
    std::string line, message;
  };
  // In the last two cases the Eav itself is good and column 20 of the head is blank. A count one
  // column too far left, in column 19, is refused just like a missing one.
  const Case cases[] = {
      // The blank flag column spoils the ten columns read together.
      {paramLine("    5 3d9 5s       1", {"   334102 "}, "HR"), "wrong EAV value."},
      {paramLine("    5 3d9 5s       1", {"          "}, "HR"), "wrong EAV value."},
      {paramLine("    5 3d9 5s       1", {"  3341020 "}, "HR"), "wrong EAV value."},
      {paramLine("    5 3d9 5s        ", {"   3341020"}, "HR"), "wrong number of parameters."},
      {paramLine("    5 3d9 5s      1 ", {"   3341020"}, "HR"), "wrong number of parameters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The faulty line is the fourth, after a configuration that can be shifted. Work has thus
    // begun when the error comes, and the result must still show no "tmp", the old deck and the
    // old backup.
    const std::string in = deckOf({kControl, kConfig1, kCi, c.line, kEnd});
    const auto r = runEavshift({"1.5"}, {{"ing11", in}, {"ing11.bak", "old\r\n"}});
    EXPECT_EQ(r.output, "ING11 file format error in line 4: " + c.message + kBel + "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.files, (harness::Files{{"ing11", in}, {"ing11.bak", "old\r\n"}}));
  }
}

TEST(Eavshift, TodaysDeckKeepsItsLayoutAndLineEnds) {
  using decklines::field;
  using decklines::todayLine;
  // Shift 1.5 (15000 units). An Eav in decimal form on a today's line is
  // that value times 10000 followed by its flag digit; a whole number reads
  // as in the classic layout; the result is a whole number with the flag "0".
  const std::vector<std::string> head = {decklines::kTodayControl, "    2    5    1"};
  // The shift works on the value and the flag together. " 2.50E+011" is 2.50E+01 with the flag 1,
  // so 250000.1 + 15000 = 265000.1 gives 2650000. The field of -0.5000 with the flag 5 gives
  // -5000.5 + 15000 = 9999.5, rounded to 10000 and written as 100000. The "H" line gives 3.34102 +
  // 15000, rounded to 15003 and written as 150030.
  const std::vector<std::string> before = {
      todayLine("Sn7+  4d7", " 9", {field("334102", '0'), "886710", "592738", " 0.00E+001", " 0.00E+001"}),
      " 0.00E+001 0.00E+001 0.00E+001    376242",
      todayLine("Sn7+  4d65s", " 2", {" 2.50E+011", "10000"}),  // 250000.1 + 15000
      todayLine("B IV  1s9i", " 3", {" 0.00E+001", " 8.99E-062", " 1.37E-104"}, "hr85998585"),
      todayLine("Sn7+  4d65p", " 3", {" 8.99E-062", "1"}),       // 0.2899 + 15000
      todayLine("Sn7+  4d64f", " 1", {field("-0.5000", '5')}),  // -5000.5 + 15000, away from zero
      todayLine("Sn7+  5s", " 1", {field("0", '0')}),
      // "H": the ten columns are one number, as in the classic layout (3.34102).
      paramLine("    1 3d9 5s       1", {"  33.41020"}, "HR"),
      "4f3      -f26p     2  -4.15895  -2.81855   0.00005   0.00005   0.00005hr85998585",
      decklines::kTodayE1,
  };
  // The entries taken over from before[] must not change: the second line of the first record, the
  // line with "-" in column 10, and kTodayE1. In the shifted lines the fields after the first keep
  // their spelling, exponents included.
  const std::vector<std::string> after = {
      todayLine("Sn7+  4d7", " 9", {"   3491020", "886710", "592738", " 0.00E+001", " 0.00E+001"}),
      before[1],
      todayLine("Sn7+  4d65s", " 2", {"   2650000", "10000"}),
      todayLine("B IV  1s9i", " 3", {"    150000", " 8.99E-062", " 1.37E-104"}, "hr85998585"),
      todayLine("Sn7+  4d65p", " 3", {"    150000", "1"}),
      todayLine("Sn7+  4d64f", " 1", {"    100000"}),
      todayLine("Sn7+  5s", " 1", {"    150000"}),
      paramLine("    1 3d9 5s       1", {"    150030"}, "HR"),
      before[8],
      before[9],
  };
  // Inside this test the lambda hides the deckOf of the file. It sets the records between the
  // fixed head and end lines and leaves the choice of line ends to the caller.
  const auto deckOf = [&](const std::vector<std::string>& records, bool lf) {
    std::vector<std::string> all = head;
    all.insert(all.end(), records.begin(), records.end());
    all.insert(all.end(), decklines::kTodayEnd.begin(), decklines::kTodayEnd.end());
    return lf ? decklines::lines(all) : crlf(decklines::lines(all));
  };
  // The new deck must take over the line ends of the old one, so a deck with bare LF may not come
  // back with CR LF.
  for (const bool lf : {false, true}) {
    SCOPED_TRACE(lf ? "LF" : "CR LF");
    const auto r = runEavshift({"1.5"}, {{"ing11", deckOf(before, lf)}});
    EXPECT_EQ(r.output, "Adding finished.\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.files, (harness::Files{{"ing11", deckOf(after, lf)}, {"ing11.bak", deckOf(before, lf)}}));
  }
}

TEST(Eavshift, TodaysEavFormatErrors) {
  using decklines::todayLine;
  const std::string cases[] = {
      todayLine("Sn7+  4d7", " 1", {" 2.50E+01 "}),  // a blank flag column
      todayLine("Sn7+  4d7", " 1", {" 2.50E+01x"}),  // a flag that is not a digit
      todayLine("Sn7+  4d7", " 1", {"   1.2.30"}),   // two points
      todayLine("Sn7+  4d7", " 1", {"2.5      0"}),  // left-aligned
  };
  for (const std::string& line : cases) {
    SCOPED_TRACE(line);
    // No backup exists beforehand here, so the map below also shows that a failed run does not
    // create one.
    const std::string in = deckOf({kControl, line, kEnd});
    const auto r = runEavshift({"1.5"}, {{"ing11", in}});
    EXPECT_EQ(r.output, "ING11 file format error in line 2: wrong EAV value." + kBel + "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.files, (harness::Files{{"ing11", in}}));
  }
}

TEST(Eavshift, LineNumbersBeyondSixteenBits) {
  std::string in;
  // 40001 is above 32767, the largest signed 16-bit number; a counter of that size would show
  // -25535. The filler lines are too short to be parameter lines and pass without an error.
  for (int i = 0; i < 40000; ++i) in += "x\r\n";
  in += crlf(paramLine("    5 3d9 5s       1", {"   334102 "}, "HR") + "\n");
  const auto r = runEavshift({"1.5"}, {{"ing11", in}});
  EXPECT_EQ(r.output, "ING11 file format error in line 40001: wrong EAV value." + kBel + "\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.files, (harness::Files{{"ing11", in}}));
}

TEST(Eavshift, FileErrorsLeaveIng11) {
  // /dev/full can be opened, but writing to it fails for lack of space. /proc/self/mem can be
  // opened too, but reading from its start fails, which sets the read error apart from the error
  // at opening. The directories stand where the program needs a file of that name.
  const auto devFull = [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "tmp"); };
  const auto unreadable = [](const fs::path& dir) { fs::create_symlink("/proc/self/mem", dir / "ing11"); };
  const auto tmpDir = [](const fs::path& dir) { fs::create_directory(dir / "tmp"); };
  const auto ing11Dir = [](const fs::path& dir) { fs::create_directory(dir / "ing11"); };
  const auto bakDir = [](const fs::path& dir) { fs::create_directory(dir / "ing11.bak"); };
  const std::string shifted = deckOf({kControl, kTitle,
                                      paramLine("    1 3d9 4s2      3", {"   3491020", "   2250001", "     50000"}, "HR"),
                                      paramLine("    2 3d10 4s      2", {"   3491020", "   1000000"}, "HR 12 x"),
                                      kCi, kSlashed, kShort71, kEnd});
  struct Case {
    std::string name;
    harness::Files files;
    std::function<void(const fs::path&)> setup;
    std::string output;
    harness::Files after;
  };
  // Each row names the complete directory after the run. Only the last row keeps a "tmp" with
  // contents: there the new deck was finished and just the backup could not be made.
  const Case cases[] = {
      {"no ING11", {}, {}, "Error opening ING11 file." + kBel + "\n", {}},
      {"ING11 a directory", {}, ing11Dir, "Error opening ING11 file." + kBel + "\n", {{"ing11", "@dir"}}},
      {"tmp. cannot be created", {{"ing11", kDeck}}, tmpDir, "Error creating output file." + kBel + "\n",
       {{"ing11", kDeck}, {"tmp", "@dir"}}},
      {"ING11 cannot be read", {}, unreadable, "Error reading ING11 file." + kBel + "\n",
       {{"ing11", "@link:/proc/self/mem"}}},
      // The failed output is closed and erased (the link goes).
      {"disk full", {{"ing11", kDeck}}, devFull, "Error writing output file." + kBel + "\n", {{"ing11", kDeck}}},
      // The new deck cannot be put in place: it stays as "tmp.", ING11 stays.
      {"backup blocked", {{"ing11", kDeck}}, bakDir, "Error writing output file." + kBel + "\n",
       {{"ing11", kDeck}, {"ing11.bak", "@dir"}, {"tmp", shifted}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runEavshift({"1.5"}, c.files, "", c.setup);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.files, c.after);
  }
}

TEST(Eavshift, WriteFailureOnlyAtCloseLeavesIng11) {
  // A deck small enough to stay in the output buffer until the close.
  const std::string in = deckOf({"x"});
  const auto r = runEavshift({"1"}, {{"ing11", in}}, "",
                             [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "tmp"); });
  // The error must be noticed at the close, before ING11 is replaced; otherwise an empty or cut
  // deck would take its place. Neither "tmp" nor a backup may remain.
  EXPECT_EQ(r.output, "Error writing output file." + kBel + "\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.files, (harness::Files{{"ing11", in}}));
}

TEST(Eavshift, RoundingOutsideTheIntegerRangeIsARuntimeFault) {
  const std::string in = deckOf({kControl, kCi, kConfig1, kEnd});
  const auto r = runEavshift({"1000000"}, {{"ing11", in}});
  EXPECT_EQ(r.output, "Runtime error 207 at eavshift, line 3.\n");
  EXPECT_EQ(r.exitCode, 207);
  // Only ING11 and the missing backup are checked, which leaves open what becomes of "tmp" after a
  // runtime fault.
  EXPECT_EQ(r.files.at("ing11"), in);
  EXPECT_EQ(r.files.count("ing11.bak"), 0u);
}

TEST(Eavshift, NewDeckKeepsTheSpellingOfTheOldOne) {
  const std::string in = deckOf({kConfig1});
  const std::string out = deckOf({paramLine("    1 3d9 4s2      3", {"   3351020", "   2250001", "     50000"}, "HR")});
  // Lower-case names in place of these would be separate files on a case-sensitive file system.
  // The map therefore has to hold exactly these two spellings. The shift 0.1 is 1000 units: 334102
  // becomes 335102.
  const auto r = runEavshift({"0.1"}, {{"ING11", in}, {"Ing11.Bak", "old\r\n"}});
  EXPECT_EQ(r.output, "Adding finished.\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files, (harness::Files{{"ING11", out}, {"Ing11.Bak", in}}));
}

}  // namespace
