#include "common/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"

namespace common {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = 26;
constexpr std::size_t kReadBuffer = 1 << 16;
constexpr std::size_t kFirstFlush = 128;  // the old platform's file buffer
// The buffer doubles up to this size. Large pieces matter for the page
// cache: a write that starts inside a page, as a piece that ends after a
// whole line does, costs the kernel far more per byte in short pieces.
constexpr std::size_t kLargestFlush = std::size_t{1} << 20;

// True when the file holds no CR byte from `offset` on; sets `sawLF` when it
// meets an LF byte on the way and `failed` when a read fails. Reads with
// pread, so the file position stays.
bool noCRFrom(int fd, uint64_t offset, bool& sawLF, bool& failed) {
  std::vector<char> chunk(kReadBuffer);
  for (;;) {
    const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) return true;
    if (std::memchr(chunk.data(), kCR, static_cast<std::size_t>(got))) return false;
    if (!sawLF && std::memchr(chunk.data(), kLF, static_cast<std::size_t>(got))) sawLF = true;
    offset += static_cast<uint64_t>(got);
  }
}

// A file left open when the run ends keeps what was written to it.
void flushAtEnd(void* writer, int) { static_cast<TextWriter*>(writer)->flush(); }

// Outputs at least this large are made anew instead of emptied in place.
constexpr off_t kMadeAnewFrom = off_t{1} << 20;

// True when a descriptor of this process (an input being read) refers to
// `file`, or when that cannot be told.
bool openHere(const struct stat& file) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return true;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    struct stat open;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(dir) && ::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Closes a descriptor of an unlinked file on a thread of its own: the last
// close of such a file frees its pages and blocks, which for last run's
// output of many megabytes takes a while that the run need not wait for.
// Where no thread can be started, it is closed here.
void closeAside(int fd) {
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (...) {  // no thread, or no memory for one
    ::close(fd);
  }
}

// A read descriptor of the file `path` names when that is still the file
// `old` (it did not change since it was looked at), else -1. It keeps the
// file's storage while the name is unlinked.
int holdSameFile(const std::string& path, const struct stat& old) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat now;
  if (::fstat(fd, &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino) return fd;
  ::close(fd);
  return -1;
}

// Opens `path` for writing, empty. A large regular file of one link and of
// this user that this process does not hold open, such as last run's
// output, is unlinked and made anew with its mode and group: emptying a
// file in place waits for the writing back of its old pages, and the file
// system flushes a file emptied and written again when it is closed. The
// old file's storage is freed beside the run (closeAside). Anything else
// (links, devices, other owners, small files, an input) is emptied in place.
int openEmpty(const std::string& path) {
  struct stat old;
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_uid == ::geteuid() &&
      old.st_size >= kMadeAnewFrom && !openHere(old)) {
    const int held = holdSameFile(path, old);
    if (held >= 0 && ::unlink(path.c_str()) == 0) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      const int error = errno;
      closeAside(held);
      if (fd >= 0) {
        (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        (void)!::fchmod(fd, old.st_mode & 07777);
        return fd;
      }
      if (error != EEXIST) {
        errno = error;
        return -1;
      }
    } else if (held >= 0) {
      ::close(held);
    }
  }
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

}  // namespace

// ---- TextReader ----

TextReader::~TextReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextReader::open(std::string_view path) {
  if (ioErrorPending()) return false;
  if (fd_ >= 0) close();
  const std::string name = resolveExisting(path);
  const int fd = name.empty() ? -1 : ::open(name.c_str(), O_RDONLY);
  if (fd < 0) {
    setIoError(name.empty() ? kIoFileNotFound : ioCodeFromErrno(errno));
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    setIoError(kIoAccessDenied);
    return false;
  }
  fd_ = fd;
  regular_ = S_ISREG(info.st_mode);
  lineEnds_ = LineEnds::Unknown;
  holdsLF_ = false;
  failed_ = false;
  buffer_.resize(kReadBuffer);
  pos_ = len_ = 0;
  consumed_ = 0;
  size_ = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  return true;
}

