// Output lines made on several threads and written in their order.
//
// The items (transitions, levels) are taken a window at a time; each task
// makes the lines of a run of items into a buffer of its own, and the
// caller's thread then writes the buffers in item order, so every write,
// every check after a write and every fault happens as if the lines had
// been made and written one by one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/ioerror.h"
#include "common/textfile.h"
#include "common/workers.h"

namespace lineprep {

// The lines of a run of items, as a task makes them. Each on cache lines
// of its own: the tasks of a window append to theirs at the same time.
class alignas(64) ItemLines {
 public:
  // The text of a new line is appended to text(), then end() closes it
  // with CR LF.
  std::string& text() { return text_; }
  void end() {
    text_ += "\r\n";
    ends_.push_back(static_cast<uint32_t>(text_.size()));
  }
  // The item ends the run with run-time fault `code`, before its lines.
  void fault(int code) { faults_.back() = code; }

  void clear() {
    text_.clear();
    ends_.clear();
    firstLine_.clear();
    faults_.clear();
  }
  void startItem() {
    firstLine_.push_back(static_cast<uint32_t>(ends_.size()));
    faults_.push_back(0);
  }

  // Writes lines [first, last) to `file`; a failed write stops the run with
  // `writeError` after the line that failed.
  void write(common::TextWriter& file, std::size_t first, std::size_t last, const std::string& writeError) const {
    if (first >= last) return;
    const std::size_t start = first == 0 ? 0 : ends_[first - 1];
    if (file.writeLines(text_.data(), start, ends_.data() + first, last - first) != last - first ||
        common::takeIoError() != 0) {
      common::failWith(writeError);
    }
  }

  // Writes the lines of every item in order; an item's fault comes after
  // the lines of the items before it.
  void writeAll(common::TextWriter& file, const std::string& writeError) const {
    for (std::size_t item = 0; item < faults_.size(); ++item) {
      if (faults_[item] == 0) continue;
      write(file, 0, firstLine_[item], writeError);
      common::runtimeFault(faults_[item]);
    }
    write(file, 0, ends_.size(), writeError);
  }

 private:
  std::string text_;
  std::vector<uint32_t> ends_;       // end of each line in text_, after its CR LF
  std::vector<uint32_t> firstLine_;  // per item: its first line in ends_
  std::vector<int> faults_;          // per item: 0 or a fault code
};

// The pool that the output stages share: one thread per processor.
common::WorkerPool& outputPool();
// The thread that has the pool make the next window's lines.
common::BackgroundThread& outputMaker();

// make(i, ItemLines&) makes the lines of item i; they are written to
// `file`, a failed write stopping the run with `writeError` (the check that
// follows each line, or each item's block of lines, reports the first
// failure). A task takes `itemsPerTask` items; `written(i)` is told after
// the items before i are written. With more than one thread, the lines of
// the next window are made while this thread writes those of the current.
template <class Make, class Written>
void writeInOrder(common::WorkerPool& pool, std::size_t count, std::size_t itemsPerTask, Make make,
                  common::TextWriter& file, const std::string& writeError, Written written) {
  const std::size_t perTask = std::max<std::size_t>(itemsPerTask, 1);
  const bool ahead = pool.threads() > 1;
  const std::size_t tasksPerWindow = ahead ? pool.threads() : 2;
  const std::size_t window = perTask * tasksPerWindow;
  std::vector<ItemLines> parts[2] = {std::vector<ItemLines>(tasksPerWindow),
                                     std::vector<ItemLines>(ahead ? tasksPerWindow : 0)};
  auto tasksOf = [&](std::size_t start) { return (std::min(count, start + window) - start + perTask - 1) / perTask; };
  auto makeWindow = [&](std::size_t start, std::vector<ItemLines>& into) {
    const std::size_t stop = std::min(count, start + window);
    pool.run(tasksOf(start), [&, start, stop](std::size_t task) {
      ItemLines& part = into[task];
      part.clear();
      const std::size_t first = start + task * perTask;
      const std::size_t last = std::min(stop, first + perTask);
      for (std::size_t i = first; i < last; ++i) {
        part.startItem();
        make(i, part);
      }
    });
  };
  if (count == 0) return;
  makeWindow(0, parts[0]);
  int turn = 0;
  for (std::size_t start = 0; start < count; start += window) {
    const std::size_t next = start + window;
    const bool more = next < count;
    if (more && ahead) outputMaker().start([&, next, turn] { makeWindow(next, parts[1 - turn]); });
    const std::size_t stop = std::min(count, next);
    const std::size_t tasks = tasksOf(start);
    for (std::size_t task = 0; task < tasks; ++task) {
      parts[turn][task].writeAll(file, writeError);
      written(std::min(stop, start + (task + 1) * perTask));
    }
    if (!more) break;
    if (ahead) {
      outputMaker().wait();
      turn = 1 - turn;
    } else {
      makeWindow(next, parts[0]);
    }
  }
}

}  // namespace lineprep
