// The LINEMATCH export stages on hand-built level lists: designations and
// marks, the per-level transition sort, the removal of unconnected levels,
// ENLEV.DAT, TRANS.DAT, the CONF-J-E file and the META report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/ioerror.h"
#include "common/textfile.h"
#include "harness.h"
#include "lineprep/export.h"
#include "lineprep/level_format.h"
#include "lineprep/model.h"
#include "lineprep/transitions.h"

namespace {

using namespace lineprep;
namespace fs = std::filesystem;

// One hand-built level, passed to addLevel. A negative exp means that the level has no
// experimental energy and calc is used instead; 0.0 counts as experimental, which the ground level
// relies on. J comes from twoJPlusOne, so 4 gives J= 1.5 and 1 gives J= 0.0. The slot picks the
// entry of configTable and also the configuration number. The two energies are printed multiplied
// by 1000, so 20.25 appears as 20250.000.
struct LevelSpec {
  float exp;
  float calc;
  int twoJPlusOne;
  int slot;
  std::string term;
  long double lifetime = 0.0L;
};

// The id is the level's index in levelStore and stays the same when state.levels is later sorted
// or loses entries. The list order is simply the order of the calls, so a test that needs levels
// by decreasing calcEnergy must add them that way.
LevelId addLevel(State& state, const LevelSpec& spec) {
  Level level;
  level.expEnergy = spec.exp;
  level.calcEnergy = spec.calc;
  level.twoJPlusOne = spec.twoJPlusOne;
  level.configIndex = spec.slot;
  level.term = spec.term;
  level.lifetime = spec.lifetime;
  state.levelStore.push_back(level);
  const LevelId id = static_cast<LevelId>(state.levelStore.size() - 1);
  state.levels.push_back(id);
  return id;
}

// Appends the transition to its upper level's own list; the lower level gets no back reference.
// With reduced true it also enters reducedTransitions, independently of its strength, so a test
// can build a reduced entry too weak to be written. The strength is an intensity for the removal
// and export stages, but a gA where reduceTransitions runs afterwards.
TransitionId addTransition(State& state, LevelId upper, LevelId lower, float strength, bool reduced) {
  Transition t;
  t.strength = strength;
  t.upper = upper;
  t.lower = lower;
  state.transitionStore.push_back(t);
  const TransitionId id = static_cast<TransitionId>(state.transitionStore.size() - 1);
  state.level(upper).transitions.push_back(id);
  if (reduced) state.reducedTransitions.push_back(id);
  return id;
}

// Binary mode keeps the CR LF pairs, which the expected texts get from harness::crlf. A file that
// does not exist reads as an empty string, so a missing file shows up as a text difference.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test works in a scratch directory of its own (META is written to
// the current directory).
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // The process id and the test name together keep tests apart when several processes run at
    // once. A directory left behind by an earlier run with the same name is deleted first, so old
    // output cannot satisfy a comparison.
    dir_ = fs::temp_directory_path() / ("lineprep_export_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    common::clearIoError();
  }
  void TearDown() override {
    // The current directory must be restored first: the scratch directory is still the working
    // directory here and is about to be deleted, and the next SetUp has to read a valid path.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
};

// Four levels, highest first: two upper levels in slot 100 and two lower
// levels in slots 2 and 1. Energies are exact binary values except 12.345.
struct Sample {
  State state;
  LevelId u1, u2, m, g;
  // The three transitions of u2 surround the limit 1e-10. As a float, 1e-10f is about
  // 1.00000001E-10, just above the long double limit, so tiny counts as a connection and is
  // written to TRANS.DAT, while zero and belowTiny are not.
  TransitionId toG, toM, zero, tiny, belowTiny;

