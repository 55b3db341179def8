// lineprep end to end, up to the LINEMATCH question: lineprep.par, the
// levels listing, the transitions listing with its configuration table,
// lineprep.err, the statistics, the reduction and the reduced line list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "lineprep_scenario.h"

namespace {

using harness::crlf;
using namespace scenario;

using listing::designationLine;
using listing::joinLines;
using listing::levelLine;
using listing::lifetimeLine;
using listing::put;
using listing::rightAligned;
using listing::tableRow;
using listing::transitionLine;


harness::Result runLineprep(harness::Files files, const std::string& input = "N",
                            std::function<void(const std::filesystem::path&)> setup = {}) {
  return harness::run({"lineprep", {}, input, std::move(files), std::move(setup)});
}

std::string consoleUpToQuestion(const std::string& maxGA, const std::string& minLifetime,
                                const std::string& metastableLine = "") {
  std::string text = "Sorting levels...done.\n\nAnalyzing...\ndone.\n\n";
  text += "Max. gA            =" + maxGA + " sec-1\n";
  text += "Min. rad. lifetime =" + minLifetime + "sec\n";
  text += metastableLine;
  text += "\nReducing transitions file...\ndone.\nConvert to LINEMATCH [Y/N]? ";
  return text;
}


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

TEST(LineprepRun, AnsweredYRunsTheExportStagesInOrder) {
  auto files = scenarioFiles(withLine(withLine(parLines(), 14, "y"), 15, "confje.lst"));
  const auto result = runLineprep(files, "Y");
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "Y\n" +
                               "Sorting transitions...done.\n"
                               "Removing unconnected levels...done. 0 levels are removed.\n"
                               "Writing levels to ENLEV.DAT...\n"
                               "done.\n"
                               "Writing trans. probabilities to TRANS.DAT...\n"
                               "done.\n"
                               "Creating levels file sorted by CONF-J-E order...\n"
                               "done.\n"
                               "\n"
                               "Ok.\n");
  EXPECT_EQ(result.exitCode, 0);
  for (const char* name : {"enlev.dat", "trans.dat", "confje.lst"}) EXPECT_NE(result.files.at(name), "") << name;

