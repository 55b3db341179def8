// Make in parallel, use in order.
//
// Pieces 0, 1, 2, ... of a job go through three steps:
//   take(k, slot) gets piece k (reads it, or finds that there is none and
//     returns false, which ends the job). Pieces are taken in order of k,
//     one at a time, by whichever thread claims piece k.
//   make(k, slot) works on it, on any thread, beside the making of others.
//   use(k, slot) runs on the calling thread, in order of k, after make(k);
//     it returns false to end the job there.
// Slot k % window holds piece k: at most `window` pieces are in hand at
// once, and a slot is taken again only after its piece was used. The pool's
// other threads take and make pieces ahead; the calling thread takes and
// makes a piece itself when no other thread has claimed it yet, so the job
// runs whole on the calling thread alone as well, in the same order of
// steps for every piece.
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
    claimed_ = taken_ = used_ = 0;
    ended_ = false;
    end_ = 0;
    for (std::size_t& made : made_) made = 0;
    // Takes and makes piece k, claimed by this thread.
    auto produce = [&](std::size_t k) {
      Slot& slot = slots_[k % window_];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_.wait(lock, [&] { return taken_ == k || ended_; });
        if (ended_ && k >= end_) return;
      }
      // A step whose allocation fails ends the job at its piece (and the
      // run, once the threads are done: WorkerPool::runBeside).
      bool got = false;
      common::runHelperJob([&] { got = take(k, slot); });
      {
        std::lock_guard<std::mutex> lock(mutex_);
        taken_ = k + 1;
        if (!got) endAt(k);
      }
      turn_.notify_all();
      if (!got) return;
      bool made = false;
      common::runHelperJob([&] {
        make(k, slot);
        made = true;
      });
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (made) {
          made_[k % window_] = k + 1;
        } else {
          endAt(k);
        }
      }
      madeCv_.notify_one();
    };
    auto helper = [&] {
      for (;;) {
        std::size_t k = 0;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          room_.wait(lock, [&] { return ended_ || claimed_ < used_ + window_; });
          if (ended_) return;
          k = claimed_++;
        }
        produce(k);
      }
    };
    auto useInOrder = [&] {
      for (std::size_t k = 0;; ++k) {
        // Piece k once made: made here when no other thread has claimed it;
        // while another makes it, a piece further on is made here.
        for (;;) {
          std::unique_lock<std::mutex> lock(mutex_);
          if (ended_ && k >= end_) return;
          if (made_[k % window_] == k + 1) break;
          if (!ended_ && claimed_ < used_ + window_) {
            const std::size_t j = claimed_++;
            lock.unlock();
            produce(j);
            continue;
          }
          madeCv_.wait(lock);
        }
        const bool more = use(k, slots_[k % window_]);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          used_ = k + 1;
          if (!more) endAt(k + 1);
        }
        if (more) {
          room_.notify_one();
        } else {
          room_.notify_all();
          turn_.notify_all();
          return;
        }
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
  // No piece from `k` on is taken or used (called with the lock held).
  void endAt(std::size_t k) {
    if (!ended_ || k < end_) end_ = k;
    ended_ = true;
    room_.notify_all();
    madeCv_.notify_all();
    turn_.notify_all();
  }

  WorkerPool& pool_;
  std::size_t window_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> made_;  // per slot: 1 + the piece made in it, or 0
  std::mutex mutex_;
  std::condition_variable turn_;  // producers waiting to take their piece
  std::condition_variable room_;  // helpers waiting for a slot
  std::condition_variable madeCv_;  // the caller waiting for its piece
  std::size_t claimed_ = 0;  // pieces claimed by some thread
  std::size_t taken_ = 0;    // pieces whose take step is done
  std::size_t used_ = 0;
  bool ended_ = false;
  std::size_t end_ = 0;  // when ended: the first piece not to use
};

}  // namespace common
