// The lines of an input file, decoded on the shared threads and used in
// file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/lineblocks.h"
#include "common/ordered_pipeline.h"
#include "common/progress.h"
#include "common/textfile.h"
#include "common/workers.h"

namespace transmerge {

// Input files are read in blocks of this size.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

// A block's decoded lines taken as they are.
struct KeepDecoded {
  template <class Lines>
  void operator()(Lines&) const {}
};

// Reads `file` to its end (or to a failed read, which file.readFailed()
// then tells) in blocks. decode(text) runs for each line of a block on any
// thread, beside the reading of the next blocks, and then finish(decoded)
// on the block's decoded lines; neither may fault nor write to the
// console. use(decoded, text, lineNumber) then runs on this thread for
// every line in file order (line numbers from 1, empty lines counted), and
// may end the run.
template <class Decode, class Use, class Finish = KeepDecoded>
void forEachDecodedLine(common::TextReader& file, std::string_view stage, Decode decode, Use use,
                        Finish finish = {}) {
  using Line = decltype(decode(std::string_view()));
  struct Block {
    common::LineBlocks::Piece piece;  // the bytes as read, cut into `lines` beside the reading
    std::vector<std::string_view> lines;
    std::vector<Line> decoded;
    uint64_t position = 0;  // bytes read after the block
  };
  common::WorkerPool& pool = common::sharedPool();
  // A block for each thread to decode, and two for the reading and the use.
  const std::size_t window = pool.threads() + 2;
  // A block's views stay valid while the block is in the pipeline's hands.
  common::LineBlocks blocks(file, common::readBlockBytes(kBlockBytes), common::kTextCapacity,
                            static_cast<int>(window));
  common::OrderedPipeline<Block> pipeline(pool, window);
  int32_t lineNumber = 0;
  common::progressBegin(stage, file.size());
  pipeline.run(
      [&](std::size_t, Block& block) {
        const bool any = blocks.take(block.piece);
        block.position = blocks.position();
        return any;
      },
      [&](std::size_t, Block& block) {
        blocks.cut(block.piece, block.lines);
        block.decoded.resize(block.lines.size());
        for (std::size_t i = 0; i < block.lines.size(); ++i) block.decoded[i] = decode(block.lines[i]);
        finish(block.decoded);
      },
      [&](std::size_t, Block& block) {
        for (std::size_t i = 0; i < block.lines.size(); ++i) use(block.decoded[i], block.lines[i], ++lineNumber);
        common::progressUpdate(block.position);
        return true;
      });
  common::progressEnd();
}

}  // namespace transmerge
