#include "common/faults.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/console.h"
#include "common/progress.h"

namespace common {
namespace {

std::string& location() {
  static std::string where = "program";
  return where;
}

struct HookEntry {
  ExitHook hook;
  void* subject;
};

std::vector<HookEntry>& hooks() {
  static std::vector<HookEntry> list;
  return list;
}

// Kept in place, so that reporting a failed allocation allocates nothing.
char memoryMessage[64] = "Insufficient memory.\a\n";

// Static initialisation runs on the main thread.
const pthread_t mainThread = ::pthread_self();

bool onMainThread() { return ::pthread_equal(::pthread_self(), mainThread) != 0; }

std::atomic<bool> helperFailed{false};

// The first thread to end the run ends it; other threads that try to end it
// too wait for the process to end.
std::atomic<bool> ending{false};
thread_local bool endingHere = false;

void outOfMemory() { failForLackOfMemory(); }

struct InstallNewHandler {
  InstallNewHandler() { std::set_new_handler(outOfMemory); }
} installNewHandler;

}  // namespace

void setFaultLocation(std::string where) { location() = std::move(where); }
const std::string& faultLocation() { return location(); }

void runtimeFault(int code) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  consoleWriteLine("Runtime error " + std::string(number) + " at " + location() + ".");
  endRun(code);
}

void endRun(int code) {
  bool expected = false;
  if (ending.compare_exchange_strong(expected, true)) {
    endingHere = true;
    progressErase();
    // A hook that ends the run again (a failed allocation) skips the rest.
    auto& list = hooks();
    while (!list.empty()) {
      const HookEntry entry = list.back();
      list.pop_back();
      entry.hook(entry.subject, code);
    }
  } else if (!endingHere) {
    for (;;) ::pause();  // the ending thread ends the process
  }
  std::_Exit(code);
}

void setOutOfMemoryMessage(std::string_view message) {
  const std::size_t length = std::min(message.size(), sizeof memoryMessage - 2);
  std::copy_n(message.data(), length, memoryMessage);
  memoryMessage[length] = '\n';
  memoryMessage[length + 1] = 0;
}

void failForLackOfMemory() {
  if (!onMainThread()) throw std::bad_alloc();
  // Nothing may be allocated here: the message goes straight out.
  std::set_new_handler(nullptr);
  progressErase();
  const ssize_t ignored = ::write(1, memoryMessage, std::strlen(memoryMessage));
  (void)ignored;
  endRun(1);
}

void failOnLackOfMemory(int err) {
  if (err == ENOMEM) failForLackOfMemory();
}

void endIfHelperFailed() {
  if (helperFailed.load()) failForLackOfMemory();
}

void detail::keepHelperFailure() noexcept { helperFailed.store(true); }

void addExitHook(ExitHook hook, void* subject) { hooks().push_back({hook, subject}); }

void removeExitHook(ExitHook hook, void* subject) {
  auto& list = hooks();
  for (auto it = list.end(); it != list.begin();) {
    --it;
    if (it->hook == hook && it->subject == subject) {
      list.erase(it);
      return;
    }
  }
}

}  // namespace common
