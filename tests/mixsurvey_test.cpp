// mixsurvey end to end: the table of strongly interacting configuration
// pairs in topmix, its diagnostics and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

// Feeds small decks, built line by line, to the mixsurvey program and compares what comes back:
// console text, exit code and the content of topmix. A deck usually goes through survey, which
// stores it as ing11; tests that need other file names or a prepared directory call harness::run
// themselves. A complete table is the shared header, the rows of the listed pairs, a rule and the
// closing list of configurations. Runs that stop early leave a shorter topmix or none, so the
// tests also pin how far the output had got.
const std::string kRule(61, '-');
// Starts each expected topmix text below. The initializer reads kRule, so kRule has to stay above
// it: objects of one source file are initialized in the order of their definitions. The 61 dashes
// match the title line: 19 columns for the two names and 42 for the bars and number columns.
const std::string kHeader =
    "maxCI = max. configuration interaction integral;\n"
    "dEav  = Eav2-Eav1 = distance between average energies, Eav2>Eav1;\n"
    "Widths= estimated configuration widths;\n"
    "Sav, Smax =  expected shifts:\n"
    "    Sav = maxCI^2/dEav;\n"
    "    Smax = maxCI^2/(Emin2-Emax1), if Emin2>Emax1.\n"
    "All values are in units of 1000 cm-1.\n" +
    kRule + "\n" + "  Configurations   | maxCI| dEav |    Widths   |  Sav | Smax \n" + kRule + "\n";
// Compared with the whole console output, so a success test also fails when anything else is
// printed.
const std::string kOk = "Ok. Results are saved in the TOPMIX file.\n";
const std::string kBell = "\a";


// Both the deck and the expected tables pass through crlf, which lets the tests spell line ends as
// plain \n.
harness::Result survey(const std::string& deck) { return harness::run({"mixsurvey", {}, "", {{"ing11", crlf(deck)}}}); }

// A whole number has four implied decimals, so 100000 reads as 10. The first parameter is Eav, and
// the width comes from the largest magnitude among the others. Row A-B by hand: Sav = 1.5^2/4 =
// 0.5625, shown as 0.6; the gap from 10+1 to 14-1 is 2, so Smax = 2.25/2 = 1.125, shown as 1.1.
TEST(Mixsurvey, TableOfBothCiSections) {
  // Index 54 is column 55. N would be a fourteenth configuration; the expected total of 13 shows
  // that the slash keeps it out.
  std::string slashed = configLine("N", " 1", {"990000"});
  slashed[54] = '/';
  // Configuration lines and CI lines alternate: A to D and their pairs, E to L and theirs, then M
  // with one more CI line. The '1' given to field for E halves the value, so 200000 reads as 10
  // and 40000 as 2.
  const std::string deck = lines({
      "RCG control line",
      "    2    5    1",
      configLine("A", " 3", {"100000", "10000", "3000"}),  // Eav 10, width 1
      configLine("B", " 2", {"140000", "10000"}),          // Eav 14, width 1
      configLine("C", " 7", {"100000", "1000", "1000", "1000", "1000"}),
      fields({"5000", "-2000"}),                   // C: width 0.5 from parameter 6
      configLine("D", " 2", {"160000", "-5000"}),  // Eav 16, width 0.5
      ciLine("A", "B", '3', {"0.2", "-1.5", "1.0"}),
      ciLine("C", "D", '7', {"0.1", "0.2", "0.3", "0.4", "0.5"}),
      fields({"-0.6", "3.0"}),                                           // maxCI 3 from parameter 7
      configLine("E", " 2", {field("200000", '1'), field("40000", '1')}),  // halved: Eav 10, width 2
      configLine("F", " 3", {"160000", "-20000", "5000"}),               // Eav 16, width 2
      configLine("G", " 2", {"200000", "30000"}),
      configLine("H", " 2", {"220000", "30000"}),  // overlaps G
      configLine("I", " 1", {"300000"}),
      configLine("J", " 1", {"500000"}),
      configLine("K", " 2", {"400000", "15000"}),
      configLine("L", " 2", {"360000", "5000"}),
      slashed,                               // not a configuration for mixsurvey
      ciLine("I", "J", '1', {"1.0"}),        // not listed; the separator comes first
      ciLine("E", "F", '1', {"3.0"}),        // gap 2, dEav 6
      ciLine("G", "H", '1', {"0.001"}),      // gap 0
      ciLine("K", "L", '1', {"2.0"}),        // higher Eav named first
      ciLine("A", "B", '3', {"0.2", "-1.5", "1.0"}),
      configLine("M", " 1", {"700000"}),
      ciLine("M", "I", '1', {"0.5"}),  // no second separator
      "   -1",
  });
  // Used twice: the second section names A and B again, and configurations defined before the
  // first section must still be found there.
  const std::string rowAB = "A        -B        |   1.5|   4.0|   1.0/1.0   |   0.6|   1.1\n";
  // A "?" replaces a shift when maxCI is larger than the distance it is divided by: E-F has 3
  // against a gap of 2, while K-L with 2 against 2 still shows 4/2 = 2.0. G and H overlap (22-3 is
  // below 20+3), so even 0.001 gets them listed. Names keep the order of the CI line, and the
  // closing list has A and B once although their row appears twice.
  const std::string expected = kHeader + rowAB +
                               "C        -D        |   3.0|   6.0|   0.5/0.5   |   1.5|   1.8\n"
                               "\n"
                               "E        -F        |   3.0|   6.0|   2.0/2.0   |   1.5|   ?  \n"
                               "G        -H        |   0.0|   2.0|   3.0/3.0   |   0.0|   ?  \n"
                               "K        -L        |   2.0|   4.0|   1.5/0.5   |   1.0|   2.0\n" +
                               rowAB + kRule +
                               "\n"
                               "List of highly interacting configurations:\n"
                               "A        \nB        \nC        \nD        \nE        \nF        \n"
                               "G        \nH        \nK        \nL        \n"
                               "(10 of total 13).\n";
  const auto result = survey(deck);
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("topmix"), crlf(expected));
  // The deck must come back unchanged, since mixsurvey may only read it.
  EXPECT_EQ(result.files.at("ing11"), crlf(deck));
}

