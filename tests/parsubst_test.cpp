// parsubst end to end: PARVALS blocks written into the parameter records of
// ING11, the end of each pass, the messages, and ING11 left as it was after
// every error.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "deck_lines.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using harness::crlf;
using harness::Files;

// Error messages end with this character and then a line feed, while the success message below has
// no bell. ErrorsLeaveIng11 appends both to each expected text.
const std::string kBel = "\a";
const std::string kDone = "Substitution done.\n";

// A text that must have exactly `width` characters (keeps columns honest).
std::string w(const char* text, std::size_t width) {
  // The constants below call this while the program is being initialised, so a text of the wrong
  // width ends the test program before any test runs, instead of showing up as a puzzling
  // difference in a deck.
  if (std::strlen(text) != width) throw std::logic_error(std::string("wrong width: ") + text);
  return text;
}
// A ten-column field: nine value columns and the flag.
std::string fld(const char* value, char flag) { return w(value, 9) + flag; }

// A first line of a record: 20 columns of head, fields from column 21,
// blanks up to column 70, then the tail.
std::string paramLine(const std::string& head, const std::vector<std::string>& fields, const std::string& tail) {
  // The head goes through w as well, because a head of 19 or 21 characters would shift each field
  // after it.
  std::string line = w(head.c_str(), 20);
  for (const std::string& f : fields) line += f;
  // Five fields of ten columns fill columns 21 to 70 exactly; a sixth would run into the tail, so
  // it is refused. Further fields belong on a contLine.
  if (line.size() > 70) throw std::logic_error("too many fields");
  // The padding makes the tail start at column 71 however many fields there are: two fields end at
  // column 40 and are followed by 30 blanks.
  line.resize(70, ' ');
  return line + tail;
}
// A continuation line: fields from column 1, then what follows them.
std::string contLine(const std::vector<std::string>& fields, const std::string& rest) {
  // Unlike paramLine, nothing is padded here. The rest follows the last field directly, so it
  // starts at column 71 after seven fields but at column 21 after two, as in kC2b.
  std::string line;
  for (const std::string& f : fields) line += f;
  return line + rest;
}
std::vector<std::string> repeat(int n, const std::string& f) { return std::vector<std::string>(n, f); }

// Each element becomes one line with its own line end, so an empty string stands for an empty
// line. A text without a final line end has to be built with crlf directly.
std::string fileOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return crlf(text);
}

// Two widths are needed because configuration values start at column 21 of a PARVALS line and CI
// values one column earlier.
const std::string kBlank20(20, ' ');
const std::string kBlank19(19, ' ');

// ---- The two-group deck ----
const std::string kControl = "200000000 00 0000 0 1  00  9999999999 0.0 0.0 0.0  00    2222";
const std::string kTitle = "    Cu I  3d9 4s2 + 3d10 4s";
// The count, 5, stands in column 20 of the head. The flags 0, 1 and 2 are mixed so that a flag
// that is lost or moved to a neighbouring field shows in the result.
const std::string kC1 = paramLine("    1 3d9 4s2      5",
                                  {fld("   334102", '0'), fld("    22500", '1'), fld("     5000", '0'),
                                   fld("     1000", '2'), fld("      500", '0')},
                                  "HR 1");
// A count of 6 is one more than the first line holds, so the record continues on kC2b.
const std::string kC2 = paramLine("    2 3d10 4s      6", repeat(5, fld("    10000", '0')), "HR 2");
// The first field is the sixth parameter of kC2. The second lies beyond the count and must come
// through with its 99999 unchanged, as must the text after it.
const std::string kC2b = contLine({fld("     1234", '1'), fld("    99999", '0')}, " note");
// The count is 2 although three fields are filled, so 9.9999 must survive. The second field has a
// blank as its flag, which must stay a blank and not become 0.
const std::string kCi1 = paramLine("3d9 4s2  -3d10 4s  2",
                                   {fld("  -0.5000", '0'), fld("   0.1000", ' '), fld("   9.9999", '1')}, "HR");
