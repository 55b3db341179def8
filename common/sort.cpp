#include "common/sort.h"

#include <immintrin.h>

#include <bit>
#include <climits>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "common/workers.h"

namespace common {

void exchangeDescendingByPairs(float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from, int64_t to) {
  for (int64_t base = r + (from - r) / (2 * p) * (2 * p); base < to; base += 2 * p) {
    const int64_t first = std::max(base, from);
    const int64_t last = std::min(base + p, to);
    float* __restrict low = keys;
    float* __restrict high = keys + d;  // d >= p: the two runs never overlap
    uint32_t* __restrict lowIds = ids;
    uint32_t* __restrict highIds = ids + d;
    for (int64_t i = first; i < last; ++i) {
      // Exchanged by masks: no branch to mispredict.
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
}

namespace {

// The pairs of lanes [i, i + 8) whose lower index is in `active`: only the
// exchanged lanes are stored. The pairs of a pass are disjoint, so with
// d < 8 the lanes stored through `low` and those stored through `high`
// are different items.
__attribute__((target("avx2"))) inline void exchangeLanes(float* keys, uint32_t* ids, int64_t i, int64_t d,
                                                         __m256i active) {
  const __m256 low = _mm256_maskload_ps(keys + i, active);
  const __m256 high = _mm256_maskload_ps(keys + i + d, active);
  const __m256i swap = _mm256_and_si256(active, _mm256_castps_si256(_mm256_cmp_ps(high, low, _CMP_GT_OQ)));
  if (_mm256_testz_si256(swap, swap)) return;
  int* lowIds = reinterpret_cast<int*>(ids + i);
  int* highIds = reinterpret_cast<int*>(ids + i + d);
  const __m256i lowId = _mm256_maskload_epi32(lowIds, swap);
  const __m256i highId = _mm256_maskload_epi32(highIds, swap);
  _mm256_maskstore_ps(keys + i, swap, high);
  _mm256_maskstore_ps(keys + i + d, swap, low);
  _mm256_maskstore_epi32(lowIds, swap, highId);
  _mm256_maskstore_epi32(highIds, swap, lowId);
}

// Runs of at least 8 lower indices: whole vectors by blends, the last
// partial one by masks.
__attribute__((target("avx2"))) void exchangeRun(float* keys, uint32_t* ids, int64_t d, int64_t first, int64_t last) {
  int64_t i = first;
  for (; i + 8 <= last; i += 8) {
    const __m256 low = _mm256_loadu_ps(keys + i);
    const __m256 high = _mm256_loadu_ps(keys + i + d);
    const __m256 swap = _mm256_cmp_ps(high, low, _CMP_GT_OQ);
    _mm256_storeu_ps(keys + i, _mm256_blendv_ps(low, high, swap));
    _mm256_storeu_ps(keys + i + d, _mm256_blendv_ps(high, low, swap));
    __m256i* lowIds = reinterpret_cast<__m256i*>(ids + i);
    __m256i* highIds = reinterpret_cast<__m256i*>(ids + i + d);
    const __m256 lowId = _mm256_castsi256_ps(_mm256_loadu_si256(lowIds));
    const __m256 highId = _mm256_castsi256_ps(_mm256_loadu_si256(highIds));
    _mm256_storeu_si256(lowIds, _mm256_castps_si256(_mm256_blendv_ps(lowId, highId, swap)));
    _mm256_storeu_si256(highIds, _mm256_castps_si256(_mm256_blendv_ps(highId, lowId, swap)));
  }
  if (i < last) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    exchangeLanes(keys, ids, i, d, _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(last - i)), lanes));
  }
}

}  // namespace

__attribute__((target("avx2"))) void exchangeDescendingByLanes(float* keys, uint32_t* ids, int64_t p, int64_t r,
                                                               int64_t d, int64_t from, int64_t to) {
  if (p >= 8) {
    for (int64_t base = r + (from - r) / (2 * p) * (2 * p); base < to; base += 2 * p) {
      exchangeRun(keys, ids, d, std::max(base, from), std::min(base + p, to));
    }
    return;
  }
  // Short runs: every index of the range, the lanes of the pass's pairs
  // picked by (i AND p) == r.
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i pMask = _mm256_set1_epi32(static_cast<int>(p));
  const __m256i rValue = _mm256_set1_epi32(static_cast<int>(r));
  for (int64_t i = from; i < to; i += 8) {
    const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(i)), lanes);
    const __m256i inPass = _mm256_cmpeq_epi32(_mm256_and_si256(index, pMask), rValue);
    const __m256i inRange = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(to - i)), lanes);
    exchangeLanes(keys, ids, i, d, _mm256_and_si256(inPass, inRange));
  }
}

namespace {

constexpr int64_t kLanes = 8;       // AVX2
constexpr int64_t kWideLanes = 16;  // AVX-512

__attribute__((target("avx512f"))) inline __mmask16 firstWideLanes(int64_t count) {
  if (count <= 0) return 0;
  return count >= kWideLanes ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << count) - 1);
}

// The pairs (i + l, i + l + d) for the lanes l of `lanes`: only the
// exchanged lanes are stored.
__attribute__((target("avx512f"))) inline void exchangeWideLanes(float* keys, uint32_t* ids, int64_t i, int64_t d,
                                                                 __mmask16 lanes) {
  const __m512 low = _mm512_maskz_loadu_ps(lanes, keys + i);
  const __m512 high = _mm512_maskz_loadu_ps(lanes, keys + i + d);
  const __mmask16 swap = _mm512_mask_cmp_ps_mask(lanes, high, low, _CMP_GT_OQ);
  _mm512_mask_storeu_ps(keys + i, swap, high);
  _mm512_mask_storeu_ps(keys + i + d, swap, low);
  const __m512i lowId = _mm512_maskz_loadu_epi32(swap, ids + i);
  const __m512i highId = _mm512_maskz_loadu_epi32(swap, ids + i + d);
  _mm512_mask_storeu_epi32(ids + i, swap, highId);
  _mm512_mask_storeu_epi32(ids + i + d, swap, lowId);
}

