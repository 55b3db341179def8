// The thread pool and the ordered pipeline: every task and piece exactly
// once, pieces used in order within their window, and the same work when
// threads cannot be started.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "common/ordered_pipeline.h"
#include "common/workers.h"

namespace {

// Lifts the limit on thread starts when a test ends.
struct StartLimit {
  explicit StartLimit(int starts) { common::limitThreadStartsForTest(starts); }
  ~StartLimit() { common::limitThreadStartsForTest(-1); }
};

TEST(WorkerPool, RunsEveryTaskOnceWithTheThreadsThatStart) {
  for (const int starts : {-1, 0, 1, 3}) {
    const StartLimit limit(starts);
    common::WorkerPool pool(8);
    EXPECT_EQ(pool.threads(), starts < 0 ? 8u : static_cast<unsigned>(starts) + 1) << starts;
    std::vector<std::atomic<int>> runs(1000);
    pool.run(runs.size(), [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << i << ", " << starts << " starts";
  }
}

TEST(WorkerPool, ASecondCallDuringARunIsRefused) {
  common::WorkerPool pool(1);  // the task runs on this thread
  EXPECT_THROW(pool.run(2, [&](std::size_t) { pool.run(1, [](std::size_t) {}); }), std::logic_error);
  int runs = 0;
  pool.run(3, [&](std::size_t) { ++runs; });  // the pool serves again afterwards
  EXPECT_EQ(runs, 3);
}

TEST(WorkerPool, PhasesRunInOrderAndTheirChunksOnce) {
  for (const int starts : {-1, 0, 2}) {
    const StartLimit limit(starts);
    common::WorkerPool pool(6);
    constexpr std::size_t kPhases = 300;
    auto chunks = [](std::size_t phase) { return phase % 7 == 0 ? std::size_t{1} : phase % 13 + 1; };
    std::vector<std::atomic<int>> runs(kPhases * 14);
    std::vector<std::atomic<std::size_t>> finished(kPhases);
    std::atomic<bool> early{false};
    pool.runPhases(kPhases, chunks, [&](std::size_t phase, std::size_t chunk) {
      if (phase > 0 && finished[phase - 1].load() != chunks(phase - 1)) early = true;
      ++runs[phase * 14 + chunk];
      ++finished[phase];
    });
    EXPECT_FALSE(early) << starts << " starts";
    for (std::size_t phase = 0; phase < kPhases; ++phase) {
      for (std::size_t chunk = 0; chunk < 14; ++chunk) {
        ASSERT_EQ(runs[phase * 14 + chunk].load(), chunk < chunks(phase) ? 1 : 0) << phase << ", " << chunk;
      }
    }
  }
}

struct Piece {
  std::size_t taken = 0;
  std::size_t made = 0;
};

// Runs a pipeline of `count` pieces whose use stops after `usedUntil`;
// checks the order of the steps and returns the pieces used.
std::vector<std::size_t> runPipeline(unsigned threads, std::size_t window, std::size_t count, std::size_t usedUntil) {
  common::WorkerPool pool(threads);
  common::OrderedPipeline<Piece> pipeline(pool, window);
  std::atomic<std::size_t> nextTake{0};
  std::atomic<std::size_t> inHand{0};
  std::atomic<bool> wrong{false};
  std::vector<std::size_t> used;
  pipeline.run(
      [&](std::size_t k, Piece& piece) {
        if (nextTake.fetch_add(1) != k) wrong = true;  // taken in order, one at a time
        if (k >= count) return false;
        if (++inHand > window) wrong = true;
        piece.taken = k;
        return true;
      },
      [&](std::size_t k, Piece& piece) { piece.made = piece.taken == k ? k + 1 : 0; },
      [&](std::size_t k, Piece& piece) {
        if (piece.made != k + 1) wrong = true;
        used.push_back(k);
        --inHand;
        return k + 1 < usedUntil;
      });
  EXPECT_FALSE(wrong) << threads << " threads, window " << window;
  return used;
}

TEST(OrderedPipeline, UsesEveryPieceInOrderAfterItIsMade) {
  const struct {
    unsigned threads;
    std::size_t window;
    std::size_t count;
    std::size_t usedUntil;  // use returns false at this piece (beyond count: never)
    std::size_t expectedUsed;
  } cases[] = {
      {1, 1, 50, 1000, 50}, {4, 8, 500, 1000, 500}, {8, 3, 200, 1000, 200}, {4, 8, 0, 1000, 0},
      {4, 8, 500, 37, 37},  {1, 2, 10, 1, 1},      {8, 16, 1, 1000, 1},
  };
  for (const auto& c : cases) {
    const std::vector<std::size_t> used = runPipeline(c.threads, c.window, c.count, c.usedUntil);
    ASSERT_EQ(used.size(), c.expectedUsed) << c.threads << " threads, window " << c.window;
    for (std::size_t k = 0; k < used.size(); ++k) ASSERT_EQ(used[k], k);
  }
}

TEST(OrderedPipeline, RunsWholeWhenThreadsCannotStart) {
  for (const int starts : {0, 1, 2}) {
    const StartLimit limit(starts);
    const std::vector<std::size_t> used = runPipeline(6, 12, 300, 1000);
    ASSERT_EQ(used.size(), 300u) << starts << " starts";
  }
}

}  // namespace
