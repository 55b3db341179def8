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

  // The views of a block stay valid for the `ring` - 1 calls of next() (or take())
  // after the one that gave them (at least one), so that blocks can be
  // examined while the following ones are read.
  LineBlocks(TextReader& file, std::size_t blockBytes = kDefaultBlock, int capacity = kTextCapacity, int ring = 2);

  // The next lines (views valid as the constructor says); false, with `lines`
  // empty, once no line remains: at the end of the data, at a Ctrl-Z, or
  // after a failed read (then file.readFailed() is true).
  bool next(std::vector<std::string_view>& lines);

  // The same in two steps, so that the cutting into lines can run beside
  // the reading: take() reads the next block and finds where its last
  // whole line ends (in order, one call at a time); cut() then gives the
  // lines of that piece, on any thread, while its views are valid.
  struct Piece {
    const char* data = nullptr;
    std::size_t from = 0, stop = 0;  // the lines of data[from, stop)
    std::size_t end = 0;             // bytes in the block
    const std::string* first = nullptr;  // the line carried over from the block before, once whole
    char ending = '\r';                  // the byte that ends a line
  };
  bool take(Piece& piece);
  void cut(const Piece& piece, std::vector<std::string_view>& lines) const;

  // cut() looks for line ends 64 bytes at a time where the processor has
  // AVX2, else 16 at a time; false keeps it to the narrower steps.
  void useWideSteps(bool wide) { wideSteps_ = wide && wideStepsAvailable(); }

  // Bytes read from the file so far.
  uint64_t position() const { return file_.position(); }

 private:
  std::size_t endOfWholeLines(std::size_t from, std::size_t end, bool atEnd);
  void finishCarried(Piece& piece, std::size_t& from, std::size_t end, bool atEnd);
  char lineEnd() const;
  static bool wideStepsAvailable();
  TextReader& file_;
  std::size_t blockBytes_;
  std::size_t capacity_;
  std::vector<std::vector<char>> blocks_;  // used in turn
  std::vector<char>* block_ = nullptr;
  std::size_t ctrlZAt_ = 0;  // the block's first Ctrl-Z; its end when it has none
  // A line that runs on past the block: its kept characters and whether
  // its CR has been seen (the next byte decides on the LF).
  std::string carried_;
  bool carrying_ = false;
  bool carriedCR_ = false;
  std::vector<std::string> finished_;  // the carried line once whole, with its block
  std::string* finishedLine_ = nullptr;
  std::size_t turn_ = 0;
  bool done_ = false;
  bool wideSteps_ = wideStepsAvailable();
};

}  // namespace common
