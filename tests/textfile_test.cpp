// Text files: line reading rules, writing, the pending I/O error; texts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/dosname.h"
#include "common/ioerror.h"
#include "common/text.h"
#include "common/textfile.h"

namespace fs = std::filesystem;

namespace {

// Runs text files through TextReader and TextWriter and compares the raw bytes or lines with what
// is expected. Each fixture test works in its own temporary directory, named by process id and
// test name, which is removed afterwards. The pending I/O error is shared by readers and writers
// and cleared by takeIoError, so where a test takes it is part of what it checks. Later tests
// cover file name and text helpers, and the last one compares bulk with single line writing in
// child processes under a file size limit.
class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("textfile-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // An error left pending by an earlier test would make the reads and creates of this one fail.
    common::clearIoError();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, so the bytes are on file
    // before the returned path is opened.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Each call rewrites in.txt, so one test can check many inputs. The check inside is an EXPECT
  // because ASSERT returns without a value, which this return type does not allow.
  std::vector<std::string> lines(const std::string& bytes, int capacity = 255) {
    common::TextReader reader;
    EXPECT_TRUE(reader.open(write("in.txt", bytes)));
    std::vector<std::string> out;
    while (!reader.atEnd()) out.push_back(reader.readLine(capacity));
    return out;
  }
  fs::path dir_;
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, ReadsLinesByTheDosRules) {
  EXPECT_EQ(lines("abc\ndef\r\nxyz"), (Lines{"abc\ndef", "xyz"}));  // LF inside a CR file
  // A lone CR ends a line just as CR LF does, and the text after the last line end still counts as
  // a line.
  EXPECT_EQ(lines("one\rtwo\r\n\r\nlast"), (Lines{"one", "two", "", "last"}));
  // The literal is split because "c" and "d" are hex digits and would otherwise be read as part of
  // the \x escape.
  EXPECT_EQ(lines("ab\x1a" "cd\r\nef"), (Lines{"ab"}));  // Ctrl-Z ends the data
  // Ctrl-Z at the start of a line ends the data without giving an empty last line.
  EXPECT_EQ(lines("a\r\n\x1a\r\nb"), (Lines{"a"}));
  EXPECT_EQ(lines(""), Lines{});
  EXPECT_EQ(lines("a\r\r\n"), (Lines{"a", ""}));  // only one LF after a CR is skipped
}

TEST_F(TextFileTest, FileWithoutAnyCrUsesLfLineEnds) {
  EXPECT_EQ(lines("abc\ndef\n\nghi"), (Lines{"abc", "def", "", "ghi"}));
}

TEST_F(TextFileTest, LongLinesAreCutAndTheRestSkipped) {
  const std::string longLine(300, 'x');
  // Of the 300 characters the first 255 are kept, and the other 45 must not turn up as a line of
  // their own.
  const Lines got = lines(longLine + "\r\nnext\r\n");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(255, 'x'));
  EXPECT_EQ(got[1], "next");
  EXPECT_EQ(lines("abcdefgh\r\nij\r\n", 3), (Lines{"abc", "ij"}));
}

TEST_F(TextFileTest, MissingFileOrDirectoryCannotBeOpened) {
  common::TextReader reader;
  EXPECT_FALSE(reader.open((dir_ / "absent").string()));
  // Taking the error also clears it, so the check after the second open sees the error of that
  // open.
  EXPECT_EQ(common::takeIoError(), common::kIoFileNotFound);
  fs::create_directory(dir_ / "sub");
  EXPECT_FALSE(reader.open((dir_ / "sub").string()));
  EXPECT_NE(common::takeIoError(), 0);
}

TEST_F(TextFileTest, PendingErrorStopsReadsAndWritesUntilTaken) {
  common::TextReader reader;
  ASSERT_TRUE(reader.open(write("in.txt", "a\r\nb\r\n")));
  // The error is set by hand and has nothing to do with this reader, which shows that a pending
  // error stops it whatever the source.
  common::setIoError(common::kIoDiskRead);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "");
  common::TextWriter writer;
  EXPECT_FALSE(writer.create((dir_ / "out.txt").string()));
  // The refused create has not replaced the code that was already pending.
  EXPECT_EQ(common::takeIoError(), common::kIoDiskRead);
  // The blocked readLine used up no input: the first line is still the next one.
  EXPECT_EQ(reader.readLine(), "a");
}

