#include "common/usage.h"

#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/version.h"

namespace common {

InfoRequest infoRequest(int argc, char** argv) {
  const std::vector<std::string> words = commandWords(argc, argv);
  if (words.size() != 1) return InfoRequest::None;
  const std::string& word = words.front();
  if (word == "--help" || word == "-h" || word == "/?") return InfoRequest::Help;
  if (word == "--version") return InfoRequest::Version;
  return InfoRequest::None;
}

std::string versionLine(std::string_view program) {
  return std::string(program) + " (" + kToolsetName + ") " + kToolsetVersion + "\n";
}

void answerInfoRequest(int argc, char** argv, const ProgramUsage& usage) {
  switch (infoRequest(argc, argv)) {
    case InfoRequest::None:
      return;
    case InfoRequest::Help:
      consoleWrite(usage.text);
      break;
    case InfoRequest::Version:
      consoleWrite(versionLine(usage.name));
      break;
  }
  endRun(0);
}

}  // namespace common
