// mixsurvey: lists in "topmix" the configuration pairs of ING11 whose
// interaction is expected to shift them by more than 1000 cm-1, or whose
// estimated ranges overlap, and then the configurations taking part.
//
// All energies are in 1000 cm-1. Configuration values of ING11 are whole
// numbers with four implied decimals, or in today's decks also decimal
// numbers as written; CI values are read unscaled.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
#include "mixsurvey/usage_text.h"

namespace {

using common::kBell;
using common::RealClass;

constexpr int kMaxConfigurations = 100;
constexpr double kListGap = 0.00001;      // a smaller gap counts as an overlap
constexpr double kShownDistance = 0.000001;  // smaller distances are not divided by
constexpr double kNoDistance = 1000000.0;

const std::string kRule(61, '-');

struct Configuration {
  std::string name;  // columns 7-15 of its line, blanks included
  double eav = 0;
  double width = 0;
  bool marked = false;
};

common::TextReader ing11;
common::TextWriter topmix;
std::vector<Configuration> table;
std::int64_t lineCounter = 0;
bool firstCiSectionSeen = false;
bool secondGroupStarted = false;

// Before the failures after which the output file keeps what was written
// to it: both files are closed.
void closeKeepingOutput() {
  topmix.close();
  common::clearIoError();
  ing11.close();
}

// The two messages that carry a line number have the bell before it.
[[noreturn]] void failAtLine(const char* text) {
  closeKeepingOutput();
  common::failWith(std::string(text) + kBell + common::formatInteger(lineCounter, 0));
}

void countLine() {
  ++lineCounter;
  common::setFaultLocation("mixsurvey, line " + common::formatInteger(lineCounter, 0));
}

void readLine(std::string& line) {
  ing11.readLine(line);
  common::failErasingOutputOnIoError(topmix, ing11, "Error reading ING11 file.");
  countLine();
}

std::string fixed(double value) { return common::formatFixed(value, 6, 1, RealClass::Short); }

// The value of the walk's current field on `line`, in 1000 cm-1.
double readValue(const common::deck::FieldWalk& walk, const std::string& line) {
  const std::optional<double> value = walk.value(line);
  if (!value) failAtLine("ING11 file format error in line ");
  return *value;
}

void handleConfiguration(std::string line) {
  if (firstCiSectionSeen) secondGroupStarted = true;
  const common::IntegerParse count = common::deck::parameterCount(line);
  if (!count.ok()) failAtLine("IN19 file format error: wrong number of parameters in line ");
  if (static_cast<int>(table.size()) + 1 > kMaxConfigurations) {
    closeKeepingOutput();
    common::failWithBell("Max. number of configurations (" + common::formatInteger(kMaxConfigurations, 0) +
                         " is exceeded.");
  }
  Configuration entry;
  entry.name = common::deck::configurationName(line);
  double largest = 0;
  for (common::deck::FieldWalk walk(common::deck::recordKind(line), count.value); walk.next();) {
    const common::deck::Field& field = walk.field();
    if (field.beginsLine) readLine(line);
    double value = std::fabs(readValue(walk, line));
    if (common::columnChar(line, field.flagColumn) == '1') value = common::shortResult(value / 2);
    if (field.parameter == 1) {
      entry.eav = value;
    } else if (value > largest) {
      largest = value;
    }
  }
  entry.width = largest;
  table.push_back(entry);
}

// The first entry, in table order, whose name equals `name` exactly.
Configuration* findConfiguration(const std::string& name) {
  for (Configuration& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

[[noreturn]] void missingName(const std::string& ciLine, const std::string& name) {
  topmix.writeLine(ciLine);
  topmix.writeLine(name + ".");
  topmix.writeLine();
  for (const Configuration& entry : table) topmix.writeLine(entry.name);
  closeKeepingOutput();
  common::failWithBell(std::string("Conf. name is not found in") + (secondGroupStarted ? " second" : "") +
                       " CI section of ING11.");
}

// The Sav or Smax column: the expected shift maxCI^2/distance, or "?" where
// the interaction exceeds the distance.
std::string shiftColumn(double maxCI, double distance) {
  const double x = distance > kShownDistance ? common::shortDivide(maxCI, distance) : kNoDistance;
  if (x > 1.0) return "   ?  ";
  return fixed(common::shortResult(maxCI * x));
}

void handleCi(std::string line) {
  if (!firstCiSectionSeen && !secondGroupStarted) {
    firstCiSectionSeen = true;
  } else if (firstCiSectionSeen && secondGroupStarted) {
    firstCiSectionSeen = false;
    topmix.writeLine();
    common::failErasingOutputOnIoError(topmix, ing11, "Error writing output file.");
  }

  const std::string firstName = common::deck::firstCiName(line);
  Configuration* first = findConfiguration(firstName);
  if (first == nullptr) missingName(line, firstName);
  const std::string secondName = common::deck::secondCiName(line);
  Configuration* second = findConfiguration(secondName);
  if (second == nullptr) missingName(line, secondName);

  // A classic CI line counts by a character code and takes every
  // parameter after the fifth from one continuation line; today's lines
  // are laid out like configuration records.
  const common::deck::RecordKind kind = common::deck::recordKind(line);
  const common::deck::Continuation continuation = kind.layout == common::deck::Layout::Classic
                                                      ? common::deck::Continuation::OneLine
                                                      : common::deck::Continuation::EverySeven;
  double maxCI = 0;
  for (common::deck::FieldWalk walk(kind, common::deck::characterCiCount(line), continuation); walk.next();) {
    if (walk.field().beginsLine) readLine(line);
    const double value = std::fabs(readValue(walk, line));
    if (value > maxCI) maxCI = value;
  }

  double eav1 = first->eav, width1 = first->width;
  double eav2 = second->eav, width2 = second->width;
  if (eav2 < eav1) {
    std::swap(eav1, eav2);
    std::swap(width1, width2);
  }
  const double emax1 = common::shortResult(eav1 + width1);
  const double emin2 = common::shortResult(eav2 - width2);
  double gap = common::shortResult(emin2 - emax1);
  const double dEav = std::fabs(common::shortResult(eav1 - eav2));
  if (gap < 0) gap = 0;

  const bool listed =
      gap < kListGap || common::shortDivide(common::shortResult(maxCI * maxCI), gap) > 1.0;
  if (!listed) return;

  first->marked = true;
  second->marked = true;
  // The widths follow the order of the names on the CI line.
  std::string secondWidth = common::trimLeadingBlanks(fixed(second->width));
  if (secondWidth.size() < 6) secondWidth.resize(6, ' ');
  std::string row = first->name + "-" + second->name;
  row += "|" + fixed(maxCI);
  row += "|" + fixed(dEav);
  row += "|" + fixed(first->width);
  row += "/" + secondWidth;
  row += "|" + shiftColumn(maxCI, dEav) + "|";
  row += shiftColumn(maxCI, gap);
  topmix.writeLine(row);
  common::failOnIoError("Error writing to output file.");
}

void writeHeader() {
  static const char* const kHeader[] = {
      "maxCI = max. configuration interaction integral;",
      "dEav  = Eav2-Eav1 = distance between average energies, Eav2>Eav1;",
      "Widths= estimated configuration widths;",
      "Sav, Smax =  expected shifts:",
      "    Sav = maxCI^2/dEav;",
      "    Smax = maxCI^2/(Emin2-Emax1), if Emin2>Emax1.",
      "All values are in units of 1000 cm-1.",
  };
  for (const char* line : kHeader) topmix.writeLine(line);
  topmix.writeLine(kRule);
  topmix.writeLine("  Configurations   | maxCI| dEav |    Widths   |  Sav | Smax ");
  topmix.writeLine(kRule);
  common::failErasingOutputOnIoError(topmix, ing11, "Error writing output file.");
}

void writeClosingPart() {
  const char* const listError = "Error writing to output file TOPMIX.";
  topmix.writeLine(kRule);
  topmix.writeLine("List of highly interacting configurations:");
  common::failOnIoError(listError);
  long long marked = 0;
  for (const Configuration& entry : table) {
    if (!entry.marked) continue;
    topmix.writeLine(entry.name);
    common::failOnIoError(listError);
    ++marked;
  }
  topmix.writeLine("(" + common::formatInteger(marked, 0) + " of total " +
                   common::formatInteger(static_cast<long long>(table.size()), 0) + ").");
  common::failOnIoError(listError);
  topmix.close();
  common::failOnIoError("Error closing output file TOPMIX.");
}

}  // namespace

int main(int argc, char** argv) {
  common::startProgram(argc, argv, kMixsurveyUsage, common::InterruptStyle::Silent);

  ing11.open(common::fixedName("ing11"));
  common::failOnIoError("Can not open ING11 file.");
  // A topmix linked to ING11 would empty it.
  common::refuseOutputAmongInputs(common::fixedName("topmix"), "TOPMIX", {common::fixedName("ing11")});
  topmix.create(common::fixedName("topmix"));
  common::failOnIoError("Can not create output file TOPMIX.");
  table.clear();
  writeHeader();

  std::string line;
  while (!ing11.atEnd()) {
    readLine(line);
    if (common::deck::isUnmarkedConfigurationLine(line)) {
      handleConfiguration(line);
    } else if (line.size() >= 10 && line[9] == '-') {
      handleCi(line);
    }
  }
  // A read failure makes atEnd() true; it must not pass for the end of the deck.
  common::failErasingOutputOnIoError(topmix, ing11, "Error reading ING11 file.");

  common::setFaultLocation("mixsurvey");
  writeClosingPart();
  common::consoleWriteLine("Ok. Results are saved in the TOPMIX file.");
  ing11.close();
  common::endRun(0);
}
