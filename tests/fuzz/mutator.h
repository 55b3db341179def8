// Damages a text file the way a bad disk, a bad editor or a bad program
// would: flipped and stray bytes, lost and doubled lines, cut files, foreign
// line ends, Ctrl-Z, overlong lines, long digit runs and extreme numbers.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace fuzz {

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : random_(seed) {}

  // One to four damages applied to `text`.
  std::string mutate(std::string text);

 private:
  void applyOne(std::string& text);
  std::size_t position(const std::string& text);   // 0 .. size
  std::size_t lineStart(const std::string& text);  // start of a random line
  std::size_t below(std::size_t n);                // 0 .. n-1 (0 when n is 0)
  std::string digits(std::size_t count);
  std::mt19937_64 random_;
};

}  // namespace fuzz