TEST_F(TextFileTest, WritesCrLfAndReportsFailuresAtTheFirstFlushOrTheClose) {
  {
    common::TextWriter writer;
    ASSERT_TRUE(writer.create((dir_ / "out.txt").string()));
    // write adds no line end, so "ab" and the following "c" form one line.
    writer.write("ab");
    writer.writeLine("c");
    writer.writeLine();
    writer.close();
    EXPECT_EQ(common::takeIoError(), 0);
    EXPECT_EQ(read("out.txt"), "abc\r\n\r\n");
  }
  // On Linux /dev/full can be opened, but writing to it fails as on a full disk, so the error
  // comes from the write and not from create.
  fs::create_symlink("/dev/full", dir_ / "full");
  {
    common::TextWriter writer;
    ASSERT_TRUE(writer.create((dir_ / "full").string()));
    writer.writeLine("short");
    EXPECT_EQ(common::takeIoError(), 0);  // still in the buffer
    writer.close();
    EXPECT_EQ(common::takeIoError(), common::kIoDiskWrite);
  }
  {
    common::TextWriter writer;
    ASSERT_TRUE(writer.create((dir_ / "full").string()));
    // 120 characters and CR LF make 122 bytes, which still fit; "more" with its line end adds 6
    // and reaches exactly 128.
    writer.writeLine(std::string(120, 'x'));
    EXPECT_EQ(common::takeIoError(), 0);
    writer.writeLine("more");  // the 128-byte buffer fills here
    EXPECT_EQ(common::takeIoError(), common::kIoDiskWrite);
    // The error was taken just above, yet close reports the failure again.
    writer.close();
    EXPECT_EQ(common::takeIoError(), common::kIoDiskWrite);
  }
}

// A file written in place of another, line by line as read, ends its lines
// as that file does; only a Unix text file (no CR, some LF) gives LF.
TEST_F(TextFileTest, RewrittenFileKeepsTheLineEndsOfTheFileItReplaces) {
  const std::string wide(70000, 'x');  // beyond the first block read
  // readLine keeps 255 characters by default, so the wide line comes out cut while its line end is
  // still recognised.
  const std::string cut(255, 'x');
  struct Case {
    const char* what;
    std::string in, out;
  };
  // In the last case the CR, though found late, makes the file a CR LF one. The LF after "b" is
  // then text: the second line reads as "b\n" and is written as "b\n\r\n".
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"LF", "a\nb\n", "a\nb\n"},
      {"LF, the last line without one", "a\nb", "a\nb\n"},
      {"CR alone", "a\rb\r", "a\r\nb\r\n"},
      {"an LF inside a CR LF file", "a\nb\r\n", "a\nb\r\n"},
      {"no line end at all", "ab", "ab\r\n"},
      {"the first LF after the first block", wide + "\nb\n", cut + "\nb\n"},
      {"the first CR after the first block", wide + "\r\nb\n", cut + "\r\nb\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    common::TextReader reader;
    ASSERT_TRUE(reader.open(write("old.txt", c.in)));
    EXPECT_EQ(reader.lineEnd(), common::LineEnd::CrLf);  // nothing read yet
    common::TextWriter writer;
    ASSERT_TRUE(writer.create((dir_ / "new.txt").string()));
    // The reader still answers CrLf at this point, so copying its present answer would give the LF
    // cases the wrong line ends.
    writer.keepLineEndsOf(reader);
    while (!reader.atEnd()) writer.writeLine(reader.readLine());
    // The reader is closed first, so lines the writer still holds must come out right without it.
    reader.close();
    writer.close();
    EXPECT_EQ(common::takeIoError(), 0);
    EXPECT_EQ(read("new.txt"), c.out);
  }
}

// Creating an output over an existing file: every kind of file ends up
// holding just the new lines; a large plain file of one link is made anew
// with its mode, anything else is emptied in place (links written through).
// True when, within two seconds, no descriptor of this process refers to
// `target` (as /proc shows it).
bool eventuallyNotHeld(const std::string& target) {
  for (int tries = 0; tries < 200; ++tries) {
    bool held = false;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(entry.path(), error).string() == target) held = true;
    }
    if (!held) return true;
    ::usleep(10000);
  }
  return false;
}

