// elcompare: copies to el.cmp the lines of an EL file whose columns 22-31
// and 54-63 differ as text.
#include <string>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/replacefile.h"
#include "common/startup.h"
#include "common/text.h"
#include "common/textfile.h"
#include "elcompare/usage_text.h"

namespace {

const std::string kOutputName = common::fixedName("el.cmp");
constexpr const char* kReadError = "Error reading EL file.";
constexpr const char* kWriteError = "Error writing el.cmp.";

// Opens the EL file named on the command line, or asks until a name opens.
// An empty answer ends the run.
std::string openElFile(common::TextReader& elFile) {
  std::string name = common::commandArgument(1);
  int openStatus = 0;
  for (;;) {
    if (!name.empty()) {
      name = common::userPath(name);
      elFile.open(name);
      openStatus = common::takeIoError();
    }
    if (openStatus == 0 && !name.empty()) return name;
    openStatus = -1;
    common::consoleWrite("EL file name: ");
    name = common::consoleReadLine();
    if (name.empty()) common::endRun(0);
  }
}

bool fieldsDiffer(const std::string& line) {
  return common::columns(line, 22, 10) != common::columns(line, 54, 10);
}

// Lines stream from the EL file to el.cmp; the first failure ends the run.
// What was written before it stays in el.cmp (the run's end writes out the
// buffer), unless el.cmp is being replaced.
void copyDifferingLines(common::TextReader& elFile, common::TextWriter& output) {
  std::string line;
  while (!elFile.atEnd()) {
    elFile.readLine(line);
    if (common::ioErrorPending()) break;
    if (!fieldsDiffer(line)) continue;
    output.writeLine(line);
    common::failOnIoError(kWriteError);
  }
  common::failOnIoError(kReadError);
}

}  // namespace

int main(int argc, char** argv) {
  common::startProgram(argc, argv, kElcompareUsage, common::InterruptStyle::Silent);
  common::TextReader elFile;
  const std::string elFileName = openElFile(elFile);

  // An EL file that is el.cmp itself stays whole until the new el.cmp is
  // complete.
  common::OutputFile output;
  const bool created = common::sameFile(elFileName, kOutputName) ? output.createReplacing(kOutputName)
                                                                  : output.create(kOutputName);
  if (!created) common::failWithBell(kWriteError);
  copyDifferingLines(elFile, output.writer());
  output.close();
  common::failOnIoError(kWriteError);
  elFile.close();
  common::consoleWriteLine("Ok.");
  common::endRun(0);
}
