#include "lineprep/designation.h"

#include <cmath>
#include <span>

#include "common/console.h"
#include "common/dosname.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/text.h"
#include "lineprep/levels_reader.h"

namespace lineprep {

using common::columnRange;
using common::kBell;

bool LevelIndex::packTerm(std::string_view term, uint64_t& packed) {
  if (term.size() > 5) return false;
  packed = static_cast<uint64_t>(term.size()) << 40;
  for (std::size_t i = 0; i < term.size(); ++i) {
    packed |= static_cast<uint64_t>(static_cast<unsigned char>(term[i])) << (8 * i);
  }
  return true;
}

void LevelIndex::build(const State& state) {
  std::array<std::unordered_map<Key, std::vector<Candidate>, KeyHash>, 101> keys;
  for (auto& list : slotLevels_) list.clear();
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    if (level.configIndex < 1 || level.configIndex > 100) continue;
    uint64_t term = 0;
    if (!packTerm(level.term, term)) continue;
    const auto slot = static_cast<std::size_t>(level.configIndex);
    keys[slot][Key{level.twoJPlusOne, term}].push_back({level.calcEnergy, id});
    slotLevels_[slot].push_back(id);
  }
  for (std::size_t slot = 0; slot < keys.size(); ++slot) {
    SlotTable& table = bySlot_[slot];
    table.entries.clear();
    table.candidates.clear();
    if (keys[slot].empty()) continue;
    std::size_t size = 16;
    while (size < keys[slot].size() * 2) size *= 2;
    table.entries.assign(size, SlotTable::Entry{});
    for (const auto& [key, candidates] : keys[slot]) {
      std::size_t i = slotOf(key, size - 1);
      while (table.entries[i].count != 0) i = (i + 1) & (size - 1);
      table.entries[i] = {key.term, key.twoJPlusOne, static_cast<uint32_t>(table.candidates.size()),
                          static_cast<uint32_t>(candidates.size())};
      table.candidates.insert(table.candidates.end(), candidates.begin(), candidates.end());
    }
  }
}

LevelId LevelIndex::nearest(int slot, int twoJPlusOne, std::string_view term, float energy) const {
  uint64_t packed = 0;
  if (!packTerm(term, packed)) return kNoLevel;
  return nearestPacked(slot, twoJPlusOne, packed, energy);
}

LevelId LevelIndex::nearestPacked(int slot, int twoJPlusOne, uint64_t packed, float energy, float* foundEnergy) const {
  if (slot < 1 || slot > 100) return kNoLevel;
  const SlotTable& table = bySlot_[static_cast<std::size_t>(slot)];
  if (table.entries.empty()) return kNoLevel;
  const std::size_t mask = table.entries.size() - 1;
  const SlotTable::Entry* entry = nullptr;
  for (std::size_t i = slotOf(Key{twoJPlusOne, packed}, mask);; i = (i + 1) & mask) {
    const SlotTable::Entry& e = table.entries[i];
    if (e.count == 0) return kNoLevel;
    if (e.term == packed && e.twoJPlusOne == twoJPlusOne) {
      entry = &e;
      break;
    }
  }
  const std::span<const Candidate> c(table.candidates.data() + entry->first, entry->count);
  const std::size_t chosen = nearestCandidate(c, energy);
  if (foundEnergy) *foundEnergy = c[chosen].calcEnergy;
  return c[chosen].id;
}

std::size_t LevelIndex::nearestCandidate(std::span<const Candidate> c, float energy) {
  // The candidates run by decreasing calcEnergy, so the distance falls up to
  // the first candidate below the energy and grows after it.
  const long double e = energy;
  auto distance = [&](std::size_t i) { return std::fabs(e - static_cast<long double>(c[i].calcEnergy)); };
  std::size_t lo = 0, hi = c.size();  // first index whose calcEnergy is below e
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (static_cast<long double>(c[mid].calcEnergy) >= e) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const std::size_t below = lo;
  if (below == 0) return 0;
  // Above the energy the distances fall in list order: the first candidate
  // at the smallest of them wins.
  const long double best = distance(below - 1);
  std::size_t first = 0, last = below - 1;
  while (first < last) {
    const std::size_t mid = first + (last - first) / 2;
    if (distance(mid) <= best) {
      last = mid;
    } else {
      first = mid + 1;
    }
  }
  if (below < c.size() && distance(below) < best) return below;
  return first;
}

