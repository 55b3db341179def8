// The replacement of an input file: attributes, links, and what is left on
// disk when it is put in place or given up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/ioerror.h"
#include "common/replacefile.h"

namespace {

namespace fs = std::filesystem;

// Gives each case an empty directory of its own, removed afterwards, where it lays out files by
// short name, replaces one through common::OutputFile and checks the contents and names left on
// disk. A replacement goes createReplacing(), writeLine(), close(), and only then takeIoError(),
// since the outcome of the close is read from the recorded error. That error outlives the
// OutputFile, so it is cleared before and after each case to keep one case from affecting the
// next.
class ReplaceFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "replacefile-XXXXXX").string();
    // mkdtemp() fills in the X's inside the buffer itself, so dir_ can be set only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    common::clearIoError();
  }
  void TearDown() override {
    common::clearIoError();
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the next step looks at it.
  void write(const std::string& name, const std::string& contents) const { std::ofstream(path(name)) << contents; }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Lists direct entries only, links and subdirectories included; the set makes directory order
  // irrelevant.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

TEST_F(ReplaceFile, CompleteReplacementKeepsPermissionsAndLeavesNoTemporaryFile) {
  write("deck", "old\r\n");
  // Under the common umask 022 a new file would get 0644, so 0640 shows that the mode was carried
  // over.
  ASSERT_EQ(::chmod(path("deck").c_str(), 0640), 0);
  {
    common::OutputFile output;
    // The file on disk is "deck": the upper-case name must find it, not create a second entry.
    ASSERT_TRUE(output.createReplacing(path("DECK")));
    output.writer().writeLine("new");
    EXPECT_EQ(read("deck"), "old\r\n");  // untouched until the close
    output.close();
  }
  EXPECT_EQ(common::takeIoError(), 0);
  EXPECT_EQ(read("deck"), "new\r\n");
  struct stat info;
  ASSERT_EQ(::stat(path("deck").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), (std::set<std::string>{"deck"}));
}

TEST_F(ReplaceFile, ALinkKeepsPointingAtTheReplacedFile) {
  fs::create_directory(dir_ / "data");
  write("data/deck", "old\r\n");
  // A relative link target is resolved from the link's own directory, here dir_.
  fs::create_symlink("data/deck", dir_ / "link");
  common::OutputFile output;
  ASSERT_TRUE(output.createReplacing(path("link")));
  output.writer().writeLine("new");
  output.close();
  EXPECT_EQ(common::takeIoError(), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(read("data/deck"), "new\r\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"data", "link"}));
}

TEST_F(ReplaceFile, AnErrorBeforeTheCloseOrGivingUpKeepsTheOldFile) {
  write("deck", "old\r\n");
  {
    common::OutputFile output;
    ASSERT_TRUE(output.createReplacing(path("deck")));
    output.writer().writeLine("new");
    common::setIoError(common::kIoDiskRead);  // some other file failed
    output.close();
    EXPECT_NE(common::takeIoError(), 0);
  }
  EXPECT_EQ(read("deck"), "old\r\n");
  {
    common::OutputFile output;
    ASSERT_TRUE(output.createReplacing(path("deck")));
    output.writer().writeLine("new");
    // The old file and the unfinished replacement; leaving the scope must remove the latter.
    EXPECT_EQ(entries().size(), 2u);
  }  // never closed
  EXPECT_EQ(read("deck"), "old\r\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"deck"}));
}

TEST_F(ReplaceFile, SameFileMeansOneRegularFileUnderAnyName) {
  write("a.dat", "x");
  // Same contents as a.dat, so only file identity can tell them apart.
  write("b.dat", "x");
  fs::create_symlink("a.dat", dir_ / "link");
  fs::create_hard_link(dir_ / "a.dat", dir_ / "hard");
  EXPECT_TRUE(common::sameFile(path("a.dat"), path("A.DAT")));
  EXPECT_TRUE(common::sameFile(path("a.dat"), path("link")));
  EXPECT_TRUE(common::sameFile(path("hard"), path("link")));
  EXPECT_FALSE(common::sameFile(path("a.dat"), path("b.dat")));  // a copy
  EXPECT_FALSE(common::sameFile(path("a.dat"), path("absent")));
  EXPECT_FALSE(common::sameFile("/dev/null", "/dev/null"));  // nothing to lose
  EXPECT_FALSE(common::sameFile(dir_.string(), dir_.string()));
}

}  // namespace
