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
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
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
  // Room for a new line of at most `most` characters (CR LF not counted),
  // with the scratch room of the put* writers behind it: the line is
  // written at the pointer returned, and end(at) closes it with CR LF at
  // `at`, the end of its text.
  char* line(std::size_t most) {
    const std::size_t need = used_ + most + kScratch;
    if (need > text_.size()) {
      // Room doubles, but only what is used is touched.
      if (need > text_.capacity()) text_.reserve(std::max(need, 2 * text_.capacity()));
      text_.resize(need);
    }
    return text_.data() + used_;
  }
  void end(char* at) {
    at[0] = '\r';
    at[1] = '\n';
    used_ = static_cast<std::size_t>(at + 2 - text_.data());
    ends_.push_back(static_cast<uint32_t>(used_));
  }
  // A whole line at once.
  void add(std::string_view text) {
    char* at = line(text.size());
    std::memcpy(at, text.data(), text.size());
    end(at + text.size());
  }
  // The item ends the run with run-time fault `code`, before its lines.
  void fault(int code) {
    if (!faulted_) fault_ = {itemFirstLine_, code};
    faulted_ = true;
  }

  void clear() {
    used_ = 0;
    ends_.clear();
    faulted_ = false;
  }
  void startItem() { itemFirstLine_ = ends_.size(); }

  // Writes lines [first, last) to `file`; a failed write stops the run with
  // `writeError` and the bell after the line that failed.
  void write(common::TextWriter& file, std::size_t first, std::size_t last, const char* writeError) const {
    if (first >= last) return;
    const std::size_t start = first == 0 ? 0 : ends_[first - 1];
    file.writeLines(text_.data(), start, ends_.data() + first, last - first);
    common::failOnIoError(writeError);
  }

  // Writes the lines of every item in order; the first item's fault comes
  // after the lines of the items before it.
  void writeAll(common::TextWriter& file, const char* writeError) const {
    if (faulted_) {
      write(file, 0, fault_.firstLine, writeError);
      common::runtimeFault(fault_.code);
    }
    write(file, 0, ends_.size(), writeError);
  }

 private:
  static constexpr std::size_t kScratch = 128;  // CR LF and a put's scratch (and LevelTexts' blocks)
  std::string text_;                            // the lines in [0, used_)
  std::size_t used_ = 0;
  std::vector<uint32_t> ends_;     // end of each line in text_, after its CR LF
  std::size_t itemFirstLine_ = 0;  // the current item's first line in ends_
  struct Fault {
    std::size_t firstLine = 0;  // of the item that faults
    int code = 0;
  } fault_;
  bool faulted_ = false;  // an item of the run faults (the first is kept)
};

// A text per level, made once and copied into many lines.
class LevelTexts {
 public:
  explicit LevelTexts(std::size_t levels) : pieces_(levels) {}
  void set(uint32_t level, std::string_view text) {
    text_.resize(end_);  // without the padding
    pieces_[level] = {static_cast<uint32_t>(end_), static_cast<uint32_t>(text.size())};
    text_ += text;
    end_ = text_.size();
    text_.append(kPadding, '\0');
  }
  // Sets the text of every level of `levels`: make(level, text) appends it
  // to an empty `text`. Runs of levels are made on the shared threads (make
  // may fill other slots of the level's own as well) and set in order.
  template <class Make>
  void setAll(const std::vector<uint32_t>& levels, Make make) {
    constexpr std::size_t kPerTask = 256;
    struct Run {
      std::string text;
      std::vector<std::pair<uint32_t, Piece>> pieces;
    };
    std::vector<Run> runs((levels.size() + kPerTask - 1) / kPerTask);
    common::sharedPool().run(runs.size(), [&](std::size_t r) {
      Run& run = runs[r];
      const std::size_t last = std::min(levels.size(), (r + 1) * kPerTask);
      for (std::size_t i = r * kPerTask; i < last; ++i) {
        const std::size_t at = run.text.size();
        make(levels[i], run.text);
        run.pieces.push_back({levels[i], {static_cast<uint32_t>(at), static_cast<uint32_t>(run.text.size() - at)}});
      }
    });
    for (const Run& run : runs) {
      for (const auto& [level, piece] : run.pieces) set(level, std::string_view(run.text).substr(piece.at, piece.size));
    }
  }
  std::size_t size(uint32_t level) const { return pieces_[level].size; }
  // Copies the text of `level` to `at`. A short text is moved as one fixed
  // block of kPadding bytes (the text is padded, and a line has the room).
  char* put(char* at, uint32_t level) const {
    const Piece piece = pieces_[level];
    if (piece.size <= kPadding) {
      std::memcpy(at, text_.data() + piece.at, kPadding);
    } else {
      std::memcpy(at, text_.data() + piece.at, piece.size);
    }
    return at + piece.size;
  }

 private:
  static constexpr std::size_t kPadding = 32;
  struct Piece {
    uint32_t at = 0, size = 0;
  };
  std::string text_;
  std::size_t end_ = 0;  // the texts end here, the padding follows
  std::vector<Piece> pieces_;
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
