/*
 * Finds the level that a line of the transitions listing names, from its configuration slot, 2J+1,
 * term and energy. LevelIndex::build needs the level list sorted by decreasing calcEnergy, because
 * nearestCandidate bisects on that order. matchOtherLevel and matchDesignation share
 * starLevelInSecondGroup: a "* * *" line sets it and the lines after it read it. LookAhead makes
 * its lookups through a View and reports nothing. exchangeSlots leaves the tables alone and
 * publishes a new slot order with a higher version, which puts earlier lookups out of date.
 */
#include "lineprep/designation.h"

#include <cmath>
#include <span>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/text.h"
#include "lineprep/levels_reader.h"
#include "lineprep/scanned_line.h"

namespace lineprep {

using common::columnRange;

// The bytes fill bits 0 to 39, the first character lowest, and the length stands from bit 40: "A1"
// gives 0x41 | 0x31 << 8 | 2 << 40. On false, `packed` is left as it was.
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
    SlotTable& table = tables_[slot];
    table.entries.clear();
    table.candidates.clear();
    if (keys[slot].empty()) continue;
    // A power of two lets size - 1 serve as the mask. At twice the number of keys or more (8 keys
    // take 16 entries, 9 take 32), at least half the entries stay empty, which ends the probing
    // here and in nearestIn.
    std::size_t size = 16;
    while (size < keys[slot].size() * 2) size *= 2;
    table.entries.assign(size, SlotTable::Entry{});
    for (const auto& [key, candidates] : keys[slot]) {
      std::size_t i = slotOf(key, size - 1);
      while (table.entries[i].count != 0) i = (i + 1) & (size - 1);
      SlotTable::Entry& entry = table.entries[i];
      entry = {key.term, key.twoJPlusOne, static_cast<uint32_t>(candidates.size()), 0, 0};
      if (candidates.size() == 1) {
        entry.at = candidates[0].id;
        entry.calcEnergy = candidates[0].calcEnergy;
      } else {
        entry.at = static_cast<uint32_t>(table.candidates.size());
        table.candidates.insert(table.candidates.end(), candidates.begin(), candidates.end());
      }
    }
  }
  // This frees the earlier slot orders, to which a View keeps a plain pointer, so no View from
  // before build may be used after it.
  orders_.clear();
  auto order = std::make_unique<SlotOrder>();
  for (std::size_t slot = 0; slot < order->table.size(); ++slot) {
    order->table[slot] = static_cast<uint8_t>(slot);
    order->names[slot] = slot == 0 ? 0 : packName(state.configTable.slots[slot]);
  }
  publish(std::move(order));
}

// Bit 48 marks a filled slot, so that an empty name, which packs to 0, still differs from an empty
// slot.
uint64_t LevelIndex::packName(const std::optional<std::string>& name) {
  uint64_t packed = 0;
  if (!name || !packTerm(*name, packed)) return 0;
  return packed | uint64_t{1} << 48;
}

int LevelIndex::View::findConfig(std::string_view name) const {
  uint64_t packed = 0;
  if (!packTerm(name, packed)) return -1;
  packed |= uint64_t{1} << 48;
  for (int slot = 1; slot <= 100; ++slot) {
    if (order_->names[static_cast<std::size_t>(slot)] == packed) return slot;
  }
  return -1;
}

// Old orders stay in orders_ because a View on another thread may still point to one. The order
// must be complete before the release store, which pairs with the acquire load in View: a thread
// that sees the pointer also sees the contents.
void LevelIndex::publish(std::unique_ptr<SlotOrder> order) {
  version_ = order->version;
  orders_.push_back(std::move(order));
  current_.store(orders_.back().get(), std::memory_order_release);
}

LevelId LevelIndex::nearest(int slot, int twoJPlusOne, std::string_view term, float energy) const {
  uint64_t packed = 0;
  if (!packTerm(term, packed)) return kNoLevel;
  return nearestPacked(slot, twoJPlusOne, packed, energy);
}