bool TextReader::decideLineEnds(const char* seen, std::size_t count) {
  if (lineEnds_ != LineEnds::Unknown) return true;
  if (!regular_ || std::memchr(seen, kCR, count)) {
    lineEnds_ = LineEnds::CR;
    return true;
  }
  bool scanFailed = false;
  bool sawLF = std::memchr(seen, kLF, count) != nullptr;
  const bool none = noCRFrom(fd_, consumed_, sawLF, scanFailed);
  if (scanFailed) return false;
  lineEnds_ = none ? LineEnds::LF : LineEnds::CR;
  holdsLF_ = none && sawLF;
  return true;
}

long long TextReader::readRaw(char* dest, std::size_t max) {
  if (fd_ < 0 || failed_) return -1;
  for (;;) {
    const ssize_t got = ::read(fd_, dest, max);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      return -1;
    }
    consumed_ += static_cast<uint64_t>(got);
    // The line ends are settled by the first bytes read (all bytes so far).
    if (got > 0 && !decideLineEnds(dest, static_cast<std::size_t>(got))) {
      failed_ = true;
      return -1;
    }
    return got;
  }
}

bool TextReader::fill() {
  if (fd_ < 0 || failed_) return false;
  const long long got = readRaw(buffer_.data(), buffer_.size());
  if (got > 0) {
    pos_ = 0;
    len_ = static_cast<std::size_t>(got);
    return true;
  }
  if (got < 0) setIoError(kIoDiskRead);
  return false;
}

long long TextReader::readBytes(char* dest, std::size_t max) {
  if (pos_ < len_) {
    const std::size_t n = std::min(max, len_ - pos_);
    std::memcpy(dest, buffer_.data() + pos_, n);
    pos_ += n;
    return static_cast<long long>(n);
  }
  return readRaw(dest, max);
}

