/*
 * Builds the table of program runs that the fault tests repeat, each with its arguments, standard
 * input, starting files and what the checks must know about backups, prompts and leftovers.
 * buildRuns reads the example files, derives variants from copies of them and passes the table
 * through withFailureLeftovers. fixtureRuns keeps the finished table, and fixtureRun and
 * fixtureRunNames read from it. An example file that is absent or no longer has the expected text
 * stops the building with an exception.
 */
#include "fixture_runs.h"

#include <cctype>
#include <stdexcept>

#include "harness.h"

namespace faults {
namespace {

const std::vector<std::string> kLineprepFiles{"lineprep.par", "trans.lst", "levels.lst"};
const std::vector<std::string> kTransmergeFiles{"new.dat", "old.dat", "table"};
const std::vector<std::string> kDeckFiles{"ing11", "parvals"};
// The key must be spelled as in the starting files, because lostFiles looks it up by exact name;
// the upper-case run therefore brings its own map.
const std::map<std::string, std::string> kDeckBackup{{"ing11", "ing11.bak"}};
// These must equal the console text exactly, since reopensDialogue counts their occurrences. Runs
// with arguments list them too, as a failed open can bring up the prompt there.
const std::vector<std::string> kTransmergePrompts{"NEW TRANS file name: ", "OLD TRANS file name: ",
                                                  "TRANS output file name: ", "Combined levels table file name: "};
const std::vector<std::string> kElcomparePrompts{"EL file name: "};

// The example parameters without metastables, removal or a CONF-J-E file.
Files plainLineprep() {
  Files files = exampleFiles("lineprep", kLineprepFiles);
  // Replaces the parameter file alone; the two listings stay as in the example.
  files["lineprep.par"] = harness::crlf(
      "trans.lst\nlevels.lst\nreduced.lst\n1.0E+03\n0.5\n1000\nN\n1.0E-03\n10\n0\n1\n0.010\n1.000\nN\n\n");
  return files;
}

std::string unixLines(std::string text) {
  // Works on the by-value copy, so the caller's text keeps its carriage returns.
  std::erase(text, '\r');
  return text;
}

// The example with one upper level whose term no level of the levels
// listing has: the run reports it in lineprep.err and stops.
Files lineprepWithUnknownLevel() {
  Files files = exampleFiles("lineprep", kLineprepFiles);
  std::string& transitions = files["trans.lst"];
  const std::string known = "      5D  7F ";
  const std::size_t at = transitions.find(known);
  // Without this test, replace would throw a bare out_of_range for npos; the message tells which
  // example has to be looked at.
  if (at == std::string::npos) throw std::runtime_error("example trans.lst changed");
  // Old and new text have the same length, so the columns behind them do not shift. Only the first
  // occurrence changes.
  transitions.replace(at, known.size(), "      5D  9F ");
  return files;
}

// The same files under upper-case names, which are found without regard
// to case.
Files upperCaseNames(const Files& files) {
  Files renamed;
  for (const auto& [name, contents] : files) {
    std::string upper = name;
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    renamed[upper] = contents;
  }
  return renamed;
}

// Changes and returns its own copy, so one example set can serve several runs. An entry of the
// same name is replaced.
Files withFile(Files files, const std::string& name, const std::string& contents) {
  files[name] = contents;
  return files;
}

// parsubst leaves its incomplete new deck behind when it fails.
std::vector<FixtureRun> withFailureLeftovers(std::vector<FixtureRun> runs) {
  // Set here by program, overriding the empty last field of the table, so that a new parsubst run
  // gets it without further care.
  for (FixtureRun& run : runs) {
    if (run.program == "parsubst") run.leftOnFailure = {"tmp"};
  }
  return runs;
}

// The rows are filled by position, in the order of the FixtureRun fields: name, program,
// arguments, input, files, backups, prompts, leftovers. A field inserted in the struct shifts them
// all. Names must be unique, because fixtureRun returns the first match and they become test
// names; other tests also refer to some of them by text.
std::vector<FixtureRun> buildRuns() {
  const Files lineprep = exampleFiles("lineprep", kLineprepFiles);
  const Files transmerge = exampleFiles("transmerge", kTransmergeFiles);
  const Files deck = exampleFiles("deck", kDeckFiles);
  const Files config = exampleFiles("bootedit", {"config.sys"});
  const Files el = exampleFiles("elcompare", {"sample.el"});
  // Puts a file under the backup's name before the run starts; lostFiles accepts that this older
  // content is given up.
  const std::string olderDeck = harness::crlf("an older deck\n");
  // Some rows aim at special cases: "transmerge_in_place" writes over its own input,
  // "elcompare_prompt" first answers with a file that is not there, "elcompare_in_place" starts
  // with its input already named el.cmp, and "bootedit_create" starts in an empty directory.
  return withFailureLeftovers({
      {"lineprep_yes", "lineprep", {}, "Y", lineprep, {}, {}, {}},
      {"lineprep_no", "lineprep", {}, "N", lineprep, {}, {}, {}},
      {"lineprep_plain_yes", "lineprep", {}, "xY", plainLineprep(), {}, {}, {}},
      {"lineprep_unknown_level", "lineprep", {}, "Y", lineprepWithUnknownLevel(), {}, {}, {}},
      {"transmerge_args", "transmerge", {"new.dat", "old.dat", "merged.dat", "table", "1"}, "", transmerge, {}, kTransmergePrompts, {}},
      {"transmerge_prompts", "transmerge", {}, "new.dat\nold.dat\nmerged.dat\ntable\n1", transmerge, {}, kTransmergePrompts, {}},
      {"transmerge_in_place", "transmerge", {"new.dat", "old.dat", "new.dat", "table", "1"}, "", transmerge, {}, kTransmergePrompts, {}},
      {"mixsurvey", "mixsurvey", {}, "", exampleFiles("mixsurvey", {"ing11"}), {}, {}, {}},
      {"mixsurvey_unix_lines", "mixsurvey", {}, "", {{"ing11", unixLines(exampleFiles("mixsurvey", {"ing11"}).at("ing11"))}}, {}, {}, {}},
      {"ratios", "ratios", {}, "", exampleFiles("ratios", {"ing11.hf", "parvals"}), {}, {}, {}},
      {"ratios_difference", "ratios", {"d"}, "", exampleFiles("ratios", {"ing11.hf", "parvals"}), {}, {}, {}},
      {"parsubst_two_blocks", "parsubst", {"2"}, "", deck, kDeckBackup, {}, {}},
      {"parsubst_old_backup", "parsubst", {}, "", withFile(deck, "ing11.bak", olderDeck), kDeckBackup, {}, {}},
      {"parsubst_upper_case", "parsubst", {"2"}, "", upperCaseNames(deck), {{"ING11", "ing11.bak"}}, {}, {}},
      {"eavshift_argument", "eavshift", {"1.5"}, "", deck, kDeckBackup, {}, {}},
      {"eavshift_prompt", "eavshift", {}, "-0.25\n", withFile(deck, "ing11.bak", olderDeck), kDeckBackup, {}, {}},
      {"bootedit_raise", "bootedit", {"FILES=30", "/P"}, "", config, {}, {}, {}},
      {"bootedit_append_restart", "bootedit", {"LASTDRIVE=Z", "/R"}, "x\x03", config, {}, {}, {}},
      {"bootedit_unchanged", "bootedit", {"FILES=15"}, "", config, {}, {}, {}},
      {"bootedit_upper_case", "bootedit", {"FILES=30"}, "", upperCaseNames(config), {}, {}, {}},
      {"bootedit_create", "bootedit", {"FILES=30"}, "", {}, {}, {}, {}},
      {"elcompare_argument", "elcompare", {"sample.el"}, "", el, {}, kElcomparePrompts, {}},
      {"elcompare_prompt", "elcompare", {}, "missing.el\nsample.el\n", el, {}, kElcomparePrompts, {}},
      {"elcompare_in_place", "elcompare", {"el.cmp"}, "", {{"el.cmp", el.at("sample.el")}}, {}, kElcomparePrompts, {}},
  });
}

}  // namespace

const std::vector<FixtureRun>& fixtureRuns() {
  // Built on the first call and kept until the program ends, so references handed out by
  // fixtureRun stay valid. If building throws, the next call tries again.
  static const std::vector<FixtureRun> runs = buildRuns();
  return runs;
}

const FixtureRun& fixtureRun(const std::string& name) {
  for (const FixtureRun& run : fixtureRuns()) {
    if (run.name == name) return run;
  }
  // A mistyped name in a test ends here with an exception instead of silently testing nothing.
  throw std::runtime_error("no fixture run " + name);
}

std::vector<std::string> fixtureRunNames() {
  std::vector<std::string> names;
  for (const FixtureRun& run : fixtureRuns()) names.push_back(run.name);
  return names;
}

}  // namespace faults
