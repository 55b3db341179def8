// The lookup of the OLD TRANS merge: the first transition under a level
// whose lower level is a given one.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "transmerge/levels.h"

namespace transmerge {

// The first transition under each level for a given lower level, which is
// what a scan of the level's transitions in order finds. Short lists are
// scanned. A long list gets a table over all levels the first time it is
// searched, rebuilt for the next level; a level searched again after that
// keeps a map of its own, so that no list is indexed more than twice.
class FirstTransition {
 public:
  explicit FirstTransition(const LevelStore& store)
      : store_(store), maps_(store.levels.size()), indexed_(store.levels.size(), false), table_(store.levels.size()) {}

  // find() of a level's short list of NEW transitions, which come before
  // those added from the OLD file, on any thread: the position, or
  // kNoneAmongNew, or kNotSearched for a longer list.
  static constexpr int32_t kNoneAmongNew = -1;
  static constexpr int32_t kNotSearched = -2;
  static int32_t amongNew(const LevelStore& store, int32_t upper, int32_t lower) {
    const MergeLevel& level = store.levels[static_cast<std::size_t>(upper)];
    if (level.newCount > kScanned) return kNotSearched;
    for (std::size_t t = 0; t < level.newCount; ++t) {
      if (store.newTransitions[level.firstNew + t].lowerLevel == lower) return static_cast<int32_t>(t);
    }
    return kNoneAmongNew;
  }

  // The answer of find() for a line whose NEW transitions were searched
  // beforehand (`amongNew`, the result of amongNew() or kNotSearched).
  int32_t find(int32_t upper, int32_t lower, int32_t amongNew) {
    if (amongNew >= 0) return amongNew;
    if (amongNew == kNoneAmongNew && store_.levels[static_cast<std::size_t>(upper)].added.empty()) return -1;
    return find(upper, lower);
  }

  int32_t find(int32_t upper, int32_t lower) {
    const MergeLevel& level = store_.levels[static_cast<std::size_t>(upper)];
    const std::size_t count = level.transitionCount();
    if (count <= kScanned && maps_[static_cast<std::size_t>(upper)] == nullptr && upper != tableLevel_) {
      for (std::size_t t = 0; t < count; ++t) {
        if (store_.transition(level, t).lowerLevel == lower) return static_cast<int32_t>(t);
      }
      return -1;
    }
    if (upper == tableLevel_) return tableFind(lower);
    auto& map = maps_[static_cast<std::size_t>(upper)];
    if (map) {
      const auto found = map->find(lower);
      return found == map->end() ? -1 : found->second;
    }
    if (!indexed_[static_cast<std::size_t>(upper)]) {
      indexed_[static_cast<std::size_t>(upper)] = true;
      buildTable(upper);
      return tableFind(lower);
    }
    map = std::make_unique<std::unordered_map<int32_t, int32_t>>();
    for (std::size_t t = 0; t < count; ++t) map->emplace(store_.transition(level, t).lowerLevel, static_cast<int32_t>(t));
    const auto found = map->find(lower);
    return found == map->end() ? -1 : found->second;
  }

  // A transition appended to a level's list.
  void added(int32_t upper, int32_t lower, int32_t position) {
    if (upper == tableLevel_) {
      Slot& slot = table_[static_cast<std::size_t>(lower)];
      if (slot.stamp != stamp_) slot = {stamp_, position};
    }
    auto& map = maps_[static_cast<std::size_t>(upper)];
    if (map) map->emplace(lower, position);
  }

 private:
  struct Slot {
    uint32_t stamp = 0;
    int32_t position = -1;
  };
  void buildTable(int32_t upper) {
    ++stamp_;
    tableLevel_ = upper;
    const MergeLevel& level = store_.levels[static_cast<std::size_t>(upper)];
    for (std::size_t t = 0; t < level.transitionCount(); ++t) {
      Slot& slot = table_[static_cast<std::size_t>(store_.transition(level, t).lowerLevel)];
      if (slot.stamp != stamp_) slot = {stamp_, static_cast<int32_t>(t)};
    }
  }
  int32_t tableFind(int32_t lower) const {
    const Slot& slot = table_[static_cast<std::size_t>(lower)];
    return slot.stamp == stamp_ ? slot.position : -1;
  }

  static constexpr std::size_t kScanned = 16;
  const LevelStore& store_;
  std::vector<std::unique_ptr<std::unordered_map<int32_t, int32_t>>> maps_;
  std::vector<bool> indexed_;
  std::vector<Slot> table_;
  int32_t tableLevel_ = kNoLevel;
  uint32_t stamp_ = 0;
};

}  // namespace transmerge