  struct Case {
    const char* blocked;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {"enlev.dat", "Error creating ENLEV.DAT file.\a\n"},
      {"trans.dat", "Writing levels to ENLEV.DAT...\ndone.\nError creating TRANS.DAT file.\a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocked);
    const auto blocked = runLineprep(scenarioFiles(), "Y", [&](const std::filesystem::path& dir) {
      std::filesystem::create_directory(dir / c.blocked);
    });
    EXPECT_EQ(blocked.output,
              consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "Y\nSorting transitions...done.\n" + c.tail);
    EXPECT_EQ(blocked.exitCode, 1);
  }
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

// ---- Error stops ----

const char* const kAnalysisStart = "Sorting levels...done.\n\nAnalyzing...\n";

void makeDirectory(const std::filesystem::path& dir, const char* name) {
  std::filesystem::create_directory(dir / name);
}

TEST(LineprepErrors, ParametersFile) {
  struct Case {
    const char* what;
    std::vector<std::string> par;
    std::string message;
  };
  const auto par = parLines();
  const std::vector<Case> cases = {
      {"line 1 empty", withLine(par, 1, ""), "Transitions file name missing in parameters file.\a\n"},
      {"leading blanks stay", withLine(par, 1, " trans.lst"), "Can not open transitions file.\a\n"},
      {"line 2 empty", withLine(par, 2, "   "), "Levels file name missing in parameters file.\a\n"},
      {"levels file missing", withLine(par, 2, "nolevels.lst"), "Can not open levels file.\a\n"},
      {"line 3 empty", withLine(par, 3, ""), "Reduced linelist file name missing in parameters file.\a\n"},
      {"line 3 a directory", withLine(par, 3, "outdir"), "Can not create reduced linelist file outdir\a\n"},
      {"min. gA comment", withLine(par, 4, "1.0E+05 min gA"), "Syntax error in parameters file (min. gA line).\a\n"},
      {"min. intensity empty", withLine(par, 5, ""), "Syntax error in parameters file (min. intensity line).\a\n"},
      {"intensity scale comma", withLine(par, 6, "1,5"), "Syntax error in parameters file (intensity scale line).\a\n"},
      {"min lifetime", withLine(withLine(par, 7, "yes"), 8, "long"),
       "Syntax error in parameters file (min lifetime line).\a\n"},
      {"metastables scaling", withLine(withLine(par, 7, "y"), 9, ""),
       "Syntax error in parameters file (metastables scaling line).\a\n"},
      {"print sorting", withLine(par, 10, "3.0"), "Syntax error in parameters file (print sorting line).\a\n"},
      {"configurations naming", withLine(par, 11, "named"),
       "Syntax error in parameters file (configurations naming line).\a\n"},
      {"exp. uncertainty", withLine(par, 12, ""),
       "Syntax error in parameters file (exp. levels uncertainty line).\a\n"},
      {"th. uncertainty", withLine(par, 13, "1e"),
       "Syntax error in parameters file (th. levels uncertainty line).\a\n"},
      {"remove unconnected empty", withLine(par, 14, ""),
       "Syntax error in parameters file (remove unconnected levels line).\a\n"},
      {"remove unconnected other", withLine(par, 14, "X"),
       "Syntax error in parameters file (remove unconnected levels line).\a\n"},
      {"CONF-J-E a directory", withLine(par, 15, "outdir"), "Can not create CONF-J-E sorted levels file outdir\a\n"},
      {"short of lines",
       {"trans.lst", "levels.lst", "reduced.lst"},
       "Syntax error in parameters file (min. gA line).\a\n"},
      {"missing line 14", std::vector<std::string>(par.begin(), par.begin() + 13),
       "Syntax error in parameters file (remove unconnected levels line).\a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result =
        runLineprep(scenarioFiles(c.par), "N", [](const std::filesystem::path& dir) { makeDirectory(dir, "outdir"); });
    EXPECT_EQ(result.output, c.message);
    EXPECT_EQ(result.exitCode, 1);
  }

  const auto missing = harness::run({"lineprep", {}, "N", {{"levels.lst", levelsFile()}}, {}});
  EXPECT_EQ(missing.output, "Can not open parameters file LINEPREP.PAR.\a\n");
  EXPECT_EQ(missing.exitCode, 1);
}

TEST(LineprepErrors, OutputFilesAreCreatedAsTheParametersAreRead) {
  // Stopped at line 4, the reduced list exists (emptied) and the CONF-J-E
  // file of line 15 was never created.
  auto files = scenarioFiles(withLine(withLine(parLines(), 4, "x"), 15, "confje.lst"));
  files["reduced.lst"] = "old contents\r\n";
  const auto early = runLineprep(files);
  EXPECT_EQ(early.exitCode, 1);
  EXPECT_EQ(early.files.at("reduced.lst"), "");
  EXPECT_EQ(early.files.count("confje.lst"), 0u);

  // A run answered N leaves the CONF-J-E file empty.
  const auto answeredN = runLineprep(scenarioFiles(withLine(parLines(), 15, "confje.lst")));
  EXPECT_EQ(answeredN.exitCode, 0);
  EXPECT_EQ(answeredN.files.at("confje.lst"), "");
}

TEST(LineprepErrors, AcceptedParameterForms) {
  // Trailing blanks are trimmed from number lines; only the first 39
  // characters of a line count; " Y" on line 7 is not Y, so lines 8 and 9 are
  // skipped unread; "No" on line 14 is N; a missing line 15 means no
  // CONF-J-E file.
  const std::string longName = "transitions-listing-with-a-long-name.ls";  // 39 characters
  ASSERT_EQ(longName.size(), 39u);
  auto par = parLines();
  par[0] = longName + "t-cut-off";
  par[3] = "1.0E+05   ";
  par[6] = " Y";
  par[7] = "garbage";
  par[8] = "garbage";
  par[13] = "No";
  par.pop_back();
  auto files = scenarioFiles(par);
  files[longName] = files["trans.lst"];
  files.erase("trans.lst");
  const auto result = runLineprep(files);
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kScenarioList));
}

TEST(LineprepErrors, LevelsFile) {
  struct Case {
    const char* what;
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"experimental energy", levelLine("1.2x", "1.0000", "2.0", "3d2    ", "1S3F "),
       "Levels source file format error.\a\n"},
      {"calculated energy", levelLine("1.20000", "1.0 0", "2.0", "3d2    ", "1S3F "),
       "Levels source file format error.\a\n"},
      // Nothing but digits from column 12 on: no calculated energy field.
      {"no blank from column 12", "123456789012J=2.0", "Levels source file format error.\a\n"},
      {"J", levelLine("1.20000", "1.0000", "2,5", "3d2    ", "1S3F "), "Levels file format error.\a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto files = scenarioFiles();
    files["levels.lst"] = joinLines({levelLine("0.00000", "0.0000", "2.0", "3d2    ", "1S3F "), c.line});
    const auto result = runLineprep(files);
    EXPECT_EQ(result.output, c.message);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.files.at("reduced.lst"), "");
  }
}

