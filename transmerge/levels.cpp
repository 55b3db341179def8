#include "transmerge/levels.h"

#include <algorithm>
#include <cmath>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/sort.h"
#include "transmerge/decoded_lines.h"
#include "transmerge/fields.h"

namespace transmerge {
namespace {

using common::RealClass;

const char* const kLevelMemory = "Not enough memory.\a";
const char* const kNameMemory = "Insufficient memory.\a";

[[noreturn]] void syntaxError() { common::failWithBell("Syntax error in the input file"); }

// A number field: leading blanks removed, a blank field gives 0.
bool readLevelNumber(std::string_view line, int first, int last, int32_t& number) {
  if (common::parseBlankPaddedDigits(columnView(line, first, last), number)) return true;
  const std::string_view text = fieldView(line, first, last);
  number = 0;
  if (text.empty()) return true;
  return readInteger(text, number);
}

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// True when storing the energy or rounding 2J+1 may fault (beyond about
// 2^31 the shared rounding decides).
bool faultsAhead(long double energy, long double twoJPlusOne) {
  return std::isinf(static_cast<float>(energy)) || !(std::fabs(twoJPlusOne) < 2.0e9L);
}

// 2J+1 rounded half to even, as the shared rounding gives it within the
// 32-bit range.
int32_t roundedTwoJPlusOne(long double twoJPlusOne) {
  if (std::fabs(twoJPlusOne) < 2.0e9L) return static_cast<int32_t>(std::lrint(twoJPlusOne));
  return common::roundToInteger(twoJPlusOne, RealClass::Extended);
}

}  // namespace

void NumberIndex::build(const std::vector<int32_t>& numbers) {
  slots_.clear();
  map_.clear();
  if (numbers.empty()) return;
  const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
  const int64_t span = static_cast<int64_t>(*high) - *low + 1;
  dense_ = span <= 4 * static_cast<int64_t>(numbers.size()) + 4096;
  lowest_ = *low;
  if (dense_) slots_.assign(static_cast<std::size_t>(span), kNoLevel);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (dense_) {
      int32_t& slot = slots_[static_cast<std::size_t>(numbers[i] - lowest_)];
      if (slot == kNoLevel) slot = static_cast<int32_t>(i);
    } else {
      map_.emplace(numbers[i], static_cast<int32_t>(i));  // keeps the first
    }
  }
}

int32_t LevelStore::nameIndex(std::string_view name) {
  uint64_t key = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * (i + 1));
  const auto found = nameIndex_.find(key);
  if (found != nameIndex_.end()) return found->second;
  common::setOutOfMemoryMessage(kNameMemory);
  const int32_t index = static_cast<int32_t>(configNames.size());
  configNames.emplace_back(name);
  nameIndex_.emplace(key, index);
  common::setOutOfMemoryMessage(kLevelMemory);
  return index;
}

// A table line as decoded on any thread; its name is looked up and its
// values are checked and stored in table order.
struct TableLine {
  std::string_view name;  // into the line's text; empty when there is none
  bool numbersOk = false;
  int32_t newNumber = 0;
  int32_t oldNumber = 0;
  long double j = 0;
  long double energy = 0;
  char term[5] = {' ', ' ', ' ', ' ', ' '};
};

namespace {

TableLine decodeTableLine(std::string_view line, bool namesMode) {
  const int nameWidth = namesMode ? 5 : 3;
  TableLine out;
  // The configuration name, from the old side when the new side is blank.
  out.name = columnView(line, 23, 22 + nameWidth);
  if (blank(out.name)) out.name = columnView(line, 63, 62 + nameWidth);

  // J as the CONF-J-E file writes it, in columns 18-21.
  out.numbersOk = readLevelNumber(line, 1, 5, out.newNumber) && readLevelNumber(line, 41, 45, out.oldNumber) &&
                  readReal(columnView(line, 18, 21), out.j) && readReal(fieldView(line, 6, 17), out.energy);

  // A line ending inside the term leaves blanks.
  const std::string_view termHead = namesMode ? columnView(line, 29, 33) : columnView(line, 27, 28);
  const std::string_view termTail = namesMode ? std::string_view() : columnView(line, 31, 33);
  std::size_t at = 0;
  for (const std::string_view piece : {termHead, termTail}) {
    for (const char c : piece) {
      if (at < sizeof out.term) out.term[at++] = c;
    }
  }
  return out;
}

}  // namespace

void LevelStore::addTableLine(const TableLine& line, int32_t lineNumber) {
  if (line.name.empty()) {
    common::failWithBell("Error: empty configuration name is found in levels file.");
  }
  MergeLevel level;
  level.configIndex = nameIndex(line.name);
  if (!line.numbersOk) syntaxError();
  level.newNumber = line.newNumber;
  level.oldNumber = line.oldNumber;
  std::copy(std::begin(line.term), std::end(line.term), level.term);

  const long double twoJPlusOne = line.j * 2.0L + 1.0L;
  if (faultsAhead(line.energy, twoJPlusOne)) {
    common::setFaultLocation("transmerge, combined levels table line " + std::to_string(lineNumber));
  }
  level.energy = common::toFloat(line.energy);
  level.twoJPlusOne = roundedTwoJPlusOne(twoJPlusOne);
  levels.push_back(std::move(level));
}

