// lineprep end to end, up to the LINEMATCH question: lineprep.par, the
// levels listing, the transitions listing with its configuration table,
// lineprep.err, the statistics, the reduction and the reduced line list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

using harness::crlf;

// ---- Fixture lines, built field by field at their columns ----

// Puts `text` into `line` from column `column` on (columns from 1).
void put(std::string& line, int column, const std::string& text) {
  const std::size_t at = static_cast<std::size_t>(column - 1);
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

std::string rightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A level line: experimental energy in 1-12, "*" or blank in 13, calculated
// energy in 14-23, "J=" in 26-27, J in 28-31, configuration in 42-48, term
// in 50-51 and 54-56.
std::string levelLine(const std::string& exp, const std::string& calc, const std::string& j,
                      const std::string& config, const std::string& term, bool starred = false) {
  std::string line;
  put(line, 1, rightAligned(exp, 12));
  put(line, 13, starred ? "*" : " ");
  put(line, 14, rightAligned(calc, 10));
  put(line, 26, "J=");
  put(line, 28, rightAligned(j, 4));
  put(line, 42, config);
  put(line, 50, term.substr(0, 2));
  put(line, 54, term.substr(2));
  return line;
}

// A designation line: "* * *" in 2-6, energy in 7-18, J in 20-23, term in
// 30-31 and 34-36, configuration name in 48-54.
std::string designationLine(const std::string& energy, const std::string& j, const std::string& term,
                            const std::string& config) {
  std::string line;
  put(line, 2, "* * *");
  put(line, 7, rightAligned(energy, 12));
  put(line, 20, rightAligned(j, 4));
  put(line, 30, term.substr(0, 2));
  put(line, 34, term.substr(2));
  put(line, 48, config);
  return line;
}

// A transition line: energy in 3-12 (its point, the first on the line, in
// column 9), J in 14-17, configuration number in 19-20, term in 23-24 and
// 27-29, gA in 40-48 ("E+" at 45), the number after gA in 50-54.
std::string transitionLine(const std::string& energy, const std::string& j, const std::string& number,
                           const std::string& term, const std::string& gA, const std::string& after) {
  std::string line;
  put(line, 3, rightAligned(energy, 10));
  put(line, 14, rightAligned(j, 4));
  put(line, 19, rightAligned(number, 2));
  put(line, 23, term.substr(0, 2));
  put(line, 27, term.substr(2));
  put(line, 40, gA);
  put(line, 50, after);
  return line;
}

// A lifetime line: "SUMFI" in 5-9, the lifetime in 48-56.
std::string lifetimeLine(const std::string& value) {
  std::string line = "    SUMFI";
  put(line, 48, rightAligned(value, 9));
  return line;
}

// A row of the configuration table: names in 5-11 and 35-41, "---" in 20-22.
std::string tableRow(const std::string& first, const std::string& second) {
  std::string line;
  put(line, 5, first);
  put(line, 20, "---");
  put(line, 35, second);
  return line;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// ---- The shared scenario ----
//
// First group: A (3d2, 0.0), B (3d2, 1.2 experimental, 1.21 calculated),
// C (3d4s, starred, 2.0). Second group: D (3d4p, 30.0 / 30.01), E (4s4p,
// starred, 35.0), F (3d4p, 40.0 / 39.98). The reader gives 3d2 slot 1, 3d4s
// slot 2, 3d4p slot 100 and 4s4p slot 99; the table of the transitions
// listing exchanges both pairs.

std::vector<std::string> parLines(const std::string& minGA = "1.0E+05", const std::string& minIntensity = "0.01",
                                  const std::string& scale = "1000", const std::string& printSorting = "0") {
  return {"trans.lst", "levels.lst", "reduced.lst", minGA, minIntensity, scale, "N", "0", "0", printSorting,
          "1",         "0.001",      "10",          "N",   ""};
}

std::string levelsFile() {
  return joinLines({
      "  RCG levels listing, first parity",
      levelLine("0.00000", "0.0000", "2.0", "3d2    ", "1S3F "),
      levelLine("1.20000", "1.2100", "4.0", "3d2    ", "1S3F "),
      levelLine("1.00000", "2.0000", "3.0", "3d4s   ", "2D3D ", true),
      "  second block (not read)",
      "  J= this line would not parse",
      "  third block",
      levelLine("30.00000", "30.0100", "3.0", "3d4p   ", "2D3F "),
      levelLine("0.00000", "35.0000", "2.0", "4s4p   ", "2S3P ", true),
      levelLine("40.00000", "39.9800", "3.0", "3d4p   ", "2D3D "),
      "  end of the third block",
      "  J= a fourth block is never read",
  });
}

std::vector<std::string> transitionLines() {
  return {
      "  RCG transitions listing",
      "      ENERGIES IN UNITS OF 1000 CM-1",
      "      CONFIGURATIONS",
      tableRow("3d4s   ", "4s4p   "),
      tableRow("3d2    ", "3d4p   "),
      "  end of table",
      "     E(UPPER)   J   CONF    LAMBDA     GA",
      designationLine("39.98000", "3.0", "2D3D ", "3d4p   "),
      transitionLine("2.000", "3.0", "1", "2D3D ", "2.000E+08", " 0.50"),
      transitionLine("1.210", "4.0", "2", "1S3F ", "5.000E+07", "-0.10"),
      transitionLine("0.000", "2.0", "2", "1S3F ", "5.000E+04", " 0.70"),
      lifetimeLine("4.000E-09"),
      designationLine("35.00000", "2.0", "2S3P ", "4s4p   "),
      transitionLine("0.000", "2.0", "2", "1S3F ", "1.000E+08", " 0.90"),
      transitionLine("1.210", "4.0", "2", "1S3F ", "1.000E+06", " 0.30"),
      lifetimeLine("1.000E-02"),
      designationLine("30.01000", "3.0", "2D3F ", "3d4p   "),
      transitionLine("1.210", "4.0", "2", "1S3F ", "4.000E+05", " 0.25"),
      lifetimeLine("2.000E-08"),
      // A first-group level: its transition lines number the second group.
      designationLine("2.00000", "3.0", "2D3D ", "3d4s   "),
      transitionLine("39.980", "3.0", "2", "2D3D ", "4.000E+08", " 0.50"),
  };
}

harness::Files scenarioFiles(const std::vector<std::string>& par = parLines(),
                             const std::vector<std::string>& transitions = transitionLines(),
                             const std::string& levels = levelsFile()) {
  return {{"lineprep.par", joinLines(par)}, {"levels.lst", levels}, {"trans.lst", joinLines(transitions)}};
}

harness::Result runLineprep(harness::Files files, const std::string& input = "N",
                            std::function<void(const std::filesystem::path&)> setup = {}) {
  return harness::run({"lineprep", {}, input, std::move(files), std::move(setup)});
}

std::string consoleUpToQuestion(const std::string& maxGA, const std::string& minLifetime,
                                const std::string& metastableLine = "") {
  return "Sorting levels...done.\n"
         "\n"
         "Analyzing...\n"
         "done.\n"
         "\n"
         "Max. gA            =" + maxGA + " sec-1\n"
         "Min. rad. lifetime =" + minLifetime + "sec\n" + metastableLine +
         "\n"
         "Reducing transitions file...\n"
         "done.\n"
         "Convert to LINEMATCH [Y/N]? ";
}

// ---- A complete run answered N ----

// maxGA is 4.0E+08 (the dropped second line for F-C counts), so the
// intensities are gA * 1000 / 4E8: F-B 125, F-C 500, E-A 250, E-B 2.5
// (written as 3), D-B 1. The energy differences 38.8, 38.0, 35.0, 33.8 and
// 28.8 order the list; the wavelengths are 100000 over them.
const char* const kScenarioList =
    "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
    "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
    "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    250  *  \n"
    "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      3  *  \n"
    "     1.200 3d2  (1S)3F  4.0 -    30.000 3d4p (2D)3F  3.0   3472.222      1  ** \n";

TEST(LineprepRun, OnlyYOrNAnswersTheQuestion) {
  // Other keys are ignored; lower case is accepted and echoed in upper case.
  // Answered N the run ends at once after the reduced list.
  const auto result = runLineprep(scenarioFiles(), "xq\x1by");
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "Y\n" +
                               "Sorting transitions...done.\n"
                               "Writing levels to ENLEV.DAT...\n"
                               "done.\n"
                               "Writing trans. probabilities to TRANS.DAT...\n"
                               "done.\n"
                               "done.\n"
                               "\n"
                               "Ok.\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kScenarioList));

  const auto answeredN = runLineprep(scenarioFiles(), "an");
  EXPECT_EQ(answeredN.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(answeredN.exitCode, 0);
  EXPECT_EQ(answeredN.files.at("reduced.lst"), crlf(kScenarioList));
  EXPECT_EQ(answeredN.files.count("enlev.dat"), 0u);
  EXPECT_EQ(answeredN.files.count("lineprep.err"), 0u);
}

TEST(LineprepRun, EndOfInputAtTheQuestionIsAnInterruption) {
  const auto result = runLineprep(scenarioFiles(), "x");
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "^C\n");
  EXPECT_EQ(result.exitCode, 255);
}

TEST(LineprepRun, PrintSortingThreeIgnoresLinesGoingUp) {
  // The line from C up to F is ignored entirely, so maxGA stays 2.0E+08 and
  // every intensity doubles; 259 keeps its low 8 bits, 3.
  const std::string list =
      "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    250 ?** \n"
      "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579   1000   * \n"
      "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    500  *  \n"
      "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      5  *  \n"
      "     1.200 3d2  (1S)3F  4.0 -    30.000 3d4p (2D)3F  3.0   3472.222      2  ** \n";
  for (const char* sorting : {"3", "259", "7"}) {
    SCOPED_TRACE(sorting);
    const auto result = runLineprep(scenarioFiles(parLines("1.0E+05", "0.01", "1000", sorting)));
    EXPECT_EQ(result.output, consoleUpToQuestion(" 2.0E+0008", " 4.0E-0009") + "N\n");
    EXPECT_EQ(result.files.at("reduced.lst"), crlf(list));
  }
}

TEST(LineprepRun, ThresholdsSelectTheStoredAndListedTransitions) {
  struct Case {
    const char* minGA;
    const char* minIntensity;
    const char* scale;
    const char* maxGA;
    std::string list;
  };
  const std::vector<Case> cases = {
      // minGA 1E+06 drops D-B (4E5) but E-B at exactly 1E+06 stays.
      {"1.0E+06", "0.01", "1000", " 4.0E+0008",
       "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
       "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
       "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    250  *  \n"
       "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      3  *  \n"},
      // minIntensity 2.5 keeps E-B (2.5) and drops D-B (1.0).
      {"1.0E+05", "2.5", "1000", " 4.0E+0008",
       "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
       "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
       "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    250  *  \n"
       "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      3  *  \n"},
      // Scale 8: intensities 1, 4, 2, 0.02 and 0.008; the last two are in
      // the list but, below 0.1, not written.
      {"1.0E+05", "0", "8", " 4.0E+0008",
       "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320      1 ?** \n"
       "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579      4   * \n"
       "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143      2  *  \n"},
      // A minGA above every gA stores nothing: an empty list.
      {"1.0E+09", "0", "1000", " 4.0E+0008", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.minGA) + " " + c.minIntensity + " " + c.scale);
    const auto result = runLineprep(scenarioFiles(parLines(c.minGA, c.minIntensity, c.scale)));
    EXPECT_EQ(result.output, consoleUpToQuestion(c.maxGA, " 4.0E-0009") + "N\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.files.at("reduced.lst"), crlf(c.list));
  }
}

}  // namespace
