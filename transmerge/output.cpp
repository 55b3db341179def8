#include "transmerge/output.h"

#include <algorithm>
#include <unordered_map>

#include "common/progress.h"
#include "transmerge/fields.h"

namespace transmerge {
namespace {

constexpr std::size_t kWriteBlock = 1 << 20;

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
  const float& energy(std::size_t level) const { return records_[level].energy; }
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

void appendLevelLine(std::string& out, const LevelStore& store, const MergeLevel& level, bool namesMode) {
  out += '$';
  appendInteger(out, level.newNumber, 5);
  out += "    J=";
  appendHalves(out, level.twoJPlusOne - 1LL, 4);
  appendText(out, designation(store, level, namesMode), 13);
  appendFixed(out, level.energy, 13, 3);
  out += level.marked ? " * " : "   ";
  out += "\r\n";
}

void appendTransitionLine(std::string& out, const LowerLevels& lower, std::size_t lowerLevel,
                          const MergeTransition& transition) {
  out += '+';
  out += lower.number(lowerLevel);
  appendFixed(out, transition.strength, 6, 0);
  out += lower.energyAndMark(lowerLevel);
  out += "         .000";
  appendInteger(out, transition.idNumber1, 6);
  appendFixed(out, transition.idValue1, 12, 3);
  out += "       .000";
  appendInteger(out, transition.idNumber2, 6);
  out += "   \r\n";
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

void writeTransOutput(LevelStore& store, const std::vector<int32_t>& order, bool namesMode,
                      common::TextWriter& out) {
  auto& levels = store.levels;
  const LowerLevels lower(levels);
  uint64_t total = 0;
  for (const MergeLevel& level : levels) total += level.newNumber == 0 ? 0 : 1 + level.transitionCount();
  common::progressBegin("Writing to the output files", total);

  std::string block;
  block.reserve(kWriteBlock + 4096);
  std::vector<Ordered> ordered;
  uint64_t done = 0;
  for (const int32_t index : order) {
    MergeLevel& level = levels[static_cast<std::size_t>(index)];
    if (level.newNumber == 0) continue;
    appendLevelLine(block, store, level, namesMode);

    ordered.clear();
    for (std::size_t t = 0; t < level.transitionCount(); ++t) {
      const MergeTransition& transition = store.transition(level, t);
      ordered.push_back({lower.energy(static_cast<std::size_t>(transition.lowerLevel)), static_cast<uint32_t>(t), &transition});
    }
    sortByLowerEnergy(ordered);
    for (const Ordered& item : ordered) {
      const auto lowerLevel = static_cast<std::size_t>(item.transition->lowerLevel);
      if (!lower.written(lowerLevel)) continue;
      appendTransitionLine(block, lower, lowerLevel, *item.transition);
      if (block.size() >= kWriteBlock) {
        out.write(block);
        block.clear();
      }
    }
    done += 1 + level.transitionCount();
    if (block.size() >= kWriteBlock) {
      out.write(block);
      block.clear();
      common::progressUpdate(done);
    }
  }
  out.write(block);
  common::progressEnd();
}

}  // namespace transmerge
