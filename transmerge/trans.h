// The NEW and OLD TRANS files: read in full as soon as they are opened (so
// that an output file of the same name cannot empty them first), then merged
// into the level store once the levels table is known.
#pragma once

#include <cstdint>
#include <vector>

#include "common/textfile.h"
#include "transmerge/levels.h"

namespace transmerge {

enum class LineKind : uint8_t { Level, Transition, BadNumber };

// One non-empty line of the NEW TRANS file, decoded.
struct NewLine {
  int32_t lineNumber = 0;
  int32_t number = 0;  // columns 2-6
  LineKind kind = LineKind::BadNumber;
  bool strengthOk = false;
  long double strength = 0;  // columns 7-12
};

// One non-empty line of the OLD TRANS file, decoded.
struct OldLine {
  int32_t lineNumber = 0;
  int32_t number = 0;  // columns 2-6
  LineKind kind = LineKind::BadNumber;
  bool marked = false;      // level line: "*" in column 44
  bool classified = false;  // transition: a classification value not beginning with 0
  bool valueOk = false;     // classification value 1 read
  bool fieldsOk = false;    // all three classification fields read
  int32_t idNumber1 = 0;
  int32_t idNumber2 = 0;
  long double idValue1 = 0;
};

struct NewTransFile {
  std::vector<NewLine> lines;
  bool readFailed = false;  // a read error came after the lines kept
};

struct OldTransFile {
  std::vector<OldLine> lines;
  bool readFailed = false;
};

// Reads the whole file. A read error is kept, to be reported at its stage.
NewTransFile loadNewTrans(common::TextReader& file);
OldTransFile loadOldTrans(common::TextReader& file);

// Decoding of single lines (empty lines are not passed here).
NewLine decodeNewLine(const std::string& line);
OldLine decodeOldLine(const std::string& line);

// Attaches the NEW file's transitions to their levels.
void mergeNewTrans(LevelStore& store, const NewTransFile& file);
// Copies the OLD file's classifications and level marks.
void mergeOldTrans(LevelStore& store, const OldTransFile& file);

}  // namespace transmerge
