#include "common/lineblocks.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace common {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = 26;

#ifdef __x86_64__
// The line ends of data[scan, stop), 64 bytes at a time; returns where the
// steps ended.
template <class EndLine>
__attribute__((target("avx2"))) std::size_t cutByWideSteps(const char* data, char ending, std::size_t scan,
                                                            std::size_t stop, EndLine& endLine) {
  const __m256i endings = _mm256_set1_epi8(ending);
  for (; scan + 64 <= stop; scan += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + scan));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + scan + 32));
    uint64_t found = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, endings))) |
                     static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, endings))))
                         << 32;
    for (; found != 0; found &= found - 1) endLine(scan + static_cast<std::size_t>(__builtin_ctzll(found)));
  }
  return scan;
}
#endif

}  // namespace

LineBlocks::LineBlocks(TextReader& file, std::size_t blockBytes, int capacity, int ring)
    : file_(file),
      blockBytes_(std::max<std::size_t>(blockBytes, 1)),
      capacity_(static_cast<std::size_t>(std::max(capacity, 0))),
      blocks_(static_cast<std::size_t>(std::max(ring, 2))),
      finished_(blocks_.size()) {}

bool LineBlocks::next(std::vector<std::string_view>& lines) {
  Piece piece;
  if (!take(piece)) {
    lines.clear();
    return false;
  }
  cut(piece, lines);
  return true;
}

