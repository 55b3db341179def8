// The NEW and OLD TRANS files: the NEW file's transitions attached to their
// levels, then the OLD file's classifications and level marks merged in.
// Each file is read in blocks whose lines are decoded on the shared threads
// and merged in file order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/textfile.h"
#include "transmerge/firsttransition.h"
#include "transmerge/levels.h"

namespace transmerge {

enum class LineKind : uint8_t { Empty, Level, Transition, BadNumber };

// One line of the NEW TRANS file, decoded.
struct NewLine {
  int32_t number = 0;  // columns 2-6
  int32_t level = 0;   // the level of that new number, or kNoLevel (looked up for the block)
  float strength = 0;  // columns 7-12 as stored; INF when storing faults
  LineKind kind = LineKind::Empty;
  bool strengthOk = false;
};

// One line of the OLD TRANS file, decoded.
struct OldLine {
  enum Flag : uint8_t {
    kMarked = 1,      // level line: "*" in column 44
    kClassified = 2,  // transition: a classification value not beginning with 0
    kValueOk = 4,     // classification value 1 read
    kFieldsOk = 8,    // all three classification fields read
  };
  int32_t number = 0;  // columns 2-6
  int32_t level = 0;   // the level of that old number, or kNoLevel (looked up for the block)
  int32_t idNumber1 = 0;
  int32_t idNumber2 = 0;
  float idValue1 = 0;  // as stored; INF when storing faults
  // Transition under a level line of the same block: the first of that
  // level's NEW transitions with this lower level (FirstTransition::amongNew).
  int32_t amongNew = FirstTransition::kNotSearched;
  LineKind kind = LineKind::Empty;
  uint8_t flags = 0;
  bool has(Flag flag) const { return (flags & flag) != 0; }
};

// Decoding of single lines, and then of the lines of a block together, on
// any thread: no fault, no console. The block's step looks the levels up
// in the store (whose table is complete); for the OLD file it also searches
// the NEW transitions of the lines that follow a level line of the block.
NewLine decodeNewLine(std::string_view line);
OldLine decodeOldLine(std::string_view line);
void finishNewBlock(std::vector<NewLine>& lines, const LevelStore& store);
void finishOldBlock(std::vector<OldLine>& lines, const LevelStore& store);

// Attaches the NEW file's transitions to their levels; a read error of the
// file is reported after the lines read before it.
void readNewTrans(LevelStore& store, common::TextReader& file);
// Copies the OLD file's classifications and level marks, adding the
// transitions classified in the OLD file only.
void readOldTrans(LevelStore& store, common::TextReader& file);

}  // namespace transmerge
