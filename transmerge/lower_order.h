// The order of a level's transitions in the TRANS output file: highest
// lower-level energy first, equal energies in their order in the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transmerge/levels.h"

namespace transmerge {

// A transition with the energy of its lower level, the sort key, and its
// place in the level's list; the items to sort come in the order of their
// places.
struct Ordered {
  float lowerEnergy;
  uint32_t position;
  const MergeTransition* transition;
};

inline bool comesBefore(const Ordered& a, const Ordered& b) {
  return a.lowerEnergy > b.lowerEnergy || (a.lowerEnergy == b.lowerEnergy && a.position < b.position);
}

// Highest lower-level energy first; equal energies keep their order. The
// neighbour exchanges of a bubble sort give the order of any stable sort,
// which is the order by energy and then by place in the list.
inline void sortByLowerEnergyInTurn(std::vector<Ordered>& items) {
  if (items.size() > 16) {
    std::sort(items.begin(), items.end(), comesBefore);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    const Ordered item = items[i];
    std::size_t j = i;
    for (; j > 0 && comesBefore(item, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

// The same order. Each item of a short list goes straight to its rank, the
// count of the items that come before it, counted without a branch per
// comparison; with no energy NaN the order is total and the ranks are the
// places. `scratch` is room the call may use.
inline void sortByLowerEnergy(std::vector<Ordered>& items, std::vector<Ordered>& scratch) {
  constexpr std::size_t kRanked = 32;
  const std::size_t n = items.size();
  if (n < 2 || n > kRanked) return sortByLowerEnergyInTurn(items);
  float keys[kRanked];
  bool comparable = true;
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = items[i].lowerEnergy;
    comparable = comparable && keys[i] == keys[i];
  }
  if (!comparable) return sortByLowerEnergyInTurn(items);
  scratch.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float key = keys[i];
    std::size_t rank = 0;
    for (std::size_t j = 0; j < i; ++j) rank += keys[j] >= key ? 1 : 0;
    for (std::size_t j = i + 1; j < n; ++j) rank += keys[j] > key ? 1 : 0;
    scratch[rank] = items[i];
  }
  items.swap(scratch);
}

}  // namespace transmerge
