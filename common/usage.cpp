/*
 * Sorts out command lines that only want the usage text or version, and those that begin with an
 * unknown option. infoRequest classifies the words; answerInfoRequest prints its answer and ends
 * the run, while mistypedOption consults it first so that a valid request is not reported as a
 * mistake. refuseMistypedOption turns the word found into the failure message.
 */
#include "common/usage.h"

#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/text.h"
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

std::optional<std::string> mistypedOption(int argc, char** argv, Arguments arguments) {
  if (infoRequest(argc, argv) != InfoRequest::None) return std::nullopt;
  const std::vector<std::string> words = commandWords(argc, argv);
  if (words.empty()) return std::nullopt;
  const std::string& word = words.front();
  // --help and --version get here only with more words after them. "--help x" then passes in a
  // program that takes words, but the "-" test below still refuses it where Arguments::None holds.
  const bool longOption = word.starts_with("--") && word != "--help" && word != "--version";
  const bool anyOption = arguments == Arguments::None && word.starts_with("-");
  if (!longOption && !anyOption) return std::nullopt;
  return cutToCapacity(word);
}

void refuseMistypedOption(int argc, char** argv, const ProgramUsage& usage) {
  if (const std::optional<std::string> word = mistypedOption(argc, argv, usage.arguments)) {
    failWithBell("Unknown option \"" + *word + "\"; see \"" + std::string(usage.name) + " --help\".");
  }
}

}  // namespace common
