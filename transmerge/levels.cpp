#include "transmerge/levels.h"

#include <string_view>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/sort.h"
#include "common/text.h"

namespace transmerge {
namespace {

using common::RealClass;

const char* const kLevelMemory = "Not enough memory.\a";
const char* const kNameMemory = "Insufficient memory.\a";

[[noreturn]] void syntaxError() { common::failWith(std::string("Syntax error in the input file") + common::kBell); }

// A number field: leading blanks removed, a blank field gives 0.
bool readLevelNumber(const std::string& line, int first, int last, int32_t& number) {
  const std::string text = common::trimLeadingBlanks(common::columnRange(line, first, last));
  number = 0;
  if (text.empty()) return true;
  const common::IntegerParse parsed = common::parseInteger(text);
  number = parsed.value;
  return parsed.ok();
}

}  // namespace

void LevelStore::addTableLine(const std::string& line, bool namesMode, long lineNumber) {
  const int nameWidth = namesMode ? 5 : 3;

  // The configuration name, from the old side when the new side is blank.
  std::string name = common::columns(line, 23, nameWidth);
  if (common::trimTrailingBlanks(name).empty()) name = common::columns(line, 63, nameWidth);
  if (name.empty()) {
    common::failWith(std::string("Error: empty configuration name is found in levels file.") + common::kBell);
  }
  int32_t index;
  const auto found = nameIndex_.find(name);
  if (found != nameIndex_.end()) {
    index = found->second;
  } else {
    common::setOutOfMemoryMessage(kNameMemory);
    index = static_cast<int32_t>(configNames.size());
    configNames.push_back(name);
    nameIndex_.emplace(name, index);
    common::setOutOfMemoryMessage(kLevelMemory);
  }

  MergeLevel level;
  level.configIndex = index;
  if (!readLevelNumber(line, 1, 5, level.newNumber)) syntaxError();
  if (!readLevelNumber(line, 41, 45, level.oldNumber)) syntaxError();

  const std::string energyText = common::columnRange(line, 6, 17);
  // J as the CONF-J-E file writes it, in columns 18-21.
  const std::string jText = common::columnRange(line, 18, 21);
  std::string term = namesMode ? common::columnRange(line, 29, 33)
                               : common::columnRange(line, 27, 28) + common::columnRange(line, 31, 33);
  term.resize(5, ' ');  // a line ending inside the term leaves blanks

  const common::RealParse j = common::parseReal(jText, RealClass::Extended);
  if (!j.ok()) syntaxError();
  const common::RealParse energy = common::parseReal(common::trimLeadingBlanks(energyText), RealClass::Extended);
  if (!energy.ok()) syntaxError();

  common::setFaultLocation("transmerge, combined levels table line " + std::to_string(lineNumber));
  level.energy = common::toFloat(energy.value);
  level.twoJPlusOne = common::roundToInteger(j.value * 2.0L + 1.0L, RealClass::Extended);
  term.copy(level.term, 5);

  const int32_t position = static_cast<int32_t>(levels.size());
  levels.push_back(std::move(level));
  byNew_.emplace(levels.back().newNumber, position);  // keeps the first
  byOld_.emplace(levels.back().oldNumber, position);
}

void LevelStore::readTable(common::TextReader& table, bool namesMode) {
  common::setOutOfMemoryMessage(kLevelMemory);
  long lineNumber = 0;
  std::string line;
  bool failed = false;
  while (!failed && !table.atEnd()) {
    table.readLine(line);
    failed = common::takeIoError() != 0;
    if (!failed) addTableLine(line, namesMode, ++lineNumber);
  }
  if (failed || common::takeIoError() != 0) {
    common::failWith(std::string("Error reading combined levels file.") + common::kBell);
  }
  common::setOutOfMemoryMessage(kNameMemory);
}

int32_t LevelStore::byNewNumber(int32_t number) const {
  const auto found = byNew_.find(number);
  return found == byNew_.end() ? kNoLevel : found->second;
}

int32_t LevelStore::byOldNumber(int32_t number) const {
  const auto found = byOld_.find(number);
  return found == byOld_.end() ? kNoLevel : found->second;
}

std::vector<int32_t> LevelStore::orderByNewNumber() const {
  struct Key {
    int32_t newNumber;
    int32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    keys.push_back({levels[i].newNumber, static_cast<int32_t>(i)});
  }
  common::mergeExchangeSort(keys, [](const Key& a, const Key& b) { return a.newNumber < b.newNumber; });
  std::vector<int32_t> order;
  order.reserve(keys.size());
  for (const Key& key : keys) order.push_back(key.index);
  return order;
}

}  // namespace transmerge
