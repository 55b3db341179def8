// parsubst: writes the parameter values of PARVALS into the parameter lines
// of ING11, keeping the old deck as ing11.bak.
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
#include "parsubst/usage_text.h"

namespace {

using common::RealClass;

constexpr const char* kDeckReadError = "Error reading ING11 file.";
constexpr const char* kParvalsReadError = "Error reading PARVALS file.";
constexpr const char* kWriteError = "Error writing to output file.";

common::TextReader deck;
common::TextReader parvals;
common::TextWriter out;

int deckLineNumber = 0;
std::string current;          // current ING11 line
bool currentPresent = false;  // false when the deck had no line left for it
std::string parLine;          // current PARVALS line

// The file operations of the run, each checked right away: a failure ends
// the run with the message of its file.
bool deckAtEnd() {
  const bool atEnd = deck.atEnd();
  common::failOnIoError(kDeckReadError);
  return atEnd;
}

bool parvalsAtEnd() {
  const bool atEnd = parvals.atEnd();
  common::failOnIoError(kParvalsReadError);
  return atEnd;
}

// Reads the next ING11 line into `current`; past the end it is empty.
void nextDeckLine() {
  currentPresent = !deckAtEnd();
  current.clear();
  if (!currentPresent) return;
  deck.readLine(current);
  common::failOnIoError(kDeckReadError);
  ++deckLineNumber;
  common::setFaultLocation("parsubst, line " + common::formatInteger(deckLineNumber, 0));
}

std::string readParvals() {
  std::string line = parvals.readLine();
  common::failOnIoError(kParvalsReadError);
  return line;
}

void put(std::string_view text) {
  out.write(text);
  common::failOnIoError(kWriteError);
}

void endLine() {
  out.writeLine();
  common::failOnIoError(kWriteError);
}

// Columns `column` to the end of a line.
std::string fromColumn(const std::string& line, int column) { return common::columns(line, column, common::kTextCapacity); }

// The new value columns: a configuration value as a whole number with four
// implied decimals, a CI value with four decimals.
std::string valueColumns(double value, bool ci) {
  if (ci) return common::formatFixed(value, 9, 4, RealClass::Short);
  const double scaled = common::shortResult(value * 10000.0);
  return common::formatInteger(common::roundToInteger(scaled, RealClass::Short), 9);
}

// One record: its first line and continuation lines, each paired with the
// next PARVALS line.
void substituteRecord() {
  put(common::deck::recordHead(current));
  const common::deck::RecordKind kind = common::deck::recordKind(current);
  const common::IntegerParse count = common::deck::parameterCount(current);
  if (!count.ok()) common::failWithBell("ING11 file format error.");

  common::deck::FieldWalk walk(kind, count.value);
  while (walk.next()) {
    const common::deck::Field& field = walk.field();
    if (field.beginsLine) {
      put(fromColumn(current, common::deck::kTailColumn));
      endLine();
      nextDeckLine();
      parLine = readParvals();
    }
    put(valueColumns(common::deck::readParvalsValue(parLine, field.parvalsStart, field.parvalsWidth), kind.ci));
    put(std::string(1, common::columnChar(current, field.flagColumn)));  // the flag, unchanged
  }
  put(fromColumn(current, walk.restColumn()));
  endLine();
}

// One PARVALS block into the run of records that starts at the current line.
void substitutionPass() {
  while (!parvalsAtEnd()) {
    if (common::deck::isParvalsHeader(readParvals())) break;
  }
  parLine = readParvals();
  while (common::deck::isParameterLine(current) && !deckAtEnd() && !parLine.empty() && !parvalsAtEnd()) {
    substituteRecord();
    nextDeckLine();
    parLine = readParvals();
  }
}

}  // namespace

int main(int argc, char** argv) {
  common::startProgram(argc, argv, kParsubstUsage, common::InterruptStyle::Silent);
  const common::deck::DeckFiles files = common::deck::deckFiles();

  deck.open(files.ing11);
  common::failOnIoError("Can not open ING11 file.");
  parvals.open(common::fixedName("parvals."));
  common::failOnIoError("Can not open PARVALS file.");
  // A "tmp." linked to an input would empty it.
  common::refuseOutputAmongInputs(files.tmp, "TMP", {files.ing11, common::fixedName("parvals.")});
  out.create(files.tmp);
  common::failOnIoError("Can not open temporary output file.");
  out.keepLineEndsOf(deck);  // the new deck ends its lines as the old one

  // The head of the deck, up to the first line with the parameter marker.
  bool headEnded = false;
  while (!headEnded && !deckAtEnd()) {
    nextDeckLine();
    headEnded = common::deck::endsDeckHead(current);
    if (!headEnded) {
      put(current);
      endLine();
    }
  }
  if (!headEnded) {
    current.clear();
    currentPresent = false;
  }

  substitutionPass();
  if (!common::commandArgument(1).empty()) substitutionPass();

  // The tail: the line the passes stopped at and every line after it. When
  // the last record used up the deck, there is no such line to write.
  if (currentPresent) {
    put(current);
    endLine();
  }
  while (!deckAtEnd()) {
    nextDeckLine();
    put(current);
    endLine();
  }
  common::setFaultLocation("parsubst");

  deck.close();
  parvals.close();
  out.close();
  common::failOnIoError(kWriteError);
  // A new deck that cannot be put in place stays as "tmp.", beside the old one.
  if (!common::deck::replaceIng11(files)) common::failWithBell(kWriteError);
  common::consoleWriteLine("Substitution done.");
  common::endRun(0);
}
