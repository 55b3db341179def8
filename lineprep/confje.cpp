// The levels file in configuration, J and energy order.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/ioerror.h"
#include "common/numbers.h"
#include "common/sort.h"
#include "lineprep/export.h"
#include "lineprep/level_format.h"

namespace lineprep {
namespace {

// The configuration of a slot as the text the order compares: its name, or
// its configuration number in decimal.
std::string configKeyText(const State& state, int slot) {
  if (!state.params.configNaming) return common::formatInteger(configNumber(slot), 0);
  if (slot >= 1 && slot <= 100 && state.configTable.slots[slot]) return *state.configTable.slots[slot];
  return {};
}

}  // namespace

void writeConfJE(State& state) {
  // Every slot's text ranked once, so the sort compares small integers;
  // equal texts get equal ranks.
  std::array<std::string, 101> texts;
  std::vector<int> order;
  for (int slot = 0; slot <= 100; ++slot) {
    texts[slot] = configKeyText(state, slot);
    order.push_back(slot);
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) { return texts[a] < texts[b]; });
  std::array<int, 101> rank{};
  for (std::size_t i = 0; i < order.size(); ++i) {
    rank[order[i]] = (i > 0 && texts[order[i]] == texts[order[i - 1]]) ? rank[order[i - 1]] : static_cast<int>(i);
  }

  struct Key {
    int config;
    int twoJPlusOne;
    float energy;
    LevelId id;
  };
  std::vector<Key> keys;
  keys.reserve(state.levels.size());
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    const int slot = level.configIndex >= 0 && level.configIndex <= 100 ? level.configIndex : 0;
    keys.push_back({rank[slot], level.twoJPlusOne, levelEnergy(level), id});
  }
  common::mergeExchangeSort(keys, [](const Key& a, const Key& b) {
    if (a.config != b.config) return a.config < b.config;
    if (a.twoJPlusOne != b.twoJPlusOne) return a.twoJPlusOne < b.twoJPlusOne;
    return a.energy < b.energy;
  });
  for (std::size_t i = 0; i < keys.size(); ++i) state.levels[i] = keys[i].id;

  common::TextWriter& file = state.params.confJEFile;
  std::string line;
  for (LevelId id : state.levels) {
    const Level& level = state.level(id);
    line = common::formatInteger(level.number, 5);
    line += common::formatFixed(static_cast<long double>(levelEnergy(level)) * 1000.0L, 12, 3,
                                common::RealClass::Extended);
    line += formatJ(level);
    line += ' ';
    line += designation(state, level);
    file.writeLine(line);
  }
  file.close();
  common::failOnIoError(kFileCloseError);
}

}  // namespace lineprep
