#include "common/sort.h"

#include <immintrin.h>

#include <bit>
#include <climits>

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

bool hasVectorExchange() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

void exchangeDescending(float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from, int64_t to) {
  // The lanes count indices in 32 bits.
  if (hasVectorExchange() && to + d < INT_MAX) return exchangeDescendingByLanes(keys, ids, p, r, d, from, to);
  exchangeDescendingByPairs(keys, ids, p, r, d, from, to);
}

}  // namespace common
