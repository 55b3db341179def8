// The merge-exchange sort: its exact exchange sequence decides where equal
// items end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "common/sort.h"
#include "common/workers.h"

namespace {

struct Item {
  int key;
  int id;
};

// The procedure written out step by step, as plainly as possible.
void referenceSort(std::vector<Item>& items) {
  const int n = static_cast<int>(items.size());
  int t = 2;
  while (t < n) t *= 2;
  int p = t / 2;
  for (;;) {
    int q = t / 2, r = 0, d = p;
    for (;;) {
      for (int i = 0; i <= n - d - 1; ++i) {
        if ((i & p) == r && items[i + d].key < items[i].key) std::swap(items[i], items[i + d]);
      }
      if (q == p) break;
      d = q - p;
      q /= 2;
      r = p;
    }
    if (p == 1) break;
    p /= 2;
  }
}

std::vector<int> ids(const std::vector<Item>& items) {
  std::vector<int> out;
  for (const Item& item : items) out.push_back(item.id);
  return out;
}

auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };

TEST(MergeExchangeSort, SmallLists) {
  std::vector<Item> none;
  common::mergeExchangeSort(none, byKey);
  EXPECT_TRUE(none.empty());
  std::vector<Item> one{{5, 0}};
  common::mergeExchangeSort(one, byKey);
  EXPECT_EQ(ids(one), std::vector<int>{0});
  std::vector<Item> two{{2, 0}, {1, 1}};
  common::mergeExchangeSort(two, byKey);
  EXPECT_EQ(ids(two), (std::vector<int>{1, 0}));
  std::vector<Item> three{{3, 0}, {1, 1}, {2, 2}};
  common::mergeExchangeSort(three, byKey);
  EXPECT_EQ(ids(three), (std::vector<int>{1, 2, 0}));
}

TEST(MergeExchangeSort, EqualItemsEndWhereTheExchangeSequencePutsThem) {
  // Three equal keys: the sort is not stable, and this order is binding.
  // Worked by hand: N = 5, T = 8; only the pass p = 4 exchanges (items 0, 4).
  std::vector<Item> items{{1, 0}, {0, 1}, {1, 2}, {1, 3}, {0, 4}};
  common::mergeExchangeSort(items, byKey);
  EXPECT_EQ(ids(items), (std::vector<int>{4, 1, 2, 3, 0}));  // a stable sort gives 1 4 0 2 3
}

TEST(MergeExchangeSort, MatchesTheProcedureOnRandomListsWithManyEqualKeys) {
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(random() % 300);
    std::vector<Item> items;
    for (int i = 0; i < n; ++i) items.push_back({static_cast<int>(random() % 7), i});
    std::vector<Item> expected = items;
    referenceSort(expected);
    common::mergeExchangeSort(items, byKey);
    ASSERT_EQ(ids(items), ids(expected)) << "n = " << n;
    ASSERT_TRUE(std::is_sorted(items.begin(), items.end(), byKey));
  }
}

TEST(MergeExchangeSort, DescendingFloatKeysExchangeAsThePlainSort) {
  // Many equal keys, both zeros and not-a-number values, which compare
  // neither greater nor smaller: the item order must be the plain sort's.
  struct Keyed {
    float key;
    uint32_t id;
  };
  const float values[] = {1.5f, 1.5f, -0.0f, 0.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f};
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    const int n = round < 40 ? round : static_cast<int>(random() % 3000);
    std::vector<Keyed> items;
    std::vector<float> keys;
    std::vector<uint32_t> order;
    for (int i = 0; i < n; ++i) {
      const float key = values[random() % 7];
      items.push_back({key, static_cast<uint32_t>(i)});
      keys.push_back(key);
      order.push_back(static_cast<uint32_t>(i));
    }
    const std::vector<Keyed> unsortedCopy = items;
    common::mergeExchangeSort(items, [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    common::mergeExchangeSortDescending(keys.data(), order.data(), order.size());
    for (int i = 0; i < n; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(i)].id) << n;
    // Passes cut into pieces anywhere, as threads take them, in any order.
    std::vector<float> splitKeys(keys.size());
    std::vector<uint32_t> splitOrder(order.size());
    for (std::size_t i = 0; i < splitOrder.size(); ++i) splitOrder[i] = static_cast<uint32_t>(i);
    splitKeys.clear();
    std::mt19937 pieces(static_cast<unsigned>(round));
    for (const auto& item : unsortedCopy) splitKeys.push_back(item.key);
    common::mergeExchangeSortDescending(splitKeys.data(), splitOrder.data(), splitOrder.size(),
                                        [&](int64_t first, int64_t last, const auto& work) {
                                          std::vector<int64_t> cuts{first, last};
                                          for (int c = 0; c < 3; ++c) cuts.push_back(first + static_cast<int64_t>(pieces() % static_cast<unsigned>(last - first + 1)));
                                          std::sort(cuts.begin(), cuts.end());
                                          for (std::size_t c = cuts.size() - 1; c > 0; --c) work(cuts[c - 1], cuts[c]);
                                        });
    ASSERT_EQ(splitOrder, order) << n;
  }
}

