// --help, -h, /? and --version of every program: exit code 0, the text on
// standard output, nothing created or changed, nothing read from standard
// input; the rule that they count only as the whole command line; and the
// refusal of a mistyped option, with the words the programs take kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/usage.h"
#include "common/version.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

const fs::path kExamples = fs::path(__FILE__).parent_path().parent_path() / "examples";

// A program with the files an ordinary run would work on, and key lines its
// usage text must hold: the prompts it writes and the files it names.
struct Program {
  const char* name;
  const char* examples;  // folder under examples/
  std::vector<std::string> keyLines;
};

const std::vector<Program> kPrograms = {
    {"lineprep",
     "lineprep",
     {"Usage: lineprep\n", "Question:  \"Convert to LINEMATCH [Y/N]? \"", "  lineprep.par ", "  lineprep.err ",
      "  meta ", "  enlev.dat, trans.dat"}},
    {"transmerge",
     "transmerge",
     {"Usage: transmerge [NEW [OLD [OUTPUT [TABLE [NAMING]]]]]\n", "\"NEW TRANS file name: \"",
      "\"OLD TRANS file name: \"", "\"TRANS output file name: \"", "\"Combined levels table file name: \"",
      "\"Configurations naming: 0 for numbers, 1 for names [0/1]: \""}},
    {"mixsurvey", "mixsurvey", {"Usage: mixsurvey\n", "File read:    ing11 ", "File written: topmix "}},
    {"ratios", "ratios", {"Usage: ratios [D]\n", "ing11.hf, parvals", "  ratios ", "  ratios1 "}},
    {"parsubst", "deck", {"Usage: parsubst [SECOND]\n", "ing11, parvals", "ing11.bak"}},
    {"eavshift", "deck", {"Usage: eavshift [SHIFT]\n", "\"Value to add to all Eav (in 1000 cm-1): \"", "ing11.bak"}},
    {"bootedit", "bootedit", {"Usage: bootedit CONFIG_LINE [/R] [/P]\n", "config.sys", "tmp.$$$"}},
    {"elcompare", "elcompare", {"Usage: elcompare [EL_FILE]\n", "\"EL file name: \"", "el.cmp"}},
};

// Standard input that would steer an ordinary run of any of them: answers,
// file names and keys.
const std::string kInput = "Y\n1.5\nnew.dat\nold.dat\nout.dat\ntable\n1\nsample.el\n";

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

harness::Files exampleFiles(const char* folder) {
  harness::Files files;
  for (const auto& entry : fs::directory_iterator(kExamples / folder)) {
    files[entry.path().filename().string()] = readWhole(entry.path());
  }
  return files;
}

std::string versionLine(const std::string& program) {
  return program + " (rcgtools) " + common::kToolsetVersion + "\n";
}

// Runs the program with `args`, standard input a file of kInput opened here,
// and standard output thrown away; returns how far standard input was read.
// The run must end with `exitCode`.
off_t inputReadBy(const std::string& program, const std::vector<std::string>& args, int exitCode = 0) {
  const fs::path dir = fs::temp_directory_path() / ("rcghelp-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path inputPath = dir / "stdin";
  std::ofstream(inputPath, std::ios::binary) << kInput;
  const int input = ::open(inputPath.c_str(), O_RDONLY);
  std::vector<std::string> words = {harness::programPath(program)};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int output = ::open("/dev/null", O_WRONLY);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const off_t offset = ::lseek(input, 0, SEEK_CUR);
  ::close(input);
  fs::remove_all(dir);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exitCode) << program;
  return offset;
}

TEST(Help, VersionIsSetByTheBuild) {
  // Three numbers joined by points, nothing after them.
  unsigned major = 0, minor = 0, patch = 0;
  char after = 0;
  EXPECT_EQ(std::sscanf(common::kToolsetVersion, "%u.%u.%u%c", &major, &minor, &patch, &after), 3)
      << common::kToolsetVersion;
  EXPECT_STREQ(common::kToolsetName, "rcgtools");
  EXPECT_EQ(common::versionLine("ratios"), versionLine("ratios"));
}

