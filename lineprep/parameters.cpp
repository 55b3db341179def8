/*
 * Turns the lines of lineprep.par into the run's settings and open files. Lines are taken strictly
 * in turn, so the order of the calls in readParameters is the file format itself, and a call added
 * or dropped shifts the meaning of every later line. The one departure is a look ahead at the last
 * line, which lets the output names be compared with the inputs before the first output is
 * created. A missing required name, a bad value or a failed open ends the run at that point.
 */
#include "lineprep/parameters.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/replacefile.h"
#include "common/text.h"

namespace lineprep {
namespace {

// One line of the parameters file: at most 39 characters, trailing blanks
// removed, leading blanks kept. The end of the file gives an empty line.
std::string readParameterLine(common::TextReader& file) {
  std::string line = file.readLine();
  common::failOnIoError("Error reading parameters file.");
  // Cutting comes before trimming, so a blank that ends up last after the cut is removed too. A
  // name of 45 characters loses its last 6 without a message.
  line = common::cutToCapacity(line, 39);
  return common::trimTrailingBlanks(line);
}

// Also the number of the last line, the CONF-J-E file name, which is looked up by this value.
constexpr std::size_t kParameterLines = 15;

// The lines of the parameters file in order; a later line can be looked at
// before its turn (it is then read ahead).
class ParameterLines {
 public:
  explicit ParameterLines(common::TextReader& file) : file_(file) {}
  std::string next() {
    readThrough(taken_ + 1);
    return lines_[taken_++];
  }
  // Numbers count from 1, and taken_ stays as it is, so next() still returns this line in its
  // turn. The reference lasts only until another line is read, since lines_ may then move its
  // strings.
  const std::string& line(std::size_t number) {
    readThrough(number);
    return lines_[number - 1];
  }

 private:
  void readThrough(std::size_t count) {
    while (lines_.size() < count) lines_.push_back(readParameterLine(file_));
  }
  common::TextReader& file_;
  std::vector<std::string> lines_;
  std::size_t taken_ = 0;
};

// The text is parsed in extended precision and only then narrowed to float; `what` names the
// offending line in the message.
float realLine(ParameterLines& lines, const char* what) {
  const std::string line = lines.next();
  const common::RealParse value = common::parseReal(line, common::RealClass::Extended);
  if (!value.ok()) common::failWithBell(std::string("Syntax error in parameters file (") + what + " line).");
  return common::toFloat(value.value);
}

int32_t integerLine(ParameterLines& lines, const char* what) {
  const std::string line = lines.next();
  const common::IntegerParse value = common::parseInteger(line);
  if (!value.ok()) common::failWithBell(std::string("Syntax error in parameters file (") + what + " line).");
  return value.value;
}

// The first character upper-cased; 0 for an empty line.
char answerLine(ParameterLines& lines) {
  const std::string line = lines.next();
  return line.empty() ? '\0' : common::upperCase(line[0]);
}

// The listings are read only after the outputs are created, and the
// parameters file while they are: an output that is one of these files
// would destroy it. Such a run is refused before anything is created.
void refuseOutputsThatAreInputs(const std::string& transitionsName, const std::string& levelsName,
                                const std::string& reducedName, const std::string& confJEName) {
  const std::string parameters = common::fixedName("lineprep.par");
  const auto refuse = [&](const std::string& output, const std::string& shownName) {
    common::refuseOutputAmongInputs(output, shownName, {parameters, transitionsName, levelsName});
  };
  refuse(reducedName, reducedName);
  refuse(confJEName, confJEName);
  // These four fixed names are checked in every run, even if it ends up not writing them: whether
  // they are needed is known only much later.
  refuse(common::fixedName("lineprep.err"), "LINEPREP.ERR");
  refuse(common::fixedName("meta"), "META");
  refuse(common::fixedName("enlev.dat"), "ENLEV.DAT");
  refuse(common::fixedName("trans.dat"), "TRANS.DAT");
}

}  // namespace

void readParameters(State& state) {
  common::setFaultLocation("lineprep, parameters file");
  Parameters& p = state.params;
  common::TextReader file;
  file.open(common::fixedName("lineprep.par"));
  common::failOnIoError("Can not open parameters file LINEPREP.PAR.");

  ParameterLines lines(file);
  const std::string transitionsName = lines.next();
  if (transitionsName.empty()) common::failWithBell("Transitions file name missing in parameters file.");
  p.transitionsFile.open(common::userPath(transitionsName));
  common::failOnIoError("Can not open transitions file.");

  const std::string levelsName = lines.next();
  if (levelsName.empty()) common::failWithBell("Levels file name missing in parameters file.");
  p.levelsFile.open(common::userPath(levelsName));
  common::failOnIoError("Can not open levels file.");

  std::string name = lines.next();
  if (name.empty()) common::failWithBell("Reduced linelist file name missing in parameters file.");
  // Must stand before the create below, which could otherwise empty a listing that was just opened
  // for reading.
  refuseOutputsThatAreInputs(transitionsName, levelsName, name, lines.line(kParameterLines));
  p.reducedFileName = name;
  p.reducedFile.create(common::userPath(name));
  common::failOnIoError("Can not create reduced linelist file " + name);

  p.minGA = realLine(lines, "min. gA");
  p.minIntensity = realLine(lines, "min. intensity");
  p.intensityScale = realLine(lines, "intensity scale");

  // Anything but Y, an empty line included, means no metastable scaling.
  if (answerLine(lines) == 'Y') {
    p.metastableLifetime = realLine(lines, "min lifetime");
    p.metastableScaling = realLine(lines, "metastables scaling");
  } else {
    p.metastableScaling = 1.0f;
    p.metastableLifetime = 9e31f;
    lines.next();
    lines.next();
  }

  p.printSorting = static_cast<uint8_t>(integerLine(lines, "print sorting"));
  p.configNaming = integerLine(lines, "configurations naming") != 0;
  p.expUncertainty = realLine(lines, "exp. levels uncertainty");
  p.thUncertainty = realLine(lines, "th. levels uncertainty");

  const char remove = answerLine(lines);
  // Stricter than the metastable answer: an empty line gives 0 and stops the run.
  if (remove != 'Y' && remove != 'N') {
    common::failWithBell("Syntax error in parameters file (remove unconnected levels line).");
  }
  p.removeUnconnected = remove == 'Y';

  name = lines.next();
  // An empty last line means that no CONF-J-E file is wanted. The flag is set only after the file
  // has been created, so main can rely on it alone.
  if (!name.empty()) {
    p.confJEFileName = name;
    p.confJEFile.create(common::userPath(name));
    common::failOnIoError("Can not create CONF-J-E sorted levels file " + name);
    p.hasConfJEFile = true;
  }

  file.close();
  common::clearIoError();
}

}  // namespace lineprep
