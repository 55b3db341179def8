// eavshift: adds one constant (in 1000 cm-1) to the Eav field of every
// configuration line of ING11, keeping the old deck as ing11.bak.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/console.h"
#include "common/deck.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/replacefile.h"
#include "common/startup.h"
#include "common/text.h"
#include "common/textfile.h"
#include "eavshift/usage_text.h"

namespace {

using common::kBell;
using common::RealClass;

const std::string kPrompt = "Value to add to all Eav (in 1000 cm-1): ";
const std::string kReadError = std::string("Error reading ING11 file.") + kBell;
const std::string kWriteError = std::string("Error writing output file.") + kBell;

common::TextReader deck;
common::TextWriter out;

// Ends the run after an error met while the new deck was being written:
// "tmp." is closed and erased, ING11 is closed and stays as it was.
[[noreturn]] void abandon(const std::string& message) {
  const std::string tmpPath = out.path();
  out.close();
  common::takeIoError();
  common::eraseFile(tmpPath);
  common::takeIoError();
  deck.close();
  common::failWith(message);
}

[[noreturn]] void formatError(int lineNumber, const char* what) {
  abandon("ING11 file format error in line " + common::formatInteger(lineNumber, 0) + ": " + what + kBell);
}

// The shift from the first argument, else from the console: the prompt is
// repeated while the typed token does not read; the end of input gives 0.
double readShift() {
  const common::RealParse argument = common::parseReal(common::commandArgument(1), RealClass::Short);
  if (argument.ok()) return static_cast<double>(argument.value);
  for (;;) {
    common::consoleWrite(kPrompt);
    const long double value = common::consoleReadNumberToken(RealClass::Short);
    common::consoleSkipLine();
    if (common::takeIoError() == 0) return static_cast<double>(value);
  }
}

// The configuration line with its Eav field (columns 21-30, value and flag
// read as one number) moved by the shift and its flag reset to "0".
std::string shiftedLine(const std::string& line, int lineNumber, double shift) {
  if (!common::deck::readDeckInteger(line, 19, 20).ok()) formatError(lineNumber, "wrong number of parameters.");
  const common::RealParse eav = common::deck::readDeckReal(line, 21, 30);
  if (!eav.ok()) formatError(lineNumber, "wrong EAV value.");
  // E / 10 is the stored whole number plus the flag digit as tenths.
  const double sum = common::shortResult(common::shortDivide(static_cast<double>(eav.value), 10.0) +
                                         common::shortResult(shift * 10000.0));
  const int32_t rounded = common::roundToInteger(sum, RealClass::Short);
  // Ten times a 32-bit value needs more than 32 bits.
  const int64_t field = 10 * static_cast<int64_t>(rounded);
  std::string result = common::columns(line, 1, 20);
  result += common::formatFixed(static_cast<long double>(field), 10, 0, RealClass::Short);
  result += common::columns(line, 31, common::kTextCapacity);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  common::startProgram(argc, argv, kEavshiftUsage, common::InterruptStyle::Silent);
  const common::deck::DeckFiles files = common::deck::deckFiles();

  if (!deck.open(files.ing11)) {
    common::takeIoError();
    common::failWith(std::string("Error opening ING11 file.") + kBell);
  }
  // A "tmp." linked to ING11 would empty it.
  common::refuseOutputAmongInputs(files.tmp, "TMP", {files.ing11});
  if (!out.create(files.tmp)) {
    common::takeIoError();
    common::failWith(std::string("Error creating output file.") + kBell);
  }

  const double shift = readShift();
  if (std::fabs(shift) < 0.00001) common::endRun(0);

  int lineNumber = 0;
  std::string line;
  for (;;) {
    const bool atEnd = deck.atEnd();
    if (common::takeIoError() != 0) abandon(kReadError);
    if (atEnd) break;
    deck.readLine(line);
    if (common::takeIoError() != 0) abandon(kReadError);
    ++lineNumber;
    common::setFaultLocation("eavshift, line " + common::formatInteger(lineNumber, 0));
    if (common::deck::isUnmarkedConfigurationLine(line)) {
      out.writeLine(shiftedLine(line, lineNumber, shift));
    } else {
      out.writeLine(line);
    }
    if (common::takeIoError() != 0) abandon(kWriteError);
  }
  common::setFaultLocation("eavshift");

  deck.close();
  out.close();
  if (common::takeIoError() != 0) {
    common::eraseFile(files.tmp);
    common::takeIoError();
    common::failWith(kWriteError);
  }
  // A new deck that cannot be put in place stays as "tmp.", beside the old one.
  if (!common::deck::replaceIng11(files)) common::failWith(kWriteError);
  common::consoleWriteLine("Adding finished.");
  common::endRun(0);
}
