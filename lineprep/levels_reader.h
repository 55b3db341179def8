// The levels listing: configuration names, J values, the level list and its
// order.
#pragma once

#include <string>
#include <string_view>

#include "lineprep/model.h"

namespace lineprep {

// Trailing blanks go; a text longer than 5 loses every blank and keeps its
// first 5 characters; a shorter non-empty one is filled with blanks to 5.
std::string normaliseConfigName(std::string_view text);

// First slot (1..100) holding exactly `name`, or -1.
int findConfig(const ConfigTable& table, std::string_view name);

// 2J+1 of a J text, rounded to the nearest integer. Leading blanks of the
// text are removed and a "0" is put before a leading "." (the caller writes
// the changed text out later). False when the text does not read.
bool parseTwoJPlusOne(std::string& jText, int& twoJPlusOne);

// Reads the first and the third block of level lines ("J=") into levels and
// configTable. Stops the run on a format error or a 51st name in a group.
void readLevels(State& state, common::TextReader& file);

// Sorts the level list by decreasing calcEnergy.
void sortLevels(State& state);

}  // namespace lineprep
