// bootedit end to end: the temporary directory stands for the root of drive
// C, so config.sys and tmp.$$$ live in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

using harness::crlf;
namespace fs = std::filesystem;

namespace {

// Runs the bootedit program on prepared directories and compares its output, its exit code and the
// files left behind with exact expected values. Most tests are tables of cases: a parameterised
// fixture hands each row to one test body, which passes it to harness::run. The message constants
// here are shared by all the tables and are joined in the order the program writes them, closing
// message first and restart prompt after it. The Ctrl-Break test starts the program itself through
// fork and pipes, because it has to send a signal while the program is waiting.
const std::string kChanged = "\nINSTALLATION COMPLETED.\nFile \"C:\\CONFIG.SYS\" is changed.\n";
const std::string kBoth = "\nINSTALLATION COMPLETED.\nFiles \"C:\\CONFIG.SYS\" and \"C:\\AUTOEXEC.BAT\" are changed.\n";
// Expected with /P when CONFIG.SYS already meets the request, so only the batch file counts as
// changed.
const std::string kAutoexec = "\nINSTALLATION COMPLETED.\nFile \"C:\\AUTOEXEC.BAT\" is changed.\n";
const std::string kUnchanged = "\nINSTALLATION COMPLETED.\n";
// Expected output and also a marker: the Ctrl-Break test reads until this whole text has arrived
// before it sends the signal.
const std::string kPrompt =
    "Take any diskette out from the drive A:\n"
    "and press <Ctrl>, <Alt> and <Del> together to reboot\n"
    "or <Ctrl> and <C> to stop\n";
// The \a is a bell byte that belongs to the expected output, between the closing quote and the
// line end.
const std::string kCannotChange = "BOOTEDIT: Unable to change \"C:\\CONFIG.SYS\"\a\n";
const std::string kCannotCreate = "BOOTEDIT: Unable to create \"C:\\CONFIG.SYS\"\a\n";

// The count line is in lower case and stands between two others, so a replacement shows both its
// place and its upper case: files=20 becomes FILES=30 on the second line.
const std::string kConfig = crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nfiles=20\nSHELL=C:\\COMMAND.COM /P\n");

// One run on a CONFIG.SYS; `after` empty means the file must stay byte for
// byte as it was, with the silent end.
struct ContentCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters and digits.
  const char* name;
  std::string configLine;
  std::optional<std::string> before;  // absent: no CONFIG.SYS
  std::optional<std::string> after;
};

const std::string kNinety = "device=c:\\" + std::string(80, 'x');  // 90 characters
// 10 + 70 = 80 characters in upper case: what is left of kNinety after the cut.
const std::string kNinetyCut = "DEVICE=C:\\" + std::string(70, 'X');  // as installed
// 10 + 290 = 300 characters before the line end; the line must come back unbroken, with the new
// line after it.
const std::string kLongLine = "DEVICE=C:\\" + std::string(290, 'L');