LevelId LevelIndex::nearestPacked(int slot, int twoJPlusOne, uint64_t packed, float energy, float* foundEnergy) const {
  if (orders_.empty()) return kNoLevel;
  return nearestIn(*orders_.back(), slot, twoJPlusOne, packed, energy, foundEnergy);
}

LevelId LevelIndex::nearestIn(const SlotOrder& order, int slot, int twoJPlusOne, uint64_t packed, float energy,
                              float* foundEnergy) const {
  // An unknown configuration (-1) or a number outside 1..100 finds nothing instead of indexing
  // outside the arrays.
  if (slot < 1 || slot > 100) return kNoLevel;
  const SlotTable& table = tables_[order.table[static_cast<std::size_t>(slot)]];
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
  if (entry->count == 1) {
    if (foundEnergy) *foundEnergy = entry->calcEnergy;
    return entry->at;
  }
  const std::span<const Candidate> c(table.candidates.data() + entry->at, entry->count);
  const std::size_t chosen = nearestCandidate(c, energy);
  if (foundEnergy) *foundEnergy = c[chosen].calcEnergy;
  return c[chosen].id;
}

// `c` must hold at least one candidate. With 30, 20, 20, 10 and energy 18, the first search gives
// below = 3 and best is 2; the second gives index 1, the first of the equal ones, and the 10 at
// distance 8 does not replace it.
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
  // The strict test gives a tie across the energy to the earlier candidate: 20 and 10 with energy
  // 15 return index 0.
  if (below < c.size() && distance(below) < best) return below;
  return first;
}

// Needs build to have run, since it copies the current order. After exchanging 3 and 7, table[3]
// is 7 and table[7] is 3; a further exchange of 3 and 9 makes table[3] 9 and table[9] 7. Equal
// slots make no new version, so lookups made ahead still hold.
void LevelIndex::exchangeSlots(State& state, int a, int b) {
  if (a == b) return;
  const auto sa = static_cast<std::size_t>(a);
  const auto sb = static_cast<std::size_t>(b);
  std::swap(slotLevels_[sa], slotLevels_[sb]);
  for (LevelId id : slotLevels_[sa]) state.level(id).configIndex = a;
  for (LevelId id : slotLevels_[sb]) state.level(id).configIndex = b;
  auto order = std::make_unique<SlotOrder>(*orders_.back());
  ++order->version;
  std::swap(order->table[sa], order->table[sb]);
  // The packed names move together with configTable below, so that View::findConfig and findConfig
  // agree at the same version.
  std::swap(order->names[sa], order->names[sb]);
  publish(std::move(order));
  std::swap(state.configTable.slots[sa], state.configTable.slots[sb]);
}

namespace {

// 2J+1 of a line as scanned; J outside the range is the fault 207 here.
int twoJPlusOneOf(const ScannedLine& line) {
  if (line.twoJFaults) common::runtimeFault(207);
  return line.twoJPlusOne;
}

void reportProblem(DesignationMatcher& matcher, const std::string& text) {
  if (!matcher.errorFileOpen) {
    matcher.errorFile.create(common::fixedName("lineprep.err"));
    common::failOnIoError("Could not create error file.");
    matcher.errorFileOpen = true;
  }
  matcher.errorFile.writeLine(text);
}

}  // namespace