// Every program, every flag: exit code 0, the answer on standard output, and
// the directory holding exactly the example files it started with.
TEST(Help, EveryProgramAnswersEveryFlag) {
  for (const Program& program : kPrograms) {
    const harness::Files files = exampleFiles(program.examples);
    std::string usage;
    for (const std::string flag : {"--help", "-h", "/?", "--version"}) {
      SCOPED_TRACE(std::string(program.name) + " " + flag);
      const harness::Result result = harness::run({program.name, {flag}, kInput, files});
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.files, files);
      if (flag == "--version") {
        EXPECT_EQ(result.output, versionLine(program.name));
      } else if (usage.empty()) {
        usage = result.output;
      } else {
        EXPECT_EQ(result.output, usage);  // the three help flags say the same
      }
    }
    SCOPED_TRACE(program.name);
    for (const std::string& key : program.keyLines) EXPECT_NE(usage.find(key), std::string::npos) << key;
    EXPECT_EQ(usage.find(std::string(program.name) + " --help | -h | /? | --version\n"), usage.find('\n') + 8);
    EXPECT_NE(usage.find("\nExit status: 0 "), std::string::npos);
    EXPECT_NE(usage.find(std::string(program.name) + "(1)"), std::string::npos);
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 79u) << line;
      EXPECT_EQ(line.find_first_of("\r\a"), std::string::npos) << line;
    }
    EXPECT_EQ(usage.back(), '\n');
  }
}

TEST(Help, StandardInputIsNotRead) {
  for (const Program& program : kPrograms) {
    EXPECT_EQ(inputReadBy(program.name, {"--help"}), 0) << program.name;
    EXPECT_EQ(inputReadBy(program.name, {"--version"}), 0) << program.name;
  }
  // The check itself: an ordinary run that asks reads the answer.
  EXPECT_GT(inputReadBy("elcompare", {}), 0);
}

// The command line counts as a request only when, split into words as the
// programs split it (runs of characters of code 32 or below), it is exactly
// one of the four words.
TEST(Help, OnlyTheWholeCommandLineAsks) {
  using common::InfoRequest;
  struct Case {
    std::vector<std::string> args;
    InfoRequest expected;
  };
  const std::vector<Case> cases = {
      {{"--help"}, InfoRequest::Help},
      {{"-h"}, InfoRequest::Help},
      {{"/?"}, InfoRequest::Help},
      {{"--version"}, InfoRequest::Version},
      {{" --help\t"}, InfoRequest::Help},        // blanks around the word are no words
      {{"--version", ""}, InfoRequest::Version},  // nor is an empty argument
      {{}, InfoRequest::None},
      {{"--help", "x"}, InfoRequest::None},
      {{"--help x"}, InfoRequest::None},  // one argument, two words
      {{"x", "--help"}, InfoRequest::None},
      {{"-h", "-h"}, InfoRequest::None},
      {{"--HELP"}, InfoRequest::None},
      {{"-H"}, InfoRequest::None},
      {{"/h"}, InfoRequest::None},
      {{"-help"}, InfoRequest::None},
      {{"--help="}, InfoRequest::None},
      {{"--versions"}, InfoRequest::None},
      {{"/?x"}, InfoRequest::None},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"program"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    EXPECT_EQ(common::infoRequest(static_cast<int>(argv.size()), argv.data()), c.expected)
        << ::testing::PrintToString(c.args);
  }
}

