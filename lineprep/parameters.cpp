#include "lineprep/parameters.h"

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/text.h"

namespace lineprep {
namespace {

using common::kBell;

[[noreturn]] void fail(const std::string& message) { common::failWith(message + kBell); }

// One line of the parameters file: at most 39 characters, trailing blanks
// removed, leading blanks kept. The end of the file gives an empty line.
std::string readParameterLine(common::TextReader& file) {
  std::string line = file.readLine();
  if (common::takeIoError() != 0) fail("Error reading parameters file.");
  line = common::cutToCapacity(line, 39);
  return common::trimTrailingBlanks(line);
}

float realLine(common::TextReader& file, const char* what) {
  const std::string line = readParameterLine(file);
  const common::RealParse value = common::parseReal(line, common::RealClass::Extended);
  if (!value.ok()) fail(std::string("Syntax error in parameters file (") + what + " line).");
  return common::toFloat(value.value);
}

int32_t integerLine(common::TextReader& file, const char* what) {
  const std::string line = readParameterLine(file);
  const common::IntegerParse value = common::parseInteger(line);
  if (!value.ok()) fail(std::string("Syntax error in parameters file (") + what + " line).");
  return value.value;
}

// The first character upper-cased; 0 for an empty line.
char answerLine(common::TextReader& file) {
  const std::string line = readParameterLine(file);
  return line.empty() ? '\0' : common::upperCase(line[0]);
}

}  // namespace

void readParameters(State& state) {
  common::setFaultLocation("lineprep, parameters file");
  Parameters& p = state.params;
  common::TextReader file;
  if (!file.open(common::fixedName("lineprep.par"))) {
    common::takeIoError();
    fail("Can not open parameters file LINEPREP.PAR.");
  }

  std::string name = readParameterLine(file);
  if (name.empty()) fail("Transitions file name missing in parameters file.");
  if (!p.transitionsFile.open(common::userPath(name))) {
    common::takeIoError();
    fail("Can not open transitions file.");
  }

  name = readParameterLine(file);
  if (name.empty()) fail("Levels file name missing in parameters file.");
  if (!p.levelsFile.open(common::userPath(name))) {
    common::takeIoError();
    fail("Can not open levels file.");
  }

  name = readParameterLine(file);
  if (name.empty()) fail("Reduced linelist file name missing in parameters file.");
  p.reducedFileName = name;
  if (!p.reducedFile.create(common::userPath(name))) {
    common::takeIoError();
    fail("Can not create reduced linelist file " + name);
  }

  p.minGA = realLine(file, "min. gA");
  p.minIntensity = realLine(file, "min. intensity");
  p.intensityScale = realLine(file, "intensity scale");

  if (answerLine(file) == 'Y') {
    p.metastableLifetime = realLine(file, "min lifetime");
    p.metastableScaling = realLine(file, "metastables scaling");
  } else {
    p.metastableScaling = 1.0f;
    p.metastableLifetime = 9e31f;
    readParameterLine(file);
    readParameterLine(file);
  }

  p.printSorting = static_cast<uint8_t>(integerLine(file, "print sorting"));
  p.configNaming = integerLine(file, "configurations naming") != 0;
  p.expUncertainty = realLine(file, "exp. levels uncertainty");
  p.thUncertainty = realLine(file, "th. levels uncertainty");

  const char remove = answerLine(file);
  if (remove != 'Y' && remove != 'N') fail("Syntax error in parameters file (remove unconnected levels line).");
  p.removeUnconnected = remove == 'Y';

  name = readParameterLine(file);
  if (!name.empty()) {
    p.confJEFileName = name;
    if (!p.confJEFile.create(common::userPath(name))) {
      common::takeIoError();
      fail("Can not create CONF-J-E sorted levels file " + name);
    }
    p.hasConfJEFile = true;
  }

  file.close();
  common::takeIoError();
}

}  // namespace lineprep
