// Preloaded into a program under test, fails one chosen file call on demand.
//
// REPLACE_FAULT="write:2" makes the second write() to a file (standard
// input, output and error do not count) fail with ENOSPC; "read:N" fails the
// N-th read() of a file with EIO, "fsync:N" the N-th fsync() with EIO and
// "rename:N" the N-th rename() with EIO. A trailing "+" ("write:2+") fails
// that call and every later one of its kind.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

struct Fault {
  char call[16];
  long target;  // 0: no fault
  int onwards;
  long seen;
};

static struct Fault* fault(void) {
  static struct Fault config;
  static int parsed = 0;
  if (!parsed) {
    parsed = 1;
    const char* form = getenv("REPLACE_FAULT");
    const char* colon = form ? strchr(form, ':') : NULL;
    if (colon && (size_t)(colon - form) < sizeof config.call) {
      memcpy(config.call, form, (size_t)(colon - form));
      config.call[colon - form] = '\0';
      char* end = NULL;
      config.target = strtol(colon + 1, &end, 10);
      config.onwards = end && *end == '+';
    }
  }
  return &config;
}

// Counts a call of `call` and tells whether it is to fail.
static int failsNow(const char* call) {
  struct Fault* f = fault();
  if (f->target <= 0 || strcmp(f->call, call) != 0) return 0;
  ++f->seen;
  return f->seen == f->target || (f->onwards && f->seen > f->target);
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t (*)(int, const void*, size_t))next("write");
  if (fd > 2 && failsNow("write")) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size);
}

ssize_t read(int fd, void* data, size_t size) {
  static ssize_t (*real)(int, void*, size_t);
  if (!real) real = (ssize_t (*)(int, void*, size_t))next("read");
  if (fd > 2 && failsNow("read")) {
    errno = EIO;
    return -1;
  }
  return real(fd, data, size);
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))next("fsync");
  if (failsNow("fsync")) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))next("rename");
  if (failsNow("rename")) {
    errno = EIO;
    return -1;
  }
  return real(from, to);
}
