// Threads for the parts of one job.
//
// The calling thread always takes part, so a job runs whole even when no
// thread can be started: a thread that the system refuses is done without,
// and its share of the work falls to the threads that did start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace common {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);  // threads wanted in all, the caller's included
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // The threads there are, the caller's included.
  unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Runs task(i) for every i below `count` and returns when all are done.
  // Tasks fill slots of their own and change no shared state.
  //
  // One caller at a time: run and runBeside are never called while another
  // call on the same pool is under way (from another thread, or from inside
  // a task). A call that breaks this rule throws std::logic_error.
  void run(std::size_t count, const std::function<void(std::size_t)>& task);

  // Runs `helper` once on each of the other threads while this thread runs
  // `caller`; returns when all are done. A helper that no thread has taken
  // when `caller` returns runs here.
  void runBeside(const std::function<void()>& helper, const std::function<void()>& caller);

  // Runs work(phase, chunk) for every chunk below chunks(phase) of every
  // phase below `phases`, the chunks of a phase at once and each phase only
  // after every chunk of the one before: many short phases in one call,
  // without waking the threads for each.
  void runPhases(std::size_t phases, const std::function<std::size_t(std::size_t)>& chunks,
                 const std::function<void(std::size_t, std::size_t)>& work);

 private:
  void work();
  void takeTasks();
  void post(std::size_t count, const std::function<void(std::size_t)>& task);
  void finish();
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t nextTask_ = 0;
  std::size_t running_ = 0;
  unsigned long long generation_ = 0;
  bool stopping_ = false;
  std::atomic<bool> inUse_{false};
};

// The number of threads to use: the processors this process may run on.
unsigned defaultThreadCount();

// The pool of defaultThreadCount() threads that the stages of a run share,
// one stage at a time.
WorkerPool& sharedPool();

// The size of the blocks a large input is read in: `fallback`.
std::size_t readBlockBytes(std::size_t fallback);

// Builds configured with RCG_TEST_HOOKS (for tests and benchmarks) take
// both from the environment when set to a positive number: RCG_THREADS and
// RCG_CHUNK (bytes). A normal build reads no environment.

// Test hook: from now on only `starts` more threads start (the later ones
// fail as the system refuses a thread); a negative number lifts the limit.
void limitThreadStartsForTest(int starts);

}  // namespace common