// A run of lower indices [first, last), d at least its length: whole
// vectors by blends (faster than masked stores), the last part by masks.
__attribute__((target("avx512f"))) void exchangeWideRun(float* keys, uint32_t* ids, int64_t d, int64_t first,
                                                        int64_t last) {
  int64_t i = first;
  for (; i + kWideLanes <= last; i += kWideLanes) {
    const __m512 low = _mm512_loadu_ps(keys + i);
    const __m512 high = _mm512_loadu_ps(keys + i + d);
    const __mmask16 swap = _mm512_cmp_ps_mask(high, low, _CMP_GT_OQ);
    _mm512_storeu_ps(keys + i, _mm512_mask_blend_ps(swap, low, high));
    _mm512_storeu_ps(keys + i + d, _mm512_mask_blend_ps(swap, high, low));
    const __m512i lowId = _mm512_loadu_si512(ids + i);
    const __m512i highId = _mm512_loadu_si512(ids + i + d);
    _mm512_storeu_si512(ids + i, _mm512_mask_blend_epi32(swap, lowId, highId));
    _mm512_storeu_si512(ids + i + d, _mm512_mask_blend_epi32(swap, highId, lowId));
  }
  if (i < last) exchangeWideLanes(keys, ids, i, d, firstWideLanes(last - i));
}


__attribute__((target("avx2"))) inline __m256i laneIndices() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

// The lanes whose index has bit p set (p below 8).
__attribute__((target("avx2"))) inline __m256i lanesWithBit(int64_t p) {
  const __m256i bit = _mm256_set1_epi32(static_cast<int>(p));
  return _mm256_cmpeq_epi32(_mm256_and_si256(laneIndices(), bit), bit);
}

// The lanes [first, first + 8) below `limit`.
__attribute__((target("avx2"))) inline __m256i lanesBelow(int64_t first, int64_t limit) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(limit - first)), laneIndices());
}

// Lane l takes lane l XOR p.
__attribute__((target("avx2"))) inline __m256 flipLanes(__m256 v, int64_t p) {
  return _mm256_permutevar8x32_ps(v, _mm256_xor_si256(laneIndices(), _mm256_set1_epi32(static_cast<int>(p))));
}

__attribute__((target("avx2"))) inline __m256 loadIds(const uint32_t* ids) {
  return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids)));
}

__attribute__((target("avx2"))) inline void storeIds(uint32_t* ids, __m256 v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(ids), _mm256_castps_si256(v));
}

// The pass r = 0, d = p (p below 8) on the blocks [first, last) of eight
// items, which lie wholly below n: its pairs (l, l + p) lie inside a block,
// so a block is loaded and stored whole.
__attribute__((target("avx2"))) void exchangeWithinBlocks(float* keys, uint32_t* ids, int64_t p, int64_t first,
                                                          int64_t last) {
  const __m256 lower = _mm256_castsi256_ps(_mm256_xor_si256(lanesWithBit(p), _mm256_set1_epi32(-1)));
  for (int64_t b = first; b < last; ++b) {
    float* k = keys + kLanes * b;
    uint32_t* i = ids + kLanes * b;
    const __m256 v = _mm256_loadu_ps(k);
    const __m256 partner = flipLanes(v, p);
    const __m256 upperGreater = _mm256_and_ps(_mm256_cmp_ps(partner, v, _CMP_GT_OQ), lower);
    const __m256 swap = _mm256_or_ps(upperGreater, flipLanes(upperGreater, p));
    _mm256_storeu_ps(k, _mm256_blendv_ps(v, partner, swap));
    const __m256 id = loadIds(i);
    storeIds(i, _mm256_blendv_ps(id, flipLanes(id, p), swap));
  }
}

// One pair of blocks of a pass r = p (p below 8) whose d + p is 8s: the
// lanes l with bit p set of block b pair with lanes l - p of block b + s.
// Both blocks lie wholly below n; lanes of block b at or above `limit` (the
// end of the lower indices) take no part.
__attribute__((target("avx2"))) inline void exchangeBlockPair(float* keys, uint32_t* ids, int64_t p, int64_t s,
                                                              int64_t b, __m256 active) {
  float* lowKeys = keys + kLanes * b;
  float* highKeys = lowKeys + kLanes * s;
  const __m256 low = _mm256_loadu_ps(lowKeys);
  const __m256 high = _mm256_loadu_ps(highKeys);
  const __m256 partner = flipLanes(high, p);
  const __m256 swapLow = _mm256_and_ps(_mm256_cmp_ps(partner, low, _CMP_GT_OQ), active);
  const __m256 swapHigh = flipLanes(swapLow, p);
  _mm256_storeu_ps(lowKeys, _mm256_blendv_ps(low, partner, swapLow));
  _mm256_storeu_ps(highKeys, _mm256_blendv_ps(high, flipLanes(low, p), swapHigh));
  uint32_t* lowIds = ids + kLanes * b;
  uint32_t* highIds = lowIds + kLanes * s;
  const __m256 lowId = loadIds(lowIds);
  const __m256 highId = loadIds(highIds);
  storeIds(lowIds, _mm256_blendv_ps(lowId, flipLanes(highId, p), swapLow));
  storeIds(highIds, _mm256_blendv_ps(highId, flipLanes(lowId, p), swapHigh));
}