// `count` levels, each with its own configuration name.
std::vector<std::string> distinctConfigurations(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    lines.push_back(levelLine("-1.00000", std::to_string(i) + ".0000", "1.0", "c" + std::to_string(i), "1S3F "));
  }
  return lines;
}

TEST(LineprepErrors, FiftyConfigurationsPerGroup) {
  // 50 names in each group are accepted; the count starts again for the
  // second group; the 51st new name of a group stops the run.
  std::vector<std::string> fifty = distinctConfigurations(50);
  std::vector<std::string> lines = fifty;
  lines.push_back("  between");
  lines.push_back(" J= skipped");
  lines.push_back("  between");
  for (const auto& line : fifty) lines.push_back(line + " ");  // the same names again
  for (int i = 51; i <= 100; ++i) {
    lines.push_back(levelLine("-1.00000", std::to_string(i) + ".0000", "1.0", "d" + std::to_string(i), "1S3F "));
  }
  auto files = scenarioFiles(parLines(), {"no table"});
  files["levels.lst"] = joinLines(lines);
  const auto accepted = runLineprep(files);
  EXPECT_EQ(accepted.exitCode, 0);
  EXPECT_EQ(accepted.output, consoleUpToQuestion(" 0.0E+0000", " 1.0E+0020") + "N\n");

  files["levels.lst"] = joinLines(distinctConfigurations(51));
  const auto first = runLineprep(files);
  EXPECT_EQ(first.output, "Too many configurations.\a\n");
  EXPECT_EQ(first.exitCode, 1);

  lines.push_back(levelLine("-1.00000", "7.0000", "1.0", "d101", "1S3F "));
  files["levels.lst"] = joinLines(lines);
  const auto second = runLineprep(files);
  EXPECT_EQ(second.output, "Too many configurations.\a\n");
  EXPECT_EQ(second.exitCode, 1);
}

TEST(LineprepErrors, TransitionsFile) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string message;
  };
  const std::string lambda = "   LAMBDA";
  const std::string upperF = designationLine("39.98000", "3.0", "2D3D ", "3d4p   ");
  std::vector<std::string> rows;
  for (int k = 1; k <= 51; ++k) rows.push_back(tableRow("", ""));
  rows.insert(rows.begin(), "ENERGIES IN UNITS");
  const std::vector<Case> cases = {
      {"designation J",
       {lambda, designationLine("39.98000", "3,0", "2D3D ", "3d4p   ")},
       "Format error in transitions file.\a\n"},
      {"designation energy",
       {lambda, designationLine("39.98O", "3.0", "2D3D ", "3d4p   ")},
       "Format error in transitions file.\a\n"},
      {"transition J",
       {lambda, upperF, transitionLine("2.000", "x", "2", "2D3D ", "2.000E+08", " 0.50")},
       "Format error in transitions file.\a\n"},
      // Before any transition is stored, an unreadable gA or number after it
      // stops the run, without a bell.
      {"gA",
       {lambda, upperF, transitionLine("2.000", "3.0", "2", "2D3D ", "2.0x0E+08", " 0.50")},
       "Transitions source file format error.\n"},
      {"number after gA",
       {lambda, upperF, transitionLine("2.000", "3.0", "2", "2D3D ", "2.000E+08", "0.5x")},
       "Transitions source file format error.\n"},
      {"lifetime", {lambda, upperF, lifetimeLine("4.0E-09 s")}, "Source file format error.\a\n"},
      {"51 table rows", rows, "Too many configurations.\a\n"},
      {"unknown table name",
       {"ENERGIES IN UNITS", tableRow("3d2    ", "5g     ")},
       "Configuration 5g    is not found in transitions file.\a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = runLineprep(scenarioFiles(parLines(), c.lines));
    EXPECT_EQ(result.output, kAnalysisStart + c.message);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.files.at("reduced.lst"), "");
  }
}

TEST(LineprepErrors, JBeyondTheIntegerRangeIsFault207) {
  // 2J+1 of a J whose integer lies outside the 32-bit range cannot be
  // rounded: the run-time fault 207 at that line, for a designation line
  // and for the other level of a transition line alike.
  const std::string lambda = "   LAMBDA";
  const std::string upperF = designationLine("39.98000", "3.0", "2D3D ", "3d4p   ");
  const std::vector<std::vector<std::string>> listings = {
      {lambda, designationLine("39.98000", "9E99", "2D3D ", "3d4p   ")},
      {lambda, upperF, transitionLine("2.000", "9E99", "2", "2D3D ", "2.000E+08", " 0.50")},
      {lambda, upperF, transitionLine("2.000", "-2E9", "2", "2D3D ", "2.000E+08", " 0.50")},
  };
  for (const auto& lines : listings) {
    SCOPED_TRACE(lines.back());
    const auto result = runLineprep(scenarioFiles(parLines(), lines));
    EXPECT_EQ(result.output, std::string(kAnalysisStart) + "Runtime error 207 at lineprep, analysis of the transitions file.\n");
    EXPECT_EQ(result.exitCode, 207);
  }
}

