// Preloaded into a program under test: read() and pread() of the file named
// by READ_ERROR_FILE (its last path component) deliver the file's first
// READ_ERROR_AFTER bytes and then fail with EIO, as a bad sector would.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

bool isTarget(int fd) {
  const char* wanted = getenv("READ_ERROR_FILE");
  if (!wanted) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, wanted) == 0;
}

off_t failAfter() {
  const char* text = getenv("READ_ERROR_AFTER");
  return text ? static_cast<off_t>(atoll(text)) : 0;
}

// How many of `count` bytes at `offset` may be read; -1 means fail.
ssize_t allowed(off_t offset, size_t count) {
  const off_t limit = failAfter();
  if (offset >= limit) return -1;
  const off_t left = limit - offset;
  return static_cast<ssize_t>(static_cast<off_t>(count) < left ? static_cast<off_t>(count) : left);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
  if (count > 0 && isTarget(fd)) {
    const ssize_t n = allowed(lseek(fd, 0, SEEK_CUR), count);
    if (n < 0) {
      errno = EIO;
      return -1;
    }
    count = static_cast<size_t>(n);
  }
  return real(fd, buffer, count);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static PreadFn real = reinterpret_cast<PreadFn>(dlsym(RTLD_NEXT, "pread"));
  if (count > 0 && isTarget(fd)) {
    const ssize_t n = allowed(offset, count);
    if (n < 0) {
      errno = EIO;
      return -1;
    }
    count = static_cast<size_t>(n);
  }
  return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  return pread(fd, buffer, count, offset);
}
