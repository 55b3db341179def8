// The order in which transmerge writes its levels: the order that the
// merge-exchange sort by new number gives the levels that have one, for
// numbers in any order, repeated or not, close together or spread wide;
// and the order of each level's transitions, by falling lower-level energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/sort.h"
#include "transmerge/levels.h"
#include "transmerge/lower_order.h"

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

// The places of `energies` in the order of the ranked sort, checked against
// the sort by neighbour exchanges.
void expectSameTransitionOrder(const std::vector<float>& energies, const std::string& what) {
  std::vector<transmerge::Ordered> items;
  for (std::size_t i = 0; i < energies.size(); ++i) items.push_back({energies[i], static_cast<uint32_t>(i), nullptr});
  std::vector<transmerge::Ordered> inTurn = items;
  transmerge::sortByLowerEnergyInTurn(inTurn);
  std::vector<transmerge::Ordered> scratch;
  transmerge::sortByLowerEnergy(items, scratch);
  std::vector<uint32_t> expected, got;
  for (const auto& item : inTurn) expected.push_back(item.position);
  for (const auto& item : items) got.push_back(item.position);
  ASSERT_EQ(got, expected) << what;
}

TEST(TransmergeLevelOrder, TransitionsComeByFallingLowerLevelEnergyEqualOnesInTheirOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::pair<std::vector<float>, std::string>> cases = {
      {{}, "no transition"},
      {{5}, "one"},
      {{1, 2}, "two rising"},
      {{2, 2, 2}, "all equal"},
      {{0.0f, -0.0f, 0.0f, -0.0f}, "zeros of both signs are equal"},
      {{3, 1, 3, 2, 1, 3}, "repeated energies"},
      {{-1, -3.5f, 7, -1, 1e30f, -1e30f, 1e-40f}, "negative, large and tiny energies"},
      {{1, nan, 2}, "an energy that is no number"},
  };
  for (const auto& [energies, what] : cases) expectSameTransitionOrder(energies, what);
  // Lists of every length around the ranked ones (up to 32), from a few
  // values (many equal) and from many.
  std::mt19937 random(29);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t count = static_cast<std::size_t>(random() % 41);
    const int values = round % 2 == 0 ? 3 : 1000;
    std::vector<float> energies(count);
    for (float& energy : energies) energy = static_cast<float>(static_cast<int>(random() % values) - values / 2) / 8;
    expectSameTransitionOrder(energies, "random list " + std::to_string(round));
  }
}

}  // namespace