  Sample() {
    Parameters& p = state.params;
    p.expUncertainty = 0.5f;
    p.thUncertainty = 50.0f;
    p.metastableLifetime = 0.1f;
    p.metastableScaling = 10.0f;
    state.configTable.slots[1] = "3d2  ";
    state.configTable.slots[2] = "3d4s ";
    state.configTable.slots[100] = "3d4p ";
    u1 = addLevel(state, {20.25f, 20.0f, 4, 100, "1S3P ", 2e-8L});
    u2 = addLevel(state, {-12.345f, 12.345f, 2, 100, "1S1P "});
    m = addLevel(state, {5.125f, 5.0f, 6, 2, "2D3D ", 1.0L});
    g = addLevel(state, {0.0f, 0.0f, 1, 1, "  1S "});
    // toG is added before toM on purpose: sortLevelTransitions has to exchange them, because m at
    // 5.0 lies above g at 0.0 and the higher lower level comes first in TRANS.DAT.
    toG = addTransition(state, u1, g, 1000.0f, true);
    toM = addTransition(state, u1, m, 12.5f, true);
    zero = addTransition(state, u2, m, 0.0f, false);
    tiny = addTransition(state, u2, g, 1e-10f, false);
    belowTiny = addTransition(state, u2, m, 9.9e-11f, false);
  }
};

TEST_F(ExportTest, DesignationInBothNamingModes) {
  State state;
  state.configTable.slots[3] = "3d24s";
  state.configTable.slots[50] = "4f   ";
  state.configTable.slots[51] = "5p   ";
  state.configTable.slots[100] = "3d4p ";
  struct Case {
    int slot;
    std::string term;
    const char* numbered;
    const char* named;
  };
  // Slots up to 50 are numbered with a minus sign, slot 3 giving -3. Higher slots count down from
  // 100 as 101 - slot, so 100 gives 1 and 51 gives 50. The number fills three columns and the
  // first two characters of the term go in parentheses; a named designation is the five-character
  // configuration, a blank and the term. Both forms are 11 characters wide, which keeps the
  // columns of the output files aligned.
  const Case cases[] = {
      {3, "ABCDE", "-3 (AB) CDE", "3d24s ABCDE"},
      {100, "ABCDE", "1  (AB) CDE", "3d4p  ABCDE"},
      {50, "  1S ", "-50(  ) 1S ", "4f      1S "},
      {51, "2D3F ", "50 (2D) 3F ", "5p    2D3F "},
      // A longer term is cut with the designation to 11 characters.
      {3, "ABCDEFG", "-3 (AB) CDE", "3d24s ABCDE"},
  };
  for (const Case& c : cases) {
    Level level;
    level.configIndex = c.slot;
    level.term = c.term;
    state.params.configNaming = false;
    EXPECT_EQ(designation(state, level), c.numbered) << c.slot;
    state.params.configNaming = true;
    EXPECT_EQ(designation(state, level), c.named) << c.slot;
  }
}

TEST_F(ExportTest, Marks) {
  State state;
  state.params.metastableLifetime = 1e-3f;
  Level level;
  for (float exp : {-0.5f, 0.0f, 0.5f}) {
    level.expEnergy = exp;
    EXPECT_EQ(experimentalMark(level), exp < 0.0f ? ' ' : '*') << exp;
  }
  struct Case {
    float scaling;
    long double lifetime;
    char mark;
  };
  // The comparison includes equality, and the threshold is stored as a float. The first case
  // therefore widens 1e-3f: a literal 1e-3L would be slightly smaller than the stored value and
  // would not get the mark.
  const Case cases[] = {
      {10.0f, static_cast<long double>(1e-3f), 'M'},  // equal to the threshold
      {10.0f, 1.0L, 'M'},
      {10.0f, 9.99e-4L, ' '},
      {1.0f, 1.0L, ' '},  // only with a scaling above 1
      {0.5f, 1.0L, ' '},
  };
  for (const Case& c : cases) {
    state.params.metastableScaling = c.scaling;
    level.lifetime = c.lifetime;
    EXPECT_EQ(metastableMark(state, level), c.mark) << c.scaling << " " << static_cast<double>(c.lifetime);
  }
}

TEST_F(ExportTest, LifetimeFieldOnlyAboveTheThreshold) {
  State state;
  state.params.metastableLifetime = 1e-3f;
  state.params.metastableScaling = 10.0f;
  state.configTable.slots[1] = "3d2  ";
  // The two levels separate two rules that differ at equality: the mark M needs a lifetime at or
  // above the threshold, the printed lifetime one strictly above it. The first level thus ends in
  // a bare M. The long line takes its number from the level, still 0 here because no file has
  // numbered it, whereas the short line receives 7 as an argument.
  const LevelId at = addLevel(state, {1.5f, 1.5f, 3, 1, "  3F ", static_cast<long double>(1e-3f)});
  const LevelId above = addLevel(state, {1.5f, 1.5f, 3, 1, "  3F ", 0.0125L});
  EXPECT_EQ(longLevelLine(state, state.level(at)),
            "  0    1500.000       0.000    1500.000 *       0.000  J= 1.0 /-1 (  ) 3F /   M");
  EXPECT_EQ(longLevelLine(state, state.level(above)),
            "  0    1500.000       0.000    1500.000 *       0.000  J= 1.0 /-1 (  ) 3F /   M 1.3E-0002");
  // 0.0125 rounds its two digits half away from zero.
  EXPECT_EQ(shortLevelLine(state, state.level(above), 7), "  7    1500.000 *  J= 1.0 /-1 (  ) 3F /   M 1.3E-0002");
}

TEST_F(ExportTest, TransitionsSortedByLowerLevelEnergy) {
  State state;
  const LevelId top = addLevel(state, {-1, 30.0f, 1, 51, "  1S "});
  const LevelId a = addLevel(state, {-1, 10.0f, 1, 1, "  1S "});
  const LevelId b = addLevel(state, {-1, 20.0f, 1, 1, "  1S "});
  const LevelId c = addLevel(state, {-1, 10.0f, 1, 1, "  1S "});
  // The order a, c, b matters. A stable sort by decreasing energy would give tb, ta, tc, so the
  // expected tb, tc, ta fails if the exchange sequence is replaced by a stable one, and
  // equal-energy lines in TRANS.DAT would change places.
  const TransitionId ta = addTransition(state, top, a, 1, false);
  const TransitionId tc = addTransition(state, top, c, 1, false);
  const TransitionId tb = addTransition(state, top, b, 1, false);
  sortLevelTransitions(state);
  // [a 10, c 10, b 20]: the first exchange (items 0 and 2) brings b to the
  // front and a behind c; no later step compares the two equal keys.
  EXPECT_EQ(state.level(top).transitions, (std::vector<TransitionId>{tb, tc, ta}));
}

// The repeated scan from the first entry, written out plainly: the oracle
// for the removal.
int64_t referenceRemoval(State& state) {
  int64_t removed = 0;
  // Each pass looks for the first unconnected level, removes it and starts again from the top,
  // since a removal can cut the last connection of a level already passed. A pass that finds
  // nothing ends the loop; otherwise the list shrinks by one, so it terminates.
  for (;;) {
    std::size_t found = state.levels.size();
    for (std::size_t i = 0; i < state.levels.size() && found == state.levels.size(); ++i) {
      const LevelId id = state.levels[i];
      bool connected = false;
      // Three things hold a level: a transition of its own above 1e-10, being the lower level of a
      // reduced entry of whatever strength, or being the lower level of a transition of at least
      // 1e-10 owned by a level still in the list.
      for (TransitionId t : state.level(id).transitions) connected |= state.transition(t).strength > 1e-10L;
      for (TransitionId t : state.reducedTransitions) connected |= state.transition(t).lower == id;
      for (LevelId other : state.levels) {
        for (TransitionId t : state.level(other).transitions) {
          connected |= state.transition(t).lower == id && state.transition(t).strength >= 1e-10L;
        }
      }
      if (!connected) found = i;
    }
    if (found == state.levels.size()) return removed;
    const LevelId gone = state.levels[found];
    state.levels.erase(state.levels.begin() + static_cast<long>(found));
    std::vector<TransitionId> kept;
    // The removed level's entries leave the reduced list and its own list is emptied, so they no
    // longer hold their lower levels in the next pass.
    for (TransitionId t : state.reducedTransitions) {
      if (state.transition(t).upper != gone) kept.push_back(t);
    }
    state.reducedTransitions = kept;
    state.level(gone).transitions.clear();
    ++removed;
  }
}

// Removes the unconnected levels of `state` and compares with the oracle.
void expectRemovalAsTheRepeatedScan(State& state, int round) {
  // The oracle gets its own copy of the four containers it reads or changes. The copy has to be
  // taken before removeUnconnectedLevels, which edits the same lists in state.
  State expected;
  expected.levelStore = state.levelStore;
  expected.transitionStore = state.transitionStore;
  expected.levels = state.levels;
  expected.reducedTransitions = state.reducedTransitions;
  const int64_t expectedCount = referenceRemoval(expected);
  removeUnconnectedLevels(state);
  ASSERT_EQ(state.levels, expected.levels) << "round " << round;
  ASSERT_EQ(state.removedLevelCount, expectedCount) << "round " << round;
  ASSERT_EQ(state.reducedTransitions, expected.reducedTransitions) << "round " << round;
}

TEST_F(ExportTest, RemovalMatchesTheRepeatedScan) {
  // The fixed seed makes a failing round, named in the message, come back on the next run of the
  // same build.
  std::mt19937 random(12345);
  for (int round = 0; round < 400; ++round) {
    State state;
    const int n = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) addLevel(state, {-1, static_cast<float>(n - i), 1, 1, "  1S "});
    const int links = static_cast<int>(random() % (2 * n + 1));
    const float strengths[] = {0.0f, 5e-11f, 1e-10f, 3.0f, 500.0f};
    for (int k = 0; k < links; ++k) {
      // Both ends are drawn without regard to energy, so chains, cycles and several links between
      // one pair occur; only a link from a level to itself is skipped. With n = 4 there are 0 to 8
      // draws.
      const LevelId upper = static_cast<LevelId>(random() % n);
      const LevelId lower = static_cast<LevelId>(random() % n);
      if (upper == lower) continue;
      addTransition(state, upper, lower, strengths[random() % 5], random() % 2 == 0);
    }
    expectRemovalAsTheRepeatedScan(state, round);
    // A failed ASSERT inside the helper returns from the helper alone, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    // Nothing left refers to a removed level where TRANS.DAT or the reduced
    // list could follow it.
    for (LevelId id : state.levels) {
      for (TransitionId t : state.level(id).transitions) {
        EXPECT_FALSE(state.transition(t).destroyed);
        // The condition is needed: an unreduced transition weaker than 1e-10 does not hold its
        // lower level, so a kept upper level may still point to a removed one through it.
        if (state.transition(t).strength >= 1e-10L) {
          EXPECT_FALSE(state.level(state.transition(t).lower).removed);
        }
      }
    }
    for (TransitionId t : state.reducedTransitions) {
      EXPECT_FALSE(state.transition(t).destroyed);
      EXPECT_FALSE(state.level(state.transition(t).lower).removed);
    }
  }
}