// A configuration line after a CI line opens the second group. The first PARVALS block ends before
// it, so it changes only when the second block is used.
const std::string kC3 = paramLine("    1 3d9 4p       2", {fld("   400000", '0'), fld("     3000", '1')}, "HR 3");
const std::string kCi2 = paramLine("3d9 4p   -3d10 4p  1", {fld("   0.2000", '0')}, "HR");
const std::string kEnd1 = "   -1";
const std::string kEnd2 = "    0";
// kC1 to kCi1 form the first group, kC3 and kCi2 the second. The lines before and after them hold
// no parameters and are copied as they are.
const std::string kDeck = fileOf({kControl, kTitle, kC1, kC2, kC2b, kCi1, kC3, kCi2, kEnd1, kEnd2});

// PARVALS lines: configuration values in 21-30, 31-39 (nine), 40-49, 50-59,
// 60-69; CI values from column 20; continuation values from column 1.
const std::string kP1 = kBlank20 + w("   35.0000", 10) + w("  2.34567", 9) + w("0.45      ", 10) +
                        w("      -0.1", 10) + w("       abc", 10);
// The last two values sit on the rounding limit: 0.00005 times 10000 is 0.5 and gives 1, and the
// negative one gives -1. The first, 33.41021, gives 334102.1 and is rounded to 334102.
const std::string kP2 = kBlank20 + w("  33.41021", 10) + w("      1.5", 9) + w("       2.5", 10) +
                        w("   0.00005", 10) + w("  -0.00005", 10);
// -0.0567 becomes -567 as the sixth parameter of kC2. 9.9999 is a seventh value for a record of
// six and must not reach the deck.
const std::string kP2b = w("   -0.0567", 10) + w("    9.9999", 10);
// 0.123456 is rounded to 0.1235. The third value, 7.0000, has no parameter to go to because kCi1
// has a count of 2.
const std::string kP3 = kBlank19 + w("-0.5      ", 10) + w("  0.123456", 10) + w("    7.0000", 10);
const std::string kP4 = kBlank20 + w("   41.0000", 10) + w("     0.25", 9);
const std::string kP5 = kBlank19 + w("    0.3   ", 10);
// The first header has other text before it and the second starts its line, so both positions are
// covered. An empty line closes each block, and the text between the blocks must be skipped.
const std::string kParvals = fileOf({"RCG parameter listing", "     1 PARAMETER VALUES FOR RCG INPUT", kP1, kP2, kP2b, kP3, "",
                                     "text between the blocks", "PARAMETER VALUES FOR RCG INPUT", kP4, kP5, ""});

// Worked out from the values above: configuration values times 10000,
// rounded half away from zero (0.5 gives 1, -0.5 gives -1), unreadable as 0;
// CI values with four decimals. Flags, fields beyond the count and tails kept.
const std::string kE1 = paramLine("    1 3d9 4s2      5",
                                  {fld("   350000", '0'), fld("    23457", '1'), fld("     4500", '0'),
                                   fld("    -1000", '2'), fld("        0", '0')},
                                  "HR 1");
// All five old values were 10000, so each new number here can come only from kP2.
const std::string kE2 = paramLine("    2 3d10 4s      6",
                                  {fld("   334102", '0'), fld("    15000", '0'), fld("    25000", '0'),
                                   fld("        1", '0'), fld("       -1", '0')},
                                  "HR 2");
const std::string kE2b = contLine({fld("     -567", '1'), fld("    99999", '0')}, " note");
const std::string kECi1 = paramLine("3d9 4s2  -3d10 4s  2",
                                    {fld("  -0.5000", '0'), fld("   0.1235", ' '), fld("   9.9999", '1')}, "HR");
const std::string kE3 = paramLine("    1 3d9 4p       2", {fld("   410000", '0'), fld("     2500", '1')}, "HR 3");
const std::string kECi2 = paramLine("3d9 4p   -3d10 4p  1", {fld("   0.3000", '0')}, "HR");

