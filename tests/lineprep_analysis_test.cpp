// lineprep's analysis rules that are subtle on their own: configuration
// names, J values, the designation lookup and the slot exchanges.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lineprep/config_section.h"
#include "lineprep/designation.h"
#include "lineprep/levels_reader.h"
#include "lineprep/model.h"
#include "lineprep/scanned_line.h"
#include "lineprep/transitions.h"
#include "common/numbers.h"
#include "common/text.h"

namespace {

using namespace lineprep;

TEST(ConfigName, Normalisation) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3d2 4s ", "3d24s"},  // longer than 5: every blank goes
      {"4p", "4p   "},
      {" 5s    ", " 5s  "},  // a leading blank survives in short names
      {"       ", ""},
      {"", ""},
      {"3d104s4p", "3d104"},
      {"abcde  ", "abcde"},
      {"a b c d", "abcd "},  // packed, then filled to 5
  };
  for (const auto& [raw, name] : cases) EXPECT_EQ(normaliseConfigName(raw), name) << '"' << raw << '"';
}

TEST(ConfigName, LookupTakesTheFirstSlotHoldingTheName) {
  ConfigTable table;
  table.slots[100] = "4p   ";
  table.slots[3] = "";
  table.slots[7] = "4p   ";
  EXPECT_EQ(findConfig(table, "4p   "), 7);
  EXPECT_EQ(findConfig(table, ""), 3);
  EXPECT_EQ(findConfig(table, "4p"), -1);  // same length required
  EXPECT_EQ(findConfig(table, "4P   "), -1);
}

