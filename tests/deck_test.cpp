// The ING11 and PARVALS line rules and the replacement of ING11.
#include "common/deck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace common::deck;

// A line with `c` in column `col`, padded with blanks to `length`.
std::string lineWith(int length, std::initializer_list<std::pair<int, char>> marks) {
  // Parentheses are needed: with braces the two values would become a list of two characters.
  std::string line(length, ' ');
  // Columns count from 1 as in the deck format, string positions from 0. A column must lie between
  // 1 and `length`.
  for (auto [col, c] : marks) line[col - 1] = c;
  return line;
}

TEST(DeckLines, KindsOfLines) {
  // The four flags are the expected answers of the four line tests, in the order in which they are
  // called below.
  struct Case {
    std::string line;
    bool parameter, configuration, unmarked, headEnd;
  };
  // In these rows a parameter line has H or h in column 71 and at least 72 characters. A
  // configuration line also has no "-" in column 10, and an unmarked one no "/" in column 55. The
  // end of the deck head needs only the letter, so 71 characters are enough for it.
  const Case cases[] = {
      {lineWith(72, {{71, 'H'}}), true, true, true, true},
      {lineWith(71, {{71, 'H'}}), false, false, false, true},  // one short
      {lineWith(80, {{71, 'H'}, {10, '-'}}), true, false, false, true},
      {lineWith(72, {{71, 'H'}, {55, '/'}}), true, true, false, true},
      // Today's marker, "hf" or "hr": the same kinds of lines.
      {lineWith(72, {{71, 'h'}}), true, true, true, true},
      {lineWith(80, {{71, 'h'}, {72, 'f'}}), true, true, true, true},
      {lineWith(71, {{71, 'h'}}), false, false, false, true},
      {lineWith(80, {{71, 'h'}, {72, 'r'}, {10, '-'}}), true, false, false, true},
      {lineWith(80, {{71, 'h'}, {55, '/'}, {60, '/'}}), true, true, false, true},
      {lineWith(72, {{71, 'f'}}), false, false, false, false},
      {lineWith(72, {{72, 'H'}}), false, false, false, false},
      {lineWith(72, {{70, 'h'}}), false, false, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(isParameterLine(c.line), c.parameter);
    EXPECT_EQ(isConfigurationLine(c.line), c.configuration);
    EXPECT_EQ(isUnmarkedConfigurationLine(c.line), c.unmarked);
    EXPECT_EQ(endsDeckHead(c.line), c.headEnd);
  }
}

TEST(DeckNumbers, Ing11KeepsTrailingBlanks) {
  // The fields by column: 5 in column 20, 3341020 right-aligned to column 30, 334102 in 32-37 with
  // blanks up to 40, and -0.5000 ending in column 49, the last one.
  const std::string line = "xxxxxxxxxxxxxxxxxx 5   3341020 334102     -0.5000";
  EXPECT_EQ(readDeckInteger(line, 19, 20).value, 5);
  EXPECT_TRUE(readDeckInteger(line, 19, 20).ok());
  EXPECT_EQ(readDeckReal(line, 21, 30).value, 3341020);
  // Left-aligned in 31-40: the trailing blanks spoil it.
  EXPECT_FALSE(readDeckReal(line, 31, 40).ok());
  EXPECT_FALSE(readDeckInteger(line, 31, 40).ok());
  EXPECT_NEAR(static_cast<double>(readDeckReal(line, 41, 49).value), -0.5, 1e-12);
  // Blank and missing columns do not read.
  EXPECT_FALSE(readDeckInteger("                    ", 19, 20).ok());
  // The line has five characters, so columns 21-30 do not exist; that must be reported as a failed
  // read.
  EXPECT_FALSE(readDeckReal("short", 21, 30).ok());
}

TEST(DeckNumbers, ParvalsTrimsAndDefaultsToZero) {
  struct Case {
    std::string line;
    int start, width;
    double value;
  };
  // The second number is a width here, whereas the ING11 readers take a last column. Start 3 and
  // width 9 cover columns 3-11 of 123456789012, which gives 345678901.
  const Case cases[] = {
      {"33.41021  ", 1, 10, 33.41021},  // left-aligned reads here
      {"  -0.5    ", 1, 10, -0.5},
      {"   1.5abc ", 1, 10, 0},         // does not read
      {"          ", 1, 10, 0},         // blanks only
      {"", 1, 10, 0},                   // beyond the end
      {"123456789012", 3, 9, 345678901},  // exactly the given columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_NEAR(readParvalsValue(c.line, c.start, c.width), c.value, 1e-9);
  }
}

// The whole phrase is needed, in capitals, but it may stand anywhere in the line and have text
// behind it.
TEST(DeckParvals, HeaderLines) {
  EXPECT_TRUE(isParvalsHeader("PARAMETER VALUES FOR RCG INPUT"));
  EXPECT_TRUE(isParvalsHeader("  1 PARAMETER VALUES FOR RCG INPUT (second)"));
  EXPECT_FALSE(isParvalsHeader("Parameter values for RCG input"));
  EXPECT_FALSE(isParvalsHeader("PARAMETER VALUES FOR"));
  EXPECT_FALSE(isParvalsHeader(""));
}

// Runs each replacement test in a directory of its own.
class DeckReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters inside this string, so it has to be writable and is turned
    // into a path only afterwards.
    std::string pattern = (fs::temp_directory_path() / "decktest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Remembered before the change, since TearDown needs the way back. The tests use plain file
    // names, which refer to the current directory of the whole process.
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so that the process does not stay in one that no
    // longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void put(const std::string& name, const std::string& text) {
    // The stream closes at the end of the statement, so the bytes are in the file when the next
    // step runs; binary mode keeps CR LF as given.
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string get(const std::string& name) {
    // A file that cannot be opened gives an empty string, which differs from every text these
    // tests expect.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static int entries() {
    int n = 0;
    // Counts each name once, so a subdirectory is one entry whatever it holds.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(".")) ++n;
    return n;
  }
  fs::path dir_, old_;
};

TEST_F(DeckReplace, NewDeckTakesItsPlaceAndOldBackupIsReplaced) {
  put("ing11", "old\r\n");
  put("tmp", "new\r\n");
  put("ing11.bak", "older\r\n");
  const DeckFiles files = deckFiles();
  EXPECT_TRUE(replaceIng11(files));
  EXPECT_EQ(get("ing11"), "new\r\n");
  EXPECT_EQ(get("ing11.bak"), "old\r\n");
  EXPECT_FALSE(fs::exists("tmp"));
  // Only the deck and its backup remain, so no helper file is left over.
  EXPECT_EQ(entries(), 2);
}

TEST_F(DeckReplace, SpellingsOfExistingFilesAreKept) {
  put("ING11", "old\r\n");
  put("Tmp", "new\r\n");
  put("ING11.BAK", "older\r\n");
  // Called after the files exist, because the names it returns follow the spellings found in the
  // directory.
  const DeckFiles files = deckFiles();
  EXPECT_EQ(files.ing11, "ING11");
  EXPECT_EQ(files.tmp, "Tmp");
  EXPECT_EQ(files.backup, "ING11.BAK");
  EXPECT_TRUE(replaceIng11(files));
  EXPECT_EQ(get("ING11"), "new\r\n");
  EXPECT_EQ(get("ING11.BAK"), "old\r\n");
  EXPECT_EQ(entries(), 2);
}

TEST_F(DeckReplace, BackupThatCannotBeReplacedLeavesTheOldDeck) {
  put("ing11", "old\r\n");
  put("tmp", "new\r\n");
  fs::create_directory("ing11.bak");
  // The file inside keeps the directory from being removed as an empty one, so the backup's name
  // cannot be freed that way.
  put("ing11.bak/x", "x");
  EXPECT_FALSE(replaceIng11(deckFiles()));
  EXPECT_EQ(get("ing11"), "old\r\n");
  EXPECT_EQ(get("tmp"), "new\r\n");
  EXPECT_EQ(get("ing11.bak/x"), "x");
}

TEST_F(DeckReplace, MissingNewDeckLeavesTheOldOne) {
  put("ing11", "old\r\n");
  const DeckFiles files = deckFiles();
  EXPECT_FALSE(replaceIng11(files));
  EXPECT_EQ(get("ing11"), "old\r\n");
  // One entry means that the old deck was not moved to a backup, nor copied to one, before the
  // missing file was noticed.
  EXPECT_EQ(entries(), 1);
}

TEST_F(DeckReplace, NewDeckThatCannotTakeTheNameRestoresTheOldOne) {
  put("ing11", "old\r\n");
  put("ing11.bak", "older\r\n");
  DeckFiles files = deckFiles();
  files.tmp = ".";  // syncs, but can never be renamed
  EXPECT_FALSE(replaceIng11(files));
  // By then the old deck had already become the backup; it has to come back under its own name
  // with its own bytes.
  EXPECT_EQ(get("ing11"), "old\r\n");
  EXPECT_EQ(entries(), 1);  // the old backup gave way to the deck, which went back
}

}  // namespace
