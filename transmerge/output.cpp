#include "transmerge/output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/numbers.h"
#include "common/ordered_pipeline.h"
#include "common/progress.h"
#include "common/workers.h"
#include "transmerge/fields.h"
#include "transmerge/lower_order.h"

namespace transmerge {
namespace {

// What a transition line needs of its lower level: the sort key (the
// energies of all levels kept close together, as the sort looks them up
// at random), whether it is written, and its rendered columns 2-6 (number)
// and 13-26 (energy and mark), kept in place when they have those widths
// and aside when not. Made on the shared threads.
class LowerLevels {
 public:
  explicit LowerLevels(const std::vector<MergeLevel>& levels) : energies_(levels.size()), columns_(levels.size()) {
    constexpr std::size_t kPart = 4096;
    const std::size_t parts = (levels.size() + kPart - 1) / kPart;
    std::vector<std::vector<std::pair<std::size_t, Aside>>> aside(parts);
    common::sharedPool().run(parts, [&](std::size_t part) {
      const std::size_t end = std::min(levels.size(), (part + 1) * kPart);
      for (std::size_t i = part * kPart; i < end; ++i) make(levels[i], i, aside[part]);
    });
    for (auto& list : aside) {
      for (auto& [level, text] : list) aside_.emplace(level, std::move(text));
    }
  }
  float energy(std::size_t level) const { return energies_[level]; }
  // Starts fetching a level's columns, which the lines ask for at random.
  void prefetch(std::size_t level) const { __builtin_prefetch(&columns_[level]); }
  bool written(std::size_t level) const { return columns_[level].kind != Kind::NotWritten; }
  char* putNumber(char* at, std::size_t level) const {
    const Columns& columns = columns_[level];
    if (columns.kind == Kind::InPlace) return put(at, columns.number);
    const Aside& aside = aside_.at(level);
    return put(at, std::string_view(aside.text).substr(0, aside.numberLength));
  }
  // The 13 energy columns of the level's own line: a blank and the 12
  // columns above where they have that width.
  char* putLevelEnergy(char* at, std::size_t level, float energy) const {
    const Columns& columns = columns_[level];
    if (columns.kind != Kind::InPlace) return common::putFixed(at, energy, 13, 3, common::RealClass::Extended);
    *at = ' ';
    std::memcpy(at + 1, columns.energyAndMark, kEnergyWidth);
    return at + 1 + kEnergyWidth;
  }
  char* putEnergyAndMark(char* at, std::size_t level) const {
    const Columns& columns = columns_[level];
    if (columns.kind == Kind::InPlace) return put(at, columns.energyAndMark);
    const Aside& aside = aside_.at(level);
    return put(at, std::string_view(aside.text).substr(aside.numberLength));
  }

 private:
  static constexpr std::size_t kEnergyWidth = 12;
  enum class Kind : uint8_t { NotWritten, InPlace, Aside };
  struct Columns {
    char number[5];
    char energyAndMark[14];
    Kind kind = Kind::NotWritten;
  };
  struct Aside {
    std::string text;
    std::size_t numberLength;
  };
  template <std::size_t N>
  static char* put(char* at, const char (&text)[N]) {
    std::memcpy(at, text, N);
    return at + N;
  }
  static char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }
  void make(const MergeLevel& level, std::size_t index, std::vector<std::pair<std::size_t, Aside>>& aside) {
    energies_[index] = level.energy;
    if (level.newNumber == 0) return;
    char text[common::fieldRoom(5) + common::fieldRoom(12) + 2];
    char* const numberEnd = common::putInteger(text, level.newNumber, 5);
    char* end = common::putFixed(numberEnd, static_cast<long double>(level.energy), kEnergyWidth, 3,
                                 common::RealClass::Extended);
    end = put(end, level.marked ? std::string_view(" *") : std::string_view("  "));
    const auto numberLength = static_cast<std::size_t>(numberEnd - text);
    const auto length = static_cast<std::size_t>(end - text);
    Columns& columns = columns_[index];
    if (numberLength == sizeof columns.number && length == numberLength + sizeof columns.energyAndMark) {
      std::memcpy(columns.number, text, sizeof columns.number);
      std::memcpy(columns.energyAndMark, numberEnd, sizeof columns.energyAndMark);
      columns.kind = Kind::InPlace;
    } else {
      columns.kind = Kind::Aside;
      aside.emplace_back(index, Aside{std::string(text, length), numberLength});
    }
  }
  std::vector<float> energies_;
  std::vector<Columns> columns_;
  std::unordered_map<std::size_t, Aside> aside_;
};

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

using common::putFixed;
using common::putInteger;
using common::RealClass;

// The text of a chunk of the file, written line by line in place. On cache
// lines of its own: different threads write the texts of neighbouring chunks.
class alignas(64) ChunkText {
 public:
  // Room for one line at the end of the text; ended() takes what was written.
  char* lineRoom() {
    if (capacity_ - size_ < kLineRoom) grow();
    return data_.get() + size_;
  }
  void ended(const char* at) { size_ = static_cast<std::size_t>(at - data_.get()); }
  void clear() { size_ = 0; }
  std::string_view text() const { return std::string_view(data_.get(), size_); }

