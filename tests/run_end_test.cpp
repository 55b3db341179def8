// The end of a run: the exit hooks, the temporaries removed by a failed end,
// and a failed allocation on a helper thread, which the waiting thread
// reports. Each case ends a process, so each runs as a death test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#include "common/faults.h"
#include "common/ordered_pipeline.h"
#include "common/replacefile.h"
#include "common/workers.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

// Console output goes to standard error, which a death test can match.
void consoleToStandardError() { ::dup2(2, 1); }

void sayAtEnd(void* word, int code) { std::fprintf(stderr, "%s%d ", static_cast<const char*>(word), code); }

[[noreturn]] void endWithThreeHooks() {
  static char first[] = "first", second[] = "second", withdrawn[] = "withdrawn";
  common::addExitHook(sayAtEnd, first);
  common::addExitHook(sayAtEnd, withdrawn);
  common::addExitHook(sayAtEnd, second);
  common::removeExitHook(sayAtEnd, withdrawn);
  common::endRun(3);
}

TEST(ExitHooks, RunLastAddedFirstWithTheExitCode) {
  EXPECT_EXIT(endWithThreeHooks(), testing::ExitedWithCode(3), "^second3 first3 $");
}

class RemovedOnFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = harness::makeTempDir("rcgend");
    path_ = (dir_ / "tmp").string();
    std::ofstream(path_) << "partial deck\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

[[noreturn]] void endGuarded(const std::string& path, bool arm, int code) {
  common::RemovedOnFailure guard(path);
  if (arm) guard.arm();
  common::endRun(code);
}

[[noreturn]] void endAfterTheGuard(const std::string& path) {
  {
    common::RemovedOnFailure guard(path);
    guard.arm();
  }
  common::endRun(1);
}

TEST_F(RemovedOnFailureTest, AFailedEndRemovesTheArmedFileOnly) {
  const struct {
    bool arm;
    int code;
    bool remains;
  } cases[] = {{true, 1, false}, {true, 0, true}, {false, 1, true}};
  for (const auto& c : cases) {
    std::ofstream(path_) << "partial deck\n";
    EXPECT_EXIT(endGuarded(path_, c.arm, c.code), testing::ExitedWithCode(c.code), "");
    EXPECT_EQ(fs::exists(path_), c.remains) << c.arm << " " << c.code;
  }
}

TEST_F(RemovedOnFailureTest, AGuardThatIsGoneRemovesNothing) {
  EXPECT_EXIT(endAfterTheGuard(path_), testing::ExitedWithCode(1), "");
  EXPECT_TRUE(fs::exists(path_));
}

// A helper thread's allocation that fails throws std::bad_alloc there (the
// new-handler does so off the main thread); the thread waiting for the
// helpers ends the run with the memory message.
void failInAPoolTask() {
  consoleToStandardError();
  const std::thread::id caller = std::this_thread::get_id();
  common::WorkerPool pool(2);
  pool.run(1000, [&](std::size_t) {
    if (std::this_thread::get_id() != caller) throw std::bad_alloc();
    ::usleep(1000);  // leaves tasks to the helper
  });
  std::fprintf(stderr, "not ended\n");
}

// The same for a piece of an ordered pipeline made on a helper thread: the
// pieces before it are used, none after it.
void failInAPipelinePiece() {
  consoleToStandardError();
  const std::thread::id caller = std::this_thread::get_id();
  common::WorkerPool pool(2);
  common::OrderedPipeline<int> pipeline(pool, 4);
  pipeline.run([](std::size_t k, int&) { return k < 1000; },
               [&](std::size_t, int&) {
                 if (std::this_thread::get_id() != caller) throw std::bad_alloc();
                 ::usleep(1000);  // leaves pieces to the helper
               },
               [](std::size_t, int&) { return true; });
  std::fprintf(stderr, "not ended\n");
}

// What operator new does when the allocator returns nothing: it calls the
// new-handler (the sanitizers' allocator would stop the test instead).
void failToAllocateOnTheMainThread() {
  consoleToStandardError();
  common::setOutOfMemoryMessage("Not enough memory.\a");
  std::new_handler handler = std::get_new_handler();
  if (handler) handler();
  std::fprintf(stderr, "not ended\n");
}

TEST(HelperFailure, AWorkerPoolTaskOnAHelperThread) {
  EXPECT_EXIT(failInAPoolTask(), testing::ExitedWithCode(1), "^Insufficient memory.\a\n$");
}

TEST(HelperFailure, AnOrderedPipelinePieceOnAHelperThread) {
  EXPECT_EXIT(failInAPipelinePiece(), testing::ExitedWithCode(1), "^Insufficient memory.\a\n$");
}

TEST(HelperFailure, ARealFailedAllocationOnTheMainThread) {
  EXPECT_EXIT(failToAllocateOnTheMainThread(), testing::ExitedWithCode(1), "^Not enough memory.\a\n$");
}

}  // namespace
