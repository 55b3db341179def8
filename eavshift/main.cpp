// eavshift: adds one constant (in 1000 cm-1) to the Eav field of every
// configuration line of ING11, keeping the old deck as ing11.bak.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/deck.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/fieldwalk.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/replacefile.h"
#include "common/startup.h"
#include "common/text.h"
#include "common/textfile.h"
#include "eavshift/usage_text.h"

namespace {

using common::RealClass;

const std::string kPrompt = "Value to add to all Eav (in 1000 cm-1): ";
constexpr const char* kReadError = "Error reading ING11 file.";
constexpr const char* kWriteError = "Error writing output file.";

common::TextReader deck;
common::TextWriter out;

// After an error met while the new deck is being written, "tmp." is closed
// and erased; ING11 is closed and stays as it was.
[[noreturn]] void formatError(int lineNumber, const char* what) {
  common::failErasingOutput(out, deck,
                            "ING11 file format error in line " + common::formatInteger(lineNumber, 0) + ": " + what);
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

// The Eav field (columns 21-30) in units of 0.0001 thousand cm-1 with the
// flag digit as tenths: the ten columns read as one number and divided by
// 10. A value that today's deck writes in decimal form takes the place of
// the whole number as that value times 10000, followed by the flag digit.
std::optional<double> eavUnits(const std::string& line, common::deck::RecordKind kind,
                               const common::deck::Field& eav) {
  const int lastValueColumn = eav.flagColumn - 1;
  if (!common::deck::readsAsWritten(kind, common::columnRangeView(line, eav.valueStart, lastValueColumn))) {
    const common::RealParse field = common::deck::readDeckReal(line, eav.valueStart, eav.flagColumn);
    if (!field.ok()) return std::nullopt;
    return common::shortDivide(static_cast<double>(field.value), 10.0);
  }
  const common::RealParse value = common::deck::readDeckReal(line, eav.valueStart, lastValueColumn);
  const char flag = common::columnChar(line, eav.flagColumn);
  if (!value.ok() || flag < '0' || flag > '9') return std::nullopt;
  const double whole = common::shortResult(static_cast<double>(value.value) * 10000.0);
  // As digits after the whole number's own, the flag adds to its magnitude.
  const double tenths = (std::signbit(whole) ? -1 : 1) * (flag - '0') / 10.0;
  return common::shortResult(whole + tenths);
}

// The configuration line with its Eav field moved by the shift, written as
// a whole number with the flag "0".
std::string shiftedLine(const std::string& line, int lineNumber, double shift) {
  if (!common::deck::parameterCount(line).ok()) formatError(lineNumber, "wrong number of parameters.");
  const common::deck::RecordKind kind = common::deck::recordKind(line);
  const common::deck::Field eavField = common::deck::fieldOf(kind, 1);
  const std::optional<double> eav = eavUnits(line, kind, eavField);
  if (!eav) formatError(lineNumber, "wrong EAV value.");
  const double sum = common::shortResult(*eav + common::shortResult(shift * 10000.0));
  const int32_t rounded = common::roundToInteger(sum, RealClass::Short);
  // Ten times a 32-bit value needs more than 32 bits.
  const int64_t field = 10 * static_cast<int64_t>(rounded);
  std::string result = common::deck::recordHead(line);
  result += common::formatFixed(static_cast<long double>(field), 10, 0, RealClass::Short);
  result += common::columns(line, eavField.flagColumn + 1, common::kTextCapacity);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  common::startProgram(argc, argv, kEavshiftUsage, common::InterruptStyle::Silent);
  const common::deck::DeckFiles files = common::deck::deckFiles();

  deck.open(files.ing11);
  common::failOnIoError("Error opening ING11 file.");
  // A "tmp." linked to ING11 would empty it.
  common::refuseOutputAmongInputs(files.tmp, "TMP", {files.ing11});
  common::RemovedOnFailure tmpGuard(files.tmp);  // e.g. after a failed allocation
  out.create(files.tmp);
  common::failOnIoError("Error creating output file.");
  tmpGuard.arm();
  out.keepLineEndsOf(deck);  // the new deck ends its lines as the old one

  const double shift = readShift();
  if (std::fabs(shift) < 0.00001) common::endRun(0);

  int lineNumber = 0;
  std::string line;
  for (;;) {
    const bool atEnd = deck.atEnd();
    common::failErasingOutputOnIoError(out, deck, kReadError);
    if (atEnd) break;
    deck.readLine(line);
    common::failErasingOutputOnIoError(out, deck, kReadError);
    ++lineNumber;
    common::setFaultLocation("eavshift, line " + common::formatInteger(lineNumber, 0));
    if (common::deck::isUnmarkedConfigurationLine(line)) {
      out.writeLine(shiftedLine(line, lineNumber, shift));
    } else {
      out.writeLine(line);
    }
    common::failErasingOutputOnIoError(out, deck, kWriteError);
  }
  common::setFaultLocation("eavshift");

  deck.close();
  out.close();
  common::failErasingOutputOnIoError(out, deck, kWriteError);
  // A new deck that cannot be put in place stays as "tmp.", beside the old one.
  tmpGuard.disarm();
  if (!common::deck::replaceIng11(files)) common::failWithBell(kWriteError);
  common::consoleWriteLine("Adding finished.");
  common::endRun(0);
}
