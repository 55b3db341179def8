#include "common/progress.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace common {
namespace detail {
ProgressGate progressGate;
}  // namespace detail

namespace {

constexpr uint32_t kCallsPerCheck = 4096;
constexpr uint64_t kShowAfterNs = 1'000'000'000;
constexpr uint64_t kRedrawEveryNs = 250'000'000;
constexpr std::size_t kLongestLine = 200;

uint64_t monotonicNs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t (*clockNs)() = monotonicNs;

struct Stage {
  std::string label;
  uint64_t total = 0;
  uint64_t startNs = 0;
  uint64_t lastDrawNs = 0;
  bool drawn = false;        // drawn at least once in this stage
  std::string lastText;      // the text on the screen while shown
  std::size_t width = 80;    // of the terminal on standard error
  bool sharesScreen = false; // standard output is the same terminal
};
Stage stage;

bool consoleLineOpen = false;

// Set while a line is on the screen; read by signal handlers.
volatile sig_atomic_t shown = 0;

// Clearing to the end of the line also takes away whatever the terminal
// echoed after the line (a typed key, "^C").
constexpr char kClearToEnd[] = "\033[K";
constexpr char kEraseLine[] = "\r\033[K";

void writeErr(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t put = ::write(2, text, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a lost progress line harms nothing
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

std::size_t terminalWidth() {
  winsize size{};
  if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

bool sameTerminal(int a, int b) {
  struct stat first, second;
  return ::isatty(a) && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// Whole percent done, or -1 when the total is unknown.
int shareOf(uint64_t done) {
  if (stage.total == 0) return -1;
  if (done >= stage.total) return 100;
  return static_cast<int>(static_cast<long double>(done) * 100 / stage.total);
}

// The count at which the share reaches the next whole percent.
uint64_t markAfter(int share) {
  if (share < 0 || share >= 100) return UINT64_MAX;
  const long double mark = static_cast<long double>(stage.total) * (share + 1) / 100;
  return std::max<uint64_t>(static_cast<uint64_t>(mark), 1);
}

std::string lineText(uint64_t done, int share) {
  char amount[32];
  if (share >= 0) {
    std::snprintf(amount, sizeof amount, "  %3d%%", share);
  } else {
    std::snprintf(amount, sizeof amount, "  %llu MB", static_cast<unsigned long long>(done >> 20));
  }
  // One column stays free, so the terminal never wraps the line. A narrow
  // terminal shortens the label, never the share or the amount.
  const std::size_t room = std::min(stage.width - 1, kLongestLine);
  const std::size_t amountLength = std::strlen(amount);
  std::string text = stage.label.substr(0, room > amountLength ? room - amountLength : 0) + amount;
  text.resize(std::min(text.size(), room));
  return text;
}

void draw(const std::string& text, uint64_t now) {
  const std::string out = "\r" + text + kClearToEnd;
  shown = 1;
  writeErr(out.data(), out.size());
  stage.lastText = text;
  stage.lastDrawNs = now;
  stage.drawn = true;
}

}  // namespace

namespace detail {

void progressTick(uint64_t done) {
  progressGate.countdown = kCallsPerCheck;
  const int share = shareOf(done);
  progressGate.nextMark = markAfter(share);
  const uint64_t now = clockNs();
  if (now - stage.startNs < kShowAfterNs) return;
  if (stage.drawn && now - stage.lastDrawNs < kRedrawEveryNs) return;
  if (stage.sharesScreen && consoleLineOpen) return;
  const std::string text = lineText(done, share);
  if (shown && text == stage.lastText) return;
  draw(text, now);
}

}  // namespace detail

void progressBegin(std::string_view label, uint64_t total) {
  progressEnd();
  if (!::isatty(2)) return;
  stage = Stage{};
  stage.label.assign(label);
  stage.total = total;
  stage.startNs = clockNs();
  stage.width = terminalWidth();
  stage.sharesScreen = sameTerminal(1, 2);
  detail::progressGate = {true, kCallsPerCheck, markAfter(total == 0 ? -1 : 0)};
}

void progressEnd() {
  progressErase();
  detail::progressGate.active = false;
}

void progressBeforeConsoleOutput(std::string_view text) {
  if (shown) progressErase();
  if (!text.empty()) consoleLineOpen = text.back() != '\n';
}

void progressErase() {
  if (!shown) return;
  shown = 0;
  writeErr(kEraseLine, sizeof kEraseLine - 1);
}

void setProgressClockForTest(uint64_t (*clock)()) { clockNs = clock ? clock : monotonicNs; }

}  // namespace common
