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
// The passes of the exchange sequence over n items, in order: pass(p, r, d)
// compares item i with item i + d for every i with (i AND p) == r and
// i + d < n. Those indices form runs of p, every 2p from r.
template <class Pass>
void forEachMergeExchangePass(int64_t n, Pass pass) {
  int64_t t = 2;
  while (t < n) t *= 2;
  for (int64_t p = t / 2; p >= 1; p /= 2) {
    int64_t q = t / 2;
    int64_t r = 0;
    int64_t d = p;
    for (;;) {
      pass(p, r, d);
      if (q == p) break;
      d = q - p;
      q /= 2;
      r = p;
    }
  }
}

template <class Item, class Precedes>
void mergeExchangeSort(Item* items, std::size_t count, Precedes precedes) {
  const int64_t n = static_cast<int64_t>(count);
  forEachMergeExchangePass(n, [&](int64_t p, int64_t r, int64_t d) {
    for (int64_t base = r; base + d < n; base += 2 * p) {
      const int64_t end = std::min(base + p, n - d);
      for (int64_t i = base; i < end; ++i) {
        if (precedes(items[i + d], items[i])) std::swap(items[i], items[i + d]);
      }
    }
  });
}

// The same exchange sequence for the common order "larger key first" on
// float keys kept apart from their item numbers, without branches: item j
// is exchanged with item i (i < j) when keys[j] > keys[i], as
// mergeExchangeSort with precedes(a, b) = a.key > b.key.
// The exchanges of one pass touch disjoint pairs, so a pass may be split:
// forRange(first, last, work) must call work(a, b) on pieces [a, b) that
// cover [first, last), on any threads, and return when all are done. The
// pieces are ranges of the lower index i of the exchanged pairs.
// One piece of a pass of mergeExchangeSortDescending: for every lower index
// i in [from, to) with (i AND p) == r (and i + d < n, which the caller's
// range ensures), item i + d and item i are exchanged when keys[i + d] >
// keys[i]. With AVX2 where the processor has it, else one pair at a time;
// both make the same exchanges.
void exchangeDescending(float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from, int64_t to);
// The two ways, for the tests: one pair at a time, and (when the processor
// has AVX2, which hasVectorExchange tells) eight lanes at a time.
void exchangeDescendingByPairs(float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from, int64_t to);
void exchangeDescendingByLanes(float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from, int64_t to);
bool hasVectorExchange();

template <class ForRange>
void mergeExchangeSortDescending(float* keys, uint32_t* ids, std::size_t count, ForRange forRange) {
  const int64_t n = static_cast<int64_t>(count);
  forEachMergeExchangePass(n, [&](int64_t p, int64_t r, int64_t d) {
    // The lower indices i of the pass; i + d stays below n.
    auto work = [=](int64_t from, int64_t to) { exchangeDescending(keys, ids, p, r, d, from, to); };
    if (n - d > r) forRange(r, n - d, work);
  });
}

inline void mergeExchangeSortDescending(float* keys, uint32_t* ids, std::size_t count) {
  mergeExchangeSortDescending(keys, ids, count, [](int64_t first, int64_t last, const auto& work) { work(first, last); });
}

template <class Container, class Precedes>
void mergeExchangeSort(Container& items, Precedes precedes) {
  mergeExchangeSort(items.data(), items.size(), precedes);
}

}  // namespace common
