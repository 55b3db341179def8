// What the transitions scan needs to know of one line of the listing, found
// without any state of the scan: which texts the line holds and, for a
// transition line, its numeric fields as read. Lines are examined in
// parallel; the scan then acts on the results in file order.
#pragma once

#include <cstdint>
#include <string>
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
  // A piece of the line: `length` characters from column `at` + 1 (a line
  // holds at most 255).
  struct Cut {
    uint8_t at = 0, length = 0;
    std::string_view of(std::string_view line) const { return line.substr(at, length); }
  };

  // Transition lines only: gA and the number after it (that one read only
  // when gA reads), as parsed; the number as it is stored into 32 bits.
  long double gA = 0;
  // The designation the line gives, read at its fixed columns: of a line
  // with "* * *", its level; of a transition line without, the other level.
  // Its energy as parsed; 2J+1 as J rounds (`twoJFaults` when that lies
  // outside the 32-bit range, the fault 207 of that line).
  long double energy = 0;
  std::string_view text;
  float after = 0;
  int32_t twoJPlusOne = 0;
  uint64_t term = 0;  // packed (LevelIndex::packTerm)

  uint16_t kinds = 0;
  int16_t configNumber = 0;  // without "* * *": the number as read, 0 when it does not read
  Cut configName;            // with "* * *": the configuration name as cut
  Cut jText;                 // J as cut
  uint8_t star = 0;          // column of the first "* * *", 0 when none
  bool gaOk = false;
  bool afterOk = false;
  bool jOk = false;
  bool twoJFaults = false;
  bool energyOk = false;

  // The term, from its packed form.
  std::string termText() const {
    std::string text(static_cast<std::size_t>((term >> 40) & 0xff), ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((term >> (8 * i)) & 0xff);
    return text;
  }
  bool is(Kind kind) const { return (kinds & kind) != 0; }
};

// Examines one line (at most 255 characters). The texts are searched 32
// bytes at a time where the processor has AVX2, unless `mayWiden` is false
// (for tests of the other way).
ScannedLine scanLine(std::string_view line, bool mayWiden = true);

}  // namespace lineprep
