// Line-oriented text files with the old platform's rules.
//
// Reading: only CR ends a line and one LF right after it is skipped; Ctrl-Z
// (or the physical end) ends the data and is never consumed; at most
// `capacity` characters of a line are kept, the rest of the line is skipped.
// A file holding no CR byte at all is a Unix text file: there LF ends a line.
// Writing: every line ends with CR LF, or as the lines of the file it takes
// the place of (keepLineEndsOf). Failures set the pending I/O error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace common {

enum class LineEnd : uint8_t { CrLf, Lf };

class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Opens an existing file (the path is resolved without regard to case).
  // A directory cannot be opened. Returns false and sets the pending error on
  // failure; does nothing and returns false while an error is pending.
  bool open(std::string_view path);
  bool isOpen() const { return fd_ >= 0; }

  // Reads the rest of the current line and moves to the next one.
  std::string readLine(int capacity = kTextCapacity);
  void readLine(std::string& out, int capacity = kTextCapacity);

  // True when no data remain or the next character is Ctrl-Z (and always
  // while an I/O error is pending).
  bool atEnd();

  // True once a read of the file has failed (the pending error was set then);
  // lets a caller tell a cut file from other pending errors.
  bool readFailed() const { return failed_; }

  // Bulk reading for a line splitter of its own. readBytes moves up to `max`
  // bytes that readLine has not taken into `dest`: the count, 0 at the
  // physical end, -1 after a failed read (readFailed() is then true; the
  // pending error is left to the caller). unixLines() tells the line ends
  // once some bytes have been read: true for a file without any CR.
  long long readBytes(char* dest, std::size_t max);
  bool unixLines() const { return lineEnds_ == LineEnds::LF; }

  // The line ends of the file as the reader settled them with its first
  // bytes: LF for a Unix text file that holds an LF, CR LF for every other
  // file (one without any line end too) and before anything was read.
  LineEnd lineEnd() const { return lineEnds_ == LineEnds::LF && holdsLF_ ? LineEnd::Lf : LineEnd::CrLf; }

  // Bytes of the file taken so far, and the file's size when it was opened
  // (0 when it is not a regular file): for progress reports.
  uint64_t position() const { return consumed_ - (len_ - pos_); }
  uint64_t size() const { return size_; }

  void close();

 private:
  enum class LineEnds : uint8_t { Unknown, CR, LF };
  bool fill();          // refills the buffer; false at the physical end
  int peekByte();       // next byte or -1 at the physical end / error
  long long readRaw(char* dest, std::size_t max);
  // Settles the line ends when the first bytes arrive: a regular file
  // without any CR (in `seen` or in the rest of the file) has LF line ends.
  // False when scanning the rest fails.
  bool decideLineEnds(const char* seen, std::size_t count);
  int fd_ = -1;
  bool regular_ = false;
  LineEnds lineEnds_ = LineEnds::Unknown;
  bool holdsLF_ = false;  // some LF byte seen while the line ends were settled
  bool failed_ = false;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  uint64_t consumed_ = 0;  // bytes read from the file into the buffer
  uint64_t size_ = 0;
};

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();

  // Creates the file or empties an existing one (the name is resolved
  // without regard to case). Returns false and sets the pending error on
  // failure; does nothing and returns false while an error is pending.
  bool create(std::string_view path);
  bool isOpen() const { return fd_ >= 0; }

  // Appends text without a line end.
  void write(std::string_view text);
  // Appends text and the line end: CR LF, unless keepLineEndsOf says else.
  void writeLine(std::string_view text = {});

  // For a file written in place of the one `source` reads: lines end as
  // those of `source` (its lineEnd()) at the time the first line is ended,
  // which comes after the first read of it; `source` is not used after that.
  void keepLineEndsOf(const TextReader& source) { lineEndSource_ = &source; }

  // Appends lines that already end in CR LF, as writeLine would one by one:
  // line i is data[start .. ends[0]) for i = 0 and data[ends[i-1] .. ends[i])
  // after it. Returns `count`, or the index of the line after which an
  // error became pending (the lines after it are not taken).
  std::size_t writeLines(const char* data, std::size_t start, const uint32_t* ends, std::size_t count);

  // Writes out the buffer and closes the file, also while an error is
  // pending; a failure here replaces the pending code.
  void close();

  // Writes out what is buffered (used when a run ends with files open).
  void flush();

  const std::string& path() const { return path_; }

 private:
  void put(std::string_view bytes, std::string_view more = {});
  bool writeOut();
  // Writes `size` bytes as far as the file takes them; returns how many.
  std::size_t writeBytes(const char* bytes, std::size_t size);
  int fd_ = -1;
  std::string path_;
  std::string buffer_;
  std::size_t limit_ = 128;
  std::string_view lineEnd_ = "\r\n";
  const TextReader* lineEndSource_ = nullptr;
};

}  // namespace common
