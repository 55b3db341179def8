#include "transmerge/inputs.h"

#include <functional>
#include <string>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/text.h"

namespace transmerge {
namespace {

// Tries the command-line name, then asks until a name opens. `open` returns
// true when the file opened; a refused name leads silently to the prompt.
void obtainFile(int position, const char* prompt, int longestName, const std::function<bool(const std::string&)>& open) {
  std::string name = common::cutToCapacity(common::commandArgument(position), longestName);
  for (;;) {
    if (!name.empty()) {
      const bool opened = open(common::userPath(name));
      common::takeIoError();
      if (opened) return;
    }
    common::consoleWrite(prompt);
    name = common::cutToCapacity(common::consoleReadLine(), longestName);
    if (name.empty()) common::endRun(0);
  }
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
  obtainFile(1, "NEW TRANS file name: ", 255, [&inputs](const std::string& name) {
    common::TextReader file;
    if (!file.open(name)) return false;
    inputs.newTrans = loadNewTrans(file);
    return true;
  });
  obtainFile(2, "OLD TRANS file name: ", 255, [&inputs](const std::string& name) {
    common::TextReader file;
    if (!file.open(name)) return false;
    inputs.oldTrans = loadOldTrans(file);
    return true;
  });
  obtainFile(3, "TRANS output file name: ", 80,
             [&inputs](const std::string& name) { return inputs.output.create(name); });
  obtainFile(4, "Combined levels table file name: ", 80,
             [&inputs](const std::string& name) { return inputs.table.open(name); });
  inputs.namesMode = obtainNamesMode();
}

}  // namespace transmerge
