// lineprep's records and the values its stages share.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/textfile.h"

namespace lineprep {

using LevelId = uint32_t;       // index into State::levelStore
using TransitionId = uint32_t;  // index into State::transitionStore
constexpr LevelId kNoLevel = UINT32_MAX;

struct Transition {
  float strength = 0.0f;  // gA until the reduction, then the intensity (or 0.0)
  bool doubtful = false;
  LevelId upper = kNoLevel;
  LevelId lower = kNoLevel;
  bool destroyed = false;  // its upper level was removed
  bool reduced = false;    // stands in reducedTransitions (at most once)
};

struct Level {
  int32_t number = 0;
  float expEnergy = 0.0f;
  float calcEnergy = 0.0f;
  long double lifetime = 0.0L;
  std::vector<TransitionId> transitions;  // owned, in the order found
  int configIndex = 0;                    // slot 1..100 of configTable
  std::string term;                       // at most 5 characters
  int twoJPlusOne = 0;                    // 2J+1, kept whole
  bool removed = false;
};

// 100 slots, 1 to 50 for the first group (given out upwards) and 51 to 100
// for the second (downwards). A slot is empty or holds a name (which may be
// the empty text).
struct ConfigTable {
  std::array<std::optional<std::string>, 101> slots;  // index 0 unused
};

struct Parameters {
  common::TextReader transitionsFile;
  common::TextReader levelsFile;
  common::TextWriter reducedFile;
  std::string reducedFileName;
  float minGA = 0.0f;
  float minIntensity = 0.0f;
  float intensityScale = 0.0f;
  float metastableLifetime = 9e31f;
  float metastableScaling = 1.0f;
  uint8_t printSorting = 0;
  bool configNaming = false;
  float expUncertainty = 0.0f;
  float thUncertainty = 0.0f;
  bool removeUnconnected = false;
  bool hasConfJEFile = false;
  common::TextWriter confJEFile;
  std::string confJEFileName;
};

struct State {
  Parameters params;
  std::vector<Level> levelStore;             // every level ever created
  std::vector<Transition> transitionStore;   // every transition ever created
  std::vector<LevelId> levels;               // the level list, in list order
  ConfigTable configTable;
  std::vector<TransitionId> reducedTransitions;
  float maxGA = 0.0f;
  float minLifetime = 1e20f;
  int64_t metastableLevelCount = 0;
  int64_t metastableTransitionCount = 0;
  int64_t removedLevelCount = 0;
  // What connects the levels, for the removal of unconnected levels; by
  // LevelId. Counted on the way by the reduction (or else by the removal).
  struct Connections {
    bool counted = false;
    std::vector<uint8_t> pinned;     // owns a transition that keeps it
    std::vector<uint64_t> asLower;   // connections as a lower level
  } connections;

  Level& level(LevelId id) { return levelStore[id]; }
  const Level& level(LevelId id) const { return levelStore[id]; }
  Transition& transition(TransitionId id) { return transitionStore[id]; }
  const Transition& transition(TransitionId id) const { return transitionStore[id]; }
};

// The metastable tests. They differ on purpose, at the threshold and in the
// factor they ask for; each stage uses the one that is its own.
//
// Metastable scaling is asked for: a factor above 1.0. The count line of the
// statistics and the META report depend on it.
inline bool asksMetastableScaling(const Parameters& p) { return p.metastableScaling > 1.0f; }
// Marked "M" (reduced list, LINEMATCH level lines): the lifetime reaches
// the threshold and scaling is asked for.
inline bool marksMetastable(const Parameters& p, long double lifetime) {
  return lifetime >= static_cast<long double>(p.metastableLifetime) && asksMetastableScaling(p);
}
// Scaled in the reduction: the lifetime reaches the threshold and the
// factor differs from 1 by more than 0.01.
inline bool scalesMetastable(const Parameters& p, long double lifetime) {
  return std::fabs(static_cast<long double>(p.metastableScaling) - 1.0L) > 0.01L &&
         lifetime >= static_cast<long double>(p.metastableLifetime);
}
// Counted by the lifetime lines, listed in the META report, its lifetime
// shown in the level lines: the lifetime lies above the threshold.
inline bool exceedsMetastableLifetime(const Parameters& p, long double lifetime) {
  return lifetime > static_cast<long double>(p.metastableLifetime);
}

// The best known energy: expEnergy when it is at least 0, else calcEnergy.
inline float levelEnergy(const Level& level) {
  return level.expEnergy >= 0.0f ? level.expEnergy : level.calcEnergy;
}

}  // namespace lineprep