// A-B has 1.0 against a gap of 40 and is not listed, so the first section is empty, yet the blank
// line still opens the second one. For A-C the maxCI of 2 is larger than the distance of 1, hence
// the two "?". B counts in the total of 3 but not in the list.
TEST(Mixsurvey, SeparatorAlsoWhenTheFirstSectionListsNothing) {
  const std::string deck = lines({
      configLine("A", " 1", {"100000"}),
      configLine("B", " 1", {"500000"}),
      ciLine("A", "B", '1', {"1.0"}),
      configLine("C", " 1", {"110000"}),
      ciLine("A", "C", '1', {"2.0"}),  // gap 1 and dEav 1: both shifts unknown
  });
  const auto result = survey(deck);
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.files.at("topmix"),
            crlf(kHeader + "\nA        -C        |   2.0|   1.0|   0.0/0.0   |   ?  |   ?  \n" + kRule +
                 "\nList of highly interacting configurations:\nA        \nC        \n(2 of total 3).\n"));
}

// Without configurations there is neither a row nor a separator, but the rule, the heading and the
// zero count are still written and the run succeeds.
TEST(Mixsurvey, DeckWithoutParameterLines) {
  const auto result = survey("control\n   -1\n");
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("topmix"),
            crlf(kHeader + kRule + "\nList of highly interacting configurations:\n(0 of total 0).\n"));
}

// The dEav of 2.0 is 12 - 10 and so proves that the first definition was taken; the second one, at
// 90, would give 78. The duplicate still counts in the total of 3 but does not appear in the
// closing list.
TEST(Mixsurvey, NamesMatchExactlyAndAtTheirFirstDefinition) {
  const std::string deck = lines({
      configLine("2p6 3s", " 1", {"100000"}),
      configLine("2p6 3s", " 1", {"900000"}),  // a second definition is never found
      configLine("2p6 3p", " 1", {"120000"}),
      ciLine("2p6 3s", "2p6 3p", '1', {"5.0"}),
  });
  const auto result = survey(deck);
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.files.at("topmix"),
            crlf(kHeader + "2p6 3s   -2p6 3p   |   5.0|   2.0|   0.0/0.0   |   ?  |   ?  \n" + kRule +
                 "\nList of highly interacting configurations:\n2p6 3s   \n2p6 3p   \n(2 of total 3).\n"));
}

