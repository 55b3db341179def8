// ratios: sets the parameter values of PARVALS beside those of ING11.HF and
// writes, parameter by parameter, their ratio to "ratios." (laid out like
// the parameter lines of the deck) and "ratios1." (one number a line).
// With "D" or "d" in the first argument, Eav is compared by difference.
#include <cmath>
#include <cstdint>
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
#include "ratios/usage_text.h"

namespace {

using common::RealClass;

constexpr double kNoReference = 0.00001;  // smaller HF values are not divided by

common::TextReader hf;
common::TextReader parvals;
common::TextWriter ratios;
common::TextWriter ratios1;
std::string hfLine;
std::string parvalsLine;
std::int64_t hfLineNumber = 0;

void readHfLine() {
  hf.readLine(hfLine);
  common::failOnIoError("Error reading ING11.HF file.");
  ++hfLineNumber;
  common::setFaultLocation("ratios, ING11.HF line " + common::formatInteger(hfLineNumber, 0));
}

void readParvalsLine() {
  parvals.readLine(parvalsLine);
  common::failOnIoError("Error reading PARVALS file.");
}

// Reads PARVALS up to a header line or its end; true when a header was found.
bool seekParvalsHeader() {
  while (!parvals.atEnd()) {
    readParvalsLine();
    if (common::deck::isParvalsHeader(parvalsLine)) return true;
  }
  common::failOnIoError("Error reading PARVALS file.");
  return false;
}

// The line after a header pairs with the current ING11.HF line.
void readLineAfterHeader() {
  readParvalsLine();
  if (parvals.atEnd()) common::failWithBell("Unexpected end of PARVALS file.");
}

std::string fixed(double value, int width) { return common::formatFixed(value, width, 4, RealClass::Short); }

void endRatiosLine() {
  ratios.writeLine();
  common::failOnIoError("Error writing RATIOS file.");
}

void handleRecord(bool differenceOption) {
  ratios.write(common::deck::recordLabel(hfLine) + "  ");
  common::failOnIoError("Error writing RATIOS file.");
  const common::deck::RecordKind kind = common::deck::recordKind(hfLine);
  const common::IntegerParse count = common::deck::parameterCount(hfLine);
  if (!count.ok()) common::failWithBell("ING11.HF file format error.");

  for (common::deck::FieldWalk walk(kind, count.value); walk.next();) {
    const common::deck::Field& field = walk.field();
    if (field.beginsLine) {
      readHfLine();
      readParvalsLine();
      endRatiosLine();
    }
    // A value that does not read counts as 0.
    const double hfValue = walk.value(hfLine).value_or(0.0);
    const double parvalsValue = common::deck::readParvalsValue(parvalsLine, field.parvalsStart, field.parvalsWidth);

    if (differenceOption && !kind.ci && field.parameter == 1) {
      const std::string difference = fixed(common::shortResult(parvalsValue - hfValue), 10);
      ratios.write(difference);
      ratios1.writeLine(difference);
    } else if (std::fabs(hfValue) < kNoReference) {
      ratios.write("         -");
      ratios1.writeLine("A" + fixed(parvalsValue, 9));
    } else {
      const std::string ratio = fixed(common::shortDivide(parvalsValue, hfValue), 10);
      ratios.write(ratio);
      ratios1.writeLine(ratio);
    }
    common::failOnIoError("Error writing output files.");
  }

  readHfLine();
  readParvalsLine();
  // An empty PARVALS line ends its block; the next block pairs with the
  // deck's next group. Without a further header the walk goes on with
  // whatever reading past the end yields.
  if (parvalsLine.empty() && seekParvalsHeader()) readLineAfterHeader();
  endRatiosLine();
}

bool isRecordLine() {
  return common::deck::isParameterLine(hfLine) && common::columnChar(hfLine, 60) != '/' && !hf.atEnd();
}

}  // namespace

int main(int argc, char** argv) {
  common::startProgram(argc, argv, kRatiosUsage, common::InterruptStyle::Silent);
  const std::string option = common::commandArgument(1);
  const bool differenceOption = common::containsText(option, "D") || common::containsText(option, "d");

  hf.open(common::fixedName("ing11.hf"));
  common::failOnIoError("Error opening ING11.HF file.");
  parvals.open(common::fixedName("parvals."));
  common::failOnIoError("Error opening PARVALS file.");
  // An output linked to an input would empty it.
  for (const char* name : {"ratios.", "ratios1."}) {
    common::refuseOutputAmongInputs(common::fixedName(name), common::upperCase(common::fixedName(name)),
                                    {common::fixedName("ing11.hf"), common::fixedName("parvals.")});
  }
  ratios.create(common::fixedName("ratios."));
  common::failOnIoError("Error creating RATIOS file.");
  ratios1.create(common::fixedName("ratios1."));
  common::failOnIoError("Error creating RATIOS1 file.");

  bool found = false;
  while (!found && !hf.atEnd()) {
    readHfLine();
    found = common::deck::isParameterLine(hfLine);
  }
  common::failOnIoError("Error reading ING11.HF file.");
  if (!found || hf.atEnd()) common::failWithBell("Unexpected end of ING11.HF file.");

  seekParvalsHeader();
  readLineAfterHeader();

  while (isRecordLine()) handleRecord(differenceOption);
  // A read failure makes atEnd() true; it must not pass for the last line.
  common::failOnIoError("Error reading ING11.HF file.");

  hf.close();
  parvals.close();
  ratios.close();
  ratios1.close();
  common::failOnIoError("Error closing output file.");
  common::consoleWriteLine("Ratios calculated.");
  common::endRun(0);
}