TEST(TwoJPlusOne, ConversionAndTheChangedText) {
  struct Case {
    std::string text;
    bool ok;
    int value;
    std::string changed;
  };
  const std::vector<Case> cases = {
      {"  .5", true, 2, "0.5"}, {" 2.5", true, 6, "2.5"}, {"12.5", true, 26, "12.5"},
      {"   0", true, 1, "0"},   {"0.25", true, 2, "0.25"},  // 1.5 goes to the even 2
      {"0.75", true, 2, "0.75"},                            // 2.5 goes to the even 2
      {"2,5", false, 0, "2,5"}, {"    ", false, 0, ""},      {"2.5 ", false, 0, "2.5 "},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    int value = -1;
    EXPECT_EQ(parseTwoJPlusOne(text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(text, c.changed);
  }
}

// A state holding levels with the given calculated energies, all in one
// configuration slot, J and term, sorted as the run sorts them.
void fillWithEnergies(State& state, const std::vector<float>& energies, int slot = 5) {
  state.configTable.slots[static_cast<std::size_t>(slot)] = "3d2  ";
  for (float e : energies) {
    Level level;
    level.calcEnergy = e;
    level.configIndex = slot;
    level.term = "1S3F ";
    level.twoJPlusOne = 3;
    state.levelStore.push_back(level);
    state.levels.push_back(static_cast<LevelId>(state.levelStore.size() - 1));
  }
  sortLevels(state);
}

// The lookup as a plain scan of the level list: the nearest, the first met on
// equal distances.
LevelId nearestByScan(const State& state, float energy) {
  LevelId best = kNoLevel;
  long double bestDistance = 0;
  for (LevelId id : state.levels) {
    const long double d = std::fabs(static_cast<long double>(energy) - state.level(id).calcEnergy);
    if (best == kNoLevel || d < bestDistance) {
      best = id;
      bestDistance = d;
    }
  }
  return best;
}

TEST(LevelIndex, NearestMatchesAScanOfTheList) {
  // Energies on a coarse grid give many equal energies and equal distances.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<float> energies(1 + random() % 12);
    for (float& e : energies) e = static_cast<float>(random() % 9) * 0.5f;
    State state;
    fillWithEnergies(state, energies);
    LevelIndex index;
    index.build(state);
    for (int k = -2; k <= 18; ++k) {
      const float energy = static_cast<float>(k) * 0.25f;
      ASSERT_EQ(index.nearest(5, 3, "1S3F ", energy), nearestByScan(state, energy))
          << "round " << round << " energy " << energy;
    }
  }
}

TEST(LevelIndex, KeyIsSlotJAndExactTerm) {
  State state;
  fillWithEnergies(state, {1.0f});
  LevelIndex index;
  index.build(state);
  EXPECT_EQ(index.nearest(5, 3, "1S3F ", 9.0f), state.levels[0]);
  EXPECT_EQ(index.nearest(4, 3, "1S3F ", 1.0f), kNoLevel);
  EXPECT_EQ(index.nearest(5, 2, "1S3F ", 1.0f), kNoLevel);
  EXPECT_EQ(index.nearest(5, 3, "1S3F", 1.0f), kNoLevel);
  EXPECT_EQ(index.nearest(101, 3, "1S3F ", 1.0f), kNoLevel);
  EXPECT_EQ(index.nearest(-1, 3, "1S3F ", 1.0f), kNoLevel);
}

TEST(MoveConfig, ExchangesSlotsInTheTableTheLevelsAndTheIndex) {
  State state;
  fillWithEnergies(state, {1.0f, 2.0f}, 3);
  state.configTable.slots[1] = "4s   ";
  Level other;
  other.calcEnergy = 5.0f;
  other.configIndex = 1;
  other.term = "1S3F ";
  other.twoJPlusOne = 3;
  state.levelStore.push_back(other);
  state.levels.insert(state.levels.begin(), static_cast<LevelId>(state.levelStore.size() - 1));
  LevelIndex index;
  index.build(state);

  moveConfig(state, index, 3, 1);
  EXPECT_EQ(*state.configTable.slots[1], "3d2  ");
  EXPECT_EQ(*state.configTable.slots[3], "4s   ");
  EXPECT_EQ(state.level(state.levels[0]).configIndex, 3);
  EXPECT_EQ(state.level(state.levels[1]).configIndex, 1);
  EXPECT_EQ(state.level(state.levels[2]).configIndex, 1);
  EXPECT_EQ(index.nearest(1, 3, "1S3F ", 1.9f), state.levels[1]);
  EXPECT_EQ(index.nearest(3, 3, "1S3F ", 1.9f), state.levels[0]);

  // An exchange with an empty slot moves the name and its levels there.
  moveConfig(state, index, 1, 60);
  EXPECT_FALSE(state.configTable.slots[1].has_value());
  EXPECT_EQ(*state.configTable.slots[60], "3d2  ");
  EXPECT_EQ(state.level(state.levels[1]).configIndex, 60);
  EXPECT_EQ(index.nearest(60, 3, "1S3F ", 0.0f), state.levels[2]);
  EXPECT_EQ(index.nearest(1, 3, "1S3F ", 0.0f), kNoLevel);

  moveConfig(state, index, 60, 60);
  EXPECT_EQ(*state.configTable.slots[60], "3d2  ");
}

// The first transition of each pair stays, in the order found, in the store
// and in its upper level's list, against a plain model; with enough of them
// that the levels are shared out in several pieces, and with none found
// twice (nothing to remove).
TEST(KeepFirstOfEachPair, AgreesWithKeepingTheFirstOfEachPairInTurn) {
  for (const int repeats : {6, 0}) {
    State state;
    state.levelStore.resize(300);
    std::mt19937 random(5);
    std::vector<Transition> model;
    std::vector<std::vector<TransitionId>> lists(state.levelStore.size());
    std::vector<std::vector<bool>> seen(300, std::vector<bool>(300, false));
    const int count = repeats == 0 ? 40000 : 250000;
    for (int k = 0; k < count; ++k) {
      Transition t;
      t.upper = static_cast<LevelId>(random() % 300);
      t.lower = static_cast<LevelId>(random() % (repeats == 0 ? 300 : 300 / repeats));
      t.strength = static_cast<float>(k);
      t.doubtful = k % 3 == 0;
      if (repeats == 0 && seen[t.upper][t.lower]) continue;
      state.transitionStore.push_back(t);
      if (!seen[t.upper][t.lower]) {
        seen[t.upper][t.lower] = true;
        lists[t.upper].push_back(static_cast<TransitionId>(model.size()));
        model.push_back(t);
      }
    }
    keepFirstOfEachPair(state);
    ASSERT_EQ(state.transitionStore.size(), model.size()) << repeats;
    for (std::size_t id = 0; id < model.size(); ++id) {
      const Transition& t = state.transition(static_cast<TransitionId>(id));
      ASSERT_EQ(t.strength, model[id].strength) << id;
      ASSERT_EQ(t.doubtful, model[id].doubtful) << id;
      ASSERT_EQ(t.upper, model[id].upper) << id;
      ASSERT_EQ(t.lower, model[id].lower) << id;
    }
    for (LevelId upper = 0; upper < 300; ++upper) EXPECT_EQ(state.level(upper).transitions, lists[upper]) << upper;
  }
}

bool sameExamination(const ScannedLine& a, const ScannedLine& b) {
  auto same = [](ScannedLine::Cut x, ScannedLine::Cut y) { return x.at == y.at && x.length == y.length; };
  return a.kinds == b.kinds && a.star == b.star && a.gaOk == b.gaOk && a.afterOk == b.afterOk && a.jOk == b.jOk &&
         a.energyOk == b.energyOk && a.twoJFaults == b.twoJFaults && a.gA == b.gA && a.after == b.after &&
         a.energy == b.energy && a.twoJPlusOne == b.twoJPlusOne && a.term == b.term &&
         a.configNumber == b.configNumber && same(a.configName, b.configName) && same(a.jText, b.jText);
}

// The examination of a line done ahead of the scan agrees with searching
// each text on its own and reading the fields at their columns, whichever
// width the search steps by.
TEST(ScannedLine, AgreesWithSearchingEachText) {
  const std::vector<std::string> pieces = {"E+", "E+0", "SUMFI", "SUMF", "GAMIN", "GM*", "GA=", "* * *", "LAMBDA",
                                           "ENERGIES IN UNITS", "---", "--", ".", " ", "  ", "1", "2.5", "-0.7",
                                           "9.355E+02", "x", "E", "S", "G", "*", "L", "3F", "1S", "12"};
  std::mt19937 random(21);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const int count = static_cast<int>(random() % 40);
    for (int k = 0; k < count && line.size() < 255; ++k) line += pieces[random() % pieces.size()];
    line = line.substr(0, 255);
    const ScannedLine s = scanLine(line);
    const ScannedLine narrow = scanLine(line, false);
    ASSERT_TRUE(sameExamination(s, narrow)) << line;
    auto has = [&](const char* text) { return line.find(text) != std::string::npos; };
    ASSERT_EQ(s.is(ScannedLine::kEnergiesInUnits), has("ENERGIES IN UNITS")) << line;
    ASSERT_EQ(s.is(ScannedLine::kDashes), has("---")) << line;
    ASSERT_EQ(s.is(ScannedLine::kLambda), has("LAMBDA")) << line;
    ASSERT_EQ(s.is(ScannedLine::kStars), has("* * *")) << line;
    ASSERT_EQ(s.is(ScannedLine::kSumfi), has("SUMFI")) << line;
    const bool transition = has("E+") && !has("SUMF") && !has("GAMIN") && !has("GM*") && !has("GA=");
    ASSERT_EQ(s.is(ScannedLine::kTransition), transition) << line;
    if (!transition) continue;
    const int e = common::findText(line, "E+");
    const auto gA = common::parseReal(common::columns(line, e - 5, 9), common::RealClass::Extended);
    ASSERT_EQ(s.gaOk, gA.ok()) << line;
    if (gA.ok()) {
      ASSERT_EQ(s.gA, gA.value) << line;
    }
    if (has("* * *")) continue;
    const int p = common::findText(line, ".");
    std::string j = common::columnRange(line, p + 5, p + 8);
    int twoJPlusOne = 0;
    ASSERT_EQ(s.jOk, parseTwoJPlusOne(j, twoJPlusOne)) << line;
    const auto energy = common::parseReal(common::trimLeadingBlanks(common::columnRange(line, p - 6, p + 3)),
                                          common::RealClass::Extended);
    ASSERT_EQ(s.energyOk, energy.ok()) << line;
    if (energy.ok()) {
      ASSERT_EQ(s.energy, energy.value) << line;
    }
    const std::string term = common::columnRange(line, p + 14, p + 15) + common::columnRange(line, p + 18, p + 20);
    uint64_t packed = 0;
    ASSERT_TRUE(LevelIndex::packTerm(term, packed));
    ASSERT_EQ(s.term, packed) << line;
  }
}