// After such a failure topmix holds the rows written so far, the CI line as it stands in the deck,
// the missing name filled up to nine columns and followed by a point, a blank line, and the
// configurations read up to there. The usual rule, heading and count are absent.
TEST(Mixsurvey, MissingConfigurationNames) {
  struct Case {
    const char* what;
    std::vector<std::string> deck;
    std::string console;
    std::string topmix;  // after the header
  };
  // Neither X nor Y is defined; the report names X, so the first name of the pair is looked up
  // first.
  const std::string ciFirst = ciLine("X", "Y", '1', {"1.0"});
  const std::string ciBlank = ciLine("A", "2p6  3s", '1', {"1.0"});
  // Only the second name is missing here, and the report must then name Q rather than C. Its
  // section has already been opened, so the separator stands between row A-B and the copied CI
  // line.
  const std::string ciSecond = ciLine("C", "Q", '1', {"1.0"});
  const std::string ciSlashed = ciLine("N", "A", '1', {"1.0"});
  // The slash in column 55 makes N unknown to the lookup, and N is also absent from the list of
  // configurations read.
  std::string slashed = configLine("N", " 1", {"100000"});
  slashed[54] = '/';
  const Case cases[] = {
      {"CI line before any configuration", {ciFirst},
       "Conf. name is not found in CI section of ING11.\a\n", ciFirst + "\nX        .\n\n"},
      {"names differing by a blank", {configLine("A", " 1", {"100000"}), configLine("2p6 3s", " 1", {"1"}), ciBlank},
       "Conf. name is not found in CI section of ING11.\a\n",
       ciBlank + "\n2p6  3s  .\n\nA        \n2p6 3s   \n"},
      {"a configuration line marked with a slash", {slashed, configLine("A", " 1", {"1"}), ciSlashed},
       "Conf. name is not found in CI section of ING11.\a\n", ciSlashed + "\nN        .\n\nA        \n"},
      {"second CI section",
       {configLine("A", " 1", {"100000"}), configLine("B", " 1", {"100000"}), ciLine("A", "B", '1', {"1.0"}),
        configLine("C", " 1", {"100000"}), ciSecond},
       "Conf. name is not found in second CI section of ING11.\a\n",
       "A        -B        |   1.0|   0.0|   0.0/0.0   |   ?  |   ?  \n\n" + ciSecond +
           "\nQ        .\n\nA        \nB        \nC        \n"},
  };
  for (const Case& c : cases) {
    const std::string deck = lines(c.deck);
    const auto result = survey(deck);
    EXPECT_EQ(result.output, c.console) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.files.at("topmix"), crlf(kHeader + c.topmix)) << c.what;
    EXPECT_EQ(result.files.at("ing11"), crlf(deck)) << c.what;
  }
}

TEST(Mixsurvey, CiCountAboveNineTakesItsFieldsFromTheContinuationLine) {
  // ":" counts 10 parameters: five on the CI line, five on the next line.
  // Only the tenth (2.5, in field 5 of the continuation line) makes the
  // pair pass: with the first nine alone maxCI 0.9 against a gap of 2.
  const std::string deck = lines({
      configLine("A", " 1", {"100000"}),
      configLine("B", " 1", {"120000"}),
      ciLine("A", "B", ':', {"0.1", "0.2", "0.3", "0.4", "0.5"}),
      fields({"0.6", "0.7", "0.8", "0.9", "-2.5"}),
  });
  const auto result = survey(deck);
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("topmix"),
            crlf(kHeader + "A        -B        |   2.5|   2.0|   0.0/0.0   |   ?  |   ?  \n" + kRule +
                 "\nList of highly interacting configurations:\nA        \nB        \n(2 of total 2).\n"));
}