// The setup function receives the directory of the run, which lets a test put links or directories
// there that a plain list of files cannot express.
harness::Result runParsubst(std::vector<std::string> args, Files files,
                            std::function<void(const fs::path&)> setup = {}) {
  return harness::run({"parsubst", std::move(args), "", std::move(files), std::move(setup)});
}

// Without arguments the second group keeps its old values even though PARVALS has a block for it.
// An ing11.bak from before is replaced by the deck as it was at the start of this run.
TEST(Parsubst, FirstBlockIntoFirstGroup) {
  const std::string expected = fileOf({kControl, kTitle, kE1, kE2, kE2b, kECi1, kC3, kCi2, kEnd1, kEnd2});
  const auto r = runParsubst({}, {{"ing11", kDeck}, {"parvals", kParvals}, {"ing11.bak", "older\r\n"}});
  EXPECT_EQ(r.output, kDone);
  EXPECT_EQ(r.exitCode, 0);
  // The whole set of files is compared, so a "tmp" left behind after a successful run would fail
  // here too.
  EXPECT_EQ(r.files, (Files{{"ing11", expected}, {"ing11.bak", kDeck}, {"parvals", kParvals}}));
}

// The argument is a plain "x" to show that its presence counts and not its value; other tests pass
// "2" with the same effect.
TEST(Parsubst, AnyArgumentAddsTheSecondBlock) {
  const std::string expected = fileOf({kControl, kTitle, kE1, kE2, kE2b, kECi1, kE3, kECi2, kEnd1, kEnd2});
  const auto r = runParsubst({"x"}, {{"ing11", kDeck}, {"parvals", kParvals}});
  EXPECT_EQ(r.output, kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files, (Files{{"ing11", expected}, {"ing11.bak", kDeck}, {"parvals", kParvals}}));
}

TEST(Parsubst, RecordsOverSeveralLines) {
  // 12 parameters: two full lines; 13: a third line with one field; a CI
  // record of 6 parameters. Continuation tails from column 71 are kept.
  const std::string r12 = paramLine("    1 3d8 4s2     12", repeat(5, fld("    99999", '1')), "HR a");
  // Seven fields fill columns 1 to 70 of a continuation line, so 12 parameters are 5 + 7 and 13
  // are 5 + 7 + 1.
  const std::string r12b = contLine(repeat(7, fld("    99999", '1')), "  cont a");
  const std::string r13 = paramLine("    2 3d8 4s 5s   13", repeat(5, fld("    99999", '2')), "HR b");
  const std::string r13b = contLine(repeat(7, fld("    99999", '2')), "  cont b");
  const std::string r13c = contLine({fld("    99999", '2')}, "   rest");
  // The count, 6, follows the configuration name without a blank, so it has to be taken by its
  // column and not as a separate word.
  const std::string ci = paramLine("3d8 4s2  -3d8 4s 5s6", repeat(5, fld("   1.0000", '0')), "HR c");
  const std::string cib = contLine({fld("   1.0000", '0')}, "");
  const std::string in = fileOf({kTitle, r12, r12b, r13, r13b, r13c, ci, cib, kEnd1});

  const std::string first = kBlank20 + w("       1.0", 10) + w("      2.0", 9) + w("       3.0", 10) +
                            w("       4.0", 10) + w("       5.0", 10);
  std::string cont;
  // Seven values of ten columns each, starting at column 1, match the seven fields of the
  // continuation lines in the deck.
  for (const char* v : {"       6.0", "       7.0", "       8.0", "       9.0", "      10.0", "      11.0", "      12.0"})
    cont += w(v, 10);
  const std::string third = w("      13.0", 10);
  const std::string ciFirst = kBlank19 + w("    0.0010", 10) + w("    0.0020", 10) + w("    0.0030", 10) +
                              w("    0.0040", 10) + w("    0.0050", 10);
  const std::string ciCont = w("     0.006", 10);
  // The same two value lines serve both configuration records. The flags differ, 1 in the first
  // record and 2 in the second, so the expected lines show that flags come from the deck and not
  // from PARVALS.
  const std::string parvals =
      fileOf({"PARAMETER VALUES FOR RCG INPUT", first, cont, first, cont, third, ciFirst, ciCont, ""});

  const std::vector<std::string> firstNew = {fld("    10000", '1'), fld("    20000", '1'), fld("    30000", '1'),
                                             fld("    40000", '1'), fld("    50000", '1')};
  // The fields are passed by value, so firstNew and contNew keep their flag 1 for the first record
  // while the copies get 2. The flag is the last character of a field.
  auto withFlag = [](std::vector<std::string> fields, char flag) {
    for (std::string& f : fields) f.back() = flag;
    return fields;
  };
  const std::vector<std::string> contNew = {fld("    60000", '1'), fld("    70000", '1'), fld("    80000", '1'),
                                            fld("    90000", '1'), fld("   100000", '1'), fld("   110000", '1'),
                                            fld("   120000", '1')};
  const std::string expected = fileOf({
      kTitle,
      paramLine("    1 3d8 4s2     12", firstNew, "HR a"),
      contLine(contNew, "  cont a"),
      paramLine("    2 3d8 4s 5s   13", withFlag(firstNew, '2'), "HR b"),
      contLine(withFlag(contNew, '2'), "  cont b"),
      contLine({fld("   130000", '2')}, "   rest"),
      paramLine("3d8 4s2  -3d8 4s 5s6",
                {fld("   0.0010", '0'), fld("   0.0020", '0'), fld("   0.0030", '0'), fld("   0.0040", '0'),
                 fld("   0.0050", '0')},
                "HR c"),
      contLine({fld("   0.0060", '0')}, ""),
      kEnd1,
  });
  const auto r = runParsubst({}, {{"ing11", in}, {"parvals", parvals}});
  EXPECT_EQ(r.output, kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files, (Files{{"ing11", expected}, {"ing11.bak", in}, {"parvals", parvals}}));
}

