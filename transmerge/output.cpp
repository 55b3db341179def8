#include "transmerge/output.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/faults.h"
#include "common/progress.h"
#include "transmerge/fields.h"

namespace transmerge {
namespace {

// What a transition line needs of its lower level, in one small record:
// the sort key, the new number, and the rendered columns 2-6 (number) and
// 13-26 (energy and mark). Texts too long for the record live aside.
class LowerLevels {
 public:
  explicit LowerLevels(const std::vector<MergeLevel>& levels) {
    records_.resize(levels.size());
    std::string text;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const MergeLevel& level = levels[i];
      Record& record = records_[i];
      record.energy = level.energy;
      record.newNumber = level.newNumber;
      if (level.newNumber == 0) continue;
      text.clear();
      appendInteger(text, level.newNumber, 5);
      const std::size_t numberLength = text.size();
      appendFixed(text, level.energy, 12, 3);
      text += level.marked ? " *" : "  ";
      if (text.size() <= sizeof record.text) {
        text.copy(record.text, text.size());
        record.numberLength = static_cast<uint8_t>(numberLength);
        record.length = static_cast<uint8_t>(text.size());
      } else {
        record.length = kAside;
        aside_.emplace(i, Aside{text, numberLength});
      }
    }
  }
  float energy(std::size_t level) const { return records_[level].energy; }
  bool written(std::size_t level) const { return records_[level].newNumber != 0; }
  std::string_view number(std::size_t level) const { return texts(level).substr(0, numberLength(level)); }
  std::string_view energyAndMark(std::size_t level) const { return texts(level).substr(numberLength(level)); }

