// Batcher's merge-exchange sort. It is not stable: the order in which equal
// items come out is the one its fixed exchange sequence produces, and the
// files written from sorted lists depend on it.
#pragma once

#include <algorithm>
#include <bit>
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

// The same exchange sequence for the common order "larger key first" on
// float keys kept apart from their item numbers, without branches: item j
// is exchanged with item i (i < j) when keys[j] > keys[i], as
// mergeExchangeSort with precedes(a, b) = a.key > b.key.
inline void mergeExchangeSortDescending(float* keys, uint32_t* ids, std::size_t count) {
  const int64_t n = static_cast<int64_t>(count);
  int64_t t = 2;
  while (t < n) t *= 2;
  for (int64_t p = t / 2; p >= 1; p /= 2) {
    int64_t q = t / 2;
    int64_t r = 0;
    int64_t d = p;
    for (;;) {
      for (int64_t base = r; base + d < n; base += 2 * p) {
        const int64_t end = std::min(base + p, n - d);
        float* __restrict low = keys + base;
        float* __restrict high = keys + base + d;  // d >= p: the two runs never overlap
        uint32_t* __restrict lowIds = ids + base;
        uint32_t* __restrict highIds = ids + base + d;
        for (int64_t i = 0; i < end - base; ++i) {
          // Exchanged by masks: no branch to mispredict, and it vectorises.
          const uint32_t mask = 0u - static_cast<uint32_t>(high[i] > low[i]);
          const uint32_t a = std::bit_cast<uint32_t>(low[i]), b = std::bit_cast<uint32_t>(high[i]);
          const uint32_t keyDiff = (a ^ b) & mask;
          low[i] = std::bit_cast<float>(a ^ keyDiff);
          high[i] = std::bit_cast<float>(b ^ keyDiff);
          const uint32_t idDiff = (lowIds[i] ^ highIds[i]) & mask;
          lowIds[i] ^= idDiff;
          highIds[i] ^= idDiff;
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