TEST_F(TextFileTest, CreatingOverAnExistingFileLeavesOnlyTheNewLines) {
  const std::string large(std::size_t{1} << 20, 'x');
  struct Case {
    std::string what, name, old;
    bool madeAnew;
    bool readHere = false;  // the file is open as an input of this process
  };
  const std::vector<Case> cases = {
      {"large plain file", "large.txt", large, true},
      {"small plain file", "small.txt", "old\r\n", false},
      {"large file with a second link", "linked.txt", large, false},
      {"link to a large file", "symlink.txt", large, false},
      {"large input", "input.txt", large, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = write(c.name + ".target", c.old);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string path = (dir_ / c.name).string();
    if (c.name == "symlink.txt") {
      fs::create_symlink(target, path);
    } else {
      fs::rename(target, path);
      if (c.name == "linked.txt") fs::create_hard_link(path, target);
    }
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    common::TextReader input;
    if (c.readHere) {
      ASSERT_TRUE(input.open(path));
    }
    // A mapping (no descriptor) keeps the old file's inode from being used
    // again, so that a file made anew has another inode number.
    const int oldFile = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(oldFile, 0);
    void* const keep = ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, oldFile, 0);
    ::close(oldFile);
    ASSERT_NE(keep, MAP_FAILED);
    common::TextWriter file;
    ASSERT_TRUE(file.create(path));
    file.writeLine("new");
    file.close();
    EXPECT_FALSE(common::takeIoError());
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(read(c.name), "new\r\n");
    ::munmap(keep, 1);
    EXPECT_EQ(after.st_ino != before.st_ino, c.madeAnew);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // The old file's storage is let go: no descriptor of it stays open.
    EXPECT_TRUE(eventuallyNotHeld(path + " (deleted)"));
    if (c.name == "symlink.txt") {
      EXPECT_TRUE(fs::is_symlink(path));
    }
    if (c.name == "linked.txt" || c.name == "symlink.txt") {
      EXPECT_EQ(read(c.name + ".target"), "new\r\n");
    }
  }
}

TEST_F(TextFileTest, NamesMatchWithoutRegardToCase) {
  write("ING11", "deck\r\n");
  const std::string lower = (dir_ / "ing11").string();
  EXPECT_EQ(common::resolveExisting(lower), (dir_ / "ING11").string());
  common::TextWriter writer;
  ASSERT_TRUE(writer.create(lower));
  writer.writeLine("new");
  writer.close();
  EXPECT_EQ(read("ING11"), "new\r\n");
  int entries = 0;
  // A file with the stored spelling counts 1 and any other counts 10, so a sum of 1 means one file
  // with the right name, while a second file "ing11" would give 11.
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.path().filename() == "ING11" ? 1 : 10;
  EXPECT_EQ(entries, 1);  // the existing spelling was reused, no second file
  // With two names that differ only in case, the one spelled exactly as asked for wins.
  write("exact", "1");
  write("EXACT", "2");
  EXPECT_EQ(common::resolveExisting((dir_ / "exact").string()), (dir_ / "exact").string());
}

// The drive and directory are dropped, and so is a dot with nothing after it; an extension stays
// as it is.
TEST(FixedName, MapsDosNames) {
  EXPECT_EQ(common::fixedName("ing11."), "ing11");
  EXPECT_EQ(common::fixedName("ing11.bak"), "ing11.bak");
  EXPECT_EQ(common::fixedName("c:\\config.sys"), "config.sys");
  EXPECT_EQ(common::fixedName("c:\\tmp.$$$"), "tmp.$$$");
  EXPECT_EQ(common::fixedName("meta"), "meta");
}

TEST(Texts, CutFindDeleteInsert) {
  // Columns count from 1. A start below 1 is taken as 1 without shortening the count, so -1 with 2
  // gives "ab".
  EXPECT_EQ(common::columns("abcdef", 2, 3), "bcd");
  EXPECT_EQ(common::columns("abcdef", 7, 3), "");
  EXPECT_EQ(common::columns("abcdef", 5, 10), "ef");
  EXPECT_EQ(common::columns("abcdef", -1, 2), "ab");
  EXPECT_EQ(common::columns("abcdef", 2, -4), "");
  // The result is a position counted from 1, which leaves 0 for "not found"; an empty search text
  // also gives 0.
  EXPECT_EQ(common::findText("abcabc", "ca"), 3);
  EXPECT_EQ(common::findText("abc", ""), 0);
  EXPECT_EQ(common::findText("abc", "x"), 0);
  std::string text = "abcdef";
  common::deleteText(text, 5, 10);
  EXPECT_EQ(text, "abcd");
  // Unlike columns, deleteText does not move a start of 0 to the first character: it deletes
  // nothing, as with a start past the end.
  common::deleteText(text, 0, 2);
  common::deleteText(text, 9, 2);
  EXPECT_EQ(text, "abcd");
  common::insertText(text, 0, "X");
  common::insertText(text, 99, "Y");
  EXPECT_EQ(text, "XabcdY");
  // 254 and 3 characters would make 257. The result stops at 255, and the old text loses its tail
  // while the inserted part stays whole.
  std::string full(254, 'a');
  common::insertText(full, 1, "XYZ");
  EXPECT_EQ(full.size(), 255u);
  EXPECT_EQ(full.substr(0, 4), "XYZa");
  // "{" follows "z" directly in ASCII, so this checks the upper end of the letter range.
  EXPECT_EQ(common::upperCase("abz{Az"), "ABZ{AZ");
  EXPECT_EQ(common::trimBlanks("  a b  "), "a b");
}

