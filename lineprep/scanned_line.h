// What the transitions scan needs to know of one line of the listing, found
// without any state of the scan: which texts the line holds and, for a
// transition line, its numeric fields as read. Lines are examined in
// parallel; the scan then acts on the results in file order.
#pragma once

#include <cstdint>
#include <string_view>

#include "lineprep/model.h"

namespace lineprep {

struct ScannedLine {
  enum Kind : uint16_t {
    kEnergiesInUnits = 1 << 0,  // "ENERGIES IN UNITS": the configuration table section
    kDashes = 1 << 1,           // "---": a row of that table
    kLambda = 1 << 2,           // "LAMBDA": the table of transitions begins
    kStars = 1 << 3,            // "* * *": a designation line
    kTransition = 1 << 4,       // "E+" and none of "SUMF", "GAMIN", "GM*", "GA="
    kSumfi = 1 << 5,            // "SUMFI": a lifetime line
  };
  std::string_view text;
  uint16_t kinds = 0;

  // Transition lines only: gA and the number after it (that one read only
  // when gA reads), as parsed.
  bool gaOk = false;
  bool afterOk = false;
  long double gA = 0;
  long double after = 0;

  // The designation the line gives, read at its fixed columns: of a line
  // with "* * *", its level; of a transition line without, the other level.
  int star = 0;                 // column of the first "* * *", 0 when none
  std::string_view configName;  // "* * *": the configuration name as cut
  int16_t configNumber = 0;     // otherwise: the number as read, 0 when it does not read
  char termText[5] = {};        // the term, `termLength` characters
  uint8_t termLength = 0;
  uint64_t term = 0;            // the same packed (LevelIndex::packTerm)
  std::string_view jText;       // J as cut
  bool jOk = false;
  bool energyOk = false;
  long double j = 0;
  long double energy = 0;

  // Transition lines without "* * *": the other level looked up ahead for
  // either group of the level before (0: the second, 1: the first), with
  // the level index of `indexVersion`; `looked` false when not done.
  bool looked = false;
  uint32_t indexVersion = 0;
  LevelId candidate[2] = {kNoLevel, kNoLevel};
  float candidateEnergy[2] = {0, 0};

  std::string_view termView() const { return std::string_view(termText, termLength); }
  bool is(Kind kind) const { return (kinds & kind) != 0; }
};

// Examines one line (at most 255 characters).
ScannedLine scanLine(std::string_view line);

}  // namespace lineprep
