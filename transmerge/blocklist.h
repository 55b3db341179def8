// A list of records kept in fixed blocks: a long list never needs one large
// block, nor a copy of what it holds when it grows.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace transmerge {

template <class T>
class BlockList {
 public:
  void push_back(const T& item) {
    if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<T[]>(kBlock));
    blocks_.back()[size_ % kBlock] = item;
    ++size_;
  }
  // Default records up to `count` (the list grows only).
  void resize(std::size_t count) {
    while (blocks_.size() * kBlock < count) blocks_.push_back(std::make_unique<T[]>(kBlock));
    if (count > size_) size_ = count;
  }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  void swap(BlockList& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(size_, other.size_);
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 14;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace transmerge