// 2J+1 of a transition line, read when the line is examined, agrees with the
// levels reader's conversion of the same J text for every text of four
// characters drawn from digits, points, signs, commas and blanks.
TEST(ScannedLine, JAgreesWithTheLevelsReaderConversion) {
  const std::string alphabet = " .0123456789-+,";
  std::string j(4, ' ');
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        for (char d : alphabet) {
          j = {a, b, c, d};
          // The first point of the line is the energy's; J stands in the
          // columns 5 to 8 after it.
          const ScannedLine s = scanLine("       8.224 " + j + " 11  4P  1F           9.355E+02 -0.73");
          std::string text = j;
          int twoJPlusOne = 0;
          ASSERT_EQ(s.jOk, parseTwoJPlusOne(text, twoJPlusOne)) << '"' << j << '"';
          if (s.jOk) {
            ASSERT_FALSE(s.twoJFaults) << '"' << j << '"';
            ASSERT_EQ(s.twoJPlusOne, twoJPlusOne) << '"' << j << '"';
          }
        }
      }
    }
  }
  // J beyond the 32-bit range is the fault of its line, found when it is taken.
  const ScannedLine huge = scanLine("       8.224 9E99 11  4P  1F           9.355E+02 -0.73");
  EXPECT_TRUE(huge.jOk);
  EXPECT_TRUE(huge.twoJFaults);
}

