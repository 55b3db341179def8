// elcompare: copies to el.cmp the lines of an EL file whose columns 22-31
// and 54-63 differ as text.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/text.h"
#include "common/textfile.h"
#include "common/usage.h"

namespace {

const std::string kOutputName = common::fixedName("el.cmp");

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

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(common::resolveExisting(a).c_str(), &first) == 0 &&
         ::stat(common::resolveExisting(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool fieldsDiffer(const std::string& line) {
  return common::columns(line, 22, 10) != common::columns(line, 54, 10);
}

// The usual path: lines stream from the EL file to el.cmp.
void copyDifferingLines(common::TextReader& elFile, common::TextWriter& output) {
  std::string line;
  while (!elFile.atEnd()) {
    elFile.readLine(line);
    if (fieldsDiffer(line)) output.writeLine(line);
  }
}

// When the EL file is el.cmp itself, creating el.cmp first would empty the
// input: it is read in full before el.cmp is created.
std::vector<std::string> readWhole(common::TextReader& elFile) {
  std::vector<std::string> lines;
  while (!elFile.atEnd()) lines.push_back(elFile.readLine());
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  common::answerInfoRequest(argc, argv, common::programUsage);
  common::initConsole(argc, argv, common::InterruptStyle::Silent);
  common::setFaultLocation("elcompare");
  common::TextReader elFile;
  const std::string elFileName = openElFile(elFile);

  common::TextWriter output;
  if (sameFile(elFileName, kOutputName)) {
    const std::vector<std::string> lines = readWhole(elFile);
    output.create(kOutputName);
    for (const std::string& line : lines) {
      if (common::ioErrorPending()) break;
      if (fieldsDiffer(line)) output.writeLine(line);
    }
  } else {
    output.create(kOutputName);
    copyDifferingLines(elFile, output);
  }
  output.close();
  elFile.close();
  // A failure on the way leaves the error pending, and "Ok." is not written.
  if (!common::ioErrorPending()) common::consoleWriteLine("Ok.");
  common::endRun(0);
}
