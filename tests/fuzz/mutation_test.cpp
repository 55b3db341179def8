// Every reader gets damaged copies of the example files: the program must
// end with one of its exit codes (0, 1, 255, or a run-time fault 200, 205,
// 207), with nothing on standard error: no crash, no sanitizer report.
//
// FUZZ_ITERATIONS sets the damaged inputs per reader (default below) and
// FUZZ_SEED the seed, for longer runs: scripts/fuzz.sh. A damaged input that
// breaks a rule is kept in FUZZ_ARTIFACTS (default: a temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "fixture_runs.h"
#include "mutator.h"

namespace {

namespace fs = std::filesystem;
using faults::FixtureRun;
using faults::Outcome;

constexpr long kDefaultIterations = 200;
const std::set<int> kExitCodes = {0, 1, 255, 200, 205, 207};


struct Reader {
  std::string name;     // test name
  std::string fixture;  // the fixture run whose file is damaged
  std::string file;     // the file the reader reads
};

const std::vector<Reader> kReaders = {
    {"lineprep_transitions", "lineprep_yes", "trans.lst"},
    {"lineprep_levels", "lineprep_yes", "levels.lst"},
    {"lineprep_parameters", "lineprep_yes", "lineprep.par"},
    {"mixsurvey_ing11", "mixsurvey", "ing11"},
    {"parsubst_ing11", "parsubst_two_blocks", "ing11"},
    {"parsubst_parvals", "parsubst_two_blocks", "parvals"},
    {"eavshift_ing11", "eavshift_argument", "ing11"},
    {"ratios_ing11hf", "ratios", "ing11.hf"},
    {"ratios_parvals", "ratios_difference", "parvals"},
    {"transmerge_new", "transmerge_args", "new.dat"},
    {"transmerge_old", "transmerge_args", "old.dat"},
    {"transmerge_table", "transmerge_args", "table"},
    {"bootedit_config", "bootedit_raise", "config.sys"},
    {"bootedit_config_append", "bootedit_append_restart", "config.sys"},
    {"elcompare_el", "elcompare_argument", "sample.el"},
};

void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

long environmentNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atol(text) : fallback;
}

std::string withoutCR(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Keeps the damaged directory for a rerun by hand.
std::string keepArtifact(const Reader& reader, long iteration, const FixtureRun& run) {
  const char* root = std::getenv("FUZZ_ARTIFACTS");
  const fs::path dir = fs::path(root && *root ? root : fs::temp_directory_path().string()) /
                       ("rcgfuzz-" + reader.name + "-" + std::to_string(iteration));
  fs::create_directories(dir);
  for (const auto& [name, contents] : run.files) std::ofstream(dir / name, std::ios::binary) << contents;
  std::ofstream(dir / "stdin", std::ios::binary) << run.input;
  return dir.string();
}

std::string brokenRule(const Outcome& outcome) {
  if (outcome.signal != 0) return "killed by signal " + std::to_string(outcome.signal);
  if (!outcome.errors.empty()) return "standard error:\n" + outcome.errors.substr(0, 4000);
  if (!kExitCodes.count(outcome.exitCode)) return "exit code " + std::to_string(outcome.exitCode);
  return "";
}

class DamagedInput : public testing::TestWithParam<Reader> {};

TEST_P(DamagedInput, EndsCleanly) {
  const Reader& reader = GetParam();
  const FixtureRun& base = faults::fixtureRun(reader.fixture);
  const long iterations = environmentNumber("FUZZ_ITERATIONS", kDefaultIterations);
  const uint64_t seed = static_cast<uint64_t>(environmentNumber("FUZZ_SEED", 1)) * 1000003u +
                        std::hash<std::string>{}(reader.name);
  fuzz::Mutator mutator(seed);
  const std::string original = base.files.at(reader.file);
  int failures = 0;
  std::map<int, int> exitCodes;
  for (long i = 0; i < iterations && failures < 5; ++i) {
    FixtureRun run = base;
    run.files[reader.file] = mutator.mutate(i % 4 == 3 ? withoutCR(original) : original);
    const Outcome outcome = faults::runPlain(run);
    ++exitCodes[outcome.exitCode];
    const std::string broken = brokenRule(outcome);
    if (broken.empty()) continue;
    ++failures;
    ADD_FAILURE() << reader.name << ", damaged input " << i << " (kept in " << keepArtifact(reader, i, run)
                  << "): " << broken;
  }
  std::cout << reader.name << ": " << iterations << " damaged inputs; exit codes";
  for (const auto& [code, count] : exitCodes) std::cout << " " << code << ":" << count;
  std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(Readers, DamagedInput, testing::ValuesIn(kReaders),
                         [](const testing::TestParamInfo<Reader>& info) { return info.param.name; });

}  // namespace
