// Batcher's merge-exchange sort. It is not stable: the order in which equal
// items come out is the one its fixed exchange sequence produces, and the
// files written from sorted lists depend on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace common {

class WorkerPool;

// Frees the storage of a sort's copy of its list.
struct FreeStorage {
  void operator()(void* storage) const;
};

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
// Sixteen lanes at a time where the processor has AVX-512 (hasWideExchange).
void exchangeDescendingByWideLanes(float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from, int64_t to);
bool hasWideExchange();

// The widest way this processor has for `count` items; exchangeDescending
// with a chosen way (any way there is: all make the same exchanges).
enum class ExchangeLanes { pairs, vector, wide };
ExchangeLanes widestExchange(std::size_t count);
void exchangeDescending(ExchangeLanes lanes, float* keys, uint32_t* ids, int64_t p, int64_t r, int64_t d, int64_t from,
                        int64_t to);

template <class ForRange>
void mergeExchangeSortDescending(float* keys, uint32_t* ids, std::size_t count, ForRange forRange) {
  const int64_t n = static_cast<int64_t>(count);
  forEachMergeExchangePass(n, [&](int64_t p, int64_t r, int64_t d) {
    // The lower indices i of the pass; i + d stays below n.
    auto work = [=](int64_t from, int64_t to) { exchangeDescending(keys, ids, p, r, d, from, to); };
    if (n - d > r) forRange(r, n - d, work);
  });
}

// mergeExchangeSortDescending as a list of steps, each made of pieces that
// may run at once on different threads; a step runs only after every piece
// of the step before it. It makes the same exchanges on the same items as
// the passes one by one, in less time:
// - for threads, the passes with p of at least a row length P act on each
//   class of items i mod P on its own (every d is a multiple of p); one
//   step takes them all, a piece sorting sixteen classes gathered into a
//   buffer that stays in the cache;
// - the passes with p below 16 act on a copy of the list laid out in 16
//   columns (item 16 k + c in row k of column c): the pairs of such a pass
//   join runs of rows of two columns, so that whole vectors are exchanged;
// - with a class step, the passes that it leaves with p of 16 and more act
//   on each column alone (every d is a multiple of 16), a piece a column;
// - the other passes go in sweeps, each window of the list taken through
//   several passes while it is in the cache.
// The class steps are planned for five threads or more; with fewer, the
// plan is the one for one thread.
// The passes before the columns act on a copy of the list in its order: the
// copy's storage is aligned to cache lines (vectors that straddle two lines
// cost about twice).
// The steps of one object are run once.
class DescendingSort {
 public:
  // `threads`: how many threads the pieces are meant for (1: one piece a
  // step); `lanes`: the way the exchanges are made (the tests choose it).
  DescendingSort(float* keys, uint32_t* ids, std::size_t count, unsigned threads)
      : DescendingSort(keys, ids, count, threads, widestExchange(count)) {}
  DescendingSort(float* keys, uint32_t* ids, std::size_t count, unsigned threads, ExchangeLanes lanes);
  std::size_t steps() const { return steps_.size(); }
  std::size_t pieces(std::size_t step) const { return steps_[step].pieces; }
  void run(std::size_t step, std::size_t piece) const { runStep(steps_[step], piece); }

  // The whole sort on this thread; a short list without taking its steps
  // down first.
  static void sortHere(float* keys, uint32_t* ids, std::size_t count);

 private:
  enum class Kind {
    classes, sweep, ranges, withinBlocks, blockPairs, nearPairs, copyIn, copyOut, toColumns, columnClasses, columnRuns,
    fromColumns
  };
  struct Step {
    Kind kind;
    int64_t p, r, d;
    int64_t width;  // items a block (the block kinds)
    std::size_t pieces;
    int64_t shift = 0;  // of the windows of a pass in a sweep
    std::size_t firstSwept = 0, lastSwept = 0;  // the passes of a sweep
  };
  struct Unplanned {};
  DescendingSort(float* keys, uint32_t* ids, std::size_t count, ExchangeLanes lanes, Unplanned)
      : keys_(keys), ids_(ids), listKeys_(keys), listIds_(ids), n_(static_cast<int64_t>(count)), lanes_(lanes) {}
  std::optional<Step> passStep(int64_t p, int64_t r, int64_t d) const;
  // The steps that make the copy and put it back, and its storage.
  void addCopy(const Step& copyIn, const Step& putBack);
  void runStep(const Step& step, std::size_t piece) const;
  // The pairs of a pass with lower index in [from, to).
  void exchangeLowers(const Step& step, int64_t from, int64_t to) const;
  void sweep(const Step& step) const;
  void sortClasses(std::size_t piece) const;
  // The copy in the list's order, made or put back; the items of a piece.
  void copyList(std::size_t piece, std::size_t pieces, bool in) const;
  // The column copy made (`in`) or put back, the rows of a piece; a pass's
  // pairs with lower index in [from, to); the passes of a step on one
  // column.
  void copyColumns(std::size_t piece, std::size_t pieces, bool in) const;
  void exchangeColumns(const Step& pass, int64_t from, int64_t to) const;
  void sortColumn(const Step& step, int64_t column) const;
  float* keys_;  // where the passes in the list's order work: the copy
  uint32_t* ids_;
  float* listKeys_;  // the caller's
  uint32_t* listIds_;
  int64_t n_;
  ExchangeLanes lanes_;
  int64_t rowLength_ = 0;  // P of the class step; 0: no class step
  std::vector<Step> steps_;
  std::vector<Step> swept_;  // the passes of the sweeps
  // The copy: the list in its order, then in columns of columnRows_ rows
  // (the places past n hold -infinity).
  int64_t columnRows_ = 0;
  std::unique_ptr<float[], FreeStorage> columnKeys_;
  std::unique_ptr<uint32_t[], FreeStorage> columnIds_;
};

// On this thread.
inline void mergeExchangeSortDescending(float* keys, uint32_t* ids, std::size_t count) {
  DescendingSort::sortHere(keys, ids, count);
}

// With the pool's threads for the steps of many pieces; the steps of one
// piece run on this thread alone, so that no idle thread spins beside it.
void mergeExchangeSortDescending(float* keys, uint32_t* ids, std::size_t count, WorkerPool& pool);

template <class Container, class Precedes>
void mergeExchangeSort(Container& items, Precedes precedes) {
  mergeExchangeSort(items.data(), items.size(), precedes);
}

}  // namespace common