// Lines handed over in bulk reach the file as writeLine would write them,
// and a write that fails at any point is reported after the same line:
// a file size limit makes the writes beyond a given size fail.
struct BulkOutcome {
  std::string file;
  long failedAfter = -1;  // the line after which an error was pending
};

// Writes the lines in a forked child, because the size limit holds for a whole process and, with
// the hard limit lowered too, could not be raised again. The child reports the failing line
// through a pipe; the parent reads the file after the child has ended.
BulkOutcome writeUnderLimit(const std::vector<std::string>& lines, long limit, bool bulk) {
  const fs::path dir = fs::temp_directory_path() / ("bulk-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / (bulk ? "bulk.txt" : "lines.txt");
  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit returns an error instead of killing the
    // child.
    const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &size);
    common::TextWriter file;
    file.create(path.string());
    long failed = -1;
    if (bulk) {
      std::string text;
      // Each entry is the offset just past a line's CR LF: the lines "ab" and "c" give 4 and 7.
      std::vector<uint32_t> ends;
      for (const auto& line : lines) {
        text += line + "\r\n";
        ends.push_back(static_cast<uint32_t>(text.size()));
      }
      const std::size_t taken = file.writeLines(text.data(), 0, ends.data(), ends.size());
      // When not all lines are taken, the count is the index of the failing line, the number that
      // k gives in the other branch.
      if (taken < ends.size() || common::takeIoError() != 0) failed = static_cast<long>(taken);
    } else {
      for (std::size_t k = 0; k < lines.size() && failed < 0; ++k) {
        file.writeLine(lines[k]);
        if (common::takeIoError() != 0) failed = static_cast<long>(k);
      }
    }
    // _exit runs no destructors, so buffered bytes must go out here. A failure in this flush does
    // not change `failed`; it shows only in the file's bytes.
    file.flush();
    ssize_t ignored = ::write(pipeEnds[1], &failed, sizeof failed);
    (void)ignored;
    ::_exit(0);
  }
  BulkOutcome outcome;
  EXPECT_EQ(::read(pipeEnds[0], &outcome.failedAfter, sizeof outcome.failedAfter),
            static_cast<ssize_t>(sizeof outcome.failedAfter));
  ::waitpid(child, nullptr, 0);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  outcome.file = text.str();
  fs::remove_all(dir);
  return outcome;
}

TEST(TextWriterBulk, SameBytesAndSameFailingLineAsLineByLine) {
  // Lines of many lengths, and lines of 16 bytes that fill the buffers
  // exactly.
  std::vector<std::string> varied, even(20000, std::string(14, 'e'));
  for (int k = 0; k < 3000; ++k) varied.push_back(std::string(static_cast<std::size_t>(k * 7 % 90), 'a' + k % 26));
  for (const auto* lines : {&varied, &even}) {
    // 128 to 130 lie at and just past the small buffer's size. The largest limit exceeds both
    // inputs (320000 bytes for the even lines), so it covers runs without a failure.
    for (long limit : {1L, 100L, 128L, 129L, 130L, 400L, 1000L, 4096L, 65536L, 100000L, 1000000L}) {
      const BulkOutcome one = writeUnderLimit(*lines, limit, false);
      const BulkOutcome bulk = writeUnderLimit(*lines, limit, true);
      EXPECT_EQ(bulk.failedAfter, one.failedAfter) << "limit " << limit;
      EXPECT_EQ(bulk.file, one.file) << "limit " << limit;
    }
  }
}

}  // namespace
