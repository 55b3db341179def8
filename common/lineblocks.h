// The lines of a large text file, a block at a time.
//
// The bytes are read in large pieces and cut into lines by the rules of
// TextReader::readLine (CR ends a line and one LF after it is skipped, LF in
// a file without any CR, Ctrl-Z ends the data, at most `capacity`
// characters kept), the lines being views into the block. A block ends with
// its last whole line; a line is whole only once the byte after its CR is
// known, so a failed read never passes a line that readLine would not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "common/textfile.h"

namespace common {

class LineBlocks {
 public:
  static constexpr std::size_t kDefaultBlock = std::size_t{2} << 20;

  LineBlocks(TextReader& file, std::size_t blockBytes = kDefaultBlock, int capacity = kTextCapacity);

  // The next lines (views valid until the call after the next one, so that
  // one block can be examined while the next is read); false, with `lines`
  // empty, once no line remains: at the end of the data, at a Ctrl-Z, or
  // after a failed read (then file.readFailed() is true).
  bool next(std::vector<std::string_view>& lines);

  // Bytes read from the file so far.
  uint64_t position() const { return file_.position(); }

 private:
  void cutLines(std::size_t from, std::size_t end, bool atEnd, std::vector<std::string_view>& lines);
  void finishCarried(std::vector<std::string_view>& lines, std::size_t& from, std::size_t end, bool atEnd);
  TextReader& file_;
  std::size_t blockBytes_;
  std::size_t capacity_;
  std::vector<char> blocks_[2];  // used in turn
  std::vector<char>* block_ = &blocks_[0];
  // A line that runs on past the block: its kept characters and whether
  // its CR has been seen (the next byte decides on the LF).
  std::string carried_;
  bool carrying_ = false;
  bool carriedCR_ = false;
  std::string finished_[2];  // the carried line once whole, with its block
  std::string* finishedLine_ = &finished_[0];
  int turn_ = 0;
  bool done_ = false;
};

}  // namespace common