// The lower blocks b in [firstBlock, lastBlock) of a pass r = p, d + p = 8s,
// with a lower index below n - d.
__attribute__((target("avx2"))) void exchangeBlockPairs(float* keys, uint32_t* ids, int64_t n, int64_t p, int64_t d,
                                                        int64_t firstBlock, int64_t lastBlock) {
  const int64_t s = (d + p) / kLanes;
  const int64_t lowerEnd = n - d;                              // lower indices i below it
  const int64_t lowerBlocks = (lowerEnd - p + kLanes - 1) / kLanes;  // blocks with a lower index
  const __m256 withBit = _mm256_castsi256_ps(lanesWithBit(p));
  for (int64_t b = firstBlock; b < std::min(lowerBlocks, lastBlock); ++b) {
    if (kLanes * (b + s + 1) <= n) {
      exchangeBlockPair(keys, ids, p, s, b, _mm256_and_ps(withBit, _mm256_castsi256_ps(lanesBelow(kLanes * b, lowerEnd))));
    } else {
      // The last blocks reach past n: only their pairs' lanes are touched.
      exchangeLanes(keys, ids, kLanes * b, d, _mm256_and_si256(lanesWithBit(p), lanesBelow(kLanes * b, lowerEnd)));
    }
  }
}

// The same two kinds of pass on blocks of sixteen with AVX-512.

__attribute__((target("avx512f"))) inline __mmask16 wideLanesWithBit(int64_t p) {
  unsigned mask = 0;
  for (int64_t l = 0; l < kWideLanes; ++l) mask |= static_cast<unsigned>((l & p) != 0) << l;
  return static_cast<__mmask16>(mask);
}

__attribute__((target("avx512f"))) inline __m512i wideFlip(int64_t p) {
  return _mm512_xor_si512(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                          _mm512_set1_epi32(static_cast<int>(p)));
}

// Lane l takes the lane that lane l of `flip` names. (GCC 12's headers leave an
// unused operand of the permutation unset, and warn of it.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f"))) inline __m512 permuteWide(__m512i flip, __m512 v) {
  return _mm512_permutexvar_ps(flip, v);
}

__attribute__((target("avx512f"))) inline __m512i permuteWideIds(__m512i flip, __m512i v) {
  return _mm512_permutexvar_epi32(flip, v);
}
#pragma GCC diagnostic pop

__attribute__((target("avx512f"))) void exchangeWideWithinBlocks(float* keys, uint32_t* ids, int64_t p,
                                                                 int64_t first, int64_t last) {
  const __mmask16 upper = wideLanesWithBit(p);
  const auto lower = static_cast<__mmask16>(~upper);
  const __m512i flip = wideFlip(p);
  for (int64_t b = first; b < last; ++b) {
    float* k = keys + kWideLanes * b;
    uint32_t* i = ids + kWideLanes * b;
    const __m512 v = _mm512_loadu_ps(k);
    const __m512 partner = permuteWide(flip, v);
    // Each pair's one comparison, seen from its lower and its upper lane.
    const auto swap = static_cast<__mmask16>(_mm512_mask_cmp_ps_mask(lower, partner, v, _CMP_GT_OQ) |
                                             _mm512_mask_cmp_ps_mask(upper, v, partner, _CMP_GT_OQ));
    _mm512_storeu_ps(k, _mm512_mask_blend_ps(swap, v, partner));
    const __m512i id = _mm512_loadu_si512(i);
    _mm512_storeu_si512(i, _mm512_mask_blend_epi32(swap, id, permuteWideIds(flip, id)));
  }
}

__attribute__((target("avx512f"))) void exchangeWideBlockPairs(float* keys, uint32_t* ids, int64_t n, int64_t p,
                                                               int64_t d, int64_t firstBlock, int64_t lastBlock) {
  const int64_t s = (d + p) / kWideLanes;
  const int64_t lowerEnd = n - d;
  const int64_t lowerBlocks = (lowerEnd - p + kWideLanes - 1) / kWideLanes;
  const __mmask16 withBit = wideLanesWithBit(p);
  const __m512i flip = wideFlip(p);
  for (int64_t b = firstBlock; b < std::min(lowerBlocks, lastBlock); ++b) {
    const unsigned active = withBit & firstWideLanes(lowerEnd - kWideLanes * b);
    if (kWideLanes * (b + s + 1) > n) {
      exchangeWideLanes(keys, ids, kWideLanes * b, d, static_cast<__mmask16>(active));
      continue;
    }
    float* lowKeys = keys + kWideLanes * b;
    float* highKeys = lowKeys + kWideLanes * s;
    const __m512 low = _mm512_loadu_ps(lowKeys);
    const __m512 high = _mm512_loadu_ps(highKeys);
    const __m512 partner = permuteWide(flip, high);
    const __m512 lowPartner = permuteWide(flip, low);
    // Each pair's one comparison, seen from its lane in either block.
    const __mmask16 swapLow = _mm512_mask_cmp_ps_mask(static_cast<__mmask16>(active), partner, low, _CMP_GT_OQ);
    const __mmask16 swapHigh =
        _mm512_mask_cmp_ps_mask(static_cast<__mmask16>(active >> p), high, lowPartner, _CMP_GT_OQ);
    _mm512_storeu_ps(lowKeys, _mm512_mask_blend_ps(swapLow, low, partner));
    _mm512_storeu_ps(highKeys, _mm512_mask_blend_ps(swapHigh, high, lowPartner));
    uint32_t* lowIds = ids + kWideLanes * b;
    uint32_t* highIds = lowIds + kWideLanes * s;
    const __m512i lowId = _mm512_loadu_si512(lowIds);
    const __m512i highId = _mm512_loadu_si512(highIds);
    _mm512_storeu_si512(lowIds, _mm512_mask_blend_epi32(swapLow, lowId, permuteWideIds(flip, highId)));
    _mm512_storeu_si512(highIds, _mm512_mask_blend_epi32(swapHigh, highId, permuteWideIds(flip, lowId)));
  }
}

// Block b of sixteen items, its places past n left out.
struct WideBlock {
  __m512 keys;
  __m512i ids;
};

__attribute__((target("avx512f"))) inline WideBlock loadWideBlock(const float* keys, const uint32_t* ids, int64_t n,
                                                                  int64_t b) {
  const __mmask16 inside = firstWideLanes(n - kWideLanes * b);
  return {_mm512_maskz_loadu_ps(inside, keys + kWideLanes * b), _mm512_maskz_loadu_epi32(inside, ids + kWideLanes * b)};
}

