// User-given names: the DOS spelling of a path, and the match of every
// component without regard to case over a tree of mixed-case directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/dosname.h"
#include "common/ioerror.h"
#include "common/textfile.h"

namespace fs = std::filesystem;

namespace {

TEST(UserPath, BackslashesAndDriveC) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"data\\sn7.lst", "data/sn7.lst"},
      {"a\\b/c", "a/b/c"},
      {"sn7.", "sn7."},  // a user's name keeps its trailing point
      {"c:\\data\\sn7.lst", "data/sn7.lst"},
      {"C:\\Data", "Data"},
      {"c:sn7.lst", "sn7.lst"},
      {"c:/x", "x"},
      {"c:\\", "."},
      {"c:", "."},
      {"d:\\x", "d:/x"},  // no other drive: "d:" stays a plain name
      {"\\tmp\\x", "/tmp/x"},
      {"/tmp/x", "/tmp/x"},
      {"..\\up\\.\\x", "../up/./x"},
      {"dir\\", "dir/"},
      {"", ""},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(common::userPath(given), expected) << given;
}

// Runs each test inside a scratch tree:
//   Data/Sn7.LST   Data/Deep/x.lst   MIX/f   Mix/g   Aa (a file)   aa/in
//   exact  EXACT   Link -> Data
class ResolveTest : public testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("dosname-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* name : {"Data/Sn7.LST", "Data/Deep/x.lst", "MIX/f", "Mix/g", "Aa", "aa/in", "exact", "EXACT"}) {
      fs::create_directories((dir_ / name).parent_path());
      std::ofstream(dir_ / name) << name;
    }
    fs::create_directory_symlink("Data", dir_ / "Link");
    fs::current_path(dir_);
    common::clearIoError();
  }
  void TearDown() override {
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
  }
  fs::path oldDir_, dir_;
};

TEST_F(ResolveTest, EveryComponentMatchesWithoutRegardToCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Data/Sn7.LST", "Data/Sn7.LST"},  // exact
      {"data/sn7.lst", "Data/Sn7.LST"},
      {"DATA/DEEP/X.LST", "Data/Deep/x.lst"},
      {"data/deep", "Data/Deep"},
      {"DATA/", "Data/"},
      {"./data/../DATA/sn7.lst", "./Data/../Data/Sn7.LST"},
      {"link/SN7.lst", "Link/Sn7.LST"},  // through a symbolic link
      // Exact spellings win per component; otherwise the alphabetically
      // first match.
      {"exact", "exact"},
      {"Exact", "EXACT"},
      {"Mix/g", "Mix/g"},
      {"mix/f", "MIX/f"},
      {"mix/g", "MIX/g"},  // no backtracking into the other directory
      // Before the last component only a directory matches.
      {"AA/in", "aa/in"},
      {"AA", "Aa"},
      // What matches nothing stays as spelled, and so does the rest.
      {"data/new.lst", "Data/new.lst"},
      {"nodir/Data/sn7.lst", "nodir/Data/sn7.lst"},
      {"Data/Sn7.LST/x", "Data/Sn7.LST/x"},
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(common::resolveExisting(given), expected) << given;
    const std::string absolute = (dir_ / given).string();
    EXPECT_EQ(common::resolveExisting(absolute), (dir_ / expected).string()) << absolute;
  }
}

TEST_F(ResolveTest, FilesOpenAndAreCreatedThroughDosPaths) {
  common::TextReader reader;
  ASSERT_TRUE(reader.open(common::userPath("DATA\\deep\\X.LST")));
  EXPECT_EQ(reader.readLine(), "Data/Deep/x.lst");
  reader.close();

  // Created in the existing directory, with the spelling as given; an
  // existing file of another case is reused.
  for (const char* name : {"data\\DEEP\\New.lst", "DATA\\Sn7.lst"}) {
    common::TextWriter writer;
    ASSERT_TRUE(writer.create(common::userPath(name))) << name;
    writer.writeLine(name);
    writer.close();
    EXPECT_EQ(common::takeIoError(), 0);
  }
  EXPECT_TRUE(fs::is_regular_file("Data/Deep/New.lst"));
  std::ifstream sn7("Data/Sn7.LST");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sn7), {}), "DATA\\Sn7.lst\r\n");
  EXPECT_FALSE(fs::exists("DATA"));

  // Neither a missing directory nor a directory name gives a file.
  for (const char* name : {"nodir\\out.lst", "Data\\", "c:\\"}) {
    common::TextWriter writer;
    EXPECT_FALSE(writer.create(common::userPath(name))) << name;
    EXPECT_NE(common::takeIoError(), 0) << name;
    EXPECT_FALSE(reader.open(common::userPath(name))) << name;
    EXPECT_NE(common::takeIoError(), 0) << name;
  }
  EXPECT_FALSE(fs::exists("nodir"));
  EXPECT_FALSE(fs::exists("nodir\\out.lst"));
}

}  // namespace