bool LineBlocks::wideStepsAvailable() {
#ifdef __x86_64__
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

char LineBlocks::lineEnd() const { return file_.unixLines() ? kLF : kCR; }

bool LineBlocks::take(Piece& piece) {
  turn_ = (turn_ + 1) % blocks_.size();
  block_ = &blocks_[turn_];
  finishedLine_ = &finished_[turn_];
  block_->resize(blockBytes_);
  while (!done_) {
    std::size_t end = 0;
    bool atEnd = false;
    bool failed = false;
    const char* ctrlZ = nullptr;
    while (end < blockBytes_) {
      const long long got = file_.readBytes(block_->data() + end, blockBytes_ - end);
      if (got > 0) {
        // Nothing behind a Ctrl-Z is read: the data end there.
        ctrlZ = static_cast<const char*>(std::memchr(block_->data() + end, kCtrlZ, static_cast<std::size_t>(got)));
        end += static_cast<std::size_t>(got);
        if (ctrlZ) break;
        continue;
      }
      atEnd = got == 0;
      failed = got < 0;
      break;
    }
    ctrlZAt_ = ctrlZ ? static_cast<std::size_t>(ctrlZ - block_->data()) : end;
    piece = Piece{block_->data(), 0, 0, end, nullptr, lineEnd()};
    std::size_t from = 0;
    if (carrying_) finishCarried(piece, from, end, atEnd);
    piece.from = piece.stop = from;
    if (!done_) piece.stop = endOfWholeLines(from, end, atEnd);
    if (failed) {
      // What follows the last whole line is never passed on.
      done_ = true;
      carrying_ = false;
    }
    if (atEnd) done_ = true;
    if (piece.first != nullptr || piece.stop > piece.from) return true;
  }
  return false;
}

// Ends the line carried over from the previous block with the bytes from
// `from`; moves `from` past them.
void LineBlocks::finishCarried(Piece& piece, std::size_t& from, std::size_t end, bool atEnd) {
  const char* data = block_->data();
  auto emit = [&] {
    finishedLine_->swap(carried_);
    carried_.clear();
    carrying_ = false;
    piece.first = finishedLine_;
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
  const char ending = lineEnd();
  const bool z = ctrlZAt_ < end;
  const std::size_t limit = ctrlZAt_;
  const char* t = static_cast<const char*>(std::memchr(data, ending, limit));
  const std::size_t stop = t ? static_cast<std::size_t>(t - data) : limit;
  if (carried_.size() < capacity_) carried_.append(data, std::min(stop, capacity_ - carried_.size()));
  if (t) {
    from = stop + 1;
    if (ending == kCR && from >= end && !atEnd) {
      carriedCR_ = true;  // the next block decides on the LF
      from = end;
      return;
    }
    if (ending == kCR && from < end && data[from] == kLF) ++from;
    emit();
  } else if (z || atEnd) {
    emit();
    if (z) done_ = true;
    from = end;
  } else {
    from = end;  // the line runs on
  }
}

// Where the lines of data[from, end) that are whole end: after the last line
// end whose following byte is known, or at a Ctrl-Z or the end of the data,
// which end a last line too. The bytes after it are carried over.
std::size_t LineBlocks::endOfWholeLines(std::size_t from, std::size_t end, bool atEnd) {
  const char* data = block_->data();
  const char ending = lineEnd();
  // The carried line ends before any Ctrl-Z, so one lies at or after `from`.
  if (ctrlZAt_ < end) {
    done_ = true;
    return ctrlZAt_;
  }
  if (atEnd) return end;
  auto lastEnding = [&](std::size_t first, std::size_t last) {
    return static_cast<const char*>(memrchr(data + first, ending, last - first));
  };
  // The start of the line that follows a line end at `at`.
  auto after = [&](std::size_t at) { return at + 1 + (ending == kCR && at + 1 < end && data[at + 1] == kLF ? 1 : 0); };
  auto carry = [&](std::size_t start, std::size_t stop, bool cr) {
    carried_.assign(data + start, std::min(stop - start, capacity_));
    carrying_ = true;
    carriedCR_ = cr;
  };
  const char* t = from < end ? lastEnding(from, end) : nullptr;
  if (t == nullptr) {
    if (from < end) carry(from, end, false);
    return from;
  }
  const std::size_t at = static_cast<std::size_t>(t - data);
  if (ending == kCR && at + 1 >= end) {
    // The CR is the last byte read: the next block decides on the LF.
    const char* before = at > from ? lastEnding(from, at) : nullptr;
    const std::size_t start = before ? after(static_cast<std::size_t>(before - data)) : from;
    carry(start, at, true);
    return start;
  }
  const std::size_t stop = after(at);
  if (stop < end) carry(stop, end, false);
  return stop;
}

void LineBlocks::cut(const Piece& piece, std::vector<std::string_view>& lines) const {
  lines.clear();
  if (piece.first != nullptr) lines.emplace_back(*piece.first);
  const char* data = piece.data;
  const char ending = piece.ending;
  std::size_t pos = piece.from;
  // A line ends at `at`: the next one starts after it (and after the LF of
  // a CR LF pair).
  auto endLine = [&](std::size_t at) {
    lines.emplace_back(data + pos, std::min(at - pos, capacity_));
    pos = at + 1;
    if (ending == kCR && pos < piece.end && data[pos] == kLF) ++pos;
  };
  std::size_t scan = pos;
#ifdef __x86_64__
  if (wideSteps_) scan = std::max(cutByWideSteps(data, ending, scan, piece.stop, endLine), pos);
#endif
#ifdef __SSE2__
  // The line ends of 16 bytes at a time; an LF skipped after a CR is never
  // a line end here, so every one found lies at or after `pos`.
  const __m128i endings = _mm_set1_epi8(ending);
  for (; scan + 16 <= piece.stop; scan += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + scan));
    for (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, endings))); found != 0;
         found &= found - 1) {
      endLine(scan + static_cast<std::size_t>(__builtin_ctz(found)));
    }
  }
  scan = std::max(scan, pos);
#endif
  while (scan < piece.stop) {
    const char* t = static_cast<const char*>(std::memchr(data + scan, ending, piece.stop - scan));
    if (!t) break;
    endLine(static_cast<std::size_t>(t - data));
    scan = pos;
  }
  if (pos < piece.stop) lines.emplace_back(data + pos, std::min(piece.stop - pos, capacity_));  // no line end
}

}  // namespace common