 private:
  static constexpr uint8_t kAside = 255;
  struct Record {
    float energy = 0;
    int32_t newNumber = 0;
    uint8_t numberLength = 0;
    uint8_t length = 0;
    char text[22] = {};
  };
  struct Aside {
    std::string text;
    std::size_t numberLength;
  };
  std::string_view texts(std::size_t level) const {
    const Record& record = records_[level];
    if (record.length != kAside) return std::string_view(record.text, record.length);
    return aside_.at(level).text;
  }
  std::size_t numberLength(std::size_t level) const {
    const Record& record = records_[level];
    return record.length != kAside ? record.numberLength : aside_.at(level).numberLength;
  }
  std::vector<Record> records_;
  std::unordered_map<std::size_t, Aside> aside_;
};

// A transition with the energy of its lower level, the sort key, and its
// place in the level's list.
struct Ordered {
  float lowerEnergy;
  uint32_t position;
  const MergeTransition* transition;
};

// Highest lower-level energy first; equal energies keep their order. The
// neighbour exchanges of a bubble sort give the order of any stable sort,
// which is the order by energy and then by place in the list.
void sortByLowerEnergy(std::vector<Ordered>& items) {
  const auto before = [](const Ordered& a, const Ordered& b) {
    return a.lowerEnergy > b.lowerEnergy || (a.lowerEnergy == b.lowerEnergy && a.position < b.position);
  };
  if (items.size() > 16) {
    std::sort(items.begin(), items.end(), before);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    const Ordered item = items[i];
    std::size_t j = i;
    for (; j > 0 && before(item, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

void appendLevelLine(std::string& out, const LevelStore& store, const MergeLevel& level, bool namesMode) {
  char line[8 * kFieldRoom];
  char* at = line;
  *at++ = '$';
  at = putInteger(at, level.newNumber, 5);
  at = put(at, "    J=");
  at = putHalves(at, level.twoJPlusOne - 1LL, 4);
  at = putText(at, designation(store, level, namesMode), 13);
  at = putFixed(at, level.energy, 13, 3);
  at = put(at, level.marked ? " * \r\n" : "   \r\n");
  out.append(line, static_cast<std::size_t>(at - line));
}

void appendTransitionLine(std::string& out, const LowerLevels& lower, std::size_t lowerLevel,
                          const MergeTransition& transition) {
  char line[12 * kFieldRoom];
  char* at = line;
  *at++ = '+';
  at = put(at, lower.number(lowerLevel));
  at = putFixed(at, transition.strength, 6, 0);
  at = put(at, lower.energyAndMark(lowerLevel));
  at = put(at, "         .000");
  at = putInteger(at, transition.idNumber1, 6);
  at = putFixed(at, transition.idValue1, 12, 3);
  at = put(at, "       .000");
  at = putInteger(at, transition.idNumber2, 6);
  at = put(at, "   \r\n");
  out.append(line, static_cast<std::size_t>(at - line));
}

}  // namespace

std::string designation(const LevelStore& store, const MergeLevel& level, bool namesMode) {
  const std::string_view term(level.term, 5);
  std::string text = store.configName(level);
  if (namesMode) {
    text += ' ';
    text += term;
  } else {
    text += '(';
    text += term.substr(0, 2);
    text += ") ";
    text += term.substr(2, 3);
  }
  if (text.size() > 11) text.resize(11);
  return text;
}

namespace {

// Levels are rendered in chunks of about this many lines; several chunks
// are rendered at once on the processors there are and written in order.
constexpr uint64_t kChunkLines = 1 << 13;
constexpr unsigned kMostThreads = 8;

// A run of written levels (positions first..last-1 of the order).
struct Chunk {
  std::size_t first = 0;
  std::size_t last = 0;
  uint64_t lines = 0;  // level lines and transitions, for progress
};

struct Renderer {
  const LevelStore& store;
  const LowerLevels& lower;
  const std::vector<int32_t>& written;  // indices of the levels with a new number, in order
  bool namesMode;

  void renderLevel(std::string& out, const MergeLevel& level, std::vector<Ordered>& ordered) const {
    appendLevelLine(out, store, level, namesMode);
    ordered.clear();
    for (std::size_t t = 0; t < level.transitionCount(); ++t) {
      const MergeTransition& transition = store.transition(level, t);
      ordered.push_back({lower.energy(static_cast<std::size_t>(transition.lowerLevel)), static_cast<uint32_t>(t),
                         &transition});
    }
    sortByLowerEnergy(ordered);
    for (const Ordered& item : ordered) {
      const auto lowerLevel = static_cast<std::size_t>(item.transition->lowerLevel);
      if (lower.written(lowerLevel)) appendTransitionLine(out, lower, lowerLevel, *item.transition);
    }
  }

  void render(const Chunk& chunk, std::string& text) const {
    std::vector<Ordered> ordered;
    text.clear();
    for (std::size_t i = chunk.first; i < chunk.last; ++i) {
      renderLevel(text, store.levels[static_cast<std::size_t>(written[i])], ordered);
    }
  }
};

std::vector<Chunk> splitIntoChunks(const LevelStore& store, const std::vector<int32_t>& written) {
  std::vector<Chunk> chunks;
  Chunk chunk;
  for (std::size_t i = 0; i < written.size(); ++i) {
    chunk.lines += 1 + store.levels[static_cast<std::size_t>(written[i])].transitionCount();
    if (chunk.lines >= kChunkLines || i + 1 == written.size()) {
      chunk.last = i + 1;
      chunks.push_back(chunk);
      chunk = Chunk{};
      chunk.first = i + 1;
    }
  }
  return chunks;
}

// The processors this process may run on.
unsigned usableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Chunks rendered by helper threads, each claiming the next one not yet
// taken, at most a window ahead of the chunk being written; this thread
// writes them in order as they are ready. The window's texts are reused.
class ChunkPipeline {
 public:
  ChunkPipeline(const Renderer& renderer, const std::vector<Chunk>& chunks, std::size_t window)
      : renderer_(renderer), chunks_(chunks), ready_(chunks.size(), 0), window_(window), texts_(window) {}

  // Starts up to `count` helpers; returns how many started.
  unsigned start(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      try {
        helpers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return static_cast<unsigned>(helpers_.size());
  }

  // The text of chunk c, once it is rendered (here, when no helper has
  // taken it); valid until written(c).
  const std::string& take(std::size_t c) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ready_[c] != 0 || next_ == c; });
    common::endIfHelperFailed();
    if (ready_[c] == 0) {
      ++next_;
      lock.unlock();
      renderer_.render(chunks_[c], texts_[c % window_].text);
    }
    return texts_[c % window_].text;
  }

  // Chunk c is written: the window moves on.
  void written(std::size_t c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      writtenCount_ = c + 1;
    }
    changed_.notify_all();
  }

  void finish() {
    for (std::thread& helper : helpers_) helper.join();
  }

 private:
  void work() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return next_ >= chunks_.size() || next_ < writtenCount_ + window_; });
      if (next_ >= chunks_.size()) return;
      const std::size_t c = next_++;
      lock.unlock();
      common::runHelperJob([&] { renderer_.render(chunks_[c], texts_[c % window_].text); });
      lock.lock();
      ready_[c] = 1;  // also when the rendering failed: take() then ends the run
      lock.unlock();
      changed_.notify_all();
    }
  }

  const Renderer& renderer_;
  const std::vector<Chunk>& chunks_;
  std::vector<char> ready_;
  std::size_t window_;
  // Chunk c is rendered into texts_[c % window_]; each text on cache lines
  // of its own, as different threads append to them.
  struct alignas(64) Text {
    std::string text;
  };
  std::vector<Text> texts_;
  std::size_t next_ = 0;
  std::size_t writtenCount_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> helpers_;
};

}  // namespace

void writeTransOutput(LevelStore& store, const std::vector<int32_t>& order, bool namesMode,
                      common::TextWriter& out) {
  const LowerLevels lower(store.levels);
  std::vector<int32_t> written;
  for (const int32_t index : order) {
    if (store.levels[static_cast<std::size_t>(index)].newNumber != 0) written.push_back(index);
  }
  const std::vector<Chunk> chunks = splitIntoChunks(store, written);
  uint64_t total = 0;
  for (const Chunk& chunk : chunks) total += chunk.lines;
  common::progressBegin("transmerge: writing the TRANS output file", total);

  const unsigned processors = std::min(usableProcessors(), kMostThreads);
  const Renderer renderer{store, lower, written, namesMode};
  ChunkPipeline pipeline(renderer, chunks, 2 * processors);
  if (processors > 1 && chunks.size() > 1) pipeline.start(processors);
  uint64_t done = 0;
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    out.write(pipeline.take(c));
    pipeline.written(c);
    done += chunks[c].lines;
    common::progressUpdate(done);
  }
  pipeline.finish();
  common::progressEnd();
}

}  // namespace transmerge
