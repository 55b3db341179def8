// The OLD TRANS merge's lookup of the first transition under a level for a
// lower level, against a plain scan of the level's list, on short and long
// lists, levels searched once and levels searched again and again, with and
// without their NEW transitions searched beforehand, and transitions added
// in between.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "transmerge/firsttransition.h"
#include "transmerge/levels.h"

namespace {

using transmerge::FirstTransition;
using transmerge::LevelStore;
using transmerge::MergeTransition;

int32_t scanFirst(const LevelStore& store, int32_t upper, int32_t lower) {
  const auto& level = store.levels[static_cast<std::size_t>(upper)];
  for (std::size_t t = 0; t < level.transitionCount(); ++t) {
    if (store.transition(level, t).lowerLevel == lower) return static_cast<int32_t>(t);
  }
  return -1;
}

// Levels with 0 to 60 NEW transitions whose lower levels repeat often.
LevelStore randomStore(std::mt19937& random, int levelCount) {
  LevelStore store;
  store.levels.resize(static_cast<std::size_t>(levelCount));
  for (auto& level : store.levels) {
    level.firstNew = store.newTransitions.size();
    level.newCount = random() % 61;
    for (std::size_t t = 0; t < level.newCount; ++t) {
      MergeTransition transition;
      transition.lowerLevel = static_cast<int32_t>(random() % static_cast<unsigned>(levelCount));
      store.newTransitions.push_back(transition);
    }
  }
  return store;
}

TEST(TransmergeFirstTransition, FindsWhatAScanOfTheListFinds) {
  std::mt19937 random(21);
  for (int round = 0; round < 20; ++round) {
    const int levelCount = 2 + static_cast<int>(random() % 40);
    LevelStore store = randomStore(random, levelCount);
    FirstTransition first(store);
    int32_t upper = 0;
    for (int step = 0; step < 20000; ++step) {
      // A level line now and then: often the next level, sometimes one seen before.
      if (random() % 25 == 0) upper = static_cast<int32_t>(random() % static_cast<unsigned>(levelCount));
      const int32_t lower = static_cast<int32_t>(random() % static_cast<unsigned>(levelCount));
      const int32_t expected = scanFirst(store, upper, lower);
      // Half of the lookups come with the NEW transitions searched beforehand,
      // as the decoding of the OLD file searches them.
      const int32_t found = random() % 2 == 0 ? first.find(upper, lower)
                                              : first.find(upper, lower, FirstTransition::amongNew(store, upper, lower));
      ASSERT_EQ(found, expected) << "round " << round << " step " << step;
      if (expected < 0 && random() % 2 == 0) {
        auto& level = store.levels[static_cast<std::size_t>(upper)];
        const auto position = static_cast<int32_t>(level.transitionCount());
        MergeTransition added;
        added.lowerLevel = lower;
        level.added.push_back(added);
        first.added(upper, lower, position);
      }
    }
  }
}

}  // namespace