__attribute__((target("avx512f"))) inline void storeWideBlock(float* keys, uint32_t* ids, int64_t n, int64_t b,
                                                              const WideBlock& block) {
  const __mmask16 inside = firstWideLanes(n - kWideLanes * b);
  _mm512_mask_storeu_ps(keys + kWideLanes * b, inside, block.keys);
  _mm512_mask_storeu_epi32(ids + kWideLanes * b, inside, block.ids);
}

// A pass r = p with d below 16 on one thread: a lower index i's partner
// i + d lies in its block or the next, so the blocks are taken in order,
// each with the next, which is kept for the step after. The lower indices
// are those of [from, to) with bit p set.
__attribute__((target("avx512f"))) void exchangeWideNearPairs(float* keys, uint32_t* ids, int64_t n, int64_t p,
                                                              int64_t d, int64_t from, int64_t to) {
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i plusD = _mm512_add_epi32(lanes, _mm512_set1_epi32(static_cast<int>(d)));  // of both blocks
  const __m512i minusD = _mm512_and_si512(_mm512_sub_epi32(lanes, _mm512_set1_epi32(static_cast<int>(d))),
                                          _mm512_set1_epi32(kWideLanes - 1));
  const unsigned withBit = wideLanesWithBit(p);
  int64_t b = from / kWideLanes;
  WideBlock block = loadWideBlock(keys, ids, n, b);
  for (; kWideLanes * b < to; ++b) {
    const WideBlock next = loadWideBlock(keys, ids, n, b + 1);
    const int64_t first = kWideLanes * b;
    const unsigned active = withBit & firstWideLanes(to - first) & ~firstWideLanes(std::max<int64_t>(from - first, 0));
    const __m512 partner = _mm512_permutex2var_ps(block.keys, plusD, next.keys);  // the lanes' upper items
    const __m512 lowerKey = permuteWide(minusD, block.keys);                   // lower items at their uppers
    // Each pair's one comparison, seen from its lower lane and from its
    // upper one in this block or the next.
    const auto swap = _mm512_mask_cmp_ps_mask(static_cast<__mmask16>(active), partner, block.keys, _CMP_GT_OQ);
    const auto swapUp = _mm512_mask_cmp_ps_mask(static_cast<__mmask16>(active << d), block.keys, lowerKey, _CMP_GT_OQ);
    const auto swapNext =
        _mm512_mask_cmp_ps_mask(static_cast<__mmask16>(active >> (kWideLanes - d)), next.keys, lowerKey, _CMP_GT_OQ);
    const __m512i partnerId = _mm512_permutex2var_epi32(block.ids, plusD, next.ids);
    const __m512i lowerId = permuteWideIds(minusD, block.ids);
    block.keys = _mm512_mask_blend_ps(swapUp, _mm512_mask_blend_ps(swap, block.keys, partner), lowerKey);
    block.ids = _mm512_mask_blend_epi32(swapUp, _mm512_mask_blend_epi32(swap, block.ids, partnerId), lowerId);
    storeWideBlock(keys, ids, n, b, block);
    block = {_mm512_mask_blend_ps(swapNext, next.keys, lowerKey), _mm512_mask_blend_epi32(swapNext, next.ids, lowerId)};
  }
  storeWideBlock(keys, ids, n, b, block);
}

// Rows of kClassLanes items: pass (p, r, d) over the rows, whole rows
// exchanged lane by lane.
constexpr int64_t kClassLanes = kWideLanes;

__attribute__((target("avx512f"))) void exchangeWideRows(float* keys, uint32_t* ids, int64_t rows, int64_t p,
                                                         int64_t r, int64_t d) {
  for (int64_t base = r; base + d < rows; base += 2 * p) {
    const int64_t end = std::min(base + p, rows - d);
    for (int64_t j = base; j < end; ++j) {
      float* lowKeys = keys + kClassLanes * j;
      float* highKeys = lowKeys + kClassLanes * d;
      uint32_t* lowIds = ids + kClassLanes * j;
      uint32_t* highIds = lowIds + kClassLanes * d;
      const __m512 low = _mm512_loadu_ps(lowKeys);
      const __m512 high = _mm512_loadu_ps(highKeys);
      const __mmask16 swap = _mm512_cmp_ps_mask(high, low, _CMP_GT_OQ);
      _mm512_storeu_ps(lowKeys, _mm512_mask_blend_ps(swap, low, high));
      _mm512_storeu_ps(highKeys, _mm512_mask_blend_ps(swap, high, low));
      const __m512i lowId = _mm512_loadu_si512(lowIds);
      const __m512i highId = _mm512_loadu_si512(highIds);
      _mm512_storeu_si512(lowIds, _mm512_mask_blend_epi32(swap, lowId, highId));
      _mm512_storeu_si512(highIds, _mm512_mask_blend_epi32(swap, highId, lowId));
    }
  }
}

void exchangeRows(ExchangeLanes lanes, float* keys, uint32_t* ids, int64_t rows, int64_t p, int64_t r, int64_t d) {
  if (lanes == ExchangeLanes::wide) return exchangeWideRows(keys, ids, rows, p, r, d);
  // The same pass on the buffer read as one list: runs of kClassLanes p.
  const int64_t size = kClassLanes * rows;
  const int64_t lanesD = kClassLanes * d, lanesR = kClassLanes * r;
  if (size - lanesD > lanesR) exchangeDescending(lanes, keys, ids, kClassLanes * p, lanesR, lanesD, lanesR, size - lanesD);
}

// The pairs (i, i + d) for i in [first, last), |d| at least last - first.
void exchangeRuns(ExchangeLanes lanes, float* keys, uint32_t* ids, int64_t d, int64_t first, int64_t last) {
  switch (lanes) {
    case ExchangeLanes::wide:
      return exchangeWideRun(keys, ids, d, first, last);
    case ExchangeLanes::vector:
      return exchangeRun(keys, ids, d, first, last);
    case ExchangeLanes::pairs:
      return exchangeDescendingByPairs(keys, ids, last, 0, d, first, last);  // one run
  }
}

