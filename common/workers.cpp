#include "common/workers.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/faults.h"

namespace common {
namespace {

std::atomic<int> threadStartsLeft{-1};  // negative: no limit

// A thread running `body`, or none when the system refuses one.
std::optional<std::thread> tryStart(std::function<void()> body) {
  for (int left = threadStartsLeft.load(); left >= 0;) {
    if (left == 0) return std::nullopt;
    if (threadStartsLeft.compare_exchange_weak(left, left - 1)) break;
  }
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

// Marks a pool as in use for one call.
class OneCaller {
 public:
  explicit OneCaller(std::atomic<bool>& inUse) : inUse_(inUse) {
    if (inUse_.exchange(true)) throw std::logic_error("WorkerPool: a second call while one is under way");
  }
  ~OneCaller() { inUse_.store(false); }
  OneCaller(const OneCaller&) = delete;
  OneCaller& operator=(const OneCaller&) = delete;

 private:
  std::atomic<bool>& inUse_;
};

// The environment value of a test hook, or `fallback`.
std::size_t tuned([[maybe_unused]] const char* name, std::size_t fallback) {
#ifdef RCG_TEST_HOOKS
  if (const char* text = std::getenv(name)) {
    const long long value = std::atoll(text);
    if (value > 0) return static_cast<std::size_t>(value);
  }
#endif
  return fallback;
}

}  // namespace

void limitThreadStartsForTest(int starts) { threadStartsLeft.store(starts < 0 ? -1 : starts); }

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 1; i < threads; ++i) {
    std::optional<std::thread> worker = tryStart([this] { work(); });
    if (!worker) break;
    workers_.push_back(std::move(*worker));
  }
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

void WorkerPool::post(std::size_t count, const std::function<void(std::size_t)>& task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    nextTask_ = 0;
    ++generation_;
  }
  wake_.notify_all();
}

void WorkerPool::finish() {
  takeTasks();
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return nextTask_ >= count_ && running_ == 0; });
  task_ = nullptr;
  count_ = 0;
  endIfHelperFailed();
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
  const OneCaller one(inUse_);
  if (workers_.empty() || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  post(count, task);
  finish();
}

void WorkerPool::runBeside(const std::function<void()>& helper, const std::function<void()>& caller) {
  const OneCaller one(inUse_);
  const std::function<void(std::size_t)> task = [&](std::size_t) { helper(); };
  if (!workers_.empty()) post(workers_.size(), task);
  // Should the caller's part fail, the helpers are still waited for: they
  // use what lies on its stack.
  std::exception_ptr failure;
  try {
    caller();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!workers_.empty()) finish();
  endIfHelperFailed();
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::runPhases(std::size_t phases, const std::function<std::size_t(std::size_t)>& chunks,
                           const std::function<void(std::size_t, std::size_t)>& work) {
  // Chunks are claimed in order, phase after phase; a chunk waits for the
  // phase before it to be complete, which only chunks claimed earlier hold
  // up, so every thread that joins (or none) finds the work going on.
  std::vector<std::size_t> firstChunk(phases + 1, 0);
  for (std::size_t phase = 0; phase < phases; ++phase) firstChunk[phase + 1] = firstChunk[phase] + chunks(phase);
  std::vector<std::atomic<std::size_t>> done(phases);
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    std::size_t phase = 0;
    for (;;) {
      const std::size_t chunk = next.fetch_add(1);
      if (chunk >= firstChunk[phases]) return;
      while (chunk >= firstChunk[phase + 1]) ++phase;
      if (phase > 0) {
        std::atomic<std::size_t>& before = done[phase - 1];
        const std::size_t all = firstChunk[phase] - firstChunk[phase - 1];
        for (int spin = 0; spin < 2000 && before.load() < all; ++spin) std::this_thread::yield();
        for (std::size_t seen = before.load(); seen < all; seen = before.load()) before.wait(seen);
      }
      // A chunk whose allocation fails still counts as done, so that no
      // thread waits for it; the run then ends with the failure.
      runHelperJob([&] { work(phase, chunk - firstChunk[phase]); });
      const std::size_t all = firstChunk[phase + 1] - firstChunk[phase];
      if (done[phase].fetch_add(1) + 1 == all) done[phase].notify_all();
    }
  };
  runBeside(take, take);
}

unsigned defaultThreadCount() {
  // The processors this process may run on (taskset narrows them), not all
  // that the machine has.
  unsigned available = std::thread::hardware_concurrency();
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) available = static_cast<unsigned>(CPU_COUNT(&set));
  return static_cast<unsigned>(tuned("RCG_THREADS", available == 0 ? 1 : available));
}

WorkerPool& sharedPool() {
  static WorkerPool pool(defaultThreadCount());
  return pool;
}

std::size_t readBlockBytes(std::size_t fallback) { return tuned("RCG_CHUNK", fallback); }

}  // namespace common
