// A small pool of threads for the parts of one job.
//
// The calling thread takes part, so a pool of one thread runs everything in
// the caller. Tasks report nothing and change no shared state: they fill
// slots of their own, and the caller acts on the results in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace common {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);  // threads in all, the caller's included
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Runs task(i) for every i below `count` and returns when all are done.
  void run(std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  void work();
  void takeTasks();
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
};

// The number of threads to use: the processors available. A build made
// with RCG_TEST_HOOKS takes LINEPREP_THREADS from the environment instead.
unsigned defaultThreadCount();

// A size that tests and benchmarks may set: in a build made with
// RCG_TEST_HOOKS, the environment variable `name` when it holds a positive
// number; otherwise (and always in a normal build) `fallback`.
std::size_t tunedSize(const char* name, std::size_t fallback);

}  // namespace common