// The columns of the copy for the passes with p below 16.
constexpr int64_t kColumns = kWideLanes;
// The threads that make the class steps pay (the classes of i mod P and
// the 16 columns): with fewer, their passes go faster as sweeps of whole
// vectors on one thread.
constexpr unsigned kThreadsForClassSteps = 5;

// Storage for a copy of a list, aligned to cache lines. Its pages are
// first touched by the pieces that make the copy, on all threads (large
// pages, asked for, cost far more than they save when the system has to
// compact its memory to give them). A failed allocation goes as any other
// (the new handler).
constexpr std::size_t kCacheLine = 64;

void* scratchStorage(std::size_t bytes) {
  return ::operator new(std::max(bytes, kCacheLine), std::align_val_t{kCacheLine});
}

// The rows [first, last) of a piece of the column copy: whole blocks of 16.
std::pair<int64_t, int64_t> rowsOfPiece(int64_t rows, std::size_t piece, std::size_t pieces) {
  const int64_t blocks = rows / kColumns;
  const auto share = [&](std::size_t part) {
    return kColumns * (blocks * static_cast<int64_t>(part) / static_cast<int64_t>(pieces));
  };
  return {share(piece), share(piece + 1)};
}

// Transposes 16 vectors of 16 lanes: stage s exchanges the s-by-s corner
// blocks off the diagonal of each 2s-by-2s block.
__attribute__((target("avx512f"))) inline void transposeSquare(__m512i (&v)[kColumns]) {
  for (int s = 8; s >= 1; s /= 2) {
    alignas(64) int lowIndex[kColumns], highIndex[kColumns];
    for (int j = 0; j < kColumns; ++j) {
      lowIndex[j] = (j & s) != 0 ? kColumns + j - s : j;
      highIndex[j] = (j & s) != 0 ? kColumns + j : j + s;
    }
    const __m512i low = _mm512_load_si512(lowIndex), high = _mm512_load_si512(highIndex);
    for (int a = 0; a < kColumns; ++a) {
      if ((a & s) != 0) continue;
      const __m512i upper = _mm512_permutex2var_epi32(v[a], low, v[a + s]);
      v[a + s] = _mm512_permutex2var_epi32(v[a], high, v[a + s]);
      v[a] = upper;
    }
  }
}

// The rows [first, last) (whole blocks of 16) of the column copy made from
// the list (`in`) or put back: item 16 k + c at place rows c + k. Places
// at n and beyond take the key -infinity and are not put back.
__attribute__((target("avx512f"))) void transposeWide(float* keys, uint32_t* ids, int64_t n, float* columnKeys,
                                                      uint32_t* columnIds, int64_t rows, int64_t first, int64_t last,
                                                      bool in) {
  const __m512 none = _mm512_set1_ps(-std::numeric_limits<float>::infinity());
  for (int64_t k = first; k < last; k += kColumns) {
    __m512i squareKeys[kColumns], squareIds[kColumns];
    for (int64_t l = 0; l < kColumns; ++l) {
      const int64_t item = kColumns * (k + l), place = rows * l + k;
      const __mmask16 inside = firstWideLanes(n - item);
      squareKeys[l] = in ? _mm512_castps_si512(_mm512_mask_loadu_ps(none, inside, keys + item))
                         : _mm512_loadu_si512(columnKeys + place);
      squareIds[l] = in ? _mm512_maskz_loadu_epi32(inside, ids + item) : _mm512_loadu_si512(columnIds + place);
    }
    transposeSquare(squareKeys);
    transposeSquare(squareIds);
    for (int64_t l = 0; l < kColumns; ++l) {
      const int64_t item = kColumns * (k + l), place = rows * l + k;
      if (in) {
        _mm512_storeu_si512(columnKeys + place, squareKeys[l]);
        _mm512_storeu_si512(columnIds + place, squareIds[l]);
      } else {
        const __mmask16 inside = firstWideLanes(n - item);
        _mm512_mask_storeu_epi32(keys + item, inside, squareKeys[l]);
        _mm512_mask_storeu_epi32(ids + item, inside, squareIds[l]);
      }
    }
  }
}

// Lists shorter than kFewestForPlan lie in the cache: their passes run one
// by one. Sweeps take windows of kSweepWindow items (a multiple of every
// block width). A class buffer holds at most kClassRows rows (keys and ids:
// 128 bytes a row, 512 KiB in all).
constexpr int64_t kFewestForPlan = 32768;
constexpr int64_t kSweepWindow = 4096;
constexpr int64_t kClassRows = 4096;

// The row length P for the class step, which is for threads: the items
// i mod P of kClassLanes classes fill a buffer of at most kClassRows rows,
// and there are at least two pieces for each thread. 0: no class step.
int64_t classRowLength(int64_t n, unsigned threads) {
  if (n < kFewestForPlan || threads < 2) return 0;
  int64_t t = 2;
  while (t < n) t *= 2;
  int64_t rowLength = kClassLanes;
  while (rowLength < t / 2 && ((n + rowLength - 1) / rowLength > kClassRows ||
                               rowLength / kClassLanes < 2 * static_cast<int64_t>(threads))) {
    rowLength *= 2;
  }
  return rowLength;
}

}  // namespace