void LevelIndex::exchangeSlots(State& state, int a, int b) {
  if (a == b) return;
  const auto sa = static_cast<std::size_t>(a);
  const auto sb = static_cast<std::size_t>(b);
  std::swap(slotLevels_[sa], slotLevels_[sb]);
  for (LevelId id : slotLevels_[sa]) state.level(id).configIndex = a;
  for (LevelId id : slotLevels_[sb]) state.level(id).configIndex = b;
  std::swap(bySlot_[sa], bySlot_[sb]);
  std::swap(state.configTable.slots[sa], state.configTable.slots[sb]);
}

namespace {

// The configuration name of a designation line whose first "* * *" stands in
// column p. Today's listings put a serial number and the ion label ahead of
// the name and close the line with a second "* * *"; the older layout has a
// single "* * *" and the name seven columns further left.
std::string designationConfigName(std::string_view line, int p) {
  const bool closedByStars = common::containsText(common::columnsView(line, p + 5, common::kTextCapacity), "* * *");
  return closedByStars ? columnRange(line, p + 49, p + 57) : columnRange(line, p + 46, p + 52);
}

void reportProblem(DesignationMatcher& matcher, const std::string& text) {
  if (!matcher.errorFileOpen) {
    if (!matcher.errorFile.create(common::fixedName("lineprep.err"))) {
      common::takeIoError();
      common::failWith(std::string("Could not create error file.") + kBell);
    }
    matcher.errorFileOpen = true;
  }
  matcher.errorFile.writeLine(text);
}

}  // namespace

LevelId matchDesignation(State& state, DesignationMatcher& matcher, std::string_view line) {
  int slot = 0;
  std::string jText, term, energyText;
  const int star = common::findText(line, "* * *");
  if (star != 0) {
    const int p = star;
    slot = findConfig(state.configTable, normaliseConfigName(designationConfigName(line, p)));
    // Compared as an unsigned 16-bit number, so that -1 (unknown) counts too.
    matcher.starLevelInSecondGroup = static_cast<uint16_t>(slot) > 50;
    jText = columnRange(line, p + 18, p + 21);
    term = columnRange(line, p + 28, p + 29) + columnRange(line, p + 32, p + 34);
    energyText = columnRange(line, p + 5, p + 16);
  } else {
    const int p = common::findText(line, ".");
    const common::IntegerParse number =
        common::parseInteger(common::trimLeadingBlanks(columnRange(line, p + 10, p + 11)));
    slot = static_cast<int16_t>(number.ok() ? number.value : 0);
    term = columnRange(line, p + 14, p + 15) + columnRange(line, p + 18, p + 20);
    // The other level of a transition belongs to the other group.
    if (!matcher.starLevelInSecondGroup) slot = 101 - slot;
    jText = columnRange(line, p + 5, p + 8);
    energyText = columnRange(line, p - 6, p + 3);
  }

  int twoJPlusOne = 0;
  const bool jOk = parseTwoJPlusOne(jText, twoJPlusOne);
  float energy = 0.0f;
  bool energyOk = false;
  if (jOk) {
    const common::RealParse value =
        common::parseReal(common::trimLeadingBlanks(energyText), common::RealClass::Extended);
    energyOk = value.ok();
    if (energyOk) energy = common::toFloat(value.value);
  }
  if (!jOk || !energyOk) common::failWith(std::string("Format error in transitions file.") + kBell);

  const LevelId found = matcher.index.nearest(slot, twoJPlusOne, term, energy);
  if (found == kNoLevel) {
    reportProblem(matcher, "Error: level " + common::formatFixed(energy, 12, 3, common::RealClass::Extended) +
                               " not found in the list.");
    return kNoLevel;
  }
  const long double difference =
      static_cast<long double>(energy) - static_cast<long double>(state.level(found).calcEnergy);
  if (std::fabs(difference) > 0.05L) {
    const auto& name = state.configTable.slots[static_cast<std::size_t>(slot)];
    reportProblem(
        matcher,
        "Warning: E(outg11)-E(levels2)=" + common::formatFixed(difference, 10, 3, common::RealClass::Extended) +
            " for level " + name.value_or("") + " (" + common::columns(term, 1, 2) + ")" + common::columns(term, 3, 3) +
            jText + common::formatFixed(energy, 10, 3, common::RealClass::Extended));
  }
  return found;
}

}  // namespace lineprep
