// ratios end to end: PARVALS values against ING11.HF values, written to
// ratios. and ratios1., with and without the Eav difference option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "deck_lines.h"
#include "harness.h"

using decklines::ciLine;
using decklines::configLine;
using decklines::field;
using decklines::fields;
using decklines::lines;
using decklines::pad;
using decklines::todayCiLine;
using decklines::todayLine;
using harness::crlf;

namespace {

// PARVALS values count only from the line carrying this text onward. The tests put a title or a
// stray line in front of it to show that such lines pair with no record.
const std::string kHeaderLine = "      PARAMETER VALUES FOR RCG INPUT";
const std::string kDone = "Ratios calculated.\n";

// A record in RATIOS opens with the first 18 columns of its ING11.HF line and two blanks, so the
// first ratio starts in column 21. The parameter count in the columns after that is not repeated.
std::string label(const std::string& deckLine) { return deckLine.substr(0, 18) + "  "; }

// A PARVALS line with each text starting at its column.
std::string parvals(const std::vector<std::pair<int, std::string>>& pieces, const std::string& head = "PAR") {
  // Columns count from 1, so a text for column 21 needs the line to be 20 characters long first.
  // The resize pads a short line but also cuts a long one, so pieces must come in ascending column
  // order and a piece running into the next loses its end. A long head is cut as well: "last line,
  // no header follows" keeps 20 characters when the first piece is at column 21.
  std::string line = head;
  for (const auto& [column, text] : pieces) {
    line.resize(static_cast<std::size_t>(column - 1), ' ');
    line += text;
  }
  return line;
}

// Both inputs are written with plain line feeds in the tests and converted here, so expectations
// about the input files need crlf() too.
harness::Result compare(const std::string& hf, const std::string& values, std::vector<std::string> args = {}) {
  return harness::run({"ratios", std::move(args), "", {{"ing11.hf", crlf(hf)}, {"parvals", crlf(values)}}});
}

// Covers the pairing of records with PARVALS lines, the dash for a ratio that cannot be formed,
// and which first arguments replace the Eav ratio by a difference.
TEST(Ratios, RatiosAndTheDifferenceOption) {
  // Whole numbers on these lines carry four implied decimals: 100000 is 10.0000 and 20000 is
  // 2.0000. Against 11.0 and 2.5 that gives the ratios 1.1000 and 1.2500. The third value is 0, so
  // 7.5 has nothing to be divided by.
  const std::string a = configLine("A", " 3", {field("100000", '1'), "20000", "0"});
  const std::string b = configLine("B", "12", {"100000", "20000", "30000", "40000", "50000"});
  const std::string z = configLine("Z", " 0", {});
  const std::string y = configLine("Y", " 1", {"0"});
  // CI values have their point written out. The matching PARVALS texts give 0.6 / 0.5 = 1.2000 and
  // 0.5 / -0.25 = -2.0000, and these stay the same under the difference option.
  const std::string ci = ciLine("A", "1s2 2p6 3", '2', {"0.5000", "-0.2500"});
  const std::string hf = lines({
      "RCG control line",
      a,
      b,
      fields({"10000", "20000", "40000", "50000", "80000", "x", "100000"}),
      z,
      y,
      ci,
      "   -1",
      configLine("Q", " 1", {"100000"}),  // behind the end of the walk
      "end",
  });
  // Lines after the header are paired with the records in order. A record without parameters still
  // uses one up, which is why there is a line for Z; without it, the 5.5 meant for Y would go to
  // Z. B has 12 parameters and so takes two lines, five values and then seven.
  const std::string values = lines({
      "title of the fit",
      kHeaderLine,
      // Value 2 has nine columns: column 40 already belongs to value 3.
      parvals({{21, "   11.0000"}, {37, "2.5"}, {40, "7.5"}}),
      parvals({{21, "12.0"}, {31, "3.0"}, {40, "3.3"}, {50, "2.0"}, {60, "10.0"}}),
      parvals({{1, "1.5"}, {11, "1.0"}, {21, "4.4"}, {31, "-5.0"}, {41, "8.0"}, {51, "3.0"}, {61, "20.0"}}, ""),
      "Z has no values",
      parvals({{21, "5.5"}}),
      parvals({{20, "0.6000"}, {30, "    0.5000"}}),
      "",
  });
  // Only the first value of a configuration record depends on the option, so the expected text is
  // cut around those values. Each of these pieces therefore runs on into the label of the next
  // record, where the next Eav result follows.
  const std::string restOfA = "    1.2500         -\r\n" + label(b);
  const std::string restOfB = "    1.5000    1.1000    0.5000    2.0000\r\n"
                              "    1.5000    0.5000    1.1000   -1.0000    1.0000         -    2.0000\r\n" +
                              label(z) + "\r\n" + label(y);
  const std::string ciRatios = label(ci) + "    1.2000   -2.0000\r\n";
  // RATIOS1 has one value per line. Where RATIOS shows a dash, RATIOS1 has "A" and the PARVALS
  // value itself: the field "x" does not read as a usable number, so the 3.0 paired with it
  // appears as "A   3.0000".
  const std::string bRatios1 =
      "    1.5000\n    1.1000\n    0.5000\n    2.0000\n"
      "    1.5000\n    0.5000\n    1.1000\n   -1.0000\n    1.0000\nA   3.0000\n    2.0000\n";

  struct Case {
    std::vector<std::string> args;
    bool difference;
  };
  // Upper or lower case, a leading slash and further letters all leave the option on. A D in the
  // second argument does not count, as the {"x", "D"} case shows.
  const Case cases[] = {{{}, false}, {{"x"}, false}, {{"x", "D"}, false}, {{"d"}, true}, {{"/D"}, true}, {{"diff"}, true}};
  for (const Case& c : cases) {
    const auto result = compare(hf, values, c.args);
    const std::string what = c.args.empty() ? "no argument" : c.args[0];
    EXPECT_EQ(result.output, kDone) << what;
    EXPECT_EQ(result.exitCode, 0) << what;
    // The first value of A becomes 11.0 - 10.0 = 1.0000 and that of B 12.0 - 10.0 = 2.0000. For Y
    // the ING11.HF value is 0, so there is no ratio, but the difference 5.5 - 0 exists: the dash
    // and the "A" line give way to a plain 5.5000.
    if (c.difference) {
      EXPECT_EQ(result.files.at("ratios"),
                label(a) + "    1.0000" + restOfA + "    2.0000" + restOfB + "    5.5000\r\n" + ciRatios)
          << what;
      EXPECT_EQ(result.files.at("ratios1"),
                crlf("    1.0000\n    1.2500\nA   7.5000\n    2.0000\n" + bRatios1 + "    5.5000\n    1.2000\n   -2.0000\n"))
          << what;
    } else {
      EXPECT_EQ(result.files.at("ratios"),
                label(a) + "    1.1000" + restOfA + "    1.2000" + restOfB + "         -\r\n" + ciRatios)
          << what;
      EXPECT_EQ(result.files.at("ratios1"),
                crlf("    1.1000\n    1.2500\nA   7.5000\n    1.2000\n" + bRatios1 + "A   5.5000\n    1.2000\n   -2.0000\n"))
          << what;
    }
    // The run must leave its input as it was.
    EXPECT_EQ(result.files.at("ing11.hf"), crlf(hf)) << what;
  }
}

// A configuration record holds five values on its first line and seven on each following one, so
// 13 parameters split as 5 + 7 + 1. Both inputs and RATIOS break their lines at the same places,
// while RATIOS1 ignores them.
TEST(Ratios, ThirteenParametersTakeThreeLines) {
  const std::string a = configLine("A", "13", {"10000", "10000", "10000", "10000", "10000"});
  const std::string hf = lines({a, fields(std::vector<std::string>(7, "10000")), fields({"10000"}), "   -1"});
  const std::string values = lines({
      kHeaderLine,
      parvals({{21, "2.0"}, {31, "2.0"}, {40, "2.0"}, {50, "2.0"}, {60, "2.0"}}),
      parvals({{1, "3.0"}, {11, "3.0"}, {21, "3.0"}, {31, "3.0"}, {41, "3.0"}, {51, "3.0"}, {61, "3.0"}}, ""),
      "       4.0",
      "",
  });
  const auto result = compare(hf, values);
  EXPECT_EQ(result.output, kDone);
  EXPECT_EQ(result.files.at("ratios"), label(a) + std::string("    2.0000    2.0000    2.0000    2.0000    2.0000\r\n") +
                                           "    3.0000    3.0000    3.0000    3.0000    3.0000    3.0000    3.0000\r\n"
                                           "    4.0000\r\n");
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "    2.0000\n";
  for (int i = 0; i < 7; ++i) expected += "    3.0000\n";
  expected += "    4.0000\n";
  EXPECT_EQ(result.files.at("ratios1"), crlf(expected));
}

TEST(Ratios, BlockChangesBetweenRecords) {
  const std::string a = configLine("A", " 2", {"100000", "20000"});
  const std::string ab = ciLine("A", "B", '1', {"0.5"});
  const std::string b = configLine("B", " 1", {"200000"});
  const std::string ba = ciLine("B", "A", '1', {"0.25"});
  const std::string c = configLine("C", " 1", {"300000"});
  const std::string d = configLine("D", " 1", {"400000"});
  const std::string e = configLine("E", " 1", {"500000"});
  const std::string hf = lines({"control", a, ab, b, ba, c, d, e, "   -1", "end"});
  // An empty line ends a block, and the lines up to the next header are skipped, so the 9.9 pairs
  // with nothing. B then gets 30.0 / 20.0 = 1.5000. The second empty line has no header behind it:
  // the search stops at the last line of PARVALS, which serves D with 20.0 / 40.0 = 0.5000. E
  // comes after the end of the file and gets 0.
  const std::string values = lines({
      kHeaderLine,
      parvals({{21, "11.0"}, {31, "3.0"}}),
      parvals({{20, "1.0"}}),
      "",
      parvals({{21, "9.9"}}, "between blocks"),
      kHeaderLine,
      parvals({{21, "30.0"}}),
      "     ",  // blank, not empty: values 0, no block change
      parvals({{21, "6.0"}}),
      "",
      parvals({{21, "20.0"}}, "last line, no header follows"),
  });
  const auto result = compare(hf, values);
  EXPECT_EQ(result.output, kDone);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("ratios"), label(a) + "    1.1000    1.5000\r\n" + label(ab) + "    2.0000\r\n" + label(b) +
                                           "    1.5000\r\n" + label(ba) + "    0.0000\r\n" + label(c) + "    0.2000\r\n" +
                                           label(d) + "    0.5000\r\n" + label(e) + "    0.0000\r\n");
  EXPECT_EQ(result.files.at("ratios1"),
            crlf("    1.1000\n    1.5000\n    2.0000\n    1.5000\n    0.0000\n    0.2000\n    0.5000\n    0.0000\n"));
}

