#include "transmerge/output.h"

#include <algorithm>

#include "common/progress.h"
#include "transmerge/fields.h"

namespace transmerge {
namespace {

constexpr std::size_t kWriteBlock = 1 << 20;

// The columns of a transition line that depend only on its lower level:
// the number (2-6) and the energy with the mark (13-26), rendered once.
class LowerTexts {
 public:
  explicit LowerTexts(const std::vector<MergeLevel>& levels) {
    start_.reserve(levels.size() + 1);
    std::string part;
    for (const MergeLevel& level : levels) {
      start_.push_back(static_cast<uint32_t>(texts_.size()));
      if (level.newNumber == 0) {
        numberEnd_.push_back(static_cast<uint32_t>(texts_.size()));
        continue;
      }
      appendInteger(texts_, level.newNumber, 5);
      numberEnd_.push_back(static_cast<uint32_t>(texts_.size()));
      appendFixed(texts_, level.energy, 12, 3);
      texts_ += level.marked ? " *" : "  ";
    }
    start_.push_back(static_cast<uint32_t>(texts_.size()));
  }
  std::string_view number(std::size_t level) const { return slice(start_[level], numberEnd_[level]); }
  std::string_view energyAndMark(std::size_t level) const { return slice(numberEnd_[level], start_[level + 1]); }

 private:
  std::string_view slice(uint32_t from, uint32_t to) const { return std::string_view(texts_).substr(from, to - from); }
  std::string texts_;
  std::vector<uint32_t> start_;
  std::vector<uint32_t> numberEnd_;
};

// A transition with the energy of its lower level, the sort key.
struct Ordered {
  float lowerEnergy;
  const MergeTransition* transition;
};

// Highest lower-level energy first; equal energies keep their order (the
// neighbour exchanges of a bubble sort give the same order as any stable
// sort).
void sortByLowerEnergy(std::vector<Ordered>& items) {
  const auto higher = [](const Ordered& a, const Ordered& b) { return a.lowerEnergy > b.lowerEnergy; };
  if (items.size() > 32) {
    std::stable_sort(items.begin(), items.end(), higher);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    const Ordered item = items[i];
    std::size_t j = i;
    for (; j > 0 && higher(item, items[j - 1]); --j) items[j] = items[j - 1];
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

void appendTransitionLine(std::string& out, const LowerTexts& lower, std::size_t lowerLevel,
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
  const LowerTexts lower(levels);
  uint64_t total = 0;
  for (const MergeLevel& level : levels) total += level.newNumber == 0 ? 0 : 1 + level.transitions.size();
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
    for (const MergeTransition& transition : level.transitions) {
      ordered.push_back({levels[static_cast<std::size_t>(transition.lowerLevel)].energy, &transition});
    }
    sortByLowerEnergy(ordered);
    for (const Ordered& item : ordered) {
      const auto lowerLevel = static_cast<std::size_t>(item.transition->lowerLevel);
      if (levels[lowerLevel].newNumber == 0) continue;
      appendTransitionLine(block, lower, lowerLevel, *item.transition);
      if (block.size() >= kWriteBlock) {
        out.write(block);
        block.clear();
      }
    }
    done += 1 + level.transitions.size();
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