DescendingSort::DescendingSort(float* keys, uint32_t* ids, std::size_t count, unsigned threads, ExchangeLanes lanes)
    : keys_(keys), ids_(ids), listKeys_(keys), listIds_(ids), n_(static_cast<int64_t>(count)), lanes_(lanes) {
  // With few threads the steps of the one-thread plan are faster.
  rowLength_ = classRowLength(n_, threads >= kThreadsForClassSteps ? threads : 1);
  if (rowLength_ > 0) steps_.push_back(Step{Kind::classes, 0, 0, 0, 1, static_cast<std::size_t>(rowLength_ / kClassLanes)});
  std::size_t firstSwept = 0;
  const auto endSweep = [&] {
    if (swept_.size() > firstSwept) steps_.push_back(Step{Kind::sweep, 0, 0, 0, 1, 1, 0, firstSwept, swept_.size()});
    firstSwept = swept_.size();
  };
  // The copy in columns is made and put back in pieces of rows, for threads.
  const std::size_t copyPieces = std::max(1u, threads);
  const auto copyStep = [&](Kind kind) { return Step{kind, 0, 0, 0, 1, copyPieces}; };
  bool inColumns = false;
  // With a class step, the passes with p of 16 and more that it leaves go
  // on each column alone (every d is a multiple of 16): a step of 16 pieces.
  const bool classesInColumns = rowLength_ > 0;
  bool inColumnClasses = false;
  const auto endColumnClasses = [&] {
    if (!inColumnClasses) return;
    steps_.push_back(Step{Kind::columnClasses, 0, 0, 0, 1, kColumns, 0, firstSwept, swept_.size()});
    firstSwept = swept_.size();
    inColumnClasses = false;
  };
  forEachMergeExchangePass(n_, [&](int64_t p, int64_t r, int64_t d) {
    if (rowLength_ > 0 && p >= rowLength_) return;
    std::optional<Step> step = passStep(p, r, d);
    if (!step) return;
    const bool columnClass = classesInColumns && p >= kColumns;
    if (!inColumns && (columnClass || (p < kColumns && r == p))) {
      endSweep();
      if (!steps_.empty() && steps_.back().kind != Kind::classes) steps_.push_back(copyStep(Kind::copyOut));
      steps_.push_back(copyStep(Kind::toColumns));
      inColumns = true;
    }
    if (columnClass) {
      inColumnClasses = true;
      return swept_.push_back(*step);
    }
    endColumnClasses();
    if (inColumns) step->kind = Kind::columnRuns;
    // The passes go in sweeps over the list, window by window, each window
    // through all passes of its sweep while it is in the cache (the passes
    // in columns too, by the lower indices of their pairs). An item then
    // meets the passes in their order whenever the window of its touch by a
    // pass never comes before that of an earlier pass. A touch lies in the
    // window of the lower index i of its pair, less the pass's shift. The
    // passes r = p of one p have falling d and no shift: an item is always
    // the lower one of its pairs (placed at its own index) or always the
    // upper one (at its index less d, which rises). The pass r = 0 of the
    // next p that follows (d = p / 2) has a shift of at least its d: it
    // places an item at its index or later, never before its touches by the
    // passes r = p. It ends the sweep, the passes after it taking items half
    // a list away.
    if (r == 0) {
      if (swept_.size() > firstSwept) step->shift = (d + kWideLanes - 1) / kWideLanes * kWideLanes;
      swept_.push_back(*step);
      return endSweep();
    }
    swept_.push_back(*step);
  });
  endColumnClasses();
  endSweep();
  if (!steps_.empty()) addCopy(copyStep(Kind::copyIn), copyStep(inColumns ? Kind::fromColumns : Kind::copyOut));
}

void DescendingSort::addCopy(const Step& copyIn, const Step& putBack) {
  // The passes before the columns work on an aligned copy of the list too,
  // in its order; the columns then take the same storage. (The class step
  // keeps its own buffers.)
  if (steps_.front().kind != Kind::toColumns && steps_.front().kind != Kind::classes) {
    steps_.insert(steps_.begin(), copyIn);
  }
  steps_.push_back(putBack);
  columnRows_ = (n_ + kColumns * kColumns - 1) / (kColumns * kColumns) * kColumns;
  const auto places = static_cast<std::size_t>(kColumns * columnRows_);
  columnKeys_.reset(static_cast<float*>(scratchStorage(places * sizeof(float))));
  columnIds_.reset(static_cast<uint32_t*>(scratchStorage(places * sizeof(uint32_t))));
  if (std::any_of(steps_.begin(), steps_.end(), [](const Step& step) { return step.kind == Kind::copyOut; })) {
    keys_ = columnKeys_.get();
    ids_ = columnIds_.get();
  }
}

void DescendingSort::sortHere(float* keys, uint32_t* ids, std::size_t count) {
  if (static_cast<int64_t>(count) >= kFewestForPlan) {
    const DescendingSort sort(keys, ids, count, 1);
    for (std::size_t step = 0; step < sort.steps(); ++step) {
      for (std::size_t piece = 0; piece < sort.pieces(step); ++piece) sort.run(step, piece);
    }
    return;
  }
  // A short list: each pass run as it comes.
  const DescendingSort sort(keys, ids, count, widestExchange(count), Unplanned{});
  forEachMergeExchangePass(sort.n_, [&](int64_t p, int64_t r, int64_t d) {
    if (const std::optional<Step> step = sort.passStep(p, r, d)) sort.runStep(*step, 0);
  });
}

std::optional<DescendingSort::Step> DescendingSort::passStep(int64_t p, int64_t r, int64_t d) const {
  if (n_ - d <= r) return std::nullopt;  // no lower index i in [r, n - d)
  // With p of 8 and more whole runs of eight are exchanged as they are.
  if (lanes_ == ExchangeLanes::pairs || p >= kLanes) return Step{Kind::ranges, p, r, d, 1, 1};
  const int64_t width = lanes_ == ExchangeLanes::wide ? kWideLanes : kLanes;
  if (r == 0) return Step{Kind::withinBlocks, p, r, d, width, 1};
  if (width == kWideLanes && d < kWideLanes) return Step{Kind::nearPairs, p, r, d, width, 1};
  for (const int64_t blockWidth : {width, kLanes}) {
    if ((d + p) % blockWidth == 0) return Step{Kind::blockPairs, p, r, d, blockWidth, 1};
  }
  return Step{Kind::ranges, p, r, d, 1, 1};
}