// An empty line changes the block only after a record has been paired. Straight after the first
// header it is taken as the values of A, giving 0 / 10.0, and B takes the next line with 4.0 /
// 20.0 = 0.2000.
TEST(Ratios, LineAfterTheFirstHeaderPairsEvenWhenEmpty) {
  const std::string a = configLine("A", " 1", {"100000"});
  const std::string b = configLine("B", " 1", {"200000"});
  const auto result = compare(lines({a, b, "   -1"}), lines({kHeaderLine, "", parvals({{21, "4.0"}}), ""}));
  EXPECT_EQ(result.output, kDone);
  EXPECT_EQ(result.files.at("ratios"), label(a) + "    0.0000\r\n" + label(b) + "    0.2000\r\n");
  EXPECT_EQ(result.files.at("ratios1"), crlf("    0.0000\n    0.2000\n"));
}

TEST(Ratios, WhereTheWalkEnds) {
  const std::string a = configLine("A", " 1", {"100000"});
  std::string slashed = configLine("B", " 1", {"100000"});
  // Index 59 is column 60.
  slashed[59] = '/';
  struct Case {
    const char* what;
    std::vector<std::string> hf;
  };
  const Case cases[] = {
      {"a slash in column 60", {a, slashed, configLine("C", " 1", {"100000"}), "end"}},
      {"the last line of ING11.HF", {"control", a, configLine("B", " 1", {"100000"})}},
      {"a line that is not a parameter line", {a, "   -1", configLine("B", " 1", {"100000"}), "end"}},
      {"a line of 71 characters", {a, pad("    11B           1", 70) + "H", configLine("C", " 1", {"1"}), "end"}},
  };
  // There are values for three records, so a walk that went on too far would show up as an extra
  // record, such as 7.0 / 10.0 = 0.7000 for B. The second case also shows that a parameter line is
  // not compared when it is the last line of ING11.HF.
  const std::string values = lines({kHeaderLine, parvals({{21, "5.0"}}), parvals({{21, "7.0"}}), parvals({{21, "8.0"}})});
  for (const Case& c : cases) {
    const auto result = compare(lines(c.hf), values);
    EXPECT_EQ(result.output, kDone) << c.what;
    EXPECT_EQ(result.files.at("ratios"), label(a) + "    0.5000\r\n") << c.what;
    EXPECT_EQ(result.files.at("ratios1"), crlf("    0.5000\n")) << c.what;
  }
}