TEST_F(ExportTest, RemovalAfterTheReductionMatchesTheRepeatedScan) {
  // The removal with the connections the reduction counted: gA values
  // around minGA, intensities around minIntensity (down to 1e-10 and 0),
  // metastable levels scaled below and above 1.
  std::mt19937 random(777);
  for (int round = 0; round < 400; ++round) {
    State state;
    state.params.minGA = 1e3f;
    state.params.intensityScale = 1000.0f;
    // The choices by round modulo 3, 2 and 4 run through all 12 combinations of minIntensity,
    // scaling and maxGA in every 12 rounds.
    state.params.minIntensity = round % 3 == 0 ? 0.0f : (round % 3 == 1 ? 1e-10f : 0.5f);
    state.params.metastableLifetime = 1.0f;
    state.params.metastableScaling = round % 2 == 0 ? 0.5f : 10.0f;
    const int n = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      addLevel(state, {-1, static_cast<float>(n - i), 1, 1, "  1S ", random() % 4 == 0 ? 5.0L : 0.0L});
    }
    const float gA[] = {0.0f, 999.0f, 1e3f, 1.5e3f, 1e8f, 1e12f, 1e15f};
    const int links = static_cast<int>(random() % (2 * n + 1));
    for (int k = 0; k < links; ++k) {
      const LevelId upper = static_cast<LevelId>(random() % n);
      const LevelId lower = static_cast<LevelId>(random() % n);
      if (upper != lower) addTransition(state, upper, lower, gA[random() % 7], false);
    }
    // maxGA must be set before reduceTransitions, which divides by it: a gA of 1e3 with scale 1000
    // becomes 1e-9 for 1e15 but 1e-11 for 1e17, on either side of the 1e-10 limit.
    state.maxGA = round % 4 < 2 ? 1e15f : 1e17f;  // with 1e17, a gA of 1e3 keeps 1e-11
    reduceTransitions(state);
    expectRemovalAsTheRepeatedScan(state, round);
    if (HasFatalFailure()) return;
  }
}

