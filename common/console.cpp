#include "common/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "common/faults.h"
#include "common/ioerror.h"
#include "common/progress.h"
#include "common/text.h"

namespace common {
namespace {

constexpr int kCtrlC = 3;
constexpr int kCtrlZ = 26;
constexpr int kCtrlBackslash = 28;

volatile std::sig_atomic_t interruptRequested = 0;
InterruptStyle interruptStyle = InterruptStyle::Silent;
std::vector<std::string> words;

// ---- The terminal ----

struct termios savedTerminal;
volatile std::sig_atomic_t rawActive = 0;

void restoreTerminal() {
  if (rawActive) {
    ::tcsetattr(0, TCSANOW, &savedTerminal);
    rawActive = 0;
  }
}

bool enterRawMode() {
  if (::tcgetattr(0, &savedTerminal) != 0) return false;
  struct termios raw = savedTerminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  rawActive = 1;
  ::tcsetattr(0, TCSANOW, &raw);
  return true;
}

void checkInterrupt();

// The handler also wakes a wait for console input through this pipe, so an
// interruption that arrives just before the wait begins is not missed.
int wakePipe[2] = {-1, -1};

void onInterrupt(int) {
  interruptRequested = 1;
  if (wakePipe[1] >= 0) {
    const ssize_t ignored = ::write(wakePipe[1], "!", 1);
    (void)ignored;
  }
}

// Waits until standard input can be read, or an interruption ends the run.
void awaitInput() {
  for (;;) {
    checkInterrupt();
    struct pollfd fds[2] = {{0, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, wakePipe[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && fds[0].revents != 0) return;
  }
}

void onFatalSignal(int sig) {
  progressErase();
  restoreTerminal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void checkInterrupt() {
  if (interruptRequested) interruptRun();
}

// ---- Standard input, read through one buffer for lines and keys ----

struct Input {
  std::vector<char> buffer = std::vector<char>(4096);
  std::size_t pos = 0;
  std::size_t len = 0;
  bool ended = false;
  bool skipLF = false;  // a line ended at CR: one LF right after it belongs to it
};
Input input;

bool fillInput() {
  if (input.ended) return false;
  for (;;) {
    awaitInput();
    const ssize_t got = ::read(0, input.buffer.data(), input.buffer.size());
    if (got > 0) {
      input.pos = 0;
      input.len = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;  // awaitInput sees an interruption
    input.ended = true;
    return false;
  }
}

int peekInput() {
  for (;;) {
    if (input.pos >= input.len && !fillInput()) return -1;
    const int byte = static_cast<unsigned char>(input.buffer[input.pos]);
    if (input.skipLF) {
      input.skipLF = false;
      if (byte == '\n') {
        ++input.pos;
        continue;
      }
    }
    return byte;
  }
}

int takeInput() {
  const int byte = peekInput();
  if (byte >= 0) ++input.pos;
  return byte;
}

// In the tools that stop on Ctrl-C, the Ctrl-C key read while they wait for
// a typed line or a number ends the run.
void stopOnCtrlC(int byte) {
  if (byte == kCtrlC && interruptStyle == InterruptStyle::Silent) interruptRun();
}

void writeOut(std::string_view text) {
  progressBeforeConsoleOutput(text);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(1, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a closed console loses the text, nothing else
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

std::vector<std::string> commandWords(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  std::vector<std::string> found;
  std::string word;
  for (char c : line) {
    if (static_cast<unsigned char>(c) <= 32) {
      if (!word.empty()) found.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) found.push_back(word);
  return found;
}

void initConsole(int argc, char** argv, InterruptStyle style) {
  interruptStyle = style;
  words = commandWords(argc, argv);

  if (wakePipe[0] < 0 && ::pipe(wakePipe) == 0) {
    for (int fd : wakePipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int fd : wakePipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting read returns and sees the interruption
  ::sigaction(SIGINT, &action, nullptr);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, onFatalSignal);
  ::signal(SIGPIPE, SIG_IGN);
  addExitHook([](void*, int) { restoreTerminal(); });
}

std::string commandArgument(int n) {
  if (n < 1 || static_cast<std::size_t>(n) > words.size()) return {};
  return cutToCapacity(words[static_cast<std::size_t>(n - 1)]);
}

void consoleWrite(std::string_view text) {
  checkInterrupt();
  writeOut(text);
}

void consoleWriteLine(std::string_view text) {
  checkInterrupt();
  std::string line(text);
  line += '\n';
  writeOut(line);
}

void failWith(std::string_view line) {
  consoleWriteLine(line);
  endRun(1);
}

void failWithBell(std::string_view message) {
  std::string line(message);
  line += kBell;
  failWith(line);
}

void interruptRun() {
  restoreTerminal();
  if (interruptStyle == InterruptStyle::EchoCaret) writeOut("^C\n");
  endRun(255);
}

std::string consoleReadLine() {
  checkInterrupt();
  std::string line;
  for (;;) {
    const int byte = takeInput();
    if (byte < 0 || byte == '\n') break;
    if (byte == '\r') {
      input.skipLF = true;
      break;
    }
    stopOnCtrlC(byte);
    if (byte == kCtrlC) continue;  // an ordinary key, ignored in a line
    if (line.size() < static_cast<std::size_t>(kTextCapacity)) line += static_cast<char>(byte);
  }
  checkInterrupt();
  return line;
}

int consoleReadKey() {
  checkInterrupt();
  const bool raw = ::isatty(0) && input.pos >= input.len && enterRawMode();
  const int key = takeInput();
  if (raw) {
    restoreTerminal();
    if (key == kCtrlBackslash) interruptRun();
  }
  checkInterrupt();
  return key;
}

int consoleReadKeyOrInterrupt() {
  const int key = consoleReadKey();
  if (key < 0) interruptRun();
  return key;
}

long double consoleReadNumberToken(RealClass cls) {
  checkInterrupt();
  for (;;) {
    const int byte = peekInput();
    if (byte < 0 || byte == kCtrlZ) return 0;
    stopOnCtrlC(byte);
    if (byte > 32) break;
    takeInput();
  }
  std::string run;
  for (int byte = peekInput(); byte > 32; byte = peekInput()) {
    takeInput();
    if (run.size() < 64) run += static_cast<char>(byte);
  }
  checkInterrupt();
  if (run.empty()) return 0;
  // The run holds no blank, so reading it as a real starts at its sign.
  const RealParse parsed = parseReal(run, cls);
  if (!parsed.ok()) {
    setIoError(kIoBadNumber);
    return 0;
  }
  return parsed.value;
}

void consoleSkipLine() {
  for (;;) {
    const int byte = takeInput();
    stopOnCtrlC(byte);
    if (byte < 0 || byte == '\n') return;
    if (byte == '\r') {
      input.skipLF = true;
      return;
    }
  }
}

}  // namespace common