void LevelStore::readTable(common::TextReader& table, bool namesMode) {
  common::setOutOfMemoryMessage(kLevelMemory);
  // Room for every line that can hold a name (one reaches column 23), so
  // that the list is not copied as it grows; pages not used are not touched.
  constexpr uint64_t kShortestLine = 24;
  constexpr uint64_t kMostReserved = uint64_t{1} << 18;
  levels.reserve(static_cast<std::size_t>(std::min(table.size() / kShortestLine + 1, kMostReserved)));
  forEachDecodedLine(
      table, "transmerge: reading the levels table",
      [namesMode](std::string_view line) { return decodeTableLine(line, namesMode); },
      [this](const TableLine& line, std::string_view, int32_t lineNumber) { addTableLine(line, lineNumber); });
  if (table.readFailed()) common::failWithBell("Error reading combined levels file.");
  common::setOutOfMemoryMessage(kNameMemory);
  buildLookups();
}

void LevelStore::startRegrouping() {
  regrouping_ = true;
  uppers_.resize(newTransitions.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (std::size_t t = 0; t < levels[i].newCount; ++t) uppers_[levels[i].firstNew + t] = static_cast<int32_t>(i);
  }
}

void LevelStore::finishNewTransitions() {
  if (!regrouping_) return;
  // A stable regrouping: each level's transitions keep their file order.
  std::vector<std::size_t> next(levels.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    levels[i].firstNew = next[i] = total;
    total += levels[i].newCount;
  }
  BlockList<MergeTransition> grouped;
  grouped.resize(total);
  for (std::size_t t = 0; t < newTransitions.size(); ++t) {
    grouped[next[static_cast<std::size_t>(uppers_[t])]++] = newTransitions[t];
  }
  newTransitions.swap(grouped);
  std::vector<int32_t>().swap(uppers_);
  regrouping_ = false;
}

void LevelStore::buildLookups() {
  std::vector<int32_t> numbers(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) numbers[i] = levels[i].newNumber;
  byNew_.build(numbers);
  for (std::size_t i = 0; i < levels.size(); ++i) numbers[i] = levels[i].oldNumber;
  byOld_.build(numbers);
}

namespace {

struct Key {
  int32_t newNumber;
  int32_t index;
};

// The keys (in index order) ordered by number and then index: counted out
// when the numbers lie close together, else sorted.
std::vector<Key> byNumberThenIndex(const std::vector<Key>& keys) {
  std::vector<Key> sorted = keys;
  if (keys.empty()) return sorted;
  const auto [low, high] = std::minmax_element(keys.begin(), keys.end(),
                                               [](const Key& a, const Key& b) { return a.newNumber < b.newNumber; });
  const int64_t span = static_cast<int64_t>(high->newNumber) - low->newNumber + 1;
  if (span > 4 * static_cast<int64_t>(keys.size()) + 4096) {
    std::sort(sorted.begin(), sorted.end(), [](const Key& a, const Key& b) {
      return a.newNumber < b.newNumber || (a.newNumber == b.newNumber && a.index < b.index);
    });
    return sorted;
  }
  const int32_t lowest = low->newNumber;
  std::vector<std::size_t> next(static_cast<std::size_t>(span) + 1, 0);
  for (const Key& key : keys) ++next[static_cast<std::size_t>(key.newNumber - lowest) + 1];
  for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
  for (const Key& key : keys) sorted[next[static_cast<std::size_t>(key.newNumber - lowest)]++] = key;
  return sorted;
}

}  // namespace

std::vector<int32_t> LevelStore::orderByNewNumber() const {
  std::vector<Key> keys;
  keys.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    keys.push_back({levels[i].newNumber, static_cast<int32_t>(i)});
  }
  // Only the levels with a new number are written, and while those numbers
  // are all different, every sort puts them in the same order; the order of
  // equal numbers is the merge-exchange sort's own.
  std::vector<Key> sorted = byNumberThenIndex(keys);
  bool distinct = true;
  for (std::size_t i = 1; i < sorted.size() && distinct; ++i) {
    distinct = sorted[i].newNumber == 0 || sorted[i].newNumber != sorted[i - 1].newNumber;
  }
  if (!distinct) {
    sorted = keys;
    common::mergeExchangeSort(sorted, [](const Key& a, const Key& b) { return a.newNumber < b.newNumber; });
  }
  std::vector<int32_t> order;
  order.reserve(sorted.size());
  for (const Key& key : sorted) order.push_back(key.index);
  return order;
}

}  // namespace transmerge
