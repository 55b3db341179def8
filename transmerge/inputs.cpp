#include "transmerge/inputs.h"

#include <functional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/replacefile.h"
#include "common/text.h"

namespace transmerge {
namespace {

constexpr int kLongestOutputName = 80;
constexpr int kLongestTableName = 80;

// A name longer than the program keeps would open a file of another name:
// the run ends with "TRANS output file name is longer than 80 characters."
// (the subject taken from the prompt) instead.
std::string usableName(std::string name, const char* prompt, int longestName) {
  if (name.size() <= static_cast<std::size_t>(longestName)) return name;
  const std::string_view subject = std::string_view(prompt).substr(0, std::string_view(prompt).find(':'));
  common::failWithBell(std::string(subject) + " is longer than " + common::formatInteger(longestName, 0) +
                       " characters.");
}

// Tries the command-line name, then asks until a name opens. `open` returns
// true when the file opened; a refused name leads silently to the prompt.
// Returns the name that opened.
std::string obtainFile(int position, const char* prompt, int longestName,
                       const std::function<bool(const std::string&)>& open) {
  std::string name = usableName(common::commandArgument(position), prompt, longestName);
  for (;;) {
    if (!name.empty()) {
      const bool opened = open(common::userPath(name));
      common::clearIoError();
      if (opened) return name;
    }
    common::consoleWrite(prompt);
    name = usableName(common::consoleReadLine(), prompt, longestName);
    if (name.empty()) common::endRun(0);
  }
}

// The output may be the NEW or the OLD TRANS file, which are read only
// later: it then replaces that file only once it is complete. A table named on
// the command line as the output would be emptied before it is read: the
// run is refused before the output is created.
bool createOutput(common::OutputFile& output, const std::string& name, const std::string& newName,
                  const std::string& oldName) {
  if (common::sameFile(common::cutToCapacity(common::commandArgument(4), kLongestTableName), name)) {
    common::refuseOutputThatIsInput(name);
  }
  if (common::sameFile(name, newName) || common::sameFile(name, oldName)) return output.createReplacing(name);
  return output.create(name);
}

bool obtainNamesMode() {
  const common::IntegerParse argument = common::parseInteger(common::commandArgument(5));
  if (argument.ok() && (argument.value == 1 || argument.value == 2)) return true;
  common::consoleWrite("Configurations naming: 0 for numbers, 1 for names [0/1]: ");
  for (;;) {
    const int key = common::consoleReadKeyOrInterrupt();
    if (key == '0' || key == '1') {
      common::consoleWriteLine(std::string(1, static_cast<char>(key)));
      return key == '1';
    }
  }
}

}  // namespace

void obtainInputs(Inputs& inputs) {
  const std::string newName = obtainFile(1, "NEW TRANS file name: ", 255,
                                         [&inputs](const std::string& name) { return inputs.newTrans.open(name); });
  const std::string oldName = obtainFile(2, "OLD TRANS file name: ", 255,
                                         [&inputs](const std::string& name) { return inputs.oldTrans.open(name); });
  const std::string outputName =
      obtainFile(3, "TRANS output file name: ", kLongestOutputName, [&](const std::string& name) {
        return createOutput(inputs.output, name, newName, oldName);
      });
  // The table is read long after the output exists: a table that is the
  // output is refused, with a message, rather than read.
  obtainFile(4, "Combined levels table file name: ", kLongestTableName, [&](const std::string& name) {
    if (common::sameFile(name, outputName)) common::refuseOutputThatIsInput(outputName);
    return inputs.table.open(name);
  });
  inputs.namesMode = obtainNamesMode();
}

}  // namespace transmerge