// Line numbers count from 1 over the whole deck, control and continuation lines included. A bad
// count is reported with the IN19 text, a bad value with the ING11 text.
TEST(Mixsurvey, FormatErrorsNameTheLine) {
  struct Case {
    const char* what;
    std::vector<std::string> deck;
    std::string console;
  };
  const std::string a = configLine("A", " 1", {"100000"});
  const std::string b = configLine("B", " 1", {"150000"});
  // The number names the line that holds the bad field, not the one that starts the record: a
  // count of 6 puts five values on the first line, so the bad sixth value is reported one line
  // further down. When that line is missing, the number is still one past the last line of the
  // deck.
  const Case cases[] = {
      {"blank count", {"control", configLine("A", "  ", {})},
       "IN19 file format error: wrong number of parameters in line \a2\n"},
      {"left-aligned count", {"control", "control", configLine("A", "1 ", {"100000"})},
       "IN19 file format error: wrong number of parameters in line \a3\n"},
      {"left-aligned value", {"control", configLine("A", " 2", {"100000", "5000     0"})},
       "ING11 file format error in line \a2\n"},
      {"value on a continuation line", {"control", configLine("A", " 6", {"1", "2", "3", "4", "5"}), fields({"x"})},
       "ING11 file format error in line \a3\n"},
      {"continuation line missing at the end", {configLine("A", " 6", {"1", "2", "3", "4", "5"})},
       "ING11 file format error in line \a2\n"},
      {"CI value", {a, b, ciLine("A", "B", '2', {"1.0", "1,5"})}, "ING11 file format error in line \a3\n"},
      {"CI value on its continuation line", {a, b, ciLine("A", "B", '7', {"1", "2", "3", "4", "5"}), fields({"6", "7 7"})},
       "ING11 file format error in line \a4\n"},
      // Today's lines.
      {"today's count", {a, todayLine("Sn7+  4d65p", " x", {"1"})},
       "IN19 file format error: wrong number of parameters in line \a2\n"},
      {"today's value with two points", {a, todayLine("Sn7+  4d65p", " 1", {"1.2.3"})},
       "ING11 file format error in line \a2\n"},
      {"today's CI value on the continuation line",
       {a, b, todayCiLine("A", "B", " 6", {"1", "2", "3", "4", "5"}), fields({"1.5E"})},
       "ING11 file format error in line \a4\n"},
  };
  for (const Case& c : cases) {
    const std::string deck = lines(c.deck);
    const auto result = survey(deck);
    EXPECT_EQ(result.output, c.console) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
    // The header stands alone: unlike a missing name, a format error adds no list of the
    // configurations read.
    EXPECT_EQ(result.files.at("topmix"), crlf(kHeader)) << c.what;
  }
}

TEST(Mixsurvey, TodaysDeckBesideClassicLines) {
  // Today's lines ("hf"/"hr" in columns 71-72): values with a point or an
  // exponent read as written, whole numbers with four implied decimals; a
  // CI count takes columns 19-20 and the second name columns 11-18.
  std::vector<std::string> deck = {
      decklines::kTodayControl,
      "    2    5    1",
      todayLine("Sn7+  4d7", " 3", {"100000", " 2.00E+001", "0.5"}),  // Eav 10, width 1 (halved)
      todayLine("Sn7+  4d65s", " 2", {" 1.40E+010", "10000"}),        // Eav 14, width 1
      // Eav 30; the width 2.5 stands on the record's third line.
      todayLine("Sn7+  4d65p", "13", {" 3.00E+010", "5000", "5000", "5000", "5000"}),
      fields(std::vector<std::string>(7, "0.25")),
      fields({" 2.50E+000"}),
      todayCiLine("4d7", "4d65s", " 2", {"0.2", "-1.5"}),
      // Twelve parameters; only the last (-4.0) makes the pair pass.
      todayCiLine("4d65s", "4d65p", "12", {"0.1", "0.2", "0.3", "0.4", "0.5"}),
      fields({"0.6", "0.7", "0.8", "0.9", "1.0", "-1.1", "-4.0"}),
      // The second group: a classic line ("H", whole numbers only) among
      // today's.
      configLine("5s", " 2", {"150000", "1.0E+04"}),  // Eav 15, width 1
      todayLine("Sn7+  5p", " 2", {" 1.70E+010", "10000"}),  // Eav 17, width 1
      todayLine("Sn7+  4f", " 1", {"500000"}),
      todayCiLine("5s", "5p", " 1", {"1.2"}),  // gap 0
      ciLine("5s", "5p", '1', {"0.1"}),
      decklines::kTodayE1,
  };
  // The closing lines of today's deck must be passed over: the total stays at 6 configurations and
  // no row is added.
  deck.insert(deck.end(), decklines::kTodayEnd.begin(), decklines::kTodayEnd.end());
  // The pair 4d65s-4d65p by hand: Sav = 16/16 = 1.0, and the gap from 14+1 to 30-2.5 is 12.5, so
  // Smax = 16/12.5 = 1.28, shown as 1.3. The names appear without the ion label that precedes them
  // on today's lines.
  const std::string expected = kHeader +
                               "4d7      -4d65s    |   1.5|   4.0|   1.0/1.0   |   0.6|   1.1\n"
                               "4d65s    -4d65p    |   4.0|  16.0|   1.0/2.5   |   1.0|   1.3\n"
                               "\n"
                               "5s       -5p       |   1.2|   2.0|   1.0/1.0   |   0.7|   ?  \n"
                               "5s       -5p       |   0.1|   2.0|   1.0/1.0   |   0.0|   ?  \n" +
                               kRule +
                               "\n"
                               "List of highly interacting configurations:\n"
                               "4d7      \n4d65s    \n4d65p    \n5s       \n5p       \n"
                               "(5 of total 6).\n";
  const auto result = survey(lines(deck));
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("topmix"), crlf(expected));
}

