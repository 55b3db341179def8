// The order in which transmerge writes its levels: the order that the
// merge-exchange sort by new number gives the levels that have one, for
// numbers in any order, repeated or not, close together or spread wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "common/sort.h"
#include "transmerge/levels.h"

namespace {

using transmerge::LevelStore;

// The written levels (new number not 0) in the merge-exchange sort's order.
std::vector<int32_t> mergeExchangeOrder(const LevelStore& store) {
  std::vector<int32_t> order(store.levels.size());
  std::iota(order.begin(), order.end(), 0);
  common::mergeExchangeSort(order.data(), order.size(), [&store](int32_t a, int32_t b) {
    return store.levels[static_cast<std::size_t>(a)].newNumber < store.levels[static_cast<std::size_t>(b)].newNumber;
  });
  std::erase_if(order, [&store](int32_t i) { return store.levels[static_cast<std::size_t>(i)].newNumber == 0; });
  return order;
}

std::vector<int32_t> writtenOrder(const LevelStore& store) {
  std::vector<int32_t> order = store.orderByNewNumber();
  EXPECT_EQ(order.size(), store.levels.size());
  std::erase_if(order, [&store](int32_t i) { return store.levels[static_cast<std::size_t>(i)].newNumber == 0; });
  return order;
}

TEST(TransmergeLevelOrder, WrittenLevelsComeInTheMergeExchangeSortsOrder) {
  std::mt19937 random(17);
  for (int round = 0; round < 600; ++round) {
    LevelStore store;
    const int count = static_cast<int>(random() % 400);
    store.levels.resize(static_cast<std::size_t>(count));
    // Shuffled distinct numbers with some levels without one; numbers from
    // a few values, repeated; numbers spread over the whole 32-bit range.
    const int form = round % 3;
    std::vector<int32_t> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), -5);
    std::shuffle(numbers.begin(), numbers.end(), random);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      int32_t number = numbers[i];
      if (form == 1) number = static_cast<int32_t>(random() % 7) - 2;
      if (form == 2) number = static_cast<int32_t>(random());
      if (random() % 10 == 0) number = 0;
      store.levels[i].newNumber = number;
    }
    ASSERT_EQ(writtenOrder(store), mergeExchangeOrder(store)) << "round " << round;
  }
}

}  // namespace
