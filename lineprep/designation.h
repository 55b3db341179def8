// Resolving the designations of the transitions listing to levels, and the
// error file lineprep.err.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/textfile.h"
#include "lineprep/model.h"

namespace lineprep {

struct ScannedLine;

// The levels by (configuration slot, 2J+1, term), each key holding its
// candidates in level-list order, and the levels of every slot. Built once
// the level list is sorted; follows the slot exchanges.
//
// The exchanges and the lookups of the scan run on the thread that takes
// the lines in order; lookAhead may run on any thread meanwhile: it reads
// the tables, which never change after build(), through a copy of the slot
// order that an exchange publishes and never changes again.
class LevelIndex {
 public:
  LevelIndex() = default;
  LevelIndex(const LevelIndex&) = delete;
  LevelIndex& operator=(const LevelIndex&) = delete;

  void build(const State& state);

  // The candidate nearest to `energy` among the levels of the key (the first
  // in list order on equal distances), or kNoLevel.
  LevelId nearest(int slot, int twoJPlusOne, std::string_view term, float energy) const;
  // The same with the term packed by packTerm; `foundEnergy`, when given,
  // receives the calcEnergy of the level found.
  LevelId nearestPacked(int slot, int twoJPlusOne, uint64_t term, float energy, float* foundEnergy = nullptr) const;

  // Counts the exchanges: a lookup made ahead holds for as long as this
  // stays what it was then.
  uint32_t version() const { return version_; }

  // A term of at most 5 characters as one number (its bytes and length);
  // false for a longer one, which no level holds.
  static bool packTerm(std::string_view term, uint64_t& packed);

  // Exchanges slots a and b (1..100) in configTable, in every level and here.
  void exchangeSlots(State& state, int a, int b);

 private:
  struct SlotOrder;

 public:
  // The slot order and the names of configTable as they stand, for lookups
  // on any thread: what they give holds while version() stays the same.
  class View {
   public:
    explicit View(const LevelIndex& index) : index_(index), order_(index.current_.load(std::memory_order_acquire)) {}
    uint32_t version() const { return order_->version; }
    // findConfig of the table at this version.
    int findConfig(std::string_view name) const;
    // nearestPacked at this version.
    LevelId nearest(int slot, int twoJPlusOne, uint64_t term, float energy, float& foundEnergy) const {
      return index_.nearestIn(*order_, slot, twoJPlusOne, term, energy, &foundEnergy);
    }

   private:
    const LevelIndex& index_;
    const SlotOrder* order_;
  };

 private:
  struct Key {
    int32_t twoJPlusOne;
    uint64_t term;  // up to 5 bytes and the length
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      uint64_t h = k.term * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.twoJPlusOne);
      h ^= h >> 29;
      return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
  };
  struct Candidate {
    float calcEnergy;
    LevelId id;
  };
  // The keys of one slot in an open-addressing table, each with its run of
  // candidates (in level-list order) in one array.
  struct SlotTable {
    // A key of one level holds it here; a key of more holds the position
    // of its run in `candidates`.
    struct Entry {
      uint64_t term = 0;
      int32_t twoJPlusOne = 0;
      uint32_t count = 0;  // 0: an empty entry
      uint32_t at = 0;     // count 1: the level; more: the first candidate's position
      float calcEnergy = 0;  // count 1: the level's
    };
    std::vector<Entry> entries;
    std::vector<Candidate> candidates;
  };
  // Which table each slot holds now: slot s has tables_[table[s]]; and the
  // name each slot of configTable holds (packName).
  struct SlotOrder {
    uint32_t version = 0;
    std::array<uint8_t, 101> table{};
    std::array<uint64_t, 101> names{};
  };
  // A name of configTable (at most 5 characters) as one number; 0 for an
  // empty slot.
  static uint64_t packName(const std::optional<std::string>& name);
  LevelId nearestIn(const SlotOrder& order, int slot, int twoJPlusOne, uint64_t term, float energy,
                    float* foundEnergy) const;
  // The position in `c` (decreasing calcEnergy) of the candidate nearest
  // to `energy`, the first on equal distances.
  static std::size_t nearestCandidate(std::span<const Candidate> c, float energy);
  static std::size_t slotOf(const Key& key, std::size_t mask) { return KeyHash{}(key) & mask; }
  void publish(std::unique_ptr<SlotOrder> order);
  std::array<SlotTable, 101> tables_;  // by the slot at build time; index 0 unused
  std::array<std::vector<LevelId>, 101> slotLevels_;
  std::vector<std::unique_ptr<SlotOrder>> orders_;  // every one published, the last current
  std::atomic<const SlotOrder*> current_{nullptr};
  uint32_t version_ = 0;  // of the last one published
};

// Whether a "* * *" line whose configuration is in `slot` (-1: unknown)
// sets starLevelInSecondGroup: the slot compared as an unsigned 16-bit
// number, so that -1 counts too.
inline bool inSecondGroup(int slot) { return static_cast<uint16_t>(slot) > 50; }

// The lookups made ahead by group: 0 after a level of the second group, 1
// after one of the first.
inline int lookupGroup(bool starLevelInSecondGroup) { return starLevelInSecondGroup ? 0 : 1; }

// The slot of the other level of a transition line: its group is the other
// one than that of the level of the "* * *" line before.
inline int otherGroupSlot(int configNumber, bool starLevelInSecondGroup) {
  return starLevelInSecondGroup ? configNumber : 101 - configNumber;
}

// A level found for a designation matches without a report when its
// calcEnergy lies within this distance of the designation's energy.
inline bool withinDesignationTolerance(float energy, float calcEnergy) {
  return std::fabs(static_cast<long double>(energy) - static_cast<long double>(calcEnergy)) <= 0.05L;
}

struct DesignationMatcher {
  LevelIndex index;
  bool starLevelInSecondGroup = false;
  bool errorFileOpen = false;
  common::TextWriter errorFile;
};

// The level that a designation line ("* * *") or a transition line names,
// or kNoLevel, from the fields of the line as scanned. Problems go to
// lineprep.err, created on the first one.
LevelId matchDesignation(State& state, DesignationMatcher& matcher, const ScannedLine& line);

// The other level of a transition line without "* * *", with its
// calcEnergy; through matchDesignation whenever there is something to
// report.
LevelId matchOtherLevel(State& state, DesignationMatcher& matcher, const ScannedLine& line, float& calcEnergy);

// The other level of a transition line looked up ahead, with its
// calcEnergy, for each group whose bit (1 << lookupGroup) is set in
// `groups`.
struct OtherLevelAhead {
  LevelId level[2] = {kNoLevel, kNoLevel};
  float calcEnergy[2] = {0, 0};
  uint8_t groups = 0;
};

// Looks up the other levels of the transition lines of one block ahead of
// the scan (any thread), with the level index as it stands when the block
// begins. A "* * *" line tells the group of the lines after it, as the scan
// will take them unless a line in between changes it; the lines before the
// block's first one are looked up for both groups. The scan uses a lookup
// only for the group it has and at the same index version.
class LookAhead {
 public:
  explicit LookAhead(const LevelIndex& index) : view_(index) {}
  // The lines of the block in file order; nothing is looked up for a line
  // other than a transition line without "* * *", nor where the lookup
  // would fault.
  OtherLevelAhead take(const ScannedLine& line);
  uint32_t version() const { return view_.version(); }

 private:
  LevelIndex::View view_;
  uint8_t groups_ = 3;  // the groups to look up (bits as in OtherLevelAhead)
};

}  // namespace lineprep
