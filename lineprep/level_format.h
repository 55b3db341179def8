// Level fields shared by ENLEV.DAT, TRANS.DAT, META and the CONF-J-E file.
#pragma once

#include <string>

#include "lineprep/model.h"

namespace lineprep {

// The configuration number of a slot: -k for slots 1 to 50, 101 - k above.
int configNumber(int slot);

// J = (2J+1 - 1) / 2 as a real of width 4 with 1 decimal.
std::string formatJ(const Level& level);

// The long level line of ENLEV.DAT (number, energies, uncertainty, marks,
// designation, and the lifetime when above the metastable threshold).
std::string longLevelLine(const State& state, const Level& level);

// The short level line of the META report, numbered `number`.
std::string shortLevelLine(const State& state, const Level& level, long long number);

// TRANS.DAT lists a transition whose strength is at least 1e-10 (those the
// reduction set to 0 are left out).
inline bool writtenToTrans(const Transition& transition) {
  return static_cast<long double>(transition.strength) >= 1e-10L;
}

}  // namespace lineprep