TEST(LineprepErrors, ReducedListWriteAndClose) {
  const auto toFull = [](const std::filesystem::path& dir) {
    std::filesystem::create_symlink("/dev/full", dir / "reduced.lst");
  };
  const std::string start =
      "Sorting levels...done.\n\nAnalyzing...\ndone.\n\n"
      "Max. gA            = 4.0E+0008 sec-1\n"
      "Min. rad. lifetime = 4.0E-0009sec\n\n"
      "Reducing transitions file...\n";
  // Five lines overflow the file buffer: the failed write shows after a line.
  const auto write = runLineprep(scenarioFiles(), "N", toFull);
  EXPECT_EQ(write.output, start + "File write error. May be, insufficient space on disk.\a\n");
  EXPECT_EQ(write.exitCode, 1);
  // One short line stays in the buffer until the close.
  const auto close = runLineprep(scenarioFiles(parLines("1.5E+08")), "N", toFull);
  EXPECT_EQ(close.output, start + "Error closing file. May be, insufficient space on disk.\a\n");
  EXPECT_EQ(close.exitCode, 1);
}

// Reads of one input fail with EIO once its first `after` bytes are read.
harness::Result runWithReadError(const harness::Files& files, const std::string& name, std::size_t after) {
  return harness::run({"lineprep", {}, "N", files, nullptr,
                       harness::faultShim({"FAULT_READ_FILE=" + name, "FAULT_READ_AFTER=" + std::to_string(after)})});
}