TEST_F(ExportTest, RemovalHazards) {
  {
    // A reduced entry with an intensity of 1e-10 or less (minIntensity at or
    // below 1e-10) owned by a removed level leaves the list, and its lower
    // level, held only by it, goes too.
    State state;
    const LevelId x = addLevel(state, {-1, 30.0f, 1, 51, "  1S "});
    const LevelId kept = addLevel(state, {-1, 25.0f, 1, 51, "  1S "});
    const LevelId y = addLevel(state, {-1, 10.0f, 1, 1, "  1S "});
    const LevelId ground = addLevel(state, {0, 0.0f, 1, 1, "  1S "});
    const TransitionId weak = addTransition(state, x, y, 5e-11f, true);
    const TransitionId strong = addTransition(state, kept, ground, 900.0f, true);
    removeUnconnectedLevels(state);
    EXPECT_EQ(state.levels, (std::vector<LevelId>{kept, ground}));
    EXPECT_EQ(state.removedLevelCount, 2);
    EXPECT_EQ(state.reducedTransitions, (std::vector<TransitionId>{strong}));
    // Removal only flags the stored objects; the stores keep them, so ids held elsewhere still
    // resolve and the flags can be checked.
    EXPECT_TRUE(state.transition(weak).destroyed);
    EXPECT_TRUE(state.level(x).removed);
    EXPECT_TRUE(state.level(y).removed);
  }
  {
    // A gA that a scaling below 1 brought under minGA stays as the strength
    // of a transition outside the reduced list; TRANS.DAT writes it, so its
    // lower level stays.
    State state;
    const LevelId upper = addLevel(state, {-1, 30.0f, 1, 51, "  1S "});
    const LevelId lower = addLevel(state, {-1, 10.0f, 1, 1, "  1S "});
    const LevelId lone = addLevel(state, {-1, 5.0f, 1, 1, "  1S "});
    addTransition(state, upper, lower, 4.5e5f, false);
    removeUnconnectedLevels(state);
    EXPECT_EQ(state.levels, (std::vector<LevelId>{upper, lower}));
    EXPECT_EQ(state.removedLevelCount, 1);
    EXPECT_TRUE(state.level(lone).removed);
  }
}

