#include "common/faults.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

std::vector<ExitHook>& hooks() {
  static std::vector<ExitHook> list;
  return list;
}

std::string& memoryMessage() {
  static std::string message = std::string("Insufficient memory.") + kBell;
  return message;
}

bool ending = false;

void outOfMemory() {
  // Nothing may be allocated here: write the message straight out.
  std::set_new_handler(nullptr);
  progressErase();
  const std::string& message = memoryMessage();
  ssize_t ignored = ::write(1, message.data(), message.size());
  ignored = ::write(1, "\n", 1);
  (void)ignored;
  endRun(1);
}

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
  progressErase();
  if (!ending) {
    ending = true;
    for (ExitHook hook : hooks()) hook();
  }
  std::_Exit(code);
}

void setOutOfMemoryMessage(std::string message) { memoryMessage() = std::move(message); }

void addExitHook(ExitHook hook) { hooks().push_back(hook); }

}  // namespace common