void DescendingSort::runStep(const Step& s, std::size_t piece) const {
  if (s.kind == Kind::classes) return sortClasses(piece);
  if (s.kind == Kind::sweep) return sweep(s);
  if (s.kind == Kind::columnClasses) return sortColumn(s, static_cast<int64_t>(piece));
  if (s.kind == Kind::toColumns || s.kind == Kind::fromColumns) {
    return copyColumns(piece, s.pieces, s.kind == Kind::toColumns);
  }
  if (s.kind == Kind::copyIn || s.kind == Kind::copyOut) return copyList(piece, s.pieces, s.kind == Kind::copyIn);
  exchangeLowers(s, s.r, n_ - s.d);
}

void DescendingSort::exchangeLowers(const Step& s, int64_t from, int64_t to) const {
  switch (s.kind) {
    case Kind::withinBlocks: {
      // Blocks wholly below n; the last items, fewer than a block, with
      // the end of the lower indices.
      const int64_t blocks = n_ / s.width;
      const int64_t first = from / s.width, last = std::min(blocks, (to + s.width - 1) / s.width);
      if (s.width == kWideLanes) {
        exchangeWideWithinBlocks(keys_, ids_, s.p, first, last);
      } else {
        exchangeWithinBlocks(keys_, ids_, s.p, first, last);
      }
      if (to == n_ - s.d && blocks * s.width < to) {
        exchangeDescendingByLanes(keys_, ids_, s.p, s.r, s.d, std::max(from, blocks * s.width), to);
      }
      return;
    }
    case Kind::blockPairs: {
      const int64_t firstBlock = from / s.width, lastBlock = (to + s.width - 1) / s.width;
      if (s.width == kWideLanes) return exchangeWideBlockPairs(keys_, ids_, n_, s.p, s.d, firstBlock, lastBlock);
      return exchangeBlockPairs(keys_, ids_, n_, s.p, s.d, firstBlock, lastBlock);
    }
    case Kind::nearPairs:
      return exchangeWideNearPairs(keys_, ids_, n_, s.p, s.d, from, to);
    case Kind::columnRuns:
      return exchangeColumns(s, from, to);
    default:
      return exchangeDescending(lanes_, keys_, ids_, s.p, s.r, s.d, from, to);
  }
}

void DescendingSort::sortColumn(const Step& s, int64_t column) const {
  // Pass (p, r, d) with p of 16 and more on items 16 k + c: on the rows of
  // column c it is the pass (p / 16, r / 16, d / 16). The rows past n hold
  // -infinity and are only ever the later item of a pair.
  const int64_t rows = columnRows_;
  float* keys = columnKeys_.get() + rows * column;
  uint32_t* ids = columnIds_.get() + rows * column;
  for (std::size_t i = s.firstSwept; i < s.lastSwept; ++i) {
    const int64_t p = swept_[i].p / kColumns, r = swept_[i].r / kColumns, d = swept_[i].d / kColumns;
    if (rows - d > r) exchangeDescending(lanes_, keys, ids, p, r, d, r, rows - d);
  }
}

void DescendingSort::sweep(const Step& s) const {
  int64_t end = 0;
  for (std::size_t i = s.firstSwept; i < s.lastSwept; ++i) end = std::max(end, n_ - swept_[i].d + swept_[i].shift);
  for (int64_t window = 0; window < end; window += kSweepWindow) {
    for (std::size_t i = s.firstSwept; i < s.lastSwept; ++i) {
      const Step& pass = swept_[i];
      const int64_t from = std::max(pass.r, window - pass.shift);
      const int64_t to = std::min(n_ - pass.d, window + kSweepWindow - pass.shift);
      if (from < to) exchangeLowers(pass, from, to);
    }
  }
}

void DescendingSort::copyList(std::size_t piece, std::size_t pieces, bool in) const {
  const int64_t first = n_ * static_cast<int64_t>(piece) / static_cast<int64_t>(pieces);
  const int64_t last = n_ * static_cast<int64_t>(piece + 1) / static_cast<int64_t>(pieces);
  float* const fromKeys = in ? listKeys_ : keys_;
  uint32_t* const fromIds = in ? listIds_ : ids_;
  std::copy(fromKeys + first, fromKeys + last, (in ? keys_ : listKeys_) + first);
  std::copy(fromIds + first, fromIds + last, (in ? ids_ : listIds_) + first);
}

void DescendingSort::copyColumns(std::size_t piece, std::size_t pieces, bool in) const {
  const int64_t rows = columnRows_;
  const auto [first, last] = rowsOfPiece(rows, piece, pieces);
  if (lanes_ == ExchangeLanes::wide) {
    return transposeWide(listKeys_, listIds_, n_, columnKeys_.get(), columnIds_.get(), rows, first, last, in);
  }
  for (int64_t k = first; k < last; ++k) {
    for (int64_t c = 0; c < kColumns; ++c) {
      const int64_t i = kColumns * k + c, place = rows * c + k;
      if (in) {
        columnKeys_[place] = i < n_ ? listKeys_[i] : -std::numeric_limits<float>::infinity();
        columnIds_[place] = i < n_ ? listIds_[i] : 0;
      } else if (i < n_) {
        listKeys_[i] = columnKeys_[place];
        listIds_[i] = columnIds_[place];
      }
    }
  }
}

