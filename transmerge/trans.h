// The NEW and OLD TRANS files: read in full as soon as they are opened (so
// that an output file of the same name cannot empty them first), then merged
// into the level store once the levels table is known.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/textfile.h"
#include "transmerge/levels.h"

namespace transmerge {

enum class LineKind : uint8_t { Level, Transition, BadNumber };

// One non-empty line of the NEW TRANS file, decoded.
struct NewLine {
  int32_t number = 0;  // columns 2-6
  float strength = 0;  // columns 7-12 as stored; INF when storing faults
  LineKind kind = LineKind::BadNumber;
  bool strengthOk = false;
};

// One non-empty line of the OLD TRANS file, decoded.
struct OldLine {
  enum Flag : uint8_t {
    kMarked = 1,      // level line: "*" in column 44
    kClassified = 2,  // transition: a classification value not beginning with 0
    kValueOk = 4,     // classification value 1 read
    kFieldsOk = 8,    // all three classification fields read
  };
  int32_t number = 0;  // columns 2-6
  int32_t idNumber1 = 0;
  int32_t idNumber2 = 0;
  float idValue1 = 0;  // as stored; INF when storing faults
  LineKind kind = LineKind::BadNumber;
  uint8_t flags = 0;
  bool has(Flag flag) const { return (flags & flag) != 0; }
};

// Records kept in fixed blocks, so that a long file never needs one large
// block nor a copy when the list grows, and can be released as it is used.
template <class T>
class BlockList {
 public:
  void push_back(const T& item) {
    if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<T[]>(kBlock));
    blocks_.back()[size_ % kBlock] = item;
    ++size_;
  }
  std::size_t size() const { return size_; }
  // visit(index, item) for every item in order.
  template <class Visit>
  void forEach(Visit visit) const {
    for (std::size_t i = 0; i < size_; ++i) visit(i, blocks_[i / kBlock][i % kBlock]);
  }
  // The same, releasing each block once it has been visited.
  template <class Visit>
  void drain(Visit visit) {
    for (std::size_t i = 0; i < size_; ++i) {
      visit(i, blocks_[i / kBlock][i % kBlock]);
      if ((i + 1) % kBlock == 0) blocks_[i / kBlock].reset();
    }
    blocks_.clear();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 14;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

// The decoded lines of a TRANS file. Line numbers are kept only for the
// lines whose values fault when they are stored: the fault names them.
template <class Line>
struct TransFile {
  BlockList<Line> lines;
  std::vector<std::pair<std::size_t, int32_t>> faultingLines;  // record index, line number
  bool readFailed = false;  // a read error came after the lines kept
  int32_t lineNumberOf(std::size_t index) const;
};

using NewTransFile = TransFile<NewLine>;
using OldTransFile = TransFile<OldLine>;

// Reads the whole file. A read error is kept, to be reported at its stage.
NewTransFile loadNewTrans(common::TextReader& file);
OldTransFile loadOldTrans(common::TextReader& file);

// Decoding of single lines (empty lines are not passed here).
NewLine decodeNewLine(std::string_view line);
OldLine decodeOldLine(std::string_view line);

// Attaches the NEW file's transitions to their levels; uses up the lines.
void mergeNewTrans(LevelStore& store, NewTransFile& file);
// Copies the OLD file's classifications and level marks; uses up the lines.
void mergeOldTrans(LevelStore& store, OldTransFile& file);

}  // namespace transmerge