// With a further word the flags keep their ordinary meaning.
TEST(Help, FlagsWithMoreWordsAreOrdinaryRuns) {
  struct Case {
    const char* name;
    harness::Run run;
    std::string output;
    int exitCode;
    harness::Files files;
  };
  const std::string installed = "\nINSTALLATION COMPLETED.\nFile \"C:\\CONFIG.SYS\" is changed.\n";
  const std::string el = harness::crlf("short line\n");
  const std::vector<Case> cases = {
      {"bootedit installs --HELP", {"bootedit", {"--help", "x"}, kInput, {}}, installed, 0,
       {{"config.sys", harness::crlf("--HELP\n")}}},
      {"one argument of two words", {"bootedit", {"--help x"}, kInput, {}}, installed, 0,
       {{"config.sys", harness::crlf("--HELP\n")}}},
      {"bootedit adds --VERSION", {"bootedit", {"--version", "/p"}, "", {{"config.sys", "FILES=30\r\n"}}},
       "\nINSTALLATION COMPLETED.\nFiles \"C:\\CONFIG.SYS\" and \"C:\\AUTOEXEC.BAT\" are changed.\n", 0,
       {{"config.sys", harness::crlf("FILES=30\n--VERSION\n")}}},
      {"transmerge takes --version for the NEW TRANS file", {"transmerge", {"--version", "x"}, "", {}},
       "NEW TRANS file name: ", 0, {}},
      {"elcompare reads an EL file named -h", {"elcompare", {"-h", "x"}, "", {{"-h", el}}}, "Ok.\n", 0,
       {{"-h", el}, {"el.cmp", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::Result result = harness::run(c.run);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.files, c.files);
  }
}

std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  return argv;
}

// The rule on its own: which first word is a mistyped option, for a program
// that takes words and for one that takes none.
TEST(MistypedOption, FirstWordRule) {
  using common::Arguments;
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> forWords;  // what a program taking words refuses
    std::optional<std::string> forNone;   // what lineprep and mixsurvey refuse
  };
  constexpr std::nullopt_t none = std::nullopt;
  const std::vector<Case> cases = {
      {{}, none, none},
      {{"--helpp"}, "--helpp", "--helpp"},
      {{"--verbose", "x"}, "--verbose", "--verbose"},
      {{"--"}, "--", "--"},
      {{"--HELP"}, "--HELP", "--HELP"},
      {{"--help="}, "--help=", "--help="},
      {{" --x\t"}, "--x", "--x"},          // split at blanks as the programs split
      {{"--x y"}, "--x", "--x"},            // one argument, two words
      {{"-v"}, none, "-v"},                 // ratios -d, eavshift -1.5, parsubst -v
      {{"-"}, none, "-"},
      {{"-h", "x"}, none, "-h"},
      {{"--help", "x"}, none, "--help"},    // bootedit installs --HELP
      {{"--version", "x"}, none, "--version"},
      {{"x", "--helpp"}, none, none},       // only the first word counts
      {{"/D"}, none, none},
      {{"./--x"}, none, none},
      {{"--help"}, none, none},             // the answers themselves
      {{"--version"}, none, none},
      {{"-h"}, none, none},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"program"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv = argvOf(words);
    const int argc = static_cast<int>(argv.size());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(common::mistypedOption(argc, argv.data(), Arguments::Words), c.forWords);
    EXPECT_EQ(common::mistypedOption(argc, argv.data(), Arguments::None), c.forNone);
  }
  // A word longer than a text is named by its first 255 characters.
  std::vector<std::string> words = {"program", "--" + std::string(300, 'x')};
  std::vector<char*> argv = argvOf(words);
  EXPECT_EQ(common::mistypedOption(2, argv.data(), Arguments::Words), "--" + std::string(253, 'x'));
}