 private:
  static constexpr std::size_t kLineRoom = 1024;  // more than any line and the scratch of its last field
  void grow() {
    const std::size_t capacity = std::max<std::size_t>(2 * capacity_, std::size_t{1} << 16);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The 6-column fields of the small whole values that most transition lines
// carry (strengths, classification numbers) and the J fields of the usual
// level lines, rendered once by the shared writers and then copied.
class SmallFields {
 public:
  SmallFields() {
    for (int32_t value = 0; value < kCount; ++value) {
      keep(numbers_[value], putInteger(room_, value, kWidth));
      keep(strengths_[value], putFixed(room_, static_cast<float>(value), kWidth, 0, RealClass::Extended));
    }
    for (int32_t twoJPlusOne = 0; twoJPlusOne < kJCount; ++twoJPlusOne) keep(js_[twoJPlusOne], putJ(room_, twoJPlusOne));
  }
  // J = (2J+1 - 1) / 2 in 4 columns with one decimal.
  static char* putJ(char* at, int32_t twoJPlusOne) {
    return putFixed(at, (static_cast<long double>(twoJPlusOne) - 1.0L) / 2.0L, 4, 1, RealClass::Extended);
  }
  char* putJField(char* at, int32_t twoJPlusOne) const {
    if (twoJPlusOne >= 0 && twoJPlusOne < kJCount) return copy(at, js_[twoJPlusOne]);
    return putJ(at, twoJPlusOne);
  }
  char* putNumber(char* at, int32_t value) const {
    if (value >= 0 && value < kCount) return copy(at, numbers_[value]);
    return putInteger(at, value, kWidth);
  }
  char* putStrength(char* at, float value) const {
    // A whole value from +0 up (the comparison also leaves out NaN).
    if (value >= 0 && value < static_cast<float>(kCount) && !std::signbit(value)) {
      const auto whole = static_cast<int32_t>(value);
      if (static_cast<float>(whole) == value) return copy(at, strengths_[whole]);
    }
    return putFixed(at, value, kWidth, 0, RealClass::Extended);
  }

 private:
  static constexpr int kWidth = 6;
  static constexpr int32_t kCount = 10000;
  static constexpr int32_t kJCount = 256;
  struct Field {
    char text[8];
    uint8_t length;
  };
  void keep(Field& field, const char* end) {
    field.length = static_cast<uint8_t>(end - room_);
    std::memcpy(field.text, room_, sizeof field.text);
  }
  static char* copy(char* at, const Field& field) {
    std::memcpy(at, field.text, sizeof field.text);  // a line's room is there
    return at + field.length;
  }
  char room_[common::fieldRoom(kWidth)];
  Field numbers_[kCount];
  Field strengths_[kCount];
  Field js_[kJCount];
};

void appendLevelLine(ChunkText& out, const LevelStore& store, const LowerLevels& lower, const SmallFields& small,
                     std::size_t index, bool namesMode) {
  const MergeLevel& level = store.levels[index];
  char* at = out.lineRoom();
  *at++ = '$';
  at = putInteger(at, level.newNumber, 5);
  at = put(at, "    J=");
  at = small.putJField(at, level.twoJPlusOne);
  at = common::putText(at, designation(store, level, namesMode), 13);
  at = lower.putLevelEnergy(at, index, level.energy);
  at = put(at, level.marked ? " * \r\n" : "   \r\n");
  out.ended(at);
}

// Columns 40-77 of a transition line and its line end.
char* putClassification(char* at, const SmallFields& small, const MergeTransition& transition) {
  at = small.putNumber(at, transition.idNumber1);
  at = putFixed(at, transition.idValue1, 12, 3, RealClass::Extended);
  at = put(at, "       .000");
  at = small.putNumber(at, transition.idNumber2);
  return put(at, "   \r\n");
}

// The end of a transition line, from column 40 on: rendered once for the
// usual transition without classification (all three fields zero).
class LineEnds {
 public:
  explicit LineEnds(const SmallFields& small) : small_(small) {
    unclassifiedLength_ =
        static_cast<std::size_t>(putClassification(unclassified_, small, MergeTransition{}) - unclassified_);
  }
  char* put(char* at, const MergeTransition& transition) const {
    if (!unclassified(transition)) return putClassification(at, small_, transition);
    std::memcpy(at, unclassified_, sizeof unclassified_);  // a whole line's room is there
    return at + unclassifiedLength_;
  }

 private:
  static bool unclassified(const MergeTransition& transition) {
    return transition.idNumber1 == 0 && transition.idNumber2 == 0 && transition.idValue1 == 0 &&
           !std::signbit(transition.idValue1);
  }
  const SmallFields& small_;
  char unclassified_[common::fieldRoom(12) + 64];
  std::size_t unclassifiedLength_ = 0;
};

void appendTransitionLine(ChunkText& out, const LowerLevels& lower, const SmallFields& small, const LineEnds& ends,
                          std::size_t lowerLevel, const MergeTransition& transition) {
  char* at = out.lineRoom();
  *at++ = '+';
  at = lower.putNumber(at, lowerLevel);
  at = small.putStrength(at, transition.strength);
  at = lower.putEnergyAndMark(at, lowerLevel);
  at = put(at, "         .000");
  out.ended(ends.put(at, transition));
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
// are rendered at once on the shared threads and written in order.
constexpr uint64_t kChunkLines = 1 << 13;

// A run of written levels (positions first..last-1 of the order).
struct Chunk {
  std::size_t first = 0;
  std::size_t last = 0;
  uint64_t lines = 0;  // level lines and transitions, for progress
};

struct Renderer {
  const LevelStore& store;
  const LowerLevels& lower;
  const SmallFields& small;
  const LineEnds& ends;
  const std::vector<int32_t>& written;  // indices of the levels with a new number, in order
  bool namesMode;

  void renderLevel(ChunkText& out, std::size_t index, std::vector<Ordered>& ordered,
                   std::vector<Ordered>& scratch) const {
    const MergeLevel& level = store.levels[index];
    appendLevelLine(out, store, lower, small, index, namesMode);
    ordered.clear();
    for (std::size_t t = 0; t < level.transitionCount(); ++t) {
      const MergeTransition& transition = store.transition(level, t);
      lower.prefetch(static_cast<std::size_t>(transition.lowerLevel));
      ordered.push_back({lower.energy(static_cast<std::size_t>(transition.lowerLevel)), static_cast<uint32_t>(t),
                         &transition});
    }
    sortByLowerEnergy(ordered, scratch);
    for (const Ordered& item : ordered) {
      const auto lowerLevel = static_cast<std::size_t>(item.transition->lowerLevel);
      if (lower.written(lowerLevel)) appendTransitionLine(out, lower, small, ends, lowerLevel, *item.transition);
    }
  }

  void render(const Chunk& chunk, ChunkText& text) const {
    std::vector<Ordered> ordered;
    std::vector<Ordered> scratch;
    text.clear();
    for (std::size_t i = chunk.first; i < chunk.last; ++i) {
      renderLevel(text, static_cast<std::size_t>(written[i]), ordered, scratch);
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

  common::WorkerPool& pool = common::sharedPool();
  static const SmallFields small;
  const LineEnds ends(small);
  const Renderer renderer{store, lower, small, ends, written, namesMode};
  // A chunk for each thread to render, and two for the taking and the writing.
  common::OrderedPipeline<ChunkText> pipeline(pool, pool.threads() + 2);
  uint64_t done = 0;
  pipeline.run([&](std::size_t c, ChunkText&) { return c < chunks.size(); },
               [&](std::size_t c, ChunkText& slot) { renderer.render(chunks[c], slot); },
               [&](std::size_t c, ChunkText& slot) {
                 out.write(slot.text());
                 done += chunks[c].lines;
                 common::progressUpdate(done);
                 return true;
               });
  common::progressEnd();
}

}  // namespace transmerge
