// The console: command-line words, single keys, number tokens, interruption
// and the run-time fault message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "harness.h"

namespace {

// Checks the shared console functions: argument words directly, and in death-test children
// whatever reads prepared input or ends the process. initWith starts the console with a made-up
// command line, the program name first. In the children that read input, feedStandardInput comes
// before it and puts a filled pipe in place of standard input. The last test instead starts a real
// program and interrupts it at its prompt.
void initWith(std::vector<std::string> args) {
  std::vector<char*> argv;
  static std::string name = "prog";
  argv.push_back(name.data());
  for (auto& a : args) argv.push_back(a.data());
  common::initConsole(static_cast<int>(argv.size()), argv.data(), common::InterruptStyle::Silent);
}

// Puts `bytes` on standard input of the current (death-test child) process.
void feedStandardInput(const std::string& bytes) {
  // Everything is written before anyone reads, so the bytes must fit into the pipe's buffer. Exit
  // code 99 keeps a failed preparation apart from the codes the tests expect.
  int fds[2];
  if (::pipe(fds) != 0) ::_exit(99);
  if (::write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ::_exit(99);
  ::close(fds[1]);
  ::dup2(fds[0], 0);
}

// Three arguments give four words: "two  words" fills places 2 and 3, which moves "third" to 4.
// Place 0 and places past the end give an empty string.
TEST(CommandArgument, WordsAreSplitAtBlanksAndTabs) {
  initWith({"first", "two  words", "\tthird"});
  EXPECT_EQ(common::commandArgument(1), "first");
  EXPECT_EQ(common::commandArgument(2), "two");
  EXPECT_EQ(common::commandArgument(3), "words");
  EXPECT_EQ(common::commandArgument(4), "third");
  EXPECT_EQ(common::commandArgument(5), "");
  EXPECT_EQ(common::commandArgument(0), "");
}

// A failed check in the child would not reach the parent, so the results are gathered in ok and
// returned as the exit code. The token -1.5e1 reads as -15; .5x gives 0 with kIoBadNumber; the
// next read finds only the end of input and gives 0 without an error.
TEST(ConsoleDeathTest, KeysLinesAndTokensFromAPipe) {
  EXPECT_EXIT(
      {
        feedStandardInput("ab\r\nline one\rline two\nx\x03y\n  -1.5e1 rest\n.5x\n");
        initWith({});
        bool ok = common::consoleReadKey() == 'a' && common::consoleReadKey() == 'b';
        ok = ok && common::consoleReadLine() == "";  // the CR LF after b
        ok = ok && common::consoleReadLine() == "line one";
        ok = ok && common::consoleReadLine() == "line two";
        ok = ok && common::consoleReadKey() == 'x' && common::consoleReadKey() == 3;
        common::consoleSkipLine();
        ok = ok && common::consoleReadNumberToken(common::RealClass::Short) == -15.0L;
        common::consoleSkipLine();
        ok = ok && common::consoleReadNumberToken(common::RealClass::Short) == 0.0L &&
             common::takeIoError() == common::kIoBadNumber;
        ok = ok && common::consoleReadNumberToken(common::RealClass::Short) == 0.0L && common::takeIoError() == 0;
        ok = ok && common::consoleReadKey() == -1;
        common::endRun(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Had the read returned, endRun(0) would give 0; code 255 therefore proves that it ended the run.
TEST(ConsoleDeathTest, EndOfInputAtAKeyIsAnInterruption) {
  EXPECT_EXIT(
      {
        feedStandardInput("");
        initWith({});
        common::consoleReadKeyOrInterrupt();
        common::endRun(0);
      },
      testing::ExitedWithCode(255), "");
}

TEST(ConsoleDeathTest, RuntimeFaultNamesItsPlaceAndExitsWithItsNumber) {
  EXPECT_EXIT(
      {
        common::setFaultLocation("eavshift, line 12");
        common::runtimeFault(205);
      },
      testing::ExitedWithCode(205), "");
}

// SIGINT while a program waits at a prompt ends it with exit code 255.
TEST(Interruption, SigintAtAPromptEndsWith255) {
  int input[2], output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  const std::string program = harness::programPath("elcompare");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::dup2(output[1], 1);
    ::close(input[1]);
    ::close(output[0]);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  std::string seen;
  char buffer[64];
  // The signal must not be sent before the prompt is out, or it could arrive before the program
  // has set up its handling.
  while (seen.find("EL file name: ") == std::string::npos) {
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(input[1]);
  ssize_t got;
  while ((got = ::read(output[0], buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<std::size_t>(got));
  ::close(output[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(seen, "EL file name: ");  // elcompare writes no ^C
}

}  // namespace
