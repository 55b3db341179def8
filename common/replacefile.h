// Output files that may be one of the run's own inputs.
//
// Writing straight into an input would destroy it at the first failure. Such
// an output is written to a uniquely named temporary file in the directory of
// the file it replaces; only when that is complete, written out, synced and
// closed is it renamed over the input. Any failure, and any end of the run
// before that, removes the temporary file and leaves the input whole.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/textfile.h"

namespace common {

// True when both names (user names: backslashes separate directories;
// resolved without regard to case, links followed) are one and the same
// existing regular file. When that cannot be told (a failed lookup or
// stat), the pending I/O error is set and the result is false.
bool sameFile(std::string_view a, std::string_view b);

// Writes the data of the file `path` (a name as the file system takes it)
// out to the device. File systems that cannot sync do not count as failures.
bool syncFile(const std::string& path);

// The one way a complete new file takes the place of a user's file (names
// as the file system takes them): its data reach the disk first (syncFile),
// then one rename puts it over `target`, so that the target is never missing
// or half written, and the directory is synced. False with errno set when
// the sync or the rename fails; the target is then as it was.
bool putInPlace(const std::string& replacement, const std::string& target);
// The second half of putInPlace, for a caller that synced the replacement
// itself and had more to do before the rename.
bool renameIntoPlace(const std::string& replacement, const std::string& target);

// Writes "Output file NAME is also an input file." (bell) and ends the run
// with exit code 1.
[[noreturn]] void refuseOutputThatIsInput(std::string_view name);

// Refuses the run that way, naming the output `shownName`, when `output` is
// the same file as one of `inputs`. Meant for outputs that are created
// before their inputs are read in full.
void refuseOutputAmongInputs(std::string_view output, std::string_view shownName,
                             std::initializer_list<std::string_view> inputs);

// An output written either directly or, when it replaces an input, through
// a temporary file.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates the file or empties an existing one, as TextWriter::create.
  bool create(std::string_view path);
  // Starts the replacement of the existing file `path`: the writer is
  // created on a new temporary file beside it (links followed). Returns
  // false and sets the pending error on failure.
  bool createReplacing(std::string_view path);

  TextWriter& writer() { return writer_; }
  bool replacing() const { return !temporary_.empty(); }

  // Closes the file. A replacement is then synced and renamed over its
  // target; if anything fails (or an error is pending already), the
  // temporary file is removed and the target stays as it was. A failure
  // leaves the pending I/O error set.
  void close();

  // Gives up a replacement that has not been put in place: the temporary
  // file is removed. Does nothing otherwise.
  void abandon();

 private:
  bool commit();
  TextWriter writer_;
  std::string target_;     // the file replaced, links followed
  struct stat targetInfo_ {};
  std::string temporary_;  // empty unless a replacement is under way
};

// Ends the run after a failure that leaves `output` of no use: it is closed
// and erased and `input` is closed, failures on the way dropped (the run
// reports its own), then `message` and the bell are written (failWithBell).
[[noreturn]] void failErasingOutput(TextWriter& output, TextReader& input, std::string_view message);
// Takes the pending code and, when one was pending, fails so
// (failOnIoError for such an output).
void failErasingOutputOnIoError(TextWriter& output, TextReader& input, std::string_view message);

// A temporary file of the run that a failed end of the run (exit code not
// 0, the end of a failed allocation included) removes once armed, while this
// object lives. Made before the file is created and armed right after, so
// that nothing can fail in between, and a file that could not be created
// (a user's file of that name) is never removed.
class RemovedOnFailure {
 public:
  explicit RemovedOnFailure(std::string path);
  RemovedOnFailure(const RemovedOnFailure&) = delete;
  RemovedOnFailure& operator=(const RemovedOnFailure&) = delete;
  ~RemovedOnFailure();
  void arm() { armed_ = true; }
  void disarm() { armed_ = false; }
  // Removes the file now when armed.
  void removeIfArmed();

 private:
  std::string path_;
  bool armed_ = false;
};

}  // namespace common
