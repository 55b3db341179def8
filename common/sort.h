// Batcher's merge-exchange sort. It is not stable: the order in which equal
// items come out is the one its fixed exchange sequence produces, and the
// files written from sorted lists depend on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace common {

// Sorts items[0..n-1] in place; precedes(a, b) is true when a is to stand
// before b. Items are exchanged only when the later one strictly precedes the
// earlier one. Sort compact keys (a key with an index), not records.
template <class Item, class Precedes>
void mergeExchangeSort(Item* items, std::size_t count, Precedes precedes) {
  const int64_t n = static_cast<int64_t>(count);
  int64_t t = 2;
  while (t < n) t *= 2;
  for (int64_t p = t / 2; p >= 1; p /= 2) {
    int64_t q = t / 2;
    int64_t r = 0;
    int64_t d = p;
    for (;;) {
      // The indices i with (i AND p) == r form runs of p, every 2p from r.
      for (int64_t base = r; base + d < n; base += 2 * p) {
        const int64_t end = std::min(base + p, n - d);
        for (int64_t i = base; i < end; ++i) {
          if (precedes(items[i + d], items[i])) std::swap(items[i], items[i + d]);
        }
      }
      if (q == p) break;
      d = q - p;
      q /= 2;
      r = p;
    }
  }
}

template <class Container, class Precedes>
void mergeExchangeSort(Container& items, Precedes precedes) {
  mergeExchangeSort(items.data(), items.size(), precedes);
}

}  // namespace common
