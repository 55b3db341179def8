#include "common/workers.h"

#include <sched.h>

#include <cstdlib>

#include "common/faults.h"

namespace common {

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::takeTasks() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (nextTask_ < count_) {
    const std::size_t i = nextTask_++;
    ++running_;
    lock.unlock();
    runHelperJob([&] { (*task_)(i); });
    lock.lock();
    --running_;
  }
  if (running_ == 0) finished_.notify_all();
}

void WorkerPool::work() {
  unsigned long long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    takeTasks();
  }
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (workers_.empty() || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    nextTask_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  takeTasks();
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return nextTask_ >= count_ && running_ == 0; });
  task_ = nullptr;
  count_ = 0;
  endIfHelperFailed();
}

BackgroundThread::BackgroundThread() : thread_([this] { loop(); }) {}

BackgroundThread::~BackgroundThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundThread::start(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
    busy_ = true;
  }
  changed_.notify_all();
}

void BackgroundThread::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  endIfHelperFailed();
}

void BackgroundThread::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || busy_; });
    if (busy_) {
      lock.unlock();
      runHelperJob(job_);
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    } else {
      return;
    }
  }
}

std::size_t tunedSize([[maybe_unused]] const char* name, std::size_t fallback) {
#ifdef RCG_TEST_HOOKS
  if (const char* text = std::getenv(name)) {
    const long long value = std::atoll(text);
    if (value > 0) return static_cast<std::size_t>(value);
  }
#endif
  return fallback;
}

unsigned defaultThreadCount() {
  // The processors this process may run on (taskset narrows them), not all
  // that the machine has.
  unsigned available = std::thread::hardware_concurrency();
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) available = static_cast<unsigned>(CPU_COUNT(&set));
  return static_cast<unsigned>(tunedSize("LINEPREP_THREADS", available == 0 ? 1 : available));
}

}  // namespace common