TEST(Ratios, TodaysDeckBesideClassicLines) {
  // Today's lines: values with a point or an exponent read as written,
  // whole numbers with four implied decimals; the CI count takes columns
  // 19-20. The classic line reads every value with implied decimals.
  const std::string a = todayLine("Sn7+  4d7", " 3", {"100000", " 2.00E+001", "0.5"});
  // Here " 1.40E+010" is 14.0, so the first result is 15.4 / 14.0 = 1.1000 as a ratio and 1.4000
  // as a difference. The third value is zero and leaves a dash.
  const std::string b = todayLine("Sn7+  4d65s", " 6", {" 1.40E+010", "10000", " 0.00E+001", "5000", "2.5"});
  const std::string ci = todayCiLine("4d7", "4d65s", "12", {"0.5", "-0.25", "1.0", "2.0", "4.0"});
  // The written point does not override the implied decimals on a classic line: "2.5" counts as
  // 0.00025, and 0.0005 / 0.00025 gives 2.0000. On one of today's lines the same text is 2.5.
  const std::string s = configLine("5s", " 2", {"150000", "2.5"});
  std::vector<std::string> hfLines = {
      decklines::kTodayControl,
      "    2    5    1",
      a,
      b,
      fields({" 1.00E-010"}),
      ci,
      fields({"0.1", "0.2", "0.4", "0.5", "0.8", "1.0", "2.0"}),
      s,
      decklines::kTodayE1,  // "/" in column 60 ends the walk
  };
  hfLines.insert(hfLines.end(), decklines::kTodayEnd.begin(), decklines::kTodayEnd.end());
  const std::string values = lines({
      kHeaderLine,
      parvals({{21, "11.0"}, {31, "2.5"}, {40, "0.4"}}),
      parvals({{21, "15.4"}, {31, "0.9"}, {40, "3.0"}, {50, "0.6"}, {60, "2.0"}}),
      parvals({{1, "0.05"}}, ""),
      parvals({{20, "0.6"}, {30, "-0.5"}, {40, "1.5"}, {50, "1.0"}, {60, "1.0"}}),
      parvals({{1, "0.3"}, {11, "0.1"}, {21, "0.6"}, {31, "0.5"}, {41, "0.4"}, {51, "0.9"}, {61, "-1.0"}}, ""),
      parvals({{21, "16.5"}, {31, "0.0005"}}),
      "",
  });
  const std::string ciRatios = label(ci) + "    1.2000    2.0000    1.5000    0.5000    0.2500\r\n" +
                               "    3.0000    0.5000    1.5000    1.0000    0.5000    0.9000   -0.5000\r\n";
  const std::string ciRatios1 = "    1.2000\n    2.0000\n    1.5000\n    0.5000\n    0.2500\n"
                                "    3.0000\n    0.5000\n    1.5000\n    1.0000\n    0.5000\n    0.9000\n   -0.5000\n";
  struct Case {
    std::vector<std::string> args;
    std::string aEav, bEav, sEav;
  };
  // All three first ratios are 1.1000, while the differences are 11.0 - 10.0, 15.4 - 14.0 and 16.5
  // - 15.0. The other columns must be equal in both runs.
  const Case cases[] = {{{}, "    1.1000", "    1.1000", "    1.1000"}, {{"d"}, "    1.0000", "    1.4000", "    1.5000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "ratios" : "differences");
    const auto result = compare(lines(hfLines), values, c.args);
    EXPECT_EQ(result.output, kDone);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.files.at("ratios"), label(a) + c.aEav + "    1.2500    0.8000\r\n" + label(b) + c.bEav +
                                             "    0.9000         -    1.2000    0.8000\r\n    0.5000\r\n" + ciRatios +
                                             label(s) + c.sEav + "    2.0000\r\n");
    EXPECT_EQ(result.files.at("ratios1"),
              crlf(c.aEav + "\n    1.2500\n    0.8000\n" + c.bEav + "\n    0.9000\nA   3.0000\n    1.2000\n    0.8000\n"
                   "    0.5000\n" + ciRatios1 + c.sEav + "\n    2.0000\n"));
  }
}

