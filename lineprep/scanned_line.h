// What the transitions scan needs to know of one line of the listing, found
// without any state of the scan: which texts the line holds and, for a
// transition line, its numeric fields as read. Lines are examined in
// parallel; the scan then acts on the results in file order.
#pragma once

#include <cstdint>
#include <string_view>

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

  // Transition lines without "* * *": the designation of the other level.
  int16_t configNumber = 0;  // the number as read, 0 when it does not read
  uint64_t term = 0;         // packed (LevelIndex::packTerm)
  bool jOk = false;
  bool energyOk = false;
  long double j = 0;
  long double energy = 0;

  bool is(Kind kind) const { return (kinds & kind) != 0; }
};

// Examines one line (at most 255 characters).
ScannedLine scanLine(std::string_view line);

}  // namespace lineprep
