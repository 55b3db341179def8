#include "common/replacefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/console.h"
#include "common/dosname.h"
#include "common/faults.h"
#include "common/ioerror.h"

namespace common {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kLongestBase = 200;  // room for the suffix within NAME_MAX

// The status of an existing regular file. A name that cannot be examined
// for another reason than leading nowhere might still be that of an input:
// the pending I/O error is then set, so that the output is not created.
bool regularFileStatus(std::string_view path, struct stat& info) {
  const std::string name = resolveExisting(userPath(path));
  if (name.empty()) return false;
  if (::stat(name.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP && errno != ENAMETOOLONG) {
      setIoError(ioCodeFromErrno(errno));
    }
    return false;
  }
  return S_ISREG(info.st_mode);
}

// A replacement under way is removed when the run ends before it is put in
// place (nothing is allocated there).
void abandonAtEnd(void* file, int) { static_cast<OutputFile*>(file)->abandon(); }

std::string randomSuffix() {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static uint64_t fallback = 0;
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(::getpid()) ^ (++fallback * 0x9E3779B97F4A7C15ull);
  }
  std::string suffix;
  for (int i = 0; i < 6; ++i, bits /= 36) suffix += kDigits[bits % 36];
  return suffix;
}

// Creates a new, empty file beside `target`; returns its name, or an empty
// text with errno set.
std::string createTemporaryBeside(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = target.substr(0, slash + 1);
  const std::string base = target.substr(slash + 1, kLongestBase);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = dir + base + "." + randomSuffix() + ".tmp";  // moved out: no allocation once it exists
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return {};
    ::close(fd);
    return name;
  }
  errno = EEXIST;
  return {};
}

// The replacement keeps the permissions of the file it replaces, and its
// owner where that is allowed.
void takeOverAttributes(const std::string& path, const struct stat& original) {
  if (::chown(path.c_str(), original.st_uid, original.st_gid) != 0) errno = 0;
  if (::chmod(path.c_str(), original.st_mode & 07777) != 0) errno = 0;
}

// Makes a rename in `dir` durable. Not every file system can sync a
// directory; the rename has happened either way.
void syncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool renameIntoPlace(const std::string& replacement, const std::string& target) {
  if (::rename(replacement.c_str(), target.c_str()) != 0) return false;
  syncDirectoryOf(target);
  return true;
}

bool putInPlace(const std::string& replacement, const std::string& target) {
  if (!syncFile(replacement)) {
    errno = EIO;
    return false;
  }
  return renameIntoPlace(replacement, target);
}

bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
  return ::close(fd) == 0 && synced;
}

bool sameFile(std::string_view a, std::string_view b) {
  struct stat first, second;
  return regularFileStatus(a, first) && regularFileStatus(b, second) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

void refuseOutputThatIsInput(std::string_view name) {
  failWithBell("Output file " + std::string(name) + " is also an input file.");
}

void refuseOutputAmongInputs(std::string_view output, std::string_view shownName,
                             std::initializer_list<std::string_view> inputs) {
  for (std::string_view input : inputs) {
    if (sameFile(output, input)) refuseOutputThatIsInput(shownName);
  }
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::create(std::string_view path) { return writer_.create(path); }

bool OutputFile::createReplacing(std::string_view path) {
  if (ioErrorPending()) return false;
  const std::string resolved = resolveExisting(path);
  char* real = ::realpath(resolved.c_str(), nullptr);
  // A file that may not be written is not replaced either.
  if (!real || ::stat(real, &targetInfo_) != 0 || ::access(real, W_OK) != 0) {
    setIoError(ioCodeFromErrno(errno));
    std::free(real);
    return false;
  }
  target_ = real;
  std::free(real);
  // Hooked before the temporary file exists, so that no end of the run can
  // leave it behind.
  addExitHook(abandonAtEnd, this);
  temporary_ = createTemporaryBeside(target_);
  if (temporary_.empty()) {
    removeExitHook(abandonAtEnd, this);
    setIoError(ioCodeFromErrno(errno));
    return false;
  }
  if (!writer_.create(temporary_)) {
    abandon();
    return false;
  }
  return true;
}

void OutputFile::close() {
  if (replacing()) {
    commit();
  } else {
    writer_.close();
  }
}

bool OutputFile::commit() {
  writer_.close();
  if (ioErrorPending()) {
    abandon();
    return false;
  }
  takeOverAttributes(temporary_, targetInfo_);
  if (!putInPlace(temporary_, target_)) {
    setIoError(ioCodeFromErrno(errno));
    abandon();
    return false;
  }
  temporary_.clear();
  removeExitHook(abandonAtEnd, this);
  return true;
}

void OutputFile::abandon() {
  if (!replacing()) return;
  // Closing here must not disturb the error the run is reporting.
  const int pending = takeIoError();
  writer_.close();
  clearIoError();
  if (pending != 0) setIoError(pending);
  ::unlink(temporary_.c_str());
  temporary_.clear();
  removeExitHook(abandonAtEnd, this);
}

namespace {

void removeOnFailedEnd(void* guard, int exitCode) {
  if (exitCode != 0) static_cast<RemovedOnFailure*>(guard)->removeIfArmed();
}

}  // namespace

void failErasingOutput(TextWriter& output, TextReader& input, std::string_view message) {
  const std::string path = output.path();
  output.close();
  clearIoError();
  eraseFile(path);
  clearIoError();
  input.close();
  failWithBell(message);
}

void failErasingOutputOnIoError(TextWriter& output, TextReader& input, std::string_view message) {
  if (takeIoError() != 0) failErasingOutput(output, input, message);
}

RemovedOnFailure::RemovedOnFailure(std::string path) : path_(std::move(path)) {
  addExitHook(removeOnFailedEnd, this);
}

RemovedOnFailure::~RemovedOnFailure() { removeExitHook(removeOnFailedEnd, this); }

void RemovedOnFailure::removeIfArmed() {
  if (armed_) ::unlink(path_.c_str());
  armed_ = false;
}

}  // namespace common