TEST(LineprepErrors, ReadErrorsOfTheInputs) {
  // A failed read anywhere in the data a run needs stops it with that file's
  // message; the listing is never taken as ending there.
  const harness::Files files = scenarioFiles();
  const std::string& par = files.at("lineprep.par");
  const std::string& levels = files.at("levels.lst");
  const std::string& trans = files.at("trans.lst");
  const std::string afterSorting = kAnalysisStart;
  struct Case {
    const char* what;
    std::string file;
    std::size_t after;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"parameters, first byte", "lineprep.par", 0, "Error reading parameters file.\a\n"},
      {"parameters, line 5", "lineprep.par", par.find("0.01"), "Error reading parameters file.\a\n"},
      {"levels, first block", "levels.lst", levels.find("1.20000"), "Error reading levels file.\a\n"},
      {"levels, skipped block", "levels.lst", levels.find("second block"), "Error reading levels file.\a\n"},
      {"transitions, heading", "trans.lst", trans.find("IN UNITS"), afterSorting + "Error reading transitions file.\a\n"},
      {"transitions, table", "trans.lst", trans.find("3d2    "), afterSorting + "Error reading transitions file.\a\n"},
      {"transitions, between CR and LF", "trans.lst", trans.find("\r\n", trans.find("* * *")) + 1,
       afterSorting + "Error reading transitions file.\a\n"},
      {"transitions, last byte", "trans.lst", trans.size() - 1, afterSorting + "Error reading transitions file.\a\n"},
      {"transitions, end of the data", "trans.lst", trans.size(),
       afterSorting + "Error reading transitions file.\a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = runWithReadError(files, c.file, c.after);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, 1);
  }

  // Data the run never reads may be unreadable: the levels listing is not
  // read past its third block, nor a listing past a Ctrl-Z.
  const auto beyondThirdBlock = runWithReadError(files, "levels.lst", levels.find("  J= a fourth"));
  EXPECT_EQ(beyondThirdBlock.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(beyondThirdBlock.exitCode, 0);
  harness::Files stopped = files;
  stopped["trans.lst"] = trans + "\x1a" + "more";
  const auto beyondCtrlZ = runWithReadError(stopped, "trans.lst", trans.size() + 1);
  EXPECT_EQ(beyondCtrlZ.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(beyondCtrlZ.files.at("reduced.lst"), crlf(kScenarioList));
}

// ---- Designations and lineprep.err ----
//
// One first-group level A (3p, J 0.5, starred with calculated energy 0, so
// its experimental energy becomes 0, not 5) and three second-group levels of
// 4s: P (50.0) and Q (50.5, no experimental energy) share J 0.5 and the
// term 1S2S; R (51.0) has J 1.5.

std::string designationLevels() {
  return joinLines({
      levelLine("5.00000", "0.0000", "0.5", "3p     ", "1S2P ", true),
      "",
      " J= second block",
      "",
      levelLine("50.00000", "50.0000", ".5", "4s     ", "1S2S "),
      levelLine("-1.00000", "50.5000", "0.5", "4s     ", "1S2S "),
      levelLine("51.00000", "51.0000", "1.5", "4s     ", "1S2S "),
  });
}

const std::string kLambda = "        LAMBDA";
const std::string kNearQ = designationLine("50.49000", "0.5", "1S2S ", "4s     ");
const std::string kToA = transitionLine("0.000", "0.5", "1", "1S2P ", "1.000E+08", " 0.50");
// 51.05 is 0.0499992 above R as 32-bit floats: accepted.
const std::string kNearR = designationLine("51.05000", "1.5", "1S2S ", "4s     ");

const std::string kDesignationProblems = std::string(kAnalysisStart) +
                                         "done.\n"
                                         "Some errors in level designations were detected.\n"
                                         "See file LINEPREP.ERR for detailes.\n";

TEST(LineprepDesignations, ProblemsGoToTheErrorFileAndStopTheRun) {
  const std::vector<std::string> lines = {
      kLambda,
      kNearQ,  // Q is 0.01 away, P 0.49: Q, without a problem
      kToA,
      // P and Q are both 0.25 away: Q, the first in list order, is taken
      // (the signed difference shows it); the J text "  .5" is shown as 0.5.
      designationLine("50.25000", "  .5", "1S2S ", "4s     "),
      // An unknown name: not found, and the transition lines after it read
      // their numbers as first-group slots (A is found, no line).
      designationLine("52.00000", "0.5", "1S2S ", "5g     "),
      kToA,
      designationLine("52.00000", "0.5", "1S2S ", "5g     "),
      kNearR,
      designationLine("51.06000", "1.5", "1S2S ", "4s     "),
      // A first-group level; an unreadable configuration number reads as 0,
      // slot 101: not found.
      designationLine("0.00000", "0.5", "1S2P ", "3p     "),
      transitionLine("50.000", "0.5", "xx", "1S2S ", "1.000E+08", " 0.50"),
  };
  auto files = scenarioFiles(parLines(), lines, designationLevels());
  const auto result = runLineprep(files);
  EXPECT_EQ(result.output, kDesignationProblems);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.files.at("lineprep.err"),
            crlf("Warning: E(outg11)-E(levels2)=    -0.250 for level 4s    (1S)2S 0.5    50.250\n"
                 "Error: level       52.000 not found in the list.\n"
                 "Error: level       52.000 not found in the list.\n"
                 "Warning: E(outg11)-E(levels2)=     0.060 for level 4s    (1S)2S 1.5    51.060\n"
                 "Error: level       50.000 not found in the list.\n"));
  EXPECT_EQ(result.files.at("reduced.lst"), "");

  // Warnings alone stop the run as well; an existing lineprep.err is emptied.
  files =
      scenarioFiles(parLines(), {kLambda, designationLine("51.06000", "1.5", "1S2S ", "4s     ")}, designationLevels());
  files["lineprep.err"] = "from an earlier run\r\n";
  const auto warning = runLineprep(files);
  EXPECT_EQ(warning.output, kDesignationProblems);
  EXPECT_EQ(warning.exitCode, 1);
  EXPECT_EQ(warning.files.at("lineprep.err"),
            crlf("Warning: E(outg11)-E(levels2)=     0.060 for level 4s    (1S)2S 1.5    51.060\n"));
}

// The shared scenario's designation line `line` rewritten in today's layout
// (serial number and ion label ahead of the name, a closing "* * *").
std::string inTodaysLayout(const std::string& line) {
  return listing::todaysDesignationLine(line.substr(6, 12), line.substr(19, 4), line.substr(29, 2) + line.substr(33, 3),
                                        line.substr(47, 7), "17", "Cu I");
}

TEST(LineprepDesignations, TodaysLayoutTakesTheNameAfterTheIonLabel) {
  // Every designation line in today's layout, or every other one (the
  // layout is decided line by line): the run is the same in every byte.
  // The older name columns of today's line hold part of the ion label, so
  // a line read in the wrong layout would not be found.
  const auto par = withLine(withLine(parLines(), 14, "y"), 15, "confje.lst");
  const auto reference = runLineprep(scenarioFiles(par), "Y");
  ASSERT_EQ(reference.exitCode, 0);
  ASSERT_EQ(reference.files.at("reduced.lst"), crlf(kScenarioList));
  for (const int every : {1, 2}) {
    SCOPED_TRACE(every);
    std::vector<std::string> lines = transitionLines();
    int designations = 0;
    for (auto& line : lines) {
      if (line.rfind(" * * *", 0) == 0 && designations++ % every == 0) line = inTodaysLayout(line);
    }
    auto files = scenarioFiles(par, lines);
    const auto result = runLineprep(files, "Y");
    EXPECT_EQ(result.output, reference.output);
    EXPECT_EQ(result.exitCode, 0);
    files.insert(reference.files.begin(), reference.files.end());
    EXPECT_EQ(result.files, files);
  }
}

TEST(LineprepDesignations, AGoodRunLeavesAnOldErrorFileAlone) {
  auto files = scenarioFiles(parLines(), {kLambda, kNearQ, kToA, kNearR}, designationLevels());
  files["lineprep.err"] = "from an earlier run\r\n";
  const auto result = runLineprep(files);
  EXPECT_EQ(result.output, consoleUpToQuestion(" 1.0E+0008", " 1.0E+0020") + "N\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("lineprep.err"), "from an earlier run\r\n");
  EXPECT_EQ(result.files.at("reduced.lst"),
            crlf("     0.000 3p   (1S)2P  0.5 -    50.500 4s   (1S)2S  0.5   1980.198   1000  *  \n"));
}

TEST(LineprepDesignations, AllGAZeroGivesIntensityZero) {
  // maxGA stays 0: nothing to normalise by, every intensity is 0 and none is
  // written.
  const auto result = runLineprep(scenarioFiles(
      parLines("0", "0"), {kLambda, kNearQ, transitionLine("0.000", "0.5", "1", "1S2P ", "0.000E+00", " 0.50")},
      designationLevels()));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 0.0E+0000", " 1.0E+0020") + "N\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.files.at("reduced.lst"), "");
}

TEST(LineprepDesignations, ErrorFileFailures) {
  const std::vector<std::string> lines = {kLambda, designationLine("52.00000", "0.5", "1S2S ", "5g     ")};
  const auto cannotCreate = runLineprep(scenarioFiles(parLines(), lines, designationLevels()), "N",
                                        [](const std::filesystem::path& dir) { makeDirectory(dir, "lineprep.err"); });
  EXPECT_EQ(cannotCreate.output, std::string(kAnalysisStart) + "Could not create error file.\a\n");
  EXPECT_EQ(cannotCreate.exitCode, 1);

  const auto cannotClose = runLineprep(
      scenarioFiles(parLines(), lines, designationLevels()), "N",
      [](const std::filesystem::path& dir) { std::filesystem::create_symlink("/dev/full", dir / "lineprep.err"); });
  EXPECT_EQ(cannotClose.output, kDesignationProblems + "Error closing the error file.\a\n");
  EXPECT_EQ(cannotClose.exitCode, 1);
}

// ---- Configuration numbering ----

TEST(LineprepConfigTable, SectionEndingAtTheEndOfTheFileIsEmpty) {
  // Without the table the slots stay as read (3d2 1, 3d4s 2, 3d4p 100,
  // 4s4p 99), so the numbers of the scenario's transition lines miss.
  auto lines = transitionLines();
  lines.erase(lines.begin() + 1, lines.begin() + 6);
  const auto unsorted = runLineprep(scenarioFiles(parLines(), lines));
  EXPECT_EQ(unsorted.exitCode, 1);
  EXPECT_EQ(unsorted.output, kDesignationProblems);

  // A section without any "---" line up to the end of the file ends the scan
  // quietly.
  lines = transitionLines();
  lines.push_back("  ENERGIES IN UNITS");
  lines.push_back("  no table follows");
  const auto result = runLineprep(scenarioFiles(parLines(), lines));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kScenarioList));
}

