// The NEW and OLD TRANS files: read in full as soon as they are opened (so
// that an output file of the same name cannot empty them first), then merged
// into the level store once the levels table is known.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/textfile.h"
#include "transmerge/levels.h"

namespace transmerge {

enum class LineKind : uint8_t { Level, Transition, BadNumber };

// One non-empty line of the NEW TRANS file, decoded.
struct NewLine {
  int32_t lineNumber = 0;
  int32_t number = 0;  // columns 2-6
  float strength = 0;  // columns 7-12 as stored; INF when storing faults
  LineKind kind = LineKind::BadNumber;
  bool strengthOk = false;
};

// One non-empty line of the OLD TRANS file, decoded.
struct OldLine {
  int32_t lineNumber = 0;
  int32_t number = 0;  // columns 2-6
  int32_t idNumber1 = 0;
  int32_t idNumber2 = 0;
  float idValue1 = 0;  // as stored; INF when storing faults
  LineKind kind = LineKind::BadNumber;
  bool marked = false;      // level line: "*" in column 44
  bool classified = false;  // transition: a classification value not beginning with 0
  bool valueOk = false;     // classification value 1 read
  bool fieldsOk = false;    // all three classification fields read
};

// Records kept in fixed blocks, so that a long file never needs one large
// block nor a copy when the list grows.
template <class T>
class BlockList {
 public:
  void push_back(const T& item) {
    if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<T[]>(kBlock));
    blocks_.back()[size_ % kBlock] = item;
    ++size_;
  }
  std::size_t size() const { return size_; }
  template <class Visit>
  void forEach(Visit visit) const {
    for (std::size_t i = 0; i < size_; ++i) visit(blocks_[i / kBlock][i % kBlock]);
  }

 private:
  static constexpr std::size_t kBlock = 1 << 14;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

struct NewTransFile {
  BlockList<NewLine> lines;
  bool readFailed = false;  // a read error came after the lines kept
};

struct OldTransFile {
  BlockList<OldLine> lines;
  bool readFailed = false;
};

// Reads the whole file. A read error is kept, to be reported at its stage.
NewTransFile loadNewTrans(common::TextReader& file);
OldTransFile loadOldTrans(common::TextReader& file);

// Decoding of single lines (empty lines are not passed here).
NewLine decodeNewLine(std::string_view line);
OldLine decodeOldLine(std::string_view line);

// Attaches the NEW file's transitions to their levels.
void mergeNewTrans(LevelStore& store, const NewTransFile& file);
// Copies the OLD file's classifications and level marks.
void mergeOldTrans(LevelStore& store, const OldTransFile& file);

}  // namespace transmerge
