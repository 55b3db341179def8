// The progress line: what reaches a terminal on standard error, when, and
// that it is erased before console output and on every way out of a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/progress.h"

namespace {

constexpr uint64_t kSecond = 1'000'000'000;
const std::string kStage = "lineprep: analysing transitions";

uint64_t fakeNow = 0;
int clockReads = 0;
uint64_t fakeClock() {
  ++clockReads;
  return fakeNow;
}

// Drawing a line and erasing it: back to the line start, clear to its end.
std::string line(const std::string& text) { return "\r" + text + "\033[K"; }
const std::string kErased = "\r\033[K";

// A pseudo-terminal in raw mode (bytes pass unchanged) as standard error,
// and the fake clock.
class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    termios mode;
    ::tcgetattr(slave_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave_, TCSANOW, &mode);
    setColumns(80);
    savedErr_ = ::dup(2);
    savedOut_ = ::dup(1);
    ::dup2(slave_, 2);
    fakeNow = 0;
    clockReads = 0;
    common::setProgressClockForTest(fakeClock);
  }
  void TearDown() override {
    common::progressEnd();
    restoreStandardFiles();
    common::setProgressClockForTest(nullptr);
    ::close(slave_);
    ::close(master_);
  }
  void restoreStandardFiles() {
    ::dup2(savedErr_, 2);
    ::dup2(savedOut_, 1);
  }
  void setColumns(unsigned short columns) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    ::ioctl(slave_, TIOCSWINSZ, &size);
  }
  // Everything the terminal received so far.
  std::string screenBytes() {
    std::string bytes;
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  void at(double seconds, uint64_t done) {
    fakeNow = static_cast<uint64_t>(seconds * kSecond);
    common::progressUpdate(done);
  }
  int master_ = -1, slave_ = -1, savedErr_ = -1, savedOut_ = -1;
};

TEST_F(ProgressTest, ShownAfterASecondRewrittenAtMostFourTimesASecondErasedAtTheEnd) {
  common::progressBegin(kStage, 1000);
  at(0.2, 100);
  at(0.9, 300);
  EXPECT_EQ(screenBytes(), "");  // the first second stays quiet
  at(1.1, 370);
  at(1.2, 380);  // too soon after the last drawing
  at(1.4, 400);
  at(1.8, 405);  // the same share: nothing to redraw
  at(2.5, 2000);  // beyond the total
  common::progressEnd();
  common::progressEnd();  // nothing left to erase
  EXPECT_EQ(screenBytes(), line(kStage + "   37%") + line(kStage + "   40%") + line(kStage + "  100%") + kErased);
}

TEST_F(ProgressTest, AStageShorterThanASecondWritesNothing) {
  common::progressBegin(kStage, 1000);
  for (uint64_t done = 0; done <= 1000; ++done) at(0.5, done);
  common::progressEnd();
  common::progressBegin("transmerge: reading OLD TRANS file", 10);
  at(2.0, 5);
  common::progressBegin("next stage", 10);  // ends the previous one
  at(2.1, 1);
  common::progressEnd();
  EXPECT_EQ(screenBytes(), line("transmerge: reading OLD TRANS file   50%") + kErased);
}