// u2 is the delicate level here: it is nobody's lower level and stays through tiny alone.
TEST_F(ExportTest, RemovalKeepsEverythingConnected) {
  Sample s;
  const std::vector<LevelId> before = s.state.levels;
  removeUnconnectedLevels(s.state);
  EXPECT_EQ(s.state.levels, before);
  EXPECT_EQ(s.state.removedLevelCount, 0);
}

TEST_F(ExportTest, EnlevTransAndConfJE) {
  const std::string enlevNumbers =
      "  1   20000.000       0.500   20250.000 *     250.000  J= 1.5 /1  (1S) 3P /    \n"
      "  2   12345.000      50.000   12345.000         0.000  J= 0.5 /1  (1S) 1P /    \n"
      "  3    5000.000       0.500    5125.000 *     125.000  J= 2.5 /-2 (2D) 3D /   M 1.0E+0000\n"
      "  4       0.000       0.500       0.000 *       0.000  J= 0.0 /-1 (  ) 1S /    \n";
  const std::string classes = "     0        .000       .000     0   \n";
  // The strength 12.5 is printed as 13, and tiny is written although it prints as 0. Energy
  // differences use the experimental values where they exist: 20.25 - 5.125 gives 15125.000.
  const std::string transNumbers =
      "$    1    J= 1.5  1  (1S) 3P     20250.000 * \n"
      "+    3    13    5125.000 *    15125.000" + classes +
      "+    4  1000       0.000 *    20250.000" + classes +
      "$    2    J= 0.5  1  (1S) 1P     12345.000   \n"
      "+    4     0       0.000 *    12345.000" + classes +
      "$    3    J= 2.5  -2 (2D) 3D      5125.000 * \n"
      "$    4    J= 0.0  -1 (  ) 1S         0.000 * \n";
  const std::string confNumbers =
      "    4       0.000 0.0 -1 (  ) 1S \n"
      "    3    5125.000 2.5 -2 (2D) 3D \n"
      "    2   12345.000 0.5 1  (1S) 1P \n"
      "    1   20250.000 1.5 1  (1S) 3P \n";
  const std::string confNames =
      "    4       0.000 0.0 3d2     1S \n"
      "    2   12345.000 0.5 3d4p  1S1P \n"
      "    1   20250.000 1.5 3d4p  1S3P \n"
      "    3    5125.000 2.5 3d4s  2D3D \n";
  for (bool naming : {false, true}) {
    Sample s;
    s.state.params.configNaming = naming;
    sortLevelTransitions(s.state);
    common::TextWriter enlev, trans;
    ASSERT_TRUE(enlev.create("enlev.dat"));
    writeEnlev(s.state, enlev);
    ASSERT_TRUE(trans.create("trans.dat"));
    writeTrans(s.state, trans);
    ASSERT_TRUE(s.state.params.confJEFile.create("levels.cje"));
    // This call comes last because it reorders state.levels itself; the numbers it prints, here 4
    // 3 2 1, are the positions from before that sort, which tie its lines to the other two files.
    writeConfJE(s.state);
    if (!naming) {
      EXPECT_EQ(readFile("enlev.dat"), harness::crlf(enlevNumbers));
      EXPECT_EQ(readFile("trans.dat"), harness::crlf(transNumbers));
    }
    EXPECT_EQ(readFile("levels.cje"), harness::crlf(naming ? confNames : confNumbers)) << naming;
  }
}

