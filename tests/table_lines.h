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

}  // namespace tablelines