TEST(LineprepConfigTable, RowsWithBlankFieldsAndALaterSection) {
  // The first section only exchanges the second group (4s4p into slot 100);
  // a second one, after the LAMBDA line, puts 3d4s into slot 1. Blank
  // fields move nothing.
  auto lines = transitionLines();
  lines[3] = tableRow("       ", "4s4p   ");
  lines[4] = "  end of table";
  lines.insert(lines.begin() + 7,
               {"  ENERGIES IN UNITS", tableRow("3d4s   ", "4s4p   "), tableRow("3d2    ", "       ")});
  const auto result = runLineprep(scenarioFiles(parLines(), lines));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kScenarioList));
}

// ---- Lifetimes and metastable levels ----

// The scenario with the lifetimes E 0.25 and D 0.5, then 0.3 (replacing it)
// and 0.75 (not replacing it); metastableLifetime 0.25.
harness::Files metastableFiles(const std::string& scaling, const std::string& minGA = "1.0E+05") {
  auto par = parLines(minGA);
  par[6] = "Y";
  par[7] = "2.5E-01";
  par[8] = scaling;
  auto lines = transitionLines();
  lines[15] = lifetimeLine("2.500E-01");
  lines[18] = lifetimeLine("5.000E-01");
  lines.insert(lines.begin() + 19, {lifetimeLine("3.000E-01"), lifetimeLine("7.500E-01")});
  return scenarioFiles(par, lines);
}