int TextReader::peekByte() {
  if (pos_ >= len_ && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

void TextReader::readLine(std::string& out, int capacity) {
  out.clear();
  if (ioErrorPending() || fd_ < 0) return;
  const std::size_t limit = static_cast<std::size_t>(std::max(capacity, 0));
  char lineEnd = kCR;
  // Copy up to the line end, Ctrl-Z or the end of the data.
  for (;;) {
    if (pos_ >= len_ && !fill()) return;
    lineEnd = lineEnds_ == LineEnds::LF ? kLF : kCR;  // settled by the first fill
    const char* start = buffer_.data() + pos_;
    const std::size_t available = len_ - pos_;
    std::size_t n = 0;
    while (n < available && start[n] != lineEnd && start[n] != kCtrlZ) ++n;
    const std::size_t take = std::min(n, limit - out.size());
    out.append(start, take);
    pos_ += n;
    if (n < available) break;  // stopped at a line end or Ctrl-Z
  }
  if (static_cast<unsigned char>(buffer_[pos_]) == kCtrlZ) return;
  ++pos_;  // the line end
  if (lineEnd == kCR && peekByte() == kLF) ++pos_;
}

std::string TextReader::readLine(int capacity) {
  std::string line;
  readLine(line, capacity);
  return line;
}

bool TextReader::atEnd() {
  if (ioErrorPending() || fd_ < 0) return true;
  const int next = peekByte();
  return next < 0 || next == kCtrlZ;
}

void TextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  pos_ = len_ = 0;
  consumed_ = size_ = 0;
}

// ---- TextWriter ----

TextWriter::~TextWriter() {
  if (fd_ >= 0) close();
}

bool TextWriter::create(std::string_view path) {
  if (ioErrorPending()) return false;
  if (fd_ >= 0) close();
  path_ = resolveForWriting(path);
  // Everything that allocates comes before the file is created, so that a
  // failed allocation never leaves a file behind that its caller does not
  // know of.
  addExitHook(flushAtEnd, this);
  buffer_.reserve(kFirstFlush);
  const int fd = path_.empty() ? -1 : openEmpty(path_);
  if (fd < 0) {
    removeExitHook(flushAtEnd, this);
    setIoError(path_.empty() ? kIoFileNotFound : ioCodeFromErrno(errno));
    return false;
  }
  fd_ = fd;
  buffer_.clear();
  limit_ = kFirstFlush;
  lineEnd_ = "\r\n";
  return true;
}

bool TextWriter::writeOut() {
  const std::size_t done = writeBytes(buffer_.data(), buffer_.size());
  buffer_.erase(0, done);
  return buffer_.empty();
}

std::size_t TextWriter::writeBytes(const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd_, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

void TextWriter::put(std::string_view bytes, std::string_view more) {
  if (fd_ < 0) {
    setIoError(kIoNotOpen);
    return;
  }
  // Nothing buffered and a text that fills the buffer alone: it goes out
  // in the same one write, straight from the caller's text (what the write
  // leaves unwritten stays buffered, as writeOut leaves it).
  if (buffer_.empty() && more.empty() && bytes.size() >= limit_) {
    const std::size_t done = writeBytes(bytes.data(), bytes.size());
    if (done == bytes.size()) {
      limit_ = std::min(limit_ * 2, kLargestFlush);
    } else {
      buffer_.append(bytes.substr(done));
      setIoError(kIoDiskWrite);
    }
    return;
  }
  buffer_.append(bytes);
  buffer_.append(more);
  if (buffer_.size() < limit_) return;
  if (writeOut()) {
    limit_ = std::min(limit_ * 2, kLargestFlush);
  } else {
    setIoError(kIoDiskWrite);
  }
}

void TextWriter::write(std::string_view text) {
  if (ioErrorPending()) return;
  put(text);
}

void TextWriter::writeLine(std::string_view text) {
  if (ioErrorPending()) return;
  if (lineEndSource_ != nullptr) {
    lineEnd_ = lineEndSource_->lineEnd() == LineEnd::Lf ? "\n" : "\r\n";
    lineEndSource_ = nullptr;
  }
  put(text, lineEnd_);  // one piece: the buffer is written out after the line end
}

std::size_t TextWriter::writeLines(const char* data, std::size_t start, const uint32_t* ends, std::size_t count) {
  std::size_t i = 0;
  std::size_t begin = start;
  while (i < count) {
    if (ioErrorPending()) return i;
    if (fd_ < 0) {
      setIoError(kIoNotOpen);
      return i;
    }
    // The lines up to the one that fills the buffer go in at once; the
    // buffer is written out after that line, as writeLine does.
    const std::size_t room = limit_ > buffer_.size() ? limit_ - buffer_.size() : 0;
    std::size_t j = i;
    while (j < count && ends[j] - begin < room) ++j;
    if (j == count) {
      buffer_.append(data + begin, ends[count - 1] - begin);
      return count;
    }
    // The buffer goes out with line j, as writeLine sends it; with nothing
    // buffered, the same bytes go out straight from `data` (what a write
    // leaves unwritten stays buffered, as there).
    bool written = false;
    if (buffer_.empty()) {
      const std::size_t size = ends[j] - begin;
      const std::size_t done = writeBytes(data + begin, size);
      written = done == size;
      if (!written) buffer_.append(data + begin + done, size - done);
    } else {
      buffer_.append(data + begin, ends[j] - begin);
      written = writeOut();
    }
    begin = ends[j];
    if (written) {
      limit_ = std::min(limit_ * 2, kLargestFlush);
    } else {
      setIoError(kIoDiskWrite);
      return j;
    }
    i = j + 1;
  }
  return count;
}

void TextWriter::flush() {
  if (fd_ >= 0 && !buffer_.empty()) writeOut();
}

void TextWriter::close() {
  if (fd_ < 0) return;
  bool ok = buffer_.empty() || writeOut();
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  buffer_.clear();
  removeExitHook(flushAtEnd, this);
  if (!ok) replaceIoError(kIoDiskWrite);
}

}  // namespace common