// A level outside the tolerance is still returned, with a warning; kNoLevel comes back only when
// no level has this slot, 2J+1 and term.
LevelId matchDesignation(State& state, DesignationMatcher& matcher, const ScannedLine& line) {
  int slot = 0;
  if (line.star != 0) {
    slot = findConfig(state.configTable, normaliseConfigName(line.configName.of(line.text)));
    // Set before the level is looked up, so the following lines take their group from this line
    // even when it matches no level.
    matcher.starLevelInSecondGroup = inSecondGroup(slot);
  } else {
    // Configuration number 3 gives slot 98 after a level of the first group and slot 3 after one
    // of the second.
    slot = otherGroupSlot(line.configNumber, matcher.starLevelInSecondGroup);
  }

  const int twoJPlusOne = line.jOk ? twoJPlusOneOf(line) : 0;
  if (!line.jOk || !line.energyOk) common::failWithBell("Format error in transitions file.");
  const float energy = common::toFloat(line.energy);

  const std::string term = line.termText();
  const LevelId found = matcher.index.nearestPacked(slot, twoJPlusOne, line.term, energy);
  if (found == kNoLevel) {
    reportProblem(matcher, "Error: level " + common::formatFixed(energy, 12, 3, common::RealClass::Extended) +
                               " not found in the list.");
    return kNoLevel;
  }
  const long double difference =
      static_cast<long double>(energy) - static_cast<long double>(state.level(found).calcEnergy);
  if (!withinDesignationTolerance(energy, state.level(found).calcEnergy)) {
    const auto& name = state.configTable.slots[static_cast<std::size_t>(slot)];
    // J as it was read: leading blanks removed, "0" before a leading ".".
    std::string jText = common::trimLeadingBlanks(line.jText.of(line.text));
    if (!jText.empty() && jText[0] == '.') jText.insert(0, "0");
    reportProblem(
        matcher,
        "Warning: E(outg11)-E(levels2)=" + common::formatFixed(difference, 10, 3, common::RealClass::Extended) +
            " for level " + name.value_or("") + " (" + common::columns(term, 1, 2) + ")" + common::columns(term, 3, 3) +
            jText + common::formatFixed(energy, 10, 3, common::RealClass::Extended));
  }
  return found;
}

// The quick path for lines that need no report. When nothing is found or the distance is too
// large, matchDesignation repeats the lookup and writes the message. Use calcEnergy only when the
// result is not kNoLevel.
LevelId matchOtherLevel(State& state, DesignationMatcher& matcher, const ScannedLine& line, float& calcEnergy) {
  if (!line.jOk) common::failWithBell("Format error in transitions file.");
  const int twoJPlusOne = twoJPlusOneOf(line);
  if (!line.energyOk) common::failWithBell("Format error in transitions file.");
  const float energy = common::toFloat(line.energy);
  const LevelId found = matcher.index.nearestPacked(otherGroupSlot(line.configNumber, matcher.starLevelInSecondGroup),
                                                    twoJPlusOne, line.term, energy, &calcEnergy);
  if (found != kNoLevel && withinDesignationTolerance(energy, calcEnergy)) return found;
  const LevelId reported = matchDesignation(state, matcher, line);
  if (reported != kNoLevel) calcEnergy = state.level(reported).calcEnergy;
  return reported;
}

OtherLevelAhead LookAhead::take(const ScannedLine& line) {
  OtherLevelAhead ahead;
  if (line.is(ScannedLine::kStars)) {
    const int slot = view_.findConfig(normaliseConfigName(line.configName.of(line.text)));
    // From here on one group is enough: the value is 1 after a second-group or unknown
    // configuration and 2 after a first-group one.
    groups_ = static_cast<uint8_t>(1 << lookupGroup(inSecondGroup(slot)));
    return ahead;
  }
  // For such a line groups stays 0, which tells a skipped lookup from one that found no level.
  if (!line.is(ScannedLine::kTransition) || !line.jOk || !line.energyOk || line.twoJFaults) return ahead;
  const float energy = static_cast<float>(line.energy);
  if (std::isinf(energy)) return ahead;
  for (int group = 0; group < 2; ++group) {
    if ((groups_ >> group & 1) == 0) continue;
    // For configuration number 3, level[0] comes from slot 3 and level[1] from slot 98. The
    // distance is not checked here, so a level beyond the tolerance is returned too.
    ahead.level[group] = view_.nearest(otherGroupSlot(line.configNumber, group == lookupGroup(true)),
                                       line.twoJPlusOne, line.term, energy, ahead.calcEnergy[group]);
  }
  ahead.groups = groups_;
  return ahead;
}

}  // namespace lineprep
