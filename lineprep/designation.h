// Resolving the designations of the transitions listing to levels, and the
// error file lineprep.err.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/textfile.h"
#include "lineprep/model.h"

namespace lineprep {

// The levels by (configuration slot, 2J+1, term), each key holding its
// candidates in level-list order, and the levels of every slot. Built once
// the level list is sorted; follows the slot exchanges.
class LevelIndex {
 public:
  void build(const State& state);

  // The candidate nearest to `energy` among the levels of the key (the first
  // in list order on equal distances), or kNoLevel.
  LevelId nearest(int slot, int twoJPlusOne, std::string_view term, float energy) const;
  // The same with the term packed by packTerm; `foundEnergy`, when given,
  // receives the calcEnergy of the level found.
  LevelId nearestPacked(int slot, int twoJPlusOne, uint64_t term, float energy, float* foundEnergy = nullptr) const;

  // A term of at most 5 characters as one number (its bytes and length);
  // false for a longer one, which no level holds.
  static bool packTerm(std::string_view term, uint64_t& packed);

  // Exchanges slots a and b (1..100) in configTable, in every level and here.
  void exchangeSlots(State& state, int a, int b);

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
    struct Entry {
      uint64_t term = 0;
      int32_t twoJPlusOne = 0;
      uint32_t first = 0, count = 0;  // count 0: an empty entry
    };
    std::vector<Entry> entries;
    std::vector<Candidate> candidates;
  };
  // The position in `c` (decreasing calcEnergy) of the candidate nearest
  // to `energy`, the first on equal distances.
  static std::size_t nearestCandidate(std::span<const Candidate> c, float energy);
  static std::size_t slotOf(const Key& key, std::size_t mask) { return KeyHash{}(key) & mask; }
  std::array<SlotTable, 101> bySlot_;  // index 0 unused
  std::array<std::vector<LevelId>, 101> slotLevels_;
};

struct DesignationMatcher {
  LevelIndex index;
  bool starLevelInSecondGroup = false;
  bool errorFileOpen = false;
  common::TextWriter errorFile;
};

// The level that a designation line ("* * *") or a transition line names,
// or kNoLevel. Problems go to lineprep.err, created on the first one.
LevelId matchDesignation(State& state, DesignationMatcher& matcher, std::string_view line);

}  // namespace lineprep
