#include "common/lineblocks.h"

#include <algorithm>
#include <cstring>

namespace common {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = 26;

}  // namespace

LineBlocks::LineBlocks(TextReader& file, std::size_t blockBytes, int capacity, int ring)
    : file_(file),
      blockBytes_(std::max<std::size_t>(blockBytes, 1)),
      capacity_(static_cast<std::size_t>(std::max(capacity, 0))),
      blocks_(static_cast<std::size_t>(std::max(ring, 2))),
      finished_(blocks_.size()) {}

bool LineBlocks::next(std::vector<std::string_view>& lines) {
  lines.clear();
  turn_ = (turn_ + 1) % blocks_.size();
  block_ = &blocks_[turn_];
  finishedLine_ = &finished_[turn_];
  block_->resize(blockBytes_);
  while (!done_) {
    std::size_t end = 0;
    bool atEnd = false;
    bool failed = false;
    while (end < blockBytes_) {
      const long long got = file_.readBytes(block_->data() + end, blockBytes_ - end);
      if (got > 0) {
        // Nothing behind a Ctrl-Z is read: the data end there.
        const bool ctrlZ = std::memchr(block_->data() + end, kCtrlZ, static_cast<std::size_t>(got)) != nullptr;
        end += static_cast<std::size_t>(got);
        if (ctrlZ) break;
        continue;
      }
      atEnd = got == 0;
      failed = got < 0;
      break;
    }
    std::size_t from = 0;
    if (carrying_) finishCarried(lines, from, end, atEnd);
    if (!done_) cutLines(from, end, atEnd, lines);
    if (failed) {
      // What follows the last whole line is never passed on.
      done_ = true;
      carrying_ = false;
    }
    if (atEnd) done_ = true;
    if (!lines.empty()) return true;
  }
  return false;
}

// Ends the line carried over from the previous block with the bytes from
// `from`; moves `from` past them.
void LineBlocks::finishCarried(std::vector<std::string_view>& lines, std::size_t& from, std::size_t end, bool atEnd) {
  const char* data = block_->data();
  auto emit = [&] {
    finishedLine_->swap(carried_);
    carried_.clear();
    carrying_ = false;
    lines.emplace_back(*finishedLine_);
  };
  if (carriedCR_) {
    if (end > 0) {
      if (data[0] == kLF) from = 1;
      carriedCR_ = false;
      emit();
    } else if (atEnd) {
      carriedCR_ = false;
      emit();
    }
    return;
  }
  const char lineEnd = file_.unixLines() ? kLF : kCR;
  const char* z = static_cast<const char*>(std::memchr(data, kCtrlZ, end));
  const std::size_t limit = z ? static_cast<std::size_t>(z - data) : end;
  const char* t = static_cast<const char*>(std::memchr(data, lineEnd, limit));
  const std::size_t stop = t ? static_cast<std::size_t>(t - data) : limit;
  if (carried_.size() < capacity_) carried_.append(data, std::min(stop, capacity_ - carried_.size()));
  if (t) {
    from = stop + 1;
    if (lineEnd == kCR && from >= end && !atEnd) {
      carriedCR_ = true;  // the next block decides on the LF
      from = end;
      return;
    }
    if (lineEnd == kCR && from < end && data[from] == kLF) ++from;
    emit();
  } else if (z || atEnd) {
    emit();
    if (z) done_ = true;
    from = end;
  } else {
    from = end;  // the line runs on
  }
}

void LineBlocks::cutLines(std::size_t from, std::size_t end, bool atEnd, std::vector<std::string_view>& lines) {
  const char* data = block_->data();
  const char lineEnd = file_.unixLines() ? kLF : kCR;
  const char* z = static_cast<const char*>(std::memchr(data + from, kCtrlZ, end - from));
  const std::size_t limit = z ? static_cast<std::size_t>(z - data) : end;
  auto emit = [&](std::size_t a, std::size_t b) { lines.emplace_back(data + a, std::min(b - a, capacity_)); };
  std::size_t pos = from;
  while (pos < limit) {
    const char* t = static_cast<const char*>(std::memchr(data + pos, lineEnd, limit - pos));
    if (!t) break;
    const std::size_t at = static_cast<std::size_t>(t - data);
    if (lineEnd == kCR && at + 1 >= end && !atEnd) {
      // The CR is the last byte read: the next block decides on the LF.
      carried_.assign(data + pos, std::min(at - pos, capacity_));
      carrying_ = true;
      carriedCR_ = true;
      return;
    }
    emit(pos, at);
    pos = at + 1;
    if (lineEnd == kCR && pos < end && data[pos] == kLF) ++pos;
  }
  if (z) {
    if (pos < limit) emit(pos, limit);  // a Ctrl-Z at a line start gives no line
    done_ = true;
    return;
  }
  if (pos >= end) return;
  if (atEnd) {
    emit(pos, end);  // a last line without a line end
    return;
  }
  carried_.assign(data + pos, std::min(end - pos, capacity_));
  carrying_ = true;
  carriedCR_ = false;
}

}  // namespace common