// A value too wide for its nine columns is written in full, neither cut nor replaced, and what
// follows moves right.
TEST(Parsubst, WideValuesShiftTheLine) {
  // 123456.7 * 10000 needs ten characters; so does 12345.5 with four decimals.
  const std::string cfg = paramLine("    1 3d9 4s2      2", {fld("   334102", '0'), fld("    22500", '1')}, "HR");
  const std::string ci = paramLine("3d9 4s2  -3d10 4s  1", {fld("   0.1000", '0')}, "HR");
  const std::string in = fileOf({cfg, ci, kEnd1});
  const std::string parvals = fileOf({"PARAMETER VALUES FOR RCG INPUT", kBlank20 + w("  123456.7", 10) + w("      1.0", 9),
                                      kBlank19 + w("   12345.5", 10), ""});
  // 123456.7 becomes 1234567000, ten digits, followed by the kept flag 0. The second field is
  // still ten columns wide, and the 30 blanks are the old ones, so the tail lands in column 72
  // instead of 71. The CI line moves in the same way: 12345.5000 and its flag take eleven columns.
  const std::string expected = fileOf({"    1 3d9 4s2      2" "12345670000" "    100001" + std::string(30, ' ') + "HR",
                                       "3d9 4s2  -3d10 4s  1" "12345.50000" + std::string(40, ' ') + "HR", kEnd1});
  const auto r = runParsubst({}, {{"ing11", in}, {"parvals", parvals}});
  EXPECT_EQ(r.output, kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files, (Files{{"ing11", expected}, {"ing11.bak", in}, {"parvals", parvals}}));
}