TEST(MergeExchangeSort, LanesAndPairsMakeTheSameExchanges) {
  // The whole sequence of passes made by each way on the same keys, with
  // passes cut into pieces at odd places; keys from a few values, so that
  // most comparisons meet equal keys.
  if (!common::hasVectorExchange()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int64_t n = round < 70 ? round : static_cast<int64_t>(random() % 5000);
    std::vector<float> byPairs(static_cast<std::size_t>(n));
    for (float& key : byPairs) key = static_cast<float>(random() % 9) - 2.0f;
    std::vector<float> byLanes = byPairs, byWideLanes = byPairs;
    std::vector<uint32_t> pairIds(byPairs.size()), laneIds(byPairs.size()), wideIds(byPairs.size());
    for (std::size_t i = 0; i < pairIds.size(); ++i) pairIds[i] = laneIds[i] = wideIds[i] = static_cast<uint32_t>(i);
    const bool wide = common::hasWideExchange();
    common::forEachMergeExchangePass(n, [&](int64_t p, int64_t r, int64_t d) {
      if (n - d <= r) return;
      const int64_t cut = r + static_cast<int64_t>(random() % static_cast<unsigned>(n - d - r + 1));
      for (auto [from, to] : {std::pair{r, cut}, std::pair{cut, n - d}}) {
        common::exchangeDescendingByPairs(byPairs.data(), pairIds.data(), p, r, d, from, to);
        common::exchangeDescendingByLanes(byLanes.data(), laneIds.data(), p, r, d, from, to);
        if (wide) common::exchangeDescendingByWideLanes(byWideLanes.data(), wideIds.data(), p, r, d, from, to);
      }
    });
    ASSERT_EQ(laneIds, pairIds) << "n = " << n;
    ASSERT_EQ(byLanes, byPairs) << "n = " << n;
    if (wide) {
      ASSERT_EQ(wideIds, pairIds) << "n = " << n;
      ASSERT_EQ(byWideLanes, byPairs) << "n = " << n;
    }
  }
}

}  // namespace