TEST(LineprepMetastables, ScalingCountsAndMarks) {
  struct Case {
    const char* scaling;
    const char* minGA;
    std::string countLine;
    std::string list;
    bool meta;
  };
  const std::vector<Case> cases = {
      // Factor 10 on E and D (lifetime at least 0.25); maxGA stays 4E+08.
      // Two replacements above 0.25 were counted (E's 0.25 is not above).
      {"10", "1.0E+05", "2 metastable levels found.\n",
       "          1st level                   2nd level         LAMBDA(A) GA(SEC-1)\n"
       "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
       "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
       "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143   2500  * M\n"
       "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580     25  * M\n"
       "     1.200 3d2  (1S)3F  4.0 -    30.000 3d4p (2D)3F  3.0   3472.222     10  **M\n",
       true},
      // Within 0.01 of 1: nothing is scaled and no META report, but the
      // count line and the marks appear.
      {"1.005", "1.0E+05", "2 metastable levels found.\n",
       "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
       "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
       "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    250  * M\n"
       "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      3  * M\n"
       "     1.200 3d2  (1S)3F  4.0 -    30.000 3d4p (2D)3F  3.0   3472.222      1  **M\n",
       false},
      // Factor 0.5 before the minGA test: D-B falls to 2E+05, below 3E+05.
      {"0.5", "3.0E+05", "",
       "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
       "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
       "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    125  *  \n"
       "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      1  *  \n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaling);
    const auto result = runLineprep(metastableFiles(c.scaling, c.minGA));
    EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009", c.countLine) + "N\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.files.at("reduced.lst"), crlf(c.list));
    EXPECT_EQ(result.files.count("meta"), c.meta ? 1u : 0u);
  }
}

TEST(LineprepMetastables, LifetimeLinesOutsideALevel) {
  // A SUMFI line before any designation only lowers minLifetime; a line with
  // both "E+" and "SUMFI" is a lifetime line only.
  auto lines = transitionLines();
  lines.insert(lines.begin() + 7, lifetimeLine("1.000E-10"));
  std::string both = lifetimeLine("2.000E+01");
  put(both, 60, "3.000E+09 0.50");
  lines.push_back(both);
  const auto result = runLineprep(scenarioFiles(parLines(), lines));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 1.0E-0010") + "N\n");
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(kScenarioList));
}

// ---- The order of the reduced list ----

TEST(LineprepReducedList, EqualEnergyDifferencesKeepTheSortsOrder) {
  // Reduction order U1-c (10.0), U2-b (10.0), U3-a (10.5). The merge-exchange
  // sort moves U3-a to the front past both and leaves U2-b before U1-c.
  const std::string levels = joinLines({
      levelLine("0.00000", "0.0000", "1.0", "3d2    ", "1S3F "),
      levelLine("1.00000", "1.0000", "1.0", "3d2    ", "1S3P "),
      levelLine("2.00000", "2.0000", "1.0", "3d2    ", "1S1D "),
      "",
      " J=",
      "",
      levelLine("12.00000", "12.0000", "1.0", "3d4p   ", "2D3F "),
      levelLine("11.00000", "11.0000", "1.0", "3d4p   ", "2D3P "),
      levelLine("10.50000", "10.5000", "1.0", "3d4p   ", "2D1D "),
  });
  const std::vector<std::string> lines = {
      kLambda,
      designationLine("12.00000", "1.0", "2D3F ", "3d4p   "),
      transitionLine("2.000", "1.0", "1", "1S1D ", "1.000E+08", " 0.50"),
      designationLine("11.00000", "1.0", "2D3P ", "3d4p   "),
      transitionLine("1.000", "1.0", "1", "1S3P ", "1.000E+08", " 0.50"),
      designationLine("10.50000", "1.0", "2D1D ", "3d4p   "),
      transitionLine("0.000", "1.0", "1", "1S3F ", "1.000E+08", " 0.50"),
  };
  const auto result = runLineprep(scenarioFiles(parLines(), lines, levels));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 1.0E+0008", " 1.0E+0020") + "N\n");
  EXPECT_EQ(result.files.at("reduced.lst"),
            crlf("     0.000 3d2  (1S)3F  1.0 -    10.500 3d4p (2D)1D  1.0   9523.810   1000  ** \n"
                 "     1.000 3d2  (1S)3P  1.0 -    11.000 3d4p (2D)3P  1.0  10000.000   1000  ** \n"
                 "     2.000 3d2  (1S)1D  1.0 -    12.000 3d4p (2D)3F  1.0  10000.000   1000  ** \n"));
}