TEST(Parsubst, WherePassesEnd) {
  // The values of 7 differ from anything kP1 would produce, so a substitution into this line could
  // not go unnoticed.
  const std::string c1Again = paramLine("    9 3d9 5s       5", repeat(5, fld("        7", '0')), "HR 9");
  struct Case {
    std::string name, deck, parvals, expected;
  };
  // In each case the expected deck is what stands in ING11 after a run that reports success; none
  // of these endings counts as an error.
  const Case cases[] = {
      // No header: nothing substituted, the deck is still replaced.
      {"no header", kDeck, fileOf({kP1, kP2, kP2b, kP3, ""}), kDeck},
      // The block's last data line is the file's last line: it is not used,
      // and its ING11 line and all after it are copied unchanged.
      {"block at end of file", fileOf({kTitle, kC1, kC3, kCi2, kEnd1}),
       fileOf({"PARAMETER VALUES FOR RCG INPUT", kP1, kP4}), fileOf({kTitle, kE1, kC3, kCi2, kEnd1})},
      // A parameter line that is the deck's last line is copied unchanged.
      {"parameter line last", fileOf({kC1, c1Again}), fileOf({"PARAMETER VALUES FOR RCG INPUT", kP1, kP1, ""}),
       fileOf({kE1, c1Again})},
      // The last record uses up the deck: no line is added after it.
      {"record ends the deck", fileOf({kTitle, kC2, kC2b}),
       fileOf({"PARAMETER VALUES FOR RCG INPUT", kP2, kP2b, "", ""}), fileOf({kTitle, kE2, kE2b})},
      // No parameter lines: every line once, the empty last line included.
      {"no parameter lines", fileOf({kControl, "", kTitle, ""}), kParvals, fileOf({kControl, "", kTitle, ""})},
      // A last line without a line end gets one.
      {"unterminated last line", crlf("one\ntwo"), kParvals, fileOf({"one", "two"})},
      // 71 characters with "H" end the head but do not start a record.
      {"head ends at 71 columns", fileOf({kTitle, kC1.substr(0, 71), kC1, kEnd1}), kParvals,
       fileOf({kTitle, kC1.substr(0, 71), kC1, kEnd1})},
      // A blank line is not empty: it pairs with a record, its values are 0.
      {"blank PARVALS line", fileOf({kC3, kCi2, kEnd1}), fileOf({"PARAMETER VALUES FOR RCG INPUT", "   ", kP5, ""}),
       fileOf({paramLine("    1 3d9 4p       2", {fld("        0", '0'), fld("        0", '1')}, "HR 3"), kECi2,
               kEnd1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument asks for the second block in each case, including those whose PARVALS has one
    // header or none. Finding no further block simply ends the run.
    const auto r = runParsubst({"2"}, {{"ing11", c.deck}, {"parvals", c.parvals}});
    EXPECT_EQ(r.output, kDone);
    EXPECT_EQ(r.exitCode, 0);
    // The backup is expected even where the new deck has the same content as the old one.
    EXPECT_EQ(r.files, (Files{{"ing11", c.expected}, {"ing11.bak", c.deck}, {"parvals", c.parvals}}));
  }
}

// The old fields appear in several forms, such as 100000 and 2.00E+00, while the new values have
// the same forms as in the older deck: whole numbers for configurations and four decimals for CI.
TEST(Parsubst, TodaysDeckKeepsItsLayoutAndLineEnds) {
  using decklines::field;
  using decklines::fields;
  using decklines::pad;
  using decklines::todayCiLine;
  using decklines::todayLine;
  // Today's lines: the head ends at the first "h" in column 71, a CI count
  // takes columns 19-20; values are written in the classic forms over
  // whatever form the deck had, flags and tails kept.
  const std::vector<std::string> head = {decklines::kTodayControl, "    2    5    1", "   50  4d7"};
  std::vector<std::string> tail = {decklines::kTodayE1};
  tail.insert(tail.end(), decklines::kTodayEnd.begin(), decklines::kTodayEnd.end());
  // The head and the tail stay the same and the records vary, so the decks before and after a run
  // differ in nothing but the parameter lines.
  const auto deckOf = [&](const std::vector<std::string>& records) {
    std::vector<std::string> all = head;
    all.insert(all.end(), records.begin(), records.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return decklines::lines(all);
  };
  // In a text of ten characters the last one is the flag: " 2.00E+001" is the value 2.00E+00 with
  // flag 1. The counts 3, 6 and 12 cover a record on one line, one of 5 + 1 fields and one of 5 +
  // 7.
  const std::vector<std::string> group1 = {
      todayLine("Sn7+  4d7", " 3", {"100000", " 2.00E+001", "0.5"}),
      todayLine("Sn7+  4d65s", " 6", {" 1.40E+010", "10000", " 0.00E+001", "5000", "2.5"}),
      fields({" 1.00E-010"}),
      todayCiLine("4d7", "4d65s", "12", {"0.5", "-0.25", "1.0", "2.0", "4.0"}),
      fields({"0.1", "0.2", "0.4", "0.5", "0.8", "1.0", "2.0"}),
  };
  // "  -4.15895" also fills ten columns, so its final 5 is taken as the flag and not as a digit of
  // the value.
  const std::vector<std::string> group2 = {
      todayLine("Sn7+  4d65p", " 2", {" 3.00E+011", "5000"}),
      decklines::configLine("5s", " 2", {"150000", "2.5"}),
      todayCiLine("4d65s", "4d65p", " 1", {"  -4.15895"}),
  };
  // 2.5 gives 25000 and keeps the flag 1 of " 2.00E+001"; 3.0 gives 30000 with the flag 1 of "
  // 0.00E+001". The continuation value 0.05 gives 500.
  const std::vector<std::string> newGroup1 = {
      todayLine("Sn7+  4d7", " 3", {"110000", field("25000", '1'), "4000"}),
      todayLine("Sn7+  4d65s", " 6", {"154000", "9000", field("30000", '1'), "6000", "20000"}),
      fields({"500"}),
      todayCiLine("4d7", "4d65s", "12", {"0.6000", "-0.5000", "1.5000", "1.0000", "1.0000"}),
      fields({"0.3000", "0.1000", "0.6000", "0.5000", "0.4000", "0.9000", "-1.0000"}),
  };
  // 31.5 gives 315000 with flag 1, and 0.0005 gives 5. The CI value -4.0 is written as -4.0000
  // with the 5 that ended the old field.
  const std::vector<std::string> newGroup2 = {
      todayLine("Sn7+  4d65p", " 2", {field("315000", '1'), "4500"}),
      decklines::configLine("5s", " 2", {"165000", "5"}),
      todayCiLine("4d65s", "4d65p", " 1", {field("-4.0000", '5')}),
  };
  // A PARVALS line with each text starting at its column.
  const auto values = [](const std::vector<std::pair<int, std::string>>& pieces) {
    // Each piece is appended after padding the line to the column before it, so the pieces must be
    // listed from left to right and must not overlap.
    std::string line;
    for (const auto& [column, text] : pieces) line = pad(line, static_cast<std::size_t>(column - 1)) + text;
    return line;
  };
  // This file has the line ends of fileOf in all three cases. In the LF case the new deck must
  // therefore take its line ends from the old deck and not from PARVALS.
  const std::string parvals = fileOf({
      "PARAMETER VALUES FOR RCG INPUT",
      values({{21, "11.0"}, {31, "2.5"}, {40, "0.4"}}),
      values({{21, "15.4"}, {31, "0.9"}, {40, "3.0"}, {50, "0.6"}, {60, "2.0"}}),
      values({{1, "0.05"}}),
      values({{20, "0.6"}, {30, "-0.5"}, {40, "1.5"}, {50, "1.0"}, {60, "1.0"}}),
      values({{1, "0.3"}, {11, "0.1"}, {21, "0.6"}, {31, "0.5"}, {41, "0.4"}, {51, "0.9"}, {61, "-1.0"}}),
      "",
      "PARAMETER VALUES FOR RCG INPUT",
      values({{21, "31.5"}, {31, "0.45"}}),
      values({{21, "16.5"}, {31, "0.0005"}}),
      values({{20, "-4.0"}}),
      "",
  });
  // Three decks are put together from the groups: both has new values in both groups, firstOnly in
  // the first alone, and before holds the old values throughout.
  std::vector<std::string> both = newGroup1, firstOnly = newGroup1, before = group1;
  both.insert(both.end(), newGroup2.begin(), newGroup2.end());
  firstOnly.insert(firstOnly.end(), group2.begin(), group2.end());
  before.insert(before.end(), group2.begin(), group2.end());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool lf;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"first block, CR LF", {}, false, firstOnly},
      {"both blocks, CR LF", {"2"}, false, both},
      {"both blocks, LF", {"2"}, true, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same records are used with both kinds of line end, so the expected output differs from
    // case to case in nothing but the line ends and the blocks used.
    const std::string in = c.lf ? deckOf(before) : crlf(deckOf(before));
    const std::string out = c.lf ? deckOf(c.after) : crlf(deckOf(c.after));
    const auto r = runParsubst(c.args, {{"ing11", in}, {"parvals", parvals}});
    EXPECT_EQ(r.output, kDone);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.files, (Files{{"ing11", out}, {"ing11.bak", in}, {"parvals", parvals}}));
  }
}

// After each error ING11 must hold its old content. What "tmp" holds shows how far the pass had
// come.
TEST(Parsubst, ErrorsLeaveIng11) {
  const auto link = [](const char* name, const char* target) {
    // The lambda copies name and target because it runs after link has returned. In create_symlink
    // the target comes first and the new link second.
    return [=](const fs::path& dir) { fs::create_symlink(target, dir / name); };
  };
  const auto directory = [](const char* name) {
    return [=](const fs::path& dir) { fs::create_directory(dir / name); };
  };
  // Column 20 holds an x where the count should be. The run stops after copying the 20 columns of
  // the head, so "tmp" ends in the middle of a line.
  const std::string badCount = paramLine("    1 3d9 4s2      x", {fld("   334102", '0')}, "HR");
  // Here the count columns are blank, which is an error as well and not a record without
  // parameters.
  const std::string badCiCount = paramLine("3d9 4s2  -3d10 4s   ", {fld("   0.1000", '0')}, "HR");
  const std::string badDeck = fileOf({kTitle, badCount, kEnd1});
  // The valid kC1 comes first, so "tmp" must already contain its substituted form, kE1, when the
  // CI line stops the run.
  const std::string badCiDeck = fileOf({kTitle, kC1, badCiCount, kEnd1});
  const std::string newDeck = fileOf({kControl, kTitle, kE1, kE2, kE2b, kECi1, kC3, kCi2, kEnd1, kEnd2});
  struct Case {
    std::string name;
    Files files;
    std::function<void(const fs::path&)> setup;
    std::string output;
    Files after;
  };
  // The files left behind reflect the order of the steps. A missing ING11 or PARVALS leaves no
  // "tmp", so both are opened before it is created. On Linux /proc/self/mem can be opened but
  // reading it from the start fails, and /dev/full can be opened but refuses data. The unreadable
  // PARVALS leaves the control and title lines in "tmp", so they are copied before the first read
  // of PARVALS.
  const Case cases[] = {
      {"no ING11", {{"parvals", kParvals}}, {}, "Can not open ING11 file.", {{"parvals", kParvals}}},
      {"no PARVALS", {{"ing11", kDeck}}, {}, "Can not open PARVALS file.", {{"ing11", kDeck}}},
      {"PARVALS a directory", {{"ing11", kDeck}}, directory("parvals"), "Can not open PARVALS file.",
       {{"ing11", kDeck}, {"parvals", "@dir"}}},
      {"tmp. cannot be created", {{"ing11", kDeck}, {"parvals", kParvals}}, directory("tmp"),
       "Can not open temporary output file.", {{"ing11", kDeck}, {"parvals", kParvals}, {"tmp", "@dir"}}},
      {"ING11 cannot be read", {{"parvals", kParvals}}, link("ing11", "/proc/self/mem"), "Error reading ING11 file.",
       {{"ing11", "@link:/proc/self/mem"}, {"parvals", kParvals}, {"tmp", ""}}},
      {"PARVALS cannot be read", {{"ing11", kDeck}}, link("parvals", "/proc/self/mem"),
       "Error reading PARVALS file.",
       {{"ing11", kDeck}, {"parvals", "@link:/proc/self/mem"}, {"tmp", fileOf({kControl, kTitle})}}},
      {"disk full", {{"ing11", kDeck}, {"parvals", kParvals}}, link("tmp", "/dev/full"),
       "Error writing to output file.", {{"ing11", kDeck}, {"parvals", kParvals}, {"tmp", "@link:/dev/full"}}},
      // Small enough to fail only when "tmp." is closed.
      {"disk full at close", {{"ing11", crlf("x\n")}, {"parvals", kParvals}}, link("tmp", "/dev/full"),
       "Error writing to output file.",
       {{"ing11", crlf("x\n")}, {"parvals", kParvals}, {"tmp", "@link:/dev/full"}}},
      {"configuration count", {{"ing11", badDeck}, {"parvals", kParvals}}, {}, "ING11 file format error.",
       {{"ing11", badDeck}, {"parvals", kParvals}, {"tmp", crlf(kTitle + "\n") + "    1 3d9 4s2      x"}}},
      {"CI count", {{"ing11", badCiDeck}, {"parvals", kParvals}}, {}, "ING11 file format error.",
       {{"ing11", badCiDeck},
        {"parvals", kParvals},
        {"tmp", fileOf({kTitle, kE1}) + "3d9 4s2  -3d10 4s   "}}},
      // The complete new deck cannot be put in place: it stays as "tmp.".
      {"backup blocked", {{"ing11", kDeck}, {"parvals", kParvals}}, directory("ing11.bak"),
       "Error writing to output file.",
       {{"ing11", kDeck}, {"parvals", kParvals}, {"ing11.bak", "@dir"}, {"tmp", newDeck}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runParsubst({}, c.files, c.setup);
    // The output is compared as a whole, so the success message must not appear next to an error.
    EXPECT_EQ(r.output, c.output + kBel + "\n");
    EXPECT_EQ(r.exitCode, 1);
    // The comparison includes "tmp" and any backup: none of these errors may leave an ing11.bak
    // file, and an unfinished "tmp" stays where it is.
    EXPECT_EQ(r.files, c.after);
  }
}

TEST(Parsubst, RoundingOutsideTheIntegerRangeIsARuntimeFault) {
  // 1000000.0 times 10000 is 10000000000, beyond the 32-bit limit of 2147483647. The 1234567000 of
  // WideValuesShiftTheLine is still below it. The line before, kP1, is valid, so the fault comes
  // after one record has been substituted.
  const std::string parvals = fileOf({"PARAMETER VALUES FOR RCG INPUT", kP1,
                                      kBlank20 + w(" 1000000.0", 10) + w("      1.0", 9), kP2b, kP3, ""});
  const auto r = runParsubst({}, {{"ing11", kDeck}, {"parvals", parvals}});
  EXPECT_EQ(r.output, "Runtime error 207 at parsubst, line 4.\n");
  // The exit code is the number of the runtime error, unlike the 1 of the errors that have their
  // own message.
  EXPECT_EQ(r.exitCode, 207);
  EXPECT_EQ(r.files.at("ing11"), kDeck);
  // Without a backup, the old deck was not moved aside before the fault. The files are checked one
  // by one here, so the test says nothing about a "tmp" that may remain.
  EXPECT_EQ(r.files.count("ing11.bak"), 0u);
}

// The input files are found under upper-case names, and the new deck takes the name ING11 again,
// with no second file in lower case beside it. The backup is named in lower case all the same.
TEST(Parsubst, NewDeckKeepsTheSpellingOfTheOldOne) {
  const std::string expected = fileOf({kControl, kTitle, kE1, kE2, kE2b, kECi1, kC3, kCi2, kEnd1, kEnd2});
  const auto r = runParsubst({}, {{"ING11", kDeck}, {"PARVALS", kParvals}});
  EXPECT_EQ(r.output, kDone);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files, (Files{{"ING11", expected}, {"ing11.bak", kDeck}, {"PARVALS", kParvals}}));
}

}  // namespace
