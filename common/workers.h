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

// One thread that runs a job at a time beside the caller. It lives as long
// as the object: a thread started for each job would often share the
// caller's processor at first, which on few processors costs more than the
// job.
class BackgroundThread {
 public:
  BackgroundThread();
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;
  ~BackgroundThread();

  // Starts `job` on the thread; the job before must have been waited for.
  void start(std::function<void()> job);
  // Returns when the job started last is done.
  void wait();

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The number of threads to use: the processors available. A build made
// with RCG_TEST_HOOKS takes LINEPREP_THREADS from the environment instead.
unsigned defaultThreadCount();

// A size that tests and benchmarks may set: in a build made with
// RCG_TEST_HOOKS, the environment variable `name` when it holds a positive
// number; otherwise (and always in a normal build) `fallback`.
std::size_t tunedSize(const char* name, std::size_t fallback);

}  // namespace common
