// The block line splitter gives the lines that readLine gives, wherever
// its blocks end: inside a CR LF pair, inside a long line, at a Ctrl-Z.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/ioerror.h"
#include "common/lineblocks.h"
#include "common/textfile.h"

namespace {

namespace fs = std::filesystem;

// The process id and the counter keep apart the fixtures of parallel test processes and of
// successive calls.
fs::path writeFixture(const std::string& bytes) {
  static int count = 0;
  const fs::path path = fs::temp_directory_path() / ("lineblocks-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(count++));
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<std::string> byReadLine(const fs::path& path) {
  common::TextReader file;
  EXPECT_TRUE(file.open(path.string()));
  std::vector<std::string> lines;
  while (!file.atEnd()) lines.push_back(file.readLine());
  // The pending I/O error outlives the reader; cleared here, one left by these reads cannot show
  // up in what runs next.
  common::clearIoError();
  return lines;
}

std::vector<std::string> byBlocks(const fs::path& path, std::size_t blockBytes, bool wideSteps) {
  common::TextReader file;
  EXPECT_TRUE(file.open(path.string()));
  common::LineBlocks blocks(file, blockBytes);
  blocks.useWideSteps(wideSteps);
  std::vector<std::string> lines;
  std::vector<std::string_view> block, previous;
  std::vector<std::string> previousCopy;
  while (blocks.next(block)) {
    // A block without lines must not be handed out, even when blocks of one byte end many times
    // inside a 300-character line.
    EXPECT_FALSE(block.empty());
    // The lines of the block before stay valid one call longer.
    for (std::size_t i = 0; i < previous.size(); ++i) EXPECT_EQ(previous[i], previousCopy[i]);
    // Copied before the swap: `previous` then holds views of this block, and after the following
    // next() they must still read like the copies.
    previousCopy.assign(block.begin(), block.end());
    for (std::string_view line : block) lines.emplace_back(line);
    previous.swap(block);
  }
  EXPECT_FALSE(file.readFailed());
  return lines;
}

// The pieces taken a few ahead of their cutting, as a pipeline takes them.
std::vector<std::string> byPiecesAhead(const fs::path& path, std::size_t blockBytes, bool wideSteps) {
  constexpr int kAhead = 3;
  common::TextReader file;
  EXPECT_TRUE(file.open(path.string()));
  common::LineBlocks blocks(file, blockBytes, common::kTextCapacity, kAhead + 1);
  blocks.useWideSteps(wideSteps);
  std::vector<std::string> lines;
  std::deque<common::LineBlocks::Piece> taken;
  std::vector<std::string_view> block;
  // With five pieces the order is take 1, 2, 3, cut 1, take 4, cut 2, take 5, cut 3, a refused
  // take, cut 4, cut 5. The queue size is tested before take(), so no piece is taken and then
  // dropped.
  for (bool more = true;;) {
    common::LineBlocks::Piece piece;
    while (more && taken.size() < kAhead && (more = blocks.take(piece))) taken.push_back(piece);
    if (taken.empty()) break;
    blocks.cut(taken.front(), block);
    taken.pop_front();
    EXPECT_FALSE(block.empty());
    for (std::string_view line : block) lines.emplace_back(line);
  }
  EXPECT_FALSE(file.readFailed());
  return lines;
}

// A failed ASSERT returns from this function only: the caller goes on to its next text, and the
// fixture stays on disk.
void expectSameLines(const std::string& bytes, const std::string& what) {
  const fs::path path = writeFixture(bytes);
  const std::vector<std::string> expected = byReadLine(path);
  // Line ends looked for 64 bytes at a time (where the processor can) and
  // 16 at a time.
  for (const bool wide : {true, false}) {
    // Size 1 parts each CR LF pair, 63 to 65 lie around the wide step, 255 to 257 around the
    // longest line kept, and 1 << 20 holds any text used here in one block.
    for (std::size_t block : {1, 2, 3, 4, 5, 7, 16, 63, 64, 65, 255, 256, 257, 4096, 1 << 20}) {
      ASSERT_EQ(byBlocks(path, block, wide), expected) << what << ", blocks of " << block << ", wide " << wide;
      ASSERT_EQ(byPiecesAhead(path, block, wide), expected)
          << what << ", blocks of " << block << " cut after taking, wide " << wide;
    }
  }
  fs::remove(path);
}

TEST(LineBlocks, GiveTheLinesOfReadLineForEveryBlockSize) {
  const std::string longLine(300, 'x');
  // CR LF pairs on and around the edges of 64-byte steps.
  std::string aroundSteps;
  // Counted from the start of the text, the first CR LF lies at offsets 62 and 63, the end of a
  // step, and the second at 127 and 128, across an edge.
  for (const std::size_t length : {62, 63, 64, 65, 126, 127, 0, 1}) aroundSteps += std::string(length, 'y') + "\r\n";
  // Literals are split after \x1a where a hex digit follows, since "\x1ac" would be read as one
  // longer escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "empty file"},
      {"a\r\nb\r\nc\r\n", "CR LF"},
      {"a\rb\rc", "CR only, last line without an end"},
      {"a\nb\n\nc", "no CR at all: LF ends lines"},
      {"a\nb\r\nc\n", "one CR: LF is an ordinary character"},
      {"a\r\n\nb\r\r\n", "an LF after the skipped one, empty lines"},
      {"\r", "one empty line"},
      {longLine + "\r\n" + longLine + "y\r\nz\r\n", "lines beyond 255 characters"},
      {longLine + "\x1a" + "after\r\n", "Ctrl-Z in the skipped part of a long line"},
      {"a\r\nb\x1a" "c\r\nd\r\n", "Ctrl-Z inside a line"},
      {"a\r\n\x1a" "b\r\n", "Ctrl-Z at the start of a line"},
      {"a\r\x1a\nb\r\n", "Ctrl-Z right after a CR"},
      {"\x1a", "Ctrl-Z alone"},
      {"a\n\x1a\nb", "Ctrl-Z in a file without CR"},
      {aroundSteps, "line ends at the edges of 64-byte steps"},
      {aroundSteps + "z\x1a" + aroundSteps, "Ctrl-Z after many whole lines"},
  };
  for (const auto& [bytes, what] : cases) expectSameLines(bytes, what);
}

TEST(LineBlocks, RandomTextsOfLineEndsAndControlCharacters) {
  // The fixed seed gives the same 300 texts in each run, so the number in a failure message leads
  // back to its text.
  std::mt19937 random(3);
  const char alphabet[] = {'a', ' ', '\r', '\n', '\r', '\n', 'b', 'c'};
  for (int i = 0; i < 300; ++i) {
    std::string bytes;
    const int length = static_cast<int>(random() % 700);
    for (int k = 0; k < length; ++k) {
      if (random() % 40 == 0) {
        // 0 to 399 characters, so some runs pass the 255 that a line keeps.
        bytes.append(random() % 400, 'L');  // sometimes a long run
      } else {
        bytes += alphabet[random() % sizeof alphabet];
      }
    }
    // An empty text is passed over, because a remainder by size 0 is undefined.
    if (i % 5 == 0 && !bytes.empty()) bytes.insert(random() % bytes.size(), 1, '\x1a');
    // With each CR gone, LF alone ends the lines of every seventh text.
    if (i % 7 == 0) bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    expectSameLines(bytes, "random text " + std::to_string(i));
  }
}

}  // namespace