// Tries both sides of the limit: 100 configurations give a normal table, one more ends the run.
TEST(Mixsurvey, AHundredConfigurationsAndNoMore) {
  std::vector<std::string> deck;
  for (int i = 1; i <= 100; ++i) deck.push_back(configLine("C" + std::to_string(i), " 1", {"100000"}));
  auto result = survey(lines(deck));
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.files.at("topmix"),
            crlf(kHeader + kRule + "\nList of highly interacting configurations:\n(0 of total 100).\n"));

  // The deck still holds the first 100 lines, so this is configuration 101, and only the header is
  // left in topmix.
  deck.push_back(configLine("C101", " 1", {"100000"}));
  result = survey(lines(deck));
  EXPECT_EQ(result.output, "Max. number of configurations (100 is exceeded.\a\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.files.at("topmix"), crlf(kHeader));
}

TEST(Mixsurvey, OverflowingSquareIsARuntimeFaultAtItsLine) {
  const auto result = survey(lines({configLine("A", " 1", {"100000"}), configLine("B", " 1", {"500000"}),
                                    "control", ciLine("A", "B", '1', {"1.0E+20"})}));
  EXPECT_EQ(result.output, "Runtime error 205 at mixsurvey, line 4.\n");
  EXPECT_EQ(result.exitCode, 205);
}

TEST(Mixsurvey, FileFailures) {
  const std::string deck = crlf(lines({configLine("A", " 1", {"100000"})}));
  struct Case {
    const char* what;
    harness::Files files;
    // Puts things into the run's directory that plain file contents cannot express, such as a
    // directory or a link; null when the case needs none.
    std::function<void(const std::filesystem::path&)> setup;
    std::string console;
    // Whether the result lists anything named topmix. In the one true case that is the directory
    // which blocks the output file.
    bool topmixLeft;
  };
  // The links rely on Linux: /dev/full can be opened but refuses each write for lack of space, and
  // /proc/self/mem can be opened but fails when read from its start. They reach the write and read
  // errors, which come after a successful open.
  const Case cases[] = {
      {"no ING11", {}, nullptr, "Can not open ING11 file.\a\n", false},
      {"ING11 is a directory", {},
       [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / "ing11"); },
       "Can not open ING11 file.\a\n", false},
      {"topmix cannot be created", {{"ing11", deck}},
       [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / "topmix"); },
       "Can not create output file TOPMIX.\a\n", true},
      {"header cannot be written", {{"ing11", deck}},
       [](const std::filesystem::path& dir) { std::filesystem::create_symlink("/dev/full", dir / "topmix"); },
       "Error writing output file.\a\n", false},
      {"ING11 cannot be read", {},
       [](const std::filesystem::path& dir) { std::filesystem::create_symlink("/proc/self/mem", dir / "ing11"); },
       "Error reading ING11 file.\a\n", false},
  };
  for (const Case& c : cases) {
    const auto result = harness::run({"mixsurvey", {}, "", c.files, c.setup});
    EXPECT_EQ(result.output, c.console) << c.what;
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.files.count("topmix"), c.topmixLeft ? 1u : 0u) << c.what;
    if (c.files.count("ing11")) {
      EXPECT_EQ(result.files.at("ing11"), deck) << c.what;
    }
  }
}

// The result goes into the existing TOPMIX and replaces its old text. The last check makes sure
// that no second file in small letters appears beside it.
TEST(Mixsurvey, DeckNameInAnyCase) {
  const auto result = harness::run({"mixsurvey", {}, "", {{"ING11", "   -1\n"}, {"TOPMIX", "old"}}});
  EXPECT_EQ(result.output, kOk);
  EXPECT_EQ(result.files.at("TOPMIX"),
            crlf(kHeader + kRule + "\nList of highly interacting configurations:\n(0 of total 0).\n"));
  EXPECT_EQ(result.files.count("topmix"), 0u);
}

}  // namespace