TEST(LineprepReducedList, AZeroEnergyGapFaultsAfterTheLinesBeforeIt) {
  // D's experimental energy made B's (1.2): D-B has no energy gap and sorts
  // last, and its wavelength is the division fault, after the four lines
  // before it are written.
  std::string levels = levelsFile();
  const std::string d = levelLine("30.00000", "30.0100", "3.0", "3d4p   ", "2D3F ");
  levels.replace(levels.find(d), d.size(), levelLine("1.20000", "30.0100", "3.0", "3d4p   ", "2D3F "));
  const auto result = runLineprep(scenarioFiles(parLines(), transitionLines(), levels));
  EXPECT_EQ(result.exitCode, 200);
  EXPECT_TRUE(result.output.ends_with("Reducing transitions file...\nRuntime error 200 at lineprep, reduced line list.\n"))
      << result.output;
  const std::string list = kScenarioList;
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(list.substr(0, list.rfind("     1.200 3d2  (1S)3F  4.0 -    30.000"))));
}

TEST(LineprepReducedList, APairBelowMinGAIsStoredFromALaterLine) {
  // F-A first comes at 5E+04, below minGA and not stored; a second line for
  // the pair at 2E+05 is stored (intensity 0.5, written as 1).
  auto lines = transitionLines();
  lines.insert(lines.begin() + 11, transitionLine("0.000", "2.0", "2", "1S3F ", "2.000E+05", " 0.70"));
  const auto result = runLineprep(scenarioFiles(parLines(), lines));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(result.files.at("reduced.lst"),
            crlf(std::string("     0.000 3d2  (1S)3F  2.0 -    40.000 3d4p (2D)3D  3.0   2500.000      1  ** \n") +
                 kScenarioList));
}

TEST(LineprepReducedList, DoubtfulBelowTwoTenthsOfTheNumberAfterGA) {
  // F-B 0.20 and E-A -0.20 are not doubtful (0.2 as a 32-bit number lies
  // just above 0.2); E-B -0.19 and D-B 0.00 are.
  auto lines = transitionLines();
  lines[9] = transitionLine("1.210", "4.0", "2", "1S3F ", "5.000E+07", " 0.20");
  lines[13] = transitionLine("0.000", "2.0", "2", "1S3F ", "1.000E+08", "-0.20");
  lines[14] = transitionLine("1.210", "4.0", "2", "1S3F ", "1.000E+06", "-0.19");
  lines[17] = transitionLine("1.210", "4.0", "2", "1S3F ", "4.000E+05", " 0.00");
  const auto result = runLineprep(scenarioFiles(parLines(), lines));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  // The scenario's list with these marks: F-B, F-C, E-A, E-B, D-B.
  std::string list = kScenarioList;
  const std::size_t lineLength = list.find('\n') + 1;
  const std::size_t markColumn = list.find('?');
  for (std::size_t k = 0; k < 5; ++k) list[k * lineLength + markColumn] = "   ??"[k];
  EXPECT_EQ(result.files.at("reduced.lst"), crlf(list));
}

TEST(LineprepReducedList, LaterFormatErrorsReadAsZero) {
  // Once a transition is stored, an unreadable gA reads as 0 (F-A is stored
  // with minGA 0, but its intensity 0 is below minIntensity) and an
  // unreadable number after gA as 0 (D-B becomes doubtful); the scan goes on.
  auto lines = transitionLines();
  lines[10] = transitionLine("0.000", "2.0", "2", "1S3F ", "5.0x0E+07", " 0.70");
  lines[17] = transitionLine("1.210", "4.0", "2", "1S3F ", "4.000E+05", "  x  ");
  const auto result = runLineprep(scenarioFiles(parLines("0"), lines));
  EXPECT_EQ(result.output, consoleUpToQuestion(" 4.0E+0008", " 4.0E-0009") + "N\n");
  EXPECT_EQ(result.files.at("reduced.lst"),
            crlf("     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
                 "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
                 "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    250  *  \n"
                 "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      3  *  \n"
                 "     1.200 3d2  (1S)3F  4.0 -    30.000 3d4p (2D)3F  3.0   3472.222      1 ?** \n"));
}

}  // namespace