void DescendingSort::exchangeColumns(const Step& s, int64_t from, int64_t to) const {
  // Item i = 16 k + c of column c (with (c AND p) == r) pairs with item
  // i + d in row k + (c + d) / 16 of column (c + d) mod 16. The window's
  // bounds are whole rows, but for the first (r) and the end of the lower
  // indices: past that end a pair's later item lies at n or beyond, holds
  // -infinity and is never exchanged, so the last row is taken whole as
  // far as the later items stay inside the copy.
  const int64_t rows = columnRows_;
  const int64_t firstRow = from / kColumns;
  const bool toEnd = to == n_ - s.d;
  for (int64_t c = 0; c < kColumns; ++c) {
    if ((c & s.p) != s.r) continue;
    const int64_t partnerColumn = (c + s.d) % kColumns, rowsOn = (c + s.d) / kColumns;
    const int64_t lastRow = toEnd ? std::min((to + kColumns - 1) / kColumns, rows - rowsOn) : to / kColumns;
    if (firstRow >= lastRow) continue;
    const int64_t offset = rows * (partnerColumn - c) + rowsOn;
    exchangeRuns(lanes_, columnKeys_.get() + rows * c, columnIds_.get() + rows * c, offset, firstRow, lastRow);
  }
}

void DescendingSort::sortClasses(std::size_t piece) const {
  // Classes c = 16 piece + l (l below 16), item P j + c in row j, lane l.
  // Pass (p, r, d) with p >= P exchanges items P j + c and P (j + d / P) + c
  // when (j AND p / P) == r / P: on the rows it is the pass
  // (p / P, r / P, d / P), every lane at once. The rows run to the last
  // item of every class; the last row's places past n hold the smallest
  // key, -infinity, which is never greater than another key: those places
  // are only ever the later item of a pair, and never exchanged.
  const int64_t rowLength = rowLength_;
  const int64_t rows = (n_ + rowLength - 1) / rowLength;
  const int64_t firstClass = kClassLanes * static_cast<int64_t>(piece);
  std::vector<float> keys(static_cast<std::size_t>(rows * kClassLanes));
  std::vector<uint32_t> ids(keys.size());
  const auto place = [&](int64_t j, int64_t l) { return static_cast<std::size_t>(kClassLanes * j + l); };
  for (int64_t j = 0; j < rows; ++j) {
    const int64_t first = rowLength * j + firstClass;
    for (int64_t l = 0; l < kClassLanes; ++l) {
      const bool inside = first + l < n_;
      keys[place(j, l)] = inside ? listKeys_[first + l] : -std::numeric_limits<float>::infinity();
      ids[place(j, l)] = inside ? listIds_[first + l] : 0;
    }
  }
  forEachMergeExchangePass(n_, [&](int64_t p, int64_t r, int64_t d) {
    if (p >= rowLength) exchangeRows(lanes_, keys.data(), ids.data(), rows, p / rowLength, r / rowLength, d / rowLength);
  });
  for (int64_t j = 0; j < rows; ++j) {
    const int64_t first = rowLength * j + firstClass;
    for (int64_t l = 0; l < kClassLanes && first + l < n_; ++l) {
      keys_[first + l] = keys[place(j, l)];
      ids_[first + l] = ids[place(j, l)];
    }
  }
}

namespace {

// Runs of fewer than eight lower indices: every index of the range, sixteen
// at a time, the lanes of the pass's pairs picked by (i AND p) == r.
__attribute__((target("avx512f"))) void exchangeWideShortRuns(float* keys, uint32_t* ids, int64_t p, int64_t r,
                                                              int64_t d, int64_t from, int64_t to) {
  unsigned inPass = 0;
  for (int64_t l = 0; l < kWideLanes; ++l) inPass |= static_cast<unsigned>((l & p) == r) << l;
  for (int64_t i = from / kWideLanes * kWideLanes; i < to; i += kWideLanes) {
    const unsigned inRange = firstWideLanes(to - i) & ~firstWideLanes(from - i);
    exchangeWideLanes(keys, ids, i, d, static_cast<__mmask16>(inPass & inRange));
  }
}

}  // namespace

// Sixteen lanes with AVX-512 for runs of at least sixteen and of fewer than
// eight; runs of eight as exchangeDescendingByLanes.
__attribute__((target("avx512f"))) void exchangeDescendingByWideLanes(float* keys, uint32_t* ids, int64_t p,
                                                                      int64_t r, int64_t d, int64_t from,
                                                                      int64_t to) {
  if (p < kLanes) return exchangeWideShortRuns(keys, ids, p, r, d, from, to);
  if (p < kWideLanes) return exchangeDescendingByLanes(keys, ids, p, r, d, from, to);
  for (int64_t base = r + (from - r) / (2 * p) * (2 * p); base < to; base += 2 * p) {
    exchangeWideRun(keys, ids, d, std::max(base, from), std::min(base + p, to));
  }
}

bool hasWideExchange() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

bool hasVectorExchange() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

void mergeExchangeSortDescending(float* keys, uint32_t* ids, std::size_t count, WorkerPool& pool) {
  const DescendingSort sort(keys, ids, count, pool.threads());
  for (std::size_t step = 0; step < sort.steps(); ++step) {
    if (sort.pieces(step) == 1) {
      sort.run(step, 0);
    } else {
      pool.run(sort.pieces(step), [&](std::size_t piece) { sort.run(step, piece); });
    }
  }
}

ExchangeLanes widestExchange(std::size_t count) {
  // The lanes count indices in 32 bits.
  if (!hasVectorExchange() || count >= INT_MAX / 2) return ExchangeLanes::pairs;
  return hasWideExchange() ? ExchangeLanes::wide : ExchangeLanes::vector;
}

void exchangeDescending(ExchangeLanes lanes, float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from,
                        int64_t to) {
  switch (lanes) {
    case ExchangeLanes::wide:
      return exchangeDescendingByWideLanes(keys, ids, p, r, d, from, to);
    case ExchangeLanes::vector:
      return exchangeDescendingByLanes(keys, ids, p, r, d, from, to);
    case ExchangeLanes::pairs:
      return exchangeDescendingByPairs(keys, ids, p, r, d, from, to);
  }
}

void exchangeDescending(float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from, int64_t to) {
  exchangeDescending(widestExchange(static_cast<std::size_t>(to + d)), keys, ids, p, r, d, from, to);
}

void FreeStorage::operator()(void* storage) const { ::operator delete(storage, std::align_val_t{kCacheLine}); }

}  // namespace common