// Every program refuses a mistyped option with one line and exit code 1
// before it reads or writes anything: its files stay as they were and
// standard input is not touched.
TEST(MistypedOption, RefusedBeforeAnythingIsReadOrWritten) {
  struct Case {
    const char* program;
    const char* examples;
    std::vector<std::string> args;
    std::string word;
  };
  // elcompare's case has a file of the refused name beside sample.el.
  const std::vector<Case> cases = {
      {"lineprep", "lineprep", {"-v"}, "-v"},
      {"lineprep", "lineprep", {"--help", "x"}, "--help"},
      {"mixsurvey", "mixsurvey", {"-x"}, "-x"},
      {"mixsurvey", "mixsurvey", {"--"}, "--"},
      {"transmerge", "transmerge", {"--new", "new.dat", "old.dat", "out.dat", "table", "1"}, "--new"},
      {"ratios", "ratios", {"--diff"}, "--diff"},
      {"parsubst", "deck", {"--second"}, "--second"},
      {"eavshift", "deck", {"--1.5"}, "--1.5"},
      {"bootedit", "bootedit", {"--helpp"}, "--helpp"},
      {"bootedit", "bootedit", {"--files=30 /p"}, "--files=30"},
      {"elcompare", "elcompare", {"--sample.el"}, "--sample.el"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + ::testing::PrintToString(c.args));
    harness::Files files = exampleFiles(c.examples);
    if (files.count("sample.el")) files["--sample.el"] = files["sample.el"];
    const harness::Result result = harness::run({c.program, c.args, kInput, files});
    EXPECT_EQ(result.output, "Unknown option \"" + c.word + "\"; see \"" + c.program + " --help\".\a\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.files, files);
    EXPECT_EQ(inputReadBy(c.program, c.args, 1), 0);
  }
  // The usage text of each says so (in words that may run over lines).
  for (const Program& program : kPrograms) {
    std::istringstream help(harness::run({program.name, {"--help"}, "", {}}).output);
    std::string words;
    for (std::string word; help >> word;) words += word + " ";
    EXPECT_NE(words.find(" refused as a mistyped option "), std::string::npos) << program.name;
  }
}

// The words the programs take today, which begin with "-" or "/", keep their
// meaning: each run leaves the same files as the same request spelt
// without them, and a file whose name begins with "--" is reached as ./--.
TEST(MistypedOption, WordsTakenTodayKeepTheirMeaning) {
  struct Case {
    const char* name;
    harness::Run run;
    harness::Run reference;
    const char* compared;  // the output file the two runs must agree on
  };
  const harness::Files deck = exampleFiles("deck");
  const harness::Files ratios = exampleFiles("ratios");
  harness::Files el = exampleFiles("elcompare");
  el["--sample.el"] = el["sample.el"];
  harness::Files merge = exampleFiles("transmerge");
  merge["-new.dat"] = merge["new.dat"];
  const std::vector<Case> cases = {
      {"ratios -d is the difference option", {"ratios", {"-d"}, "", ratios}, {"ratios", {"d"}, "", ratios},
       "ratios"},
      {"ratios /D is the difference option", {"ratios", {"/D"}, "", ratios}, {"ratios", {"d"}, "", ratios},
       "ratios"},
      {"eavshift takes a negative shift", {"eavshift", {"-0.25"}, "", deck}, {"eavshift", {}, "-0.25\n", deck},
       "ing11"},
      {"parsubst takes -x for its second pass", {"parsubst", {"-x"}, "", deck}, {"parsubst", {"2"}, "", deck},
       "ing11"},
      {"elcompare reads ./--sample.el", {"elcompare", {"./--sample.el"}, "", el},
       {"elcompare", {"sample.el"}, "", el}, "el.cmp"},
      {"transmerge reads -new.dat", {"transmerge", {"-new.dat", "old.dat", "out.dat", "table", "1"}, "", merge},
       {"transmerge", {"new.dat", "old.dat", "out.dat", "table", "1"}, "", merge}, "out.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::Result result = harness::run(c.run);
    const harness::Result reference = harness::run(c.reference);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(reference.exitCode, 0);
    EXPECT_EQ(result.output.find("Unknown option"), std::string::npos) << result.output;
    ASSERT_TRUE(result.files.count(c.compared));
    EXPECT_EQ(result.files.at(c.compared), reference.files.at(c.compared));
    EXPECT_NE(result.files.at(c.compared), c.run.files.count(c.compared) ? c.run.files.at(c.compared) : "");
  }
}

}  // namespace
