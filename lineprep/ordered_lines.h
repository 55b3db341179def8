// Output lines made on several threads and written in their order.
//
// The items (transitions, levels) are taken a window at a time; each task
// makes the lines of a run of items into a buffer of its own, and the
// caller's thread then hands every item's lines to `emit` in item order,
// so every write, every check after a write and every fault happens as if
// the lines had been made one by one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/workers.h"

namespace lineprep {

// The lines of one item, as a task makes them.
class ItemLines {
 public:
  // The text of a new line is appended to text(), then end() closes it.
  std::string& text() { return text_; }
  void end() { ends_.push_back(static_cast<uint32_t>(text_.size())); }
  // The item ends the run with run-time fault `code` before its lines.
  void fault(int code) { faults_.back() = code; }

 private:
  template <class Make, class Emit>
  friend void writeInOrder(common::WorkerPool&, std::size_t, std::size_t, Make, Emit);
  std::string text_;
  std::vector<uint32_t> ends_;       // end of each line in text_
  std::vector<uint32_t> firstLine_;  // per item: its first line in ends_
  std::vector<int> faults_;          // per item: 0 or a fault code
};

// The lines of one item, as `emit` receives them.
struct MadeLines {
  const ItemLines* owner;
  std::string_view text;
  const uint32_t* ends;
  std::size_t first, last;  // lines [first, last) of the owner
  int fault;
  std::size_t size() const { return last - first; }
  std::string_view line(std::size_t k) const {
    const std::size_t begin = first + k == 0 ? 0 : ends[first + k - 1];
    return text.substr(begin, ends[first + k] - begin);
  }
};

// make(i, ItemLines&) makes the lines of item i; emit(i, const MadeLines&)
// writes them. A task takes `itemsPerTask` items (fewer for items with many
// lines).
template <class Make, class Emit>
void writeInOrder(common::WorkerPool& pool, std::size_t count, std::size_t itemsPerTask, Make make, Emit emit) {
  const std::size_t kItemsPerTask = std::max<std::size_t>(itemsPerTask, 1);
  const std::size_t window = kItemsPerTask * pool.threads() * 2;
  std::vector<ItemLines> parts(pool.threads() * 2);
  for (std::size_t start = 0; start < count; start += window) {
    const std::size_t stop = std::min(count, start + window);
    const std::size_t tasks = (stop - start + kItemsPerTask - 1) / kItemsPerTask;
    pool.run(tasks, [&](std::size_t task) {
      ItemLines& part = parts[task];
      part.text_.clear();
      part.ends_.clear();
      part.firstLine_.clear();
      part.faults_.clear();
      const std::size_t first = start + task * kItemsPerTask;
      const std::size_t last = std::min(stop, first + kItemsPerTask);
      for (std::size_t i = first; i < last; ++i) {
        part.firstLine_.push_back(static_cast<uint32_t>(part.ends_.size()));
        part.faults_.push_back(0);
        make(i, part);
      }
      part.firstLine_.push_back(static_cast<uint32_t>(part.ends_.size()));
    });
    for (std::size_t task = 0; task < tasks; ++task) {
      const ItemLines& part = parts[task];
      const std::size_t first = start + task * kItemsPerTask;
      for (std::size_t k = 0; k + 1 < part.firstLine_.size(); ++k) {
        const MadeLines lines{&part, part.text_, part.ends_.data(), part.firstLine_[k], part.firstLine_[k + 1],
                              part.faults_[k]};
        emit(first + k, lines);
      }
    }
  }
}

// The pool that the output stages share: one thread per processor.
common::WorkerPool& outputPool();

}  // namespace lineprep