// Each case expects exit code 1, one message and a certain state of the output files. That state
// shows how far the run came: an input that cannot be opened leaves no outputs, while one that
// opens but cannot be read leaves both of them empty.
TEST(Ratios, Failures) {
  const std::string a = configLine("A", " 1", {"100000"});
  const std::string hf = crlf(lines({a, "   -1"}));
  const std::string values = crlf(lines({kHeaderLine, parvals({{21, "5.0"}}), ""}));
  // A directory under the file's name makes opening or creating that file fail.
  const auto dir = [](const char* name) {
    return [name](const std::filesystem::path& d) { std::filesystem::create_directory(d / name); };
  };
  // Opening /dev/full works, but writing to it fails for lack of space. Output small enough to
  // stay in the buffer therefore fails only when the file is closed, as in the last two cases of
  // the table.
  const auto full = [](const char* name) {
    return [name](const std::filesystem::path& d) { std::filesystem::create_symlink("/dev/full", d / name); };
  };
  // Opens, but every read fails.
  const auto unreadable = [](const char* name) {
    return [name](const std::filesystem::path& d) { std::filesystem::create_symlink("/proc/self/mem", d / name); };
  };
  struct Case {
    const char* what;
    harness::Files files;
    std::function<void(const std::filesystem::path&)> setup;
    std::string console;
    std::vector<std::string> outputs;  // ratios and ratios1 as left, when present
  };
  // The 128-byte file buffer is first written out by the write that fills
  // it: the sixth label of records without parameters, or the fourth value
  // of the second record of five.
  std::string noParameters, fiveParameters, parvalsLines = kHeaderLine + "\n";
  // A label with its line end takes 22 bytes, so five records make 110 and the sixth label passes
  // 128. With five values a record takes 20 + 50 + 2 = 72 bytes; the second label brings it to 92
  // and the fourth value to 132. RATIOS1 takes 12 bytes a line and passes 128 at its eleventh, the
  // first value of the third record.
  for (int i = 0; i < 7; ++i) {
    noParameters += configLine("A", " 0", {}) + "\n";
    fiveParameters += configLine("A", " 5", {"1", "2", "3", "4", "5"}) + "\n";
    parvalsLines += parvals({{21, "1.0"}}) + "\n";
  }
  const std::string fiveLine = configLine("A", " 5", {"1", "2", "3", "4", "5"});
  // The field "1" is 0.0001 with its implied decimals, and 1.0 / 0.0001 is 10000.0000. The other
  // four PARVALS columns are blank and count as 0.
  const std::string record = label(fiveLine) + "10000.0000    0.0000    0.0000    0.0000    0.0000\r\n";
  const std::string values1 = "10000.0000\n    0.0000\n    0.0000\n    0.0000\n    0.0000\n";
  // A value goes to RATIOS before RATIOS1. When the fourth value of the second record fails in
  // RATIOS, RATIOS1 has only the three before it, 33 characters before the line ends are
  // converted. When RATIOS1 fails, RATIOS already holds the value concerned. Likewise a label is
  // out before its count is read, so the bad count " x" still leaves a label.
  const Case cases[] = {
      {"a label on a full disk", {{"ing11.hf", crlf(noParameters + "end\n")}, {"parvals", crlf(parvalsLines)}},
       full("ratios"), "Error writing RATIOS file.\a\n", {"@link:/dev/full", ""}},
      {"a value on a full disk", {{"ing11.hf", crlf(fiveParameters + "end\n")}, {"parvals", crlf(parvalsLines)}},
       full("ratios"), "Error writing output files.\a\n", {"@link:/dev/full", crlf(values1 + values1.substr(0, 33))}},
      {"a RATIOS1 line on a full disk", {{"ing11.hf", crlf(fiveParameters + "end\n")}, {"parvals", crlf(parvalsLines)}},
       full("ratios1"), "Error writing output files.\a\n", {record + record + label(fiveLine) + "10000.0000", "@link:/dev/full"}},
      {"no ING11.HF", {{"parvals", values}}, nullptr, "Error opening ING11.HF file.\a\n", {}},
      {"ING11.HF is a directory", {{"parvals", values}}, dir("ing11.hf"), "Error opening ING11.HF file.\a\n", {}},
      {"no PARVALS", {{"ing11.hf", hf}}, nullptr, "Error opening PARVALS file.\a\n", {}},
      {"ING11.HF cannot be read", {{"parvals", values}}, unreadable("ing11.hf"), "Error reading ING11.HF file.\a\n",
       {"", ""}},
      {"PARVALS cannot be read", {{"ing11.hf", hf}}, unreadable("parvals"), "Error reading PARVALS file.\a\n",
       {"", ""}},
      {"RATIOS cannot be created", {{"ing11.hf", hf}, {"parvals", values}}, dir("ratios"),
       "Error creating RATIOS file.\a\n", {"@dir"}},
      {"RATIOS1 cannot be created", {{"ing11.hf", hf}, {"parvals", values}}, dir("ratios1"),
       "Error creating RATIOS1 file.\a\n", {"", "@dir"}},
      {"no parameter line", {{"ing11.hf", crlf("control\n   -1\n")}, {"parvals", values}}, nullptr,
       "Unexpected end of ING11.HF file.\a\n", {"", ""}},
      {"the only parameter line is the last", {{"ing11.hf", crlf("control\n" + a + "\n")}, {"parvals", values}}, nullptr,
       "Unexpected end of ING11.HF file.\a\n", {"", ""}},
      {"no header in PARVALS", {{"ing11.hf", hf}, {"parvals", crlf("parameter values for rcg input\n1\n2\n")}},
       nullptr, "Unexpected end of PARVALS file.\a\n", {"", ""}},
      {"header split over two lines",
       {{"ing11.hf", hf}, {"parvals", crlf("PARAMETER VALUES\nFOR RCG INPUT\n1\n2\n")}}, nullptr,
       "Unexpected end of PARVALS file.\a\n", {"", ""}},
      {"PARVALS ends after the line that follows the header",
       {{"ing11.hf", hf}, {"parvals", crlf(kHeaderLine + "\n" + parvals({{21, "5.0"}}) + "\n")}}, nullptr,
       "Unexpected end of PARVALS file.\a\n", {"", ""}},
      {"count does not read", {{"ing11.hf", crlf(configLine("A", " x", {"1"}) + "\nend\n")}, {"parvals", values}},
       nullptr, "ING11.HF file format error.\a\n", {label(configLine("A", " x", {})), ""}},
      {"RATIOS on a full disk", {{"ing11.hf", hf}, {"parvals", values}}, full("ratios"),
       "Error closing output file.\a\n", {"@link:/dev/full", crlf("    0.5000\n")}},
      {"RATIOS1 on a full disk", {{"ing11.hf", hf}, {"parvals", values}}, full("ratios1"),
       "Error closing output file.\a\n", {label(a) + "    0.5000\r\n", "@link:/dev/full"}},
  };
  for (const Case& c : cases) {
    const auto result = harness::run({"ratios", {}, "", c.files, c.setup});
    EXPECT_EQ(result.output, c.console) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
    // The number of expected texts also says which files may exist: none, RATIOS alone, or both.
    // An output that should be absent is thus checked as well.
    EXPECT_EQ(result.files.count("ratios"), c.outputs.size() >= 1 ? 1u : 0u) << c.what;
    EXPECT_EQ(result.files.count("ratios1"), c.outputs.size() >= 2 ? 1u : 0u) << c.what;
    // The count is tested again because at() throws on a missing file, which would end the test
    // before the remaining cases run.
    if (c.outputs.size() >= 1 && result.files.count("ratios")) {
      EXPECT_EQ(result.files.at("ratios"), c.outputs[0]) << c.what;
    }
    if (c.outputs.size() >= 2 && result.files.count("ratios1")) {
      EXPECT_EQ(result.files.at("ratios1"), c.outputs[1]) << c.what;
    }
  }
}

// A header found after a block change needs two lines behind it, like the first one. Here only the
// line with 4.0 follows, so the run fails before B is written, although a last line without any
// header before it would have been accepted.
TEST(Ratios, BlockChangeToAHeaderAtTheEndOfPARVALS) {
  const std::string a = configLine("A", " 1", {"100000"});
  const std::string ab = ciLine("A", "B", '1', {"0.5"});
  const std::string hf = lines({a, ab, configLine("B", " 1", {"200000"}), "   -1"});
  const std::string values =
      lines({kHeaderLine, parvals({{21, "5.0"}}), parvals({{20, "1.0"}}), "", kHeaderLine, parvals({{21, "4.0"}})});
  const auto result = compare(hf, values);
  EXPECT_EQ(result.output, "Unexpected end of PARVALS file.\a\n");
  EXPECT_EQ(result.exitCode, 1);
  // The files stay as written so far: the CI record's line is not ended.
  EXPECT_EQ(result.files.at("ratios"), label(a) + "    0.5000\r\n" + label(ab) + "    2.0000");
  EXPECT_EQ(result.files.at("ratios1"), crlf("    0.5000\n    2.0000\n"));
}

}  // namespace