// Some numbers are chosen to expose one wrong comparison. 300 and 44 are equal in eight bits (300
// - 256 = 44), yet 44 must be replaced; 260 would shrink to 4 and lose against 40, yet it must
// stay. A request without a readable count asks for 25, so BUFFERS=25 is kept while FILES=24 is
// replaced by the request as typed. In the Ctrl-Z row the literal is split after \x1a because the
// D of DEVICE is a hexadecimal digit and would be taken into the escape.
const ContentCase kContentCases[] = {
    {"MissingFileIsCreated", "FILES=30", std::nullopt, crlf("FILES=30\n")},
    {"EmptyFileGetsTheLine", "files=30", "", crlf("FILES=30\n")},
    {"SmallerCountReplacedInPlace", "FILES=30", kConfig,
     crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nFILES=30\nSHELL=C:\\COMMAND.COM /P\n")},
    {"LargerCountKeepsTheFile", "FILES=30", crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nfiles=40\n"), std::nullopt},
    {"EqualCountKeepsTheFile", "FILES=30", crlf("FILES=30\n"), std::nullopt},
    {"EverySmallerLineReplaced", "FILES=30", crlf("FILES=10\nBREAK=ON\nFiles = 5 ; old\n"),
     crlf("FILES=30\nBREAK=ON\nFILES=30\n")},
    {"LargeCountAfterAReplacementKeepsTheFile", "FILES=30", crlf("files=10\nBREAK=ON\nFILES=50\n"), std::nullopt},
    {"NoMatchAppendsTheLine", "FILES=30", crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nBREAK=ON\n"),
     crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nBREAK=ON\nFILES=30\n")},
    {"RemLineIsNoFilesLine", "FILES=30", crlf("REM FILES=10\n"), crlf("REM FILES=10\nFILES=30\n")},
    {"RemTabLineIsNoFilesLine", "FILES=30", crlf("REM\tFILES=10\n"), crlf("REM\tFILES=10\nFILES=30\n")},
    {"FilesInsideAPathIsKept", "FILES=30", crlf("DEVICE=C:\\PROFILES\\X.SYS\n"),
     crlf("DEVICE=C:\\PROFILES\\X.SYS\nFILES=30\n")},
    {"FilesHighIsAnotherKeyword", "FILES=30", crlf("FILESHIGH=10\n"), crlf("FILESHIGH=10\nFILES=30\n")},
    {"BuffersHighIsAnotherKeyword", "BUFFERS=30", crlf("BUFFERSHIGH=5\n"), crlf("BUFFERSHIGH=5\nBUFFERS=30\n")},
    {"LeadingBlanksAndTabsBeforeTheKeyword", "FILES=30", crlf(" \tfiles=10\n"), crlf("FILES=30\n")},
    {"CountWithoutEqualsSign", "FILES=30", crlf("FILES 40\n"), std::nullopt},
    {"KeywordWithoutNumberReplaced", "FILES=30", crlf("FILES=\n"), crlf("FILES=30\n")},
    {"CountsComparedWholeNotAsEightBits", "FILES=300", crlf("FILES=44\n"), crlf("FILES=300\n")},
    {"LargeFoundCountComparedWhole", "FILES=40", crlf("files=260\n"), std::nullopt},
    {"UnreadableBuffersCountReplaced", "BUFFERS=30,0", crlf("BUFFERS=20,0\n"), crlf("BUFFERS=30,0\n")},
    {"UnreadableRequestAsksFor25", "BUFFERS=30,0", crlf("BUFFERS=25\n"), std::nullopt},
    {"EmptyRequestAsksFor25", "FILES=", crlf("FILES=24\n"), crlf("FILES=\n")},
    {"PlainLineFoundInsideALineIgnoringCase", "device=c:\\x.sys", crlf("Device=C:\\X.SYS /Q\n"), std::nullopt},
    {"PlainLineAppendedInUpperCase", "device=c:\\x.sys", crlf("break=on\n"), crlf("break=on\nDEVICE=C:\\X.SYS\n")},
    {"PlainLineInRemLineDoesNotCount", "device=c:\\x.sys", crlf("REM DEVICE=C:\\X.SYS\nrem device=c:\\x.sys\n"),
     crlf("REM DEVICE=C:\\X.SYS\nrem device=c:\\x.sys\nDEVICE=C:\\X.SYS\n")},
    {"PlainLineNamingBuffersReplacesNothing", "DEVICE=C:\\BUFFERS.SYS", crlf("BUFFERS=10\n"),
     crlf("BUFFERS=10\nDEVICE=C:\\BUFFERS.SYS\n")},
    {"LongArgumentCutTo80", kNinety, crlf("BREAK=ON\n"), crlf("BREAK=ON\n" + kNinetyCut + "\n")},
    {"LongArgumentSearchedCutTo80", kNinety, crlf(kNinetyCut + "YY\n"), std::nullopt},
    {"CtrlZEndsTheCopy", "FILES=30", "files=10\r\nBREAK=ON\x1a" "DEVICE=C:\\X.SYS\r\n", crlf("FILES=30\nBREAK=ON\n")},
    // The copy keeps the line ends of the file it replaces; a file without
    // any line end has none to keep and gets CR LF, as a new file does.
    {"UnixLineEndsStayLf", "FILES=30", "files=10\nBREAK=ON", "FILES=30\nBREAK=ON\n"},
    {"UnixFileGetsTheLineWithLf", "FILES=30", "BREAK=ON\n", "BREAK=ON\nFILES=30\n"},
    {"FileWithoutLineEndGetsCrLf", "FILES=30", "BREAK=ON", crlf("BREAK=ON\nFILES=30\n")},
    {"LoneLfInsideADosLineIsKept", "FILES=30", "A\nB\r\nfiles=1\r\n", "A\nB\r\nFILES=30\r\n"},
    {"LongLinesAreCopiedWhole", "FILES=30", crlf(kLongLine + "\n"), crlf(kLongLine + "\nFILES=30\n")},
};

// GoogleTest finds this overload through the parameter's type, so it must stay in the same
// namespace as the struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; the base class supplies GetParam() and runs the test body once per table row.
class BooteditContent : public ::testing::TestWithParam<ContentCase> {};

// One run per row without options, so no prompt appears and standard input can stay empty. The
// row's `after` decides both the expected message and the expected contents.
TEST_P(BooteditContent, LeavesTheExpectedConfigSys) {
  const ContentCase& c = GetParam();
  harness::Files files;
  // An absent `before` leaves the map empty and the program starts without CONFIG.SYS; an empty
  // string gives a file of zero bytes, which is a different case.
  if (c.before) files["config.sys"] = *c.before;
  const auto result = harness::run({"bootedit", {c.configLine}, "", files});
  EXPECT_EQ(result.output, c.after ? kChanged : kUnchanged);
  EXPECT_EQ(result.exitCode, 0);
  // A row needs at least one of `before` and `after`: with `after` absent, the old contents are
  // dereferenced as the expected ones.
  const harness::Files expected = {{"config.sys", c.after ? *c.after : *c.before}};
  EXPECT_EQ(result.files, expected);  // no tmp.$$$ left behind
}

// The lambda turns the row's name into the test's suffix, as in
// Cases/BooteditContent.LeavesTheExpectedConfigSys/EmptyFileGetsTheLine, so that one row can be
// chosen with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, BooteditContent, ::testing::ValuesIn(kContentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Exit code 1 sets this run apart from a satisfied request, which also leaves the file alone but
// ends with 0.
TEST(Bootedit, NoArgumentGivesTheUsage) {
  const auto result = harness::run({"bootedit", {}, "", {{"config.sys", kConfig}}});
  EXPECT_EQ(result.output,
            "Usage: BOOTEDIT <config_string> [ /R][/P]\n"
            "where <config_string> is a string that you want to be inserted into\n"
            "the CONFIG.SYS file;\n"
            "option /R is used if you want to reboot the system after execution;\n"
            "option /P is used in a batch file if AUTOEXEC.BAT was modified.\n");
  EXPECT_EQ(result.exitCode, 1);
  // The extra parentheses are needed: the preprocessor does not group by braces and would split
  // the initialiser at its comma into more macro arguments.
  EXPECT_EQ(result.files, (harness::Files{{"config.sys", kConfig}}));
}

// Closing messages and the restart prompt for each option form.
struct OptionCase {
  const char* name;
  // The whole command line after the program name, with the configuration line first and the
  // options behind it.
  std::vector<std::string> args;
  std::string before;
  std::string output;
};

// 40 is at least the 30 that the option rows ask for, so the request is already met.
const std::string kSatisfies = crlf("FILES=40\n");

// /P counts in any word holding the letter, with or without a slash, while R needs its slash.
// Words after the third are ignored: in FILES=30 /R /Q /P the /P is the fourth, so the message
// names CONFIG.SYS alone. With the request already met, /R by itself gives no prompt, but /P
// together with /R does, because AUTOEXEC.BAT is then reported as changed.
const OptionCase kOptionCases[] = {
    {"PChanged", {"FILES=30", "/P"}, kConfig, kBoth},
    {"PSatisfied", {"FILES=30", "/p"}, kSatisfies, kAutoexec},
    {"OneWordRP", {"FILES=30", "/r/p"}, kConfig, kBoth + kPrompt},
    {"TwoWordsRP", {"FILES=30", "/R", "/P"}, kConfig, kBoth + kPrompt},
    {"PRSatisfiedStillPrompts", {"FILES=30", "/P", "/R"}, kSatisfies, kAutoexec + kPrompt},
    {"RSatisfiedEndsSilently", {"FILES=30", "/R"}, kSatisfies, kUnchanged},
    {"RChanged", {"FILES=30", "/R"}, kConfig, kChanged + kPrompt},
    {"AnyWordHoldingPCounts", {"FILES=30", "XP"}, kConfig, kBoth},
    {"FourthArgumentIgnored", {"FILES=30", "/R", "/Q", "/P"}, kConfig, kChanged + kPrompt},
    {"RWithoutSlashIsNoRestart", {"FILES=30", "R"}, kConfig, kChanged},
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class BooteditOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(BooteditOptions, WritesTheClosingMessages) {
  const OptionCase& c = GetParam();
  // The x must be ignored and the Ctrl-C (\x03) ends the prompt. Rows without a prompt get the
  // same input, which must not alter their output.
  const auto result = harness::run({"bootedit", c.args, "x\x03", {{"config.sys", c.before}}});
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BooteditOptions, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first input is built in pieces. The length 6 covers a, b, CR, LF, \x01 and \x1b; the NUL is
// added as a string of its own, since a plain literal would end there; and \x03 is cut off from
// "after" because the a would count as a hexadecimal digit. The other two inputs hold no Ctrl-C
// and so test the end of input.
TEST(Bootedit, RestartPromptWaitsForCtrlCAndIgnoresOtherKeys) {
  // Letters, Enter, a NUL (first byte of a function key) and other control
  // keys are ignored; Ctrl-C, or the end of input, ends the run normally.
  for (const std::string& input : {std::string("ab\r\n\x01\x1b", 6) + std::string(1, '\0') + "\x03" "after",
                                  std::string("abc\r\n"), std::string()}) {
    const auto result = harness::run({"bootedit", {"FILES=30", "/R"}, input, {{"config.sys", kConfig}}});
    EXPECT_EQ(result.output, kChanged + kPrompt);
    EXPECT_EQ(result.exitCode, 0);
    // The new file must be in place however the prompt ends, since the change is made before the
    // prompt appears.
    EXPECT_EQ(result.files.at("config.sys"), crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nFILES=30\nSHELL=C:\\COMMAND.COM /P\n"));
  }
}

// Ctrl-Break (SIGINT) while the restart prompt waits: "^C", exit code 255,
// and the file already installed stays installed. Standard input stays open
// so that the program is still waiting when the signal arrives.
TEST(Bootedit, CtrlBreakAtTheRestartPromptEndsWith255) {
  // mkdtemp writes the directory's final name over the six X characters, so this must be a
  // writable array and not a pointer to a literal.
  char pattern[] = "/tmp/bootedit-break-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program is started.
  std::ofstream(dir / "config.sys", std::ios::binary) << kConfig;
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  // Worked out before the fork, so that the child only has to use the finished string.
  const std::string program = harness::programPath("bootedit");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    // The child's copy of the writing end must go: while it is open, standard input could never
    // reach its end inside the child.
    close(input[1]);
    close(output[0]);
    // A pending alarm survives execl, so a program that hangs gets SIGALRM after 60 seconds and
    // the parent's waiting loops can finish.
    alarm(60);
    if (chdir(dir.c_str()) == 0) execl(program.c_str(), program.c_str(), "FILES=30", "/R", static_cast<char*>(nullptr));
    // Reached when chdir or execl fails. _exit skips the exit handlers and buffered output copied
    // from the test process, and 127 cannot be mistaken for the expected 255.
    _exit(127);
  }
  close(input[0]);
  // If the parent kept this writing end open, the reading loops below would never see the end of
  // the output.
  close(output[1]);
  std::string text;
  char chunk[256];
  // A read may return any part of the output, so the search runs over all the text so far; the
  // prompt can be spread over several chunks.
  while (text.find(kPrompt) == std::string::npos) {
    const ssize_t got = read(output[0], chunk, sizeof chunk);
    // An early end of output leaves the loop as well; the comparison of the text further down then
    // reports what was missing.
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  // Repeated until the program ends, in case the first signal arrives just
  // before the program starts waiting for a key.
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is running. At one signal every 20 ms, 200
  // tries take about 4 seconds; after that the loop only waits, and the alarm set in the child
  // bounds the wait.
  for (int tries = 0; waitpid(pid, &status, WNOHANG) == 0; ++tries) {
    if (tries < 200) kill(pid, SIGINT);
    usleep(20000);
  }
  // Collects what was written after the prompt. The child has ended and the parent's writing end
  // is closed, so read returns 0 once the pipe is empty.
  for (ssize_t got; (got = read(output[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  // Closed only after the program has ended: an earlier close would end its input, which finishes
  // the prompt normally with exit code 0.
  close(input[1]);
  close(output[0]);
  std::ostringstream after;
  after << std::ifstream(dir / "config.sys", std::ios::binary).rdbuf();
  // Removed before the checks, because a failing ASSERT leaves the function at once and would
  // leave the directory behind.
  fs::remove_all(dir);

  // Exactly one ^C is accepted, even if the loop sent more than one signal.
  EXPECT_EQ(text, kChanged + kPrompt + "^C\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(after.str(), crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nFILES=30\nSHELL=C:\\COMMAND.COM /P\n"));
}

// Existing files are found whatever their case. The result must keep the name CONFIG.SYS, with no
// second config.sys beside it, and the leftover TMP.$$$ must be gone.
TEST(Bootedit, UpperCaseFileNameIsRewrittenUnderItsOwnName) {
  const auto result =
      harness::run({"bootedit", {"FILES=30"}, "", {{"CONFIG.SYS", kConfig}, {"TMP.$$$", "left over\r\n"}}});
  EXPECT_EQ(result.output, kChanged);
  EXPECT_EQ(result.files,
            (harness::Files{
                {"CONFIG.SYS", crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nFILES=30\nSHELL=C:\\COMMAND.COM /P\n")}}));
}

// A leftover C:\TMP.$$$: a run that reads CONFIG.SYS empties and deletes it
// even when nothing changes; a run that creates CONFIG.SYS never touches it.
TEST(Bootedit, LeftoverTemporaryFile) {
  const std::string leftover = "left over\r\n";
  const auto satisfied =
      harness::run({"bootedit", {"FILES=30"}, "", {{"config.sys", kSatisfies}, {"tmp.$$$", leftover}}});
  EXPECT_EQ(satisfied.output, kUnchanged);
  EXPECT_EQ(satisfied.exitCode, 0);
  EXPECT_EQ(satisfied.files, (harness::Files{{"config.sys", kSatisfies}}));

  // Without a CONFIG.SYS there is nothing to copy, so the leftover must survive with its old
  // bytes; /P shows that a created file is reported as changed too.
  const auto created = harness::run({"bootedit", {"FILES=30", "/P"}, "", {{"tmp.$$$", leftover}}});
  EXPECT_EQ(created.output, kBoth);
  EXPECT_EQ(created.exitCode, 0);
  EXPECT_EQ(created.files, (harness::Files{{"config.sys", crlf("FILES=30\n")}, {"tmp.$$$", leftover}}));
}

// Every way found to make the rewrite fail: the old CONFIG.SYS must come
// through each of them byte for byte.
struct FailureCase {
  const char* name;
  std::string configLine;
  // Receives the run's directory and puts into it the files, links or directories that make the
  // rewrite fail.
  std::function<void(const fs::path&)> setup;
  std::string output;
  // Directories are listed as "@dir" and links as "@link:" with their target, so a link left
  // behind or replaced by a plain file shows up as a difference.
  harness::Files files;  // the whole directory afterwards
};

// Gives 300 lines of 26 to 28 bytes: 10 x 26 + 90 x 27 + 200 x 28 = 8290 bytes, against 60 in
// kConfig. That is enough to make a buffered copy write before it is closed.
std::string manyLines() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "DEVICE=C:\\DRIVERS\\D" + std::to_string(i) + ".SYS\r\n";
  return text;
}
const std::string kMany = manyLines();

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this helper; the setup
// function that called it goes on.
void writeConfig(const fs::path& dir, const std::string& contents) {
  std::FILE* file = std::fopen((dir / "config.sys").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(contents.data(), 1, contents.size(), file);
  std::fclose(file);
}

// In the CreateFails row config.sys is a link into a directory that does not exist: there is no
// file to read, and creating one fails too, hence the other message. The remaining rows spoil
// either CONFIG.SYS itself or the temporary file.
const FailureCase kFailureCases[] = {
    {"ConfigIsADirectory", "FILES=30", [](const fs::path& d) { fs::create_directory(d / "config.sys"); },
     kCannotChange, {{"config.sys", "@dir"}}},
    {"ConfigIsADevice", "FILES=30", [](const fs::path& d) { fs::create_symlink("/dev/full", d / "config.sys"); },
     kCannotChange, {{"config.sys", "@link:/dev/full"}}},
    {"CreateFails", "FILES=30",
     [](const fs::path& d) { fs::create_symlink("nodir/config.sys", d / "config.sys"); }, kCannotCreate,
     {{"config.sys", "@link:nodir/config.sys"}}},
    {"WriteFailsAtClose", "FILES=30",
     [](const fs::path& d) {
       writeConfig(d, kConfig);
       // /dev/full can be opened, but writing to it fails for lack of space. The 60 bytes of
       // kConfig fit in an output buffer, so the error appears only when that is flushed at the
       // close.
       fs::create_symlink("/dev/full", d / "tmp.$$$");
     },
     kCannotChange, {{"config.sys", kConfig}}},
    {"WriteFailsDuringTheCopy", "FILES=30",
     [](const fs::path& d) {
       writeConfig(d, kMany);
       fs::create_symlink("/dev/full", d / "tmp.$$$");
     },
     kCannotChange, {{"config.sys", kMany}}},
    {"TemporaryIsADeviceThatSwallowsTheCopy", "FILES=30",
     [](const fs::path& d) {
       writeConfig(d, kConfig);
       // /dev/null accepts every write and drops it, so no call reports an error; installing the
       // result would lose the configuration.
       fs::create_symlink("/dev/null", d / "tmp.$$$");
     },
     kCannotChange, {{"config.sys", kConfig}}},
    {"TemporaryIsALinkToConfig", "FILES=30",
     [](const fs::path& d) {
       writeConfig(d, kConfig);
       // Opening this link for writing would empty the very file that is being read.
       fs::create_symlink("config.sys", d / "tmp.$$$");
     },
     kCannotChange, {{"config.sys", kConfig}}},
    {"TemporaryIsAHardLinkToConfig", "FILES=30",
     [](const fs::path& d) {
       writeConfig(d, kConfig);
       // A hard link is no symbolic link; only the identity of the two files shows that they are
       // the same.
       fs::create_hard_link(d / "config.sys", d / "tmp.$$$");
     },
     kCannotChange, {{"config.sys", kConfig}}},
    {"TemporaryIsADirectory", "FILES=30",
     [](const fs::path& d) {
       writeConfig(d, kConfig);
       fs::create_directory(d / "tmp.$$$");
     },
     kCannotChange, {{"config.sys", kConfig}, {"tmp.$$$", "@dir"}}},
    {"TemporaryLinkToAnotherFile", "FILES=30",
     [](const fs::path& d) {
       writeConfig(d, kConfig);
       std::FILE* other = std::fopen((d / "other.txt").c_str(), "wb");
       std::fputs("keep me\r\n", other);
       std::fclose(other);
       // The link itself must be gone afterwards, while the file it points to keeps its text.
       fs::create_symlink("other.txt", d / "tmp.$$$");
     },
     kCannotChange, {{"config.sys", kConfig}, {"other.txt", "keep me\r\n"}}},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BooteditFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BooteditFailure, KeepsTheOldConfigSys) {
  const FailureCase& c = GetParam();
  // /R is given, yet no expected output holds the prompt: a failed change must end the run before
  // any restart is offered.
  const auto result = harness::run({"bootedit", {c.configLine, "/R"}, "\x03", {}, c.setup});
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.files, c.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, BooteditFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The new config.sys is synced before it takes the old one's place. A file
// system that cannot sync (EINVAL, as for some special file systems) still
// gets the change; a sync that fails (EIO) leaves the old file and no
// tmp.$$$.
TEST(BooteditSync, AFileSystemThatCannotSyncIsAcceptedAFailedSyncIsNot) {
  const struct {
    int err;
    std::string output;
    std::string config;
  } cases[] = {
      {EINVAL, kChanged, crlf("DEVICE=C:\\DOS\\HIMEM.SYS\nFILES=30\nSHELL=C:\\COMMAND.COM /P\n")},
      {EIO, kCannotChange, kConfig},
  };
  for (const auto& c : cases) {
    // The nullptr stands for the setup function, which is not needed here; the last argument makes
    // the first fsync of the run fail with the row's error number.
    const auto result = harness::run(
        {"bootedit", {"FILES=30"}, "", {{"config.sys", kConfig}}, nullptr,
         harness::faultShim({"FAULT_MODE=fail", "FAULT_CALL=fsync", "FAULT_AT=1", "FAULT_ERRNO=" + std::to_string(c.err)})});
    // The error number is added to the failure message because both rows run inside a single test
    // and have no names.
    EXPECT_EQ(result.output, c.output) << c.err;
    EXPECT_EQ(result.files, (harness::Files{{"config.sys", c.config}})) << c.err;
  }
}

}  // namespace