TEST_F(ExportTest, ConfJEOrderOfNumberTexts) {
  // Slots 2, 10, 60 and 50 are -2, -10, 41 and -50; as texts -10 < -2 < -50
  // < 41. Within one configuration 2J+1 decides, then the lower energy.
  State state;
  for (int slot : {2, 10, 60, 50}) state.configTable.slots[slot] = "x    ";
  const LevelId s60 = addLevel(state, {-1, 9.0f, 1, 60, "ABCDE"});
  // This level has the lowest energy of slot 2 but the largest 2J+1, so it must come last of the
  // three. The next two would change places if calcEnergy (2.0 and 2.5) were compared instead of
  // the experimental 3.0.
  const LevelId s2hiJ = addLevel(state, {-1, 1.0f, 4, 2, "ABCDE"});
  const LevelId s2hiE = addLevel(state, {3.0f, 2.0f, 2, 2, "ABCDE"});  // levelEnergy 3
  const LevelId s2loE = addLevel(state, {-1, 2.5f, 2, 2, "ABCDE"});    // levelEnergy 2.5
  const LevelId s10 = addLevel(state, {-1, 8.0f, 1, 10, "ABCDE"});
  const LevelId s50 = addLevel(state, {-1, 7.0f, 1, 50, "ABCDE"});
  ASSERT_TRUE(state.params.confJEFile.create("cje"));
  writeConfJE(state);
  EXPECT_EQ(state.levels, (std::vector<LevelId>{s10, s2loE, s2hiE, s2hiJ, s50, s60}));
}

TEST_F(ExportTest, MetaReportLevelsAndHeaders) {
  Sample s;
  // The report also writes the column header to the reduced list, so that file must be open
  // beforehand, and it is closed before reading so that buffered text reaches the disk.
  ASSERT_TRUE(s.state.params.reducedFile.create("reduced.lst"));
  writeMetaReport(s.state);
  s.state.params.reducedFile.close();
  // 0.1 as a 32-bit float is 0.100000001..., so 1.0E-0001; only m (position
  // 3) has a lifetime above it.
  EXPECT_EQ(readFile("meta"), harness::crlf("Metastable levels: LFT>= 1.0E-0001\n"
                                            "  3    5125.000 *  J= 2.5 /-2 (2D) 3D /   M 1.0E+0000\n"
                                            "\n"
                                            "Transitions down from metasteble levels: gA is multiplied by 10\n"
                                            "                                                       "
                                            "Lambda (A) gA*10 (s-1)\n"));
  EXPECT_EQ(readFile("reduced.lst"),
            harness::crlf("          1st level                   2nd level         LAMBDA(A) GA(SEC-1)\n"));
}

TEST_F(ExportTest, MetaFactorRoundsHalfToEven) {
  // 2.5 and 3.5 are exact ties and go to the even neighbours 2 and 4; rounding half up would give
  // 3 for the first. The line end in the searched text makes sure that no further digits follow
  // the factor.
  for (auto [scaling, factor] : {std::pair{2.5f, "2"}, std::pair{3.5f, "4"}, std::pair{10.4f, "10"}}) {
    Sample s;
    s.state.params.metastableScaling = scaling;
    ASSERT_TRUE(s.state.params.reducedFile.create("reduced.lst"));
    writeMetaReport(s.state);
    s.state.params.reducedFile.close();
    const std::string meta = readFile("meta");
    EXPECT_NE(meta.find(std::string("multiplied by ") + factor + "\r\n"), std::string::npos) << scaling;
    EXPECT_NE(meta.find(std::string("gA*") + factor + " (s-1)\r\n"), std::string::npos) << scaling;
  }
}

}  // namespace
