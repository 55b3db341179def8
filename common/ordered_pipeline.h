// Make in parallel, use in order.
//
// Pieces 0, 1, 2, ... of a job go through three steps:
//   take(k, slot) gets piece k (reads it, or finds that there is none and
//     returns false, which ends the job). Pieces are taken in order of k,
//     one at a time.
//   make(k, slot) works on it, on any thread, beside the making of others.
//   use(k, slot) runs on the calling thread, in order of k, after make(k);
//     it returns false to end the job there.
// Slot k % window holds piece k: at most `window` pieces are in hand at
// once, and a slot is taken again only after its piece was used.
//
// The pool's other threads take pieces ahead and make them: a thread that
// has taken a piece goes on taking the next ones while there is room (the
// taking, often reading a file, then stays on one thread and is never
// handed from thread to thread), and the others make what is taken. The
// calling thread uses the pieces; while the next one is not made it makes
// a taken piece itself, or takes one when nothing is taken. So the job runs
// whole on the calling thread alone as well, piece after piece, each taken,
// made and used in turn.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "common/faults.h"
#include "common/workers.h"

namespace common {

template <class Slot>
class OrderedPipeline {
 public:
  OrderedPipeline(WorkerPool& pool, std::size_t window)
      : pool_(pool), window_(window < 1 ? 1 : window), slots_(window_), made_(window_, 0) {}

  template <class Take, class Make, class Use>
  void run(Take take, Make make, Use use) {
    taken_ = makeClaimed_ = used_ = 0;
    taking_ = false;
    ended_ = false;
    end_ = 0;
    waitingHelpers_ = 0;
    for (std::size_t& made : made_) made = 0;

    // Takes the next piece (the caller holds the lock and found that it may).
    auto takeNext = [&](std::unique_lock<std::mutex>& lock) {
      const std::size_t k = taken_;
      taking_ = true;
      lock.unlock();
      // A step whose allocation fails ends the job at its piece (and the
      // run, once the threads are done: WorkerPool::runBeside).
      bool got = false;
      common::runHelperJob([&] { got = take(k, slots_[k % window_]); });
      lock.lock();
      taking_ = false;
      if (got) {
        taken_ = k + 1;
        // A piece to make: for a waiting helper, or else for the caller,
        // should it be waiting.
        if (waitingHelpers_ > 0) {
          work_.notify_one();
        } else {
          madeCv_.notify_one();
        }
      } else {
        endAt(k);
      }
    };
    // Makes the next taken piece (under the lock, as takeNext).
    auto makeNext = [&](std::unique_lock<std::mutex>& lock) {
      const std::size_t k = makeClaimed_++;
      lock.unlock();
      bool made = false;
      common::runHelperJob([&] {
        make(k, slots_[k % window_]);
        made = true;
      });
      lock.lock();
      if (made) {
        made_[k % window_] = k + 1;
        if (k == used_) madeCv_.notify_one();
      } else {
        endAt(k);
      }
    };
    auto helper = [&] {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        if (mayTake()) {
          takeNext(lock);
        } else if (mayMake()) {
          makeNext(lock);
        } else if (ended_) {
          return;
        } else {
          ++waitingHelpers_;
          work_.wait(lock);
          --waitingHelpers_;
        }
      }
    };
    auto useInOrder = [&] {
      for (std::size_t k = 0;; ++k) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // Piece k once made; the caller makes or takes pieces itself
          // while it waits.
          for (;;) {
            if (ended_ && k >= end_) return;
            if (made_[k % window_] == k + 1) break;
            if (mayMake()) {
              makeNext(lock);
            } else if (mayTake()) {
              takeNext(lock);
            } else {
              madeCv_.wait(lock);
            }
          }
        }
        const bool more = use(k, slots_[k % window_]);
        std::lock_guard<std::mutex> lock(mutex_);
        used_ = k + 1;
        if (!more) {
          endAt(k + 1);
          return;
        }
        // Room for a piece: a waiting thread is woken only when it may take
        // one now (a thread that is taking goes on by itself).
        if (waitingHelpers_ > 0 && mayTake()) work_.notify_one();
      }
    };
    auto caller = [&] {
      try {
        useInOrder();
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        endAt(0);  // the other threads stop before the failure goes on
        throw;
      }
    };
    pool_.runBeside(helper, caller);
  }

 private:
  // The steps that a thread may start (called with the lock held).
  bool mayTake() const { return !ended_ && !taking_ && taken_ < used_ + window_; }
  bool mayMake() const { return makeClaimed_ < taken_ && !(ended_ && makeClaimed_ >= end_); }

  // No piece from `k` on is taken, made or used (called with the lock held).
  void endAt(std::size_t k) {
    if (!ended_ || k < end_) end_ = k;
    ended_ = true;
    work_.notify_all();
    madeCv_.notify_all();
  }

  WorkerPool& pool_;
  std::size_t window_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> made_;  // per slot: 1 + the piece made in it, or 0
  std::mutex mutex_;
  std::condition_variable work_;    // helpers waiting for a piece to take or make
  std::condition_variable madeCv_;  // the caller waiting for its piece
  std::size_t taken_ = 0;        // pieces whose take step is done
  std::size_t makeClaimed_ = 0;  // pieces claimed for making
  std::size_t used_ = 0;
  bool taking_ = false;  // a thread is taking piece taken_
  unsigned waitingHelpers_ = 0;
  bool ended_ = false;
  std::size_t end_ = 0;  // when ended: the first piece not to make or use
};

}  // namespace common