// The lookups made ahead follow the group that each "* * *" line of the
// block sets; the lines before the first one are looked up for both.
TEST(LookAhead, FollowsTheGroupOfEachDesignationLine) {
  State state;
  fillWithEnergies(state, {11.0f, 21.0f}, 1);
  fillWithEnergies(state, {110.0f, 120.0f}, 100);
  state.configTable.slots[1] = "4f12 ";
  state.configTable.slots[100] = "5d12 ";
  LevelIndex index;
  index.build(state);

  auto transition = [](float energy) {
    ScannedLine s;
    s.kinds = ScannedLine::kTransition;
    s.jOk = s.energyOk = true;
    s.twoJPlusOne = 3;
    s.energy = energy;
    s.configNumber = 1;
    LevelIndex::packTerm("1S3F ", s.term);
    return s;
  };
  auto designation = [](const char* text) {
    ScannedLine s;
    s.kinds = ScannedLine::kStars;
    s.text = text;
    s.configName = {0, static_cast<uint8_t>(std::string_view(text).size())};
    return s;
  };
  // The configuration of the other level: slot 1 after a level of the
  // second group, slot 100 after one of the first.
  std::vector<ScannedLine> block = {transition(21.0f),       designation("5d12"), transition(11.0f),
                                    designation("unknown"), transition(21.0f),   designation("4f12"),
                                    transition(120.0f)};
  const std::vector<int> groups = {3, 0, 1, 0, 1, 0, 2};
  LookAhead ahead(index);
  for (std::size_t i = 0; i < block.size(); ++i) {
    const OtherLevelAhead other = ahead.take(block[i]);
    ASSERT_EQ(other.groups, groups[i]) << "line " << i;
    for (int group = 0; group < 2; ++group) {
      if ((other.groups >> group & 1) == 0) continue;
      float found = 0;
      const LevelId expected =
          index.nearestPacked(group == 0 ? 1 : 100, 3, block[i].term, static_cast<float>(block[i].energy), &found);
      ASSERT_NE(expected, kNoLevel);
      EXPECT_EQ(other.level[group], expected) << "line " << i << " group " << group;
      EXPECT_EQ(other.calcEnergy[group], found) << "line " << i << " group " << group;
    }
  }
  EXPECT_EQ(ahead.version(), index.version());
}

}  // namespace
