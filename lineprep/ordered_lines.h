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
#include "common/ordered_pipeline.h"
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
  // `writeError` and the bell after the line that failed.
  void write(common::TextWriter& file, std::size_t first, std::size_t last, const char* writeError) const {
    if (first >= last) return;
    const std::size_t start = first == 0 ? 0 : ends_[first - 1];
    file.writeLines(text_.data(), start, ends_.data() + first, last - first);
    common::failOnIoError(writeError);
  }

  // Writes the lines of every item in order; an item's fault comes after
  // the lines of the items before it.
  void writeAll(common::TextWriter& file, const char* writeError) const {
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

// make(i, ItemLines&) makes the lines of item i; they are written to
// `file`, a failed write stopping the run with `writeError` (the check that
// follows each line, or each item's block of lines, reports the first
// failure). A task takes `itemsPerTask` items; `written(i)` is told after
// the items before i are written. The lines of the items ahead are made on
// the shared threads while this thread writes.
template <class Make, class Written>
void writeInOrder(std::size_t count, std::size_t itemsPerTask, Make make, common::TextWriter& file,
                  const char* writeError, Written written) {
  const std::size_t perTask = std::max<std::size_t>(itemsPerTask, 1);
  const std::size_t tasks = (count + perTask - 1) / perTask;
  common::WorkerPool& pool = common::sharedPool();
  common::OrderedPipeline<ItemLines> pipeline(pool, 2 * pool.threads());
  pipeline.run([&](std::size_t task, ItemLines&) { return task < tasks; },
               [&](std::size_t task, ItemLines& part) {
                 part.clear();
                 const std::size_t first = task * perTask;
                 const std::size_t last = std::min(count, first + perTask);
                 for (std::size_t i = first; i < last; ++i) {
                   part.startItem();
                   make(i, part);
                 }
               },
               [&](std::size_t task, ItemLines& part) {
                 part.writeAll(file, writeError);
                 written(std::min(count, (task + 1) * perTask));
                 return true;
               });
}

}  // namespace lineprep