TEST_F(ProgressTest, PerLineCallsReadTheClockOnlyEvery4096CallsOrAtAWholePercent) {
  common::progressBegin(kStage, 1'000'000'000'000);
  const int afterBegin = clockReads;
  fakeNow = 5 * kSecond;
  for (uint64_t line = 1; line < 4096; ++line) common::progressUpdate(line);
  EXPECT_EQ(clockReads, afterBegin);
  EXPECT_EQ(screenBytes(), "");
  common::progressUpdate(4096);
  EXPECT_EQ(clockReads, afterBegin + 1);
  EXPECT_EQ(screenBytes(), line(kStage + "    0%"));
  fakeNow += kSecond;
  common::progressUpdate(10'000'000'000);  // one percent reached at once
  EXPECT_EQ(clockReads, afterBegin + 2);
  EXPECT_EQ(screenBytes(), line(kStage + "    1%"));
}

TEST_F(ProgressTest, UnknownTotalShowsMegabytesAndANarrowTerminalShortensTheLabel) {
  // 19 of the 20 columns: the label gives way to the amount.
  setColumns(20);
  common::progressBegin(kStage, 0);
  fakeNow = 2 * kSecond;
  for (uint64_t line = 1; line <= 4096; ++line) common::progressUpdate(line << 12);
  common::progressEnd();
  EXPECT_EQ(screenBytes(), line("lineprep: an  16 MB") + kErased);

  // The share as well; a terminal too narrow for it cuts it last.
  for (const auto& [columns, expected] : {std::pair<unsigned short, std::string>{14, "linepre   50%"},
                                          {8, "l   50%"}, {5, "   5"}}) {
    setColumns(columns);
    common::progressBegin(kStage, 100);
    fakeNow += 2 * kSecond;
    common::progressUpdate(50);
    common::progressEnd();
    EXPECT_EQ(screenBytes(), line(expected) + kErased) << columns << " columns";
  }

  setColumns(80);
  common::progressBegin("reading", 0);
  fakeNow = 4 * kSecond;
  for (uint64_t line = 1; line <= 4096; ++line) common::progressUpdate(line << 12);
  EXPECT_EQ(screenBytes(), line("reading  16 MB"));
}

TEST_F(ProgressTest, NothingAtAllWhenStandardErrorIsNoTerminal) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::dup2(pipeEnds[1], 2);
  common::progressBegin(kStage, 1000);
  for (uint64_t done = 0; done <= 1000; ++done) at(1.0 + done * 0.01, done);
  common::progressEnd();
  ::dup2(slave_, 2);
  ::close(pipeEnds[1]);
  char byte;
  EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 0);
  ::close(pipeEnds[0]);
  EXPECT_EQ(screenBytes(), "");
}

TEST_F(ProgressTest, ConsoleOutputOnTheSameTerminalErasesTheLineAndNoLineCoversAnOpenOne) {
  ::dup2(slave_, 1);
  common::progressBegin("stage", 1000);
  at(1.0, 500);
  common::consoleWriteLine("a line");
  at(1.1, 600);  // too soon after the last drawing
  at(1.3, 700);
  common::consoleWrite("Sorting levels...");
  at(2.0, 800);  // would cover the open console line
  at(3.0, 900);
  common::consoleWriteLine("done.");
  at(4.0, 950);
  common::progressEnd();
  restoreStandardFiles();
  EXPECT_EQ(screenBytes(), line("stage   50%") + kErased + "a line\n" + line("stage   70%") + kErased +
                               "Sorting levels...done.\n" + line("stage   95%") + kErased);
}

TEST_F(ProgressTest, AnOpenConsoleLineElsewhereDoesNotHoldTheLineBack) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::dup2(pipeEnds[1], 1);
  common::consoleWrite("Writing to the output files...");
  common::progressBegin("stage", 1000);
  at(1.0, 500);
  common::progressEnd();
  common::consoleWriteLine("done.");  // the console line ends, for the tests after this one
  restoreStandardFiles();
  ::close(pipeEnds[1]);
  char text[64] = {};
  EXPECT_EQ(::read(pipeEnds[0], text, sizeof text), 36);
  ::close(pipeEnds[0]);
  EXPECT_EQ(screenBytes(), line("stage   50%") + kErased);
}

// Ways out of a run while a line is shown, each in a child process whose
// standard output and standard error are the terminal.
struct Exit {
  const char* name;
  std::function<void()> end;
  std::string console;  // written after the erasure
  int status;           // exit code, or 128 + signal
};

TEST_F(ProgressTest, EveryWayOutErasesTheLineFirst) {
  const std::vector<Exit> exits = {
      {"failWith", [] { common::failWith("Error reading NEW TRANS file.\a"); }, "Error reading NEW TRANS file.\a\n", 1},
      {"runtimeFault", [] { common::runtimeFault(205); }, "Runtime error 205 at stage 2.\n", 205},
      {"endRun", [] { common::endRun(0); }, "", 0},
      {"interruption",
       [] {
         ::raise(SIGINT);
         common::consoleWriteLine("done.");
       },
       "^C\n", 255},
      {"SIGTERM", [] { ::raise(SIGTERM); }, "", 128 + SIGTERM},
  };
  for (const Exit& exit : exits) {
    SCOPED_TRACE(exit.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(slave_, 1);
      char program[] = "transmerge";
      char* argv[] = {program, nullptr};
      common::initConsole(1, argv, common::InterruptStyle::EchoCaret);
      common::setFaultLocation("stage 2");
      common::progressBegin("stage", 100);
      at(1.5, 42);
      exit.end();
      ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), exit.status);
    EXPECT_EQ(screenBytes(), line("stage   42%") + kErased + exit.console);
  }
}

}  // namespace
