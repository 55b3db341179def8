// Builders of combined levels table lines for the transmerge tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace tablelines {

// One half of a combined levels table line, in the CONF-J-E layout: number
// in 1-5, energy in 6-17, J in 18-21, a blank, the designation from 23.
inline std::string side(const std::string& number, const std::string& energy, const std::string& j,
                        const std::string& designation) {
  EXPECT_EQ(number.size(), 5u);
  EXPECT_EQ(energy.size(), 12u);
  EXPECT_EQ(j.size(), 4u);
  return number + energy + j + " " + designation;
}

// New side in columns 1-33, old side from column 41.
inline std::string tableLine(const std::string& newSide, const std::string& oldSide) {
  std::string line = newSide;
  line.resize(40, ' ');
  return line + oldSide;
}

// The lines with CR LF line ends.
inline std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\n";
  return harness::crlf(text);
}

// A small merge: two levels; the OLD file classifies the transition 2 -> 1
// and marks level 1, so the merged file differs from both inputs.
inline const std::string kSmallTable = lines({
    tableLine(side("    1", "       0.000", " 0.5", "3d4s2 a2D  "), side("    1", "       0.000", " 0.5", "3d4s2 a2D  ")),
    tableLine(side("    2", "    1500.250", " 1.5", "3d4s2 a2D  "), side("    2", "    1510.000", " 1.5", "3d4s2 a2D  ")),
});
inline const std::string kSmallNew = lines({
    "$    1    J= 0.5  3d4s2 a2D          0.000   ",
    "$    2    J= 1.5  3d4s2 a2D       1500.250   ",
    "+    1    25       0.000          0.000     0        .000       .000     0   ",
});
inline const std::string kSmallOld = lines({
    "$    1    J= 0.5  3d4s2 a2D          0.000 * ",
    "$    2    J= 1.5  3d4s2 a2D       1510.000 ",
    "+    1    25       0.000 *        0.000    17      12.500       .000     4   ",
});

}  // namespace tablelines