namespace {

struct Keyed {
  float key;
  uint32_t id;
};

// Keys from a few values, most comparisons meeting equal ones; zeros of
// both signs and not-a-number values compare neither greater nor smaller.
std::vector<float> fewValueKeys(std::size_t n, unsigned seed) {
  const float values[] = {1.5f, 1.5f, -0.0f, 0.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f, 7.25f};
  std::mt19937 random(seed);
  std::vector<float> keys(n);
  for (float& key : keys) key = values[random() % 8];
  return keys;
}

// The item order of the plain mergeExchangeSort.
std::vector<uint32_t> plainOrder(const std::vector<float>& keys) {
  std::vector<Keyed> items;
  for (std::size_t i = 0; i < keys.size(); ++i) items.push_back({keys[i], static_cast<uint32_t>(i)});
  common::mergeExchangeSort(items, [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
  std::vector<uint32_t> order;
  for (const Keyed& item : items) order.push_back(item.id);
  return order;
}

std::vector<common::ExchangeLanes> waysOfThisProcessor() {
  std::vector<common::ExchangeLanes> ways{common::ExchangeLanes::pairs};
  if (common::hasVectorExchange()) ways.push_back(common::ExchangeLanes::vector);
  if (common::hasWideExchange()) ways.push_back(common::ExchangeLanes::wide);
  return ways;
}

// The steps in order, and the pieces of each in order (a piece may wait
// for the one before it) or all at once on a pool.
std::vector<uint32_t> stepOrder(const std::vector<float>& keys, unsigned threads, common::ExchangeLanes lanes,
                                common::WorkerPool* pool = nullptr) {
  std::vector<float> sorted = keys;
  std::vector<uint32_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  const common::DescendingSort sort(sorted.data(), order.data(), order.size(), threads, lanes);
  if (pool != nullptr) {
    pool->runPhases(
        sort.steps(), [&](std::size_t step) { return sort.pieces(step); },
        [&](std::size_t step, std::size_t piece) { sort.run(step, piece); });
    return order;
  }
  for (std::size_t step = 0; step < sort.steps(); ++step) {
    for (std::size_t piece = 0; piece < sort.pieces(step); ++piece) sort.run(step, piece);
  }
  return order;
}

TEST(DescendingSort, MakesThePlainSortsExchangesForEverySizeWayAndThreadCount) {
  // Sizes around powers of two, the class step's threshold (32768) and the
  // blocks of 16 rows of the column copy (256 items), odd sizes; every way
  // of exchanging the processor has; piece counts as for 1, 2, 4, 5 (the
  // first with class steps), 15 and 32 threads.
  const std::size_t sizes[] = {0,   1,    2,    3,    4,    5,    7,     8,     9,     15,    16,    17,    31,
                               33,  100,  255,  256,  257,  1000, 4095,  4097,  32767, 32768, 32769, 65535, 65536,
                               65537, 100003};
  for (const std::size_t n : sizes) {
    const std::vector<float> keys = fewValueKeys(n, static_cast<unsigned>(n));
    const std::vector<uint32_t> expected = plainOrder(keys);
    for (const common::ExchangeLanes lanes : waysOfThisProcessor()) {
      for (const unsigned threads : {1u, 2u, 4u, 5u, 15u, 32u}) {
        ASSERT_EQ(stepOrder(keys, threads, lanes), expected)
            << "n = " << n << ", way " << static_cast<int>(lanes) << ", threads " << threads;
      }
    }
    std::vector<float> sorted = keys;
    std::vector<uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    common::mergeExchangeSortDescending(sorted.data(), order.data(), n);
    ASSERT_EQ(order, expected) << "n = " << n;
  }
}

TEST(DescendingSort, InfiniteKeysBesideThePlacesPastTheEndOfTheColumnCopy) {
  // The column copy fills its places past n with -infinity: list keys of
  // -infinity (and +infinity) beside them must still end where the plain
  // sort puts them.
  const float values[] = {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 1.0f,
                          std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
  std::mt19937 random(5);
  for (const std::size_t n : {std::size_t{17}, std::size_t{255}, std::size_t{4099}, std::size_t{40001}}) {
    std::vector<float> keys(n);
    for (float& key : keys) key = values[random() % 5];
    const std::vector<uint32_t> expected = plainOrder(keys);
    for (const common::ExchangeLanes lanes : waysOfThisProcessor()) {
      for (const unsigned threads : {1u, 15u}) {
        ASSERT_EQ(stepOrder(keys, threads, lanes), expected)
            << "n = " << n << ", way " << static_cast<int>(lanes) << ", threads " << threads;
      }
    }
  }
}

TEST(DescendingSort, LargeListsOnThePoolMatchThePlainSort) {
  // Up to millions of items, the steps' pieces run at once on pools of
  // two and of six threads, planned for as many threads or more.
  common::WorkerPool two(2), six(6);
  for (const std::size_t n : {std::size_t{40000}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1, std::size_t{2097151}}) {
    std::vector<float> keys = fewValueKeys(n, 3);
    // Many distinct keys as well in one half.
    for (std::size_t i = 0; i < n / 2; ++i) keys[i] = static_cast<float>(i % 1009) * 0.5f;
    const std::vector<uint32_t> expected = plainOrder(keys);
    const common::ExchangeLanes widest = common::widestExchange(n);
    ASSERT_EQ(stepOrder(keys, 15, widest, &six), expected) << "n = " << n;
    ASSERT_EQ(stepOrder(keys, 6, widest, &six), expected) << "n = " << n;
    ASSERT_EQ(stepOrder(keys, 2, widest, &two), expected) << "n = " << n;
    ASSERT_EQ(stepOrder(keys, 1, widest), expected) << "n = " << n;
  }
}

}  // namespace
