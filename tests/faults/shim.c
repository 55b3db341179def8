// LD_PRELOAD shim that numbers the file calls a program makes inside its
// scratch directory and makes one of them fail, move half its bytes, or
// kill the process. Only calls on paths inside the scratch directory, and on
// descriptors opened from such paths, are counted; standard input, output
// and error and everything outside (the loader, /proc, the sanitizers) pass
// through untouched.
//
// Environment (read only here):
//   FAULT_TRACE  file to append "<index> <call> <name>" to, one line a call
//   FAULT_AT     index (from 1) of the call to act on; 0 or unset: none
//   FAULT_MODE   fail      the call fails with a fitting errno
//                half      a read or write moves half its bytes (others run)
//                kill      SIGKILL before the call is made
//                killafter SIGKILL right after the call is made
//   FAULT_CHUNK  when set, every read and write moves at most this many
//                bytes (so that a small file takes many calls)
//   FAULT_DIR    the scratch directory (default: the working directory at
//                start-up)
//   FAULT_ERRNO  when set, the errno of a failing call (EPERM = 1, ...)
//   FAULT_CALL   when set ("write", "fsync", ...), FAULT_AT counts only the
//                calls of that kind: FAULT_CALL=write FAULT_AT=2 acts on the
//                second write
//   FAULT_ONWARDS  when 1, FAULT_MODE acts on the call at FAULT_AT and on
//                every later one that FAULT_AT counts
//
// A read error of one file, as a bad sector gives it: read() and pread() of
// the file named FAULT_READ_FILE (its last path component) deliver its
// first FAULT_READ_AFTER bytes and then fail with EIO.
//
// Allocations (malloc, calloc, realloc, aligned_alloc, posix_memalign and
// memalign) are numbered apart, from the start of main() on:
//   FAULT_ALLOC_AT     index (from 1) of the allocation that fails (once,
//                      with ENOMEM; every later one succeeds)
//   FAULT_ALLOC_COUNT  file in which the number of allocations made so far
//                      is kept, for the caller to read after the run
//
// Threads, as a system short of them refuses them: with
// FAULT_THREAD_STARTS=N the first N calls of pthread_create start their
// thread and every later one fails with EAGAIN.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

enum Mode { kNone, kFail, kHalf, kKill, kKillAfter };

#define MAX_FDS 4096
#define MAX_DIRS 64
#define NAME_LEN 96

static struct {
  int ready;
  long counter;
  long target;
  char kind[16];    // FAULT_CALL: the kind of call that FAULT_AT counts
  long kindCounter;
  int onwards;
  char readFile[NAME_LEN];  // FAULT_READ_FILE
  off_t readAfter;
  size_t chunk;
  int failErrno;  // 0: each call's own
  enum Mode mode;
  int traceFd;
  char dir[4096];
  size_t dirLen;
  char fdName[MAX_FDS][NAME_LEN];  // empty: descriptor not watched
  DIR* dirs[MAX_DIRS];              // open directory streams watched
  char dirName[MAX_DIRS][NAME_LEN];
  int dirRead[MAX_DIRS];            // its first readdir() has been counted
  long threadStarts;                // FAULT_THREAD_STARTS; negative: no limit
  long threadsStarted;
} state;

// The next definition of a function (libc's, or a sanitizer's), looked up once.
#define REAL(name)                                                 \
  ({                                                               \
    static __typeof__(&name) real_;                                \
    if (!real_) real_ = (__typeof__(&name))realFunction(#name);    \
    real_;                                                         \
  })

static void* realFunction(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) {
    static const char msg[] = "fault shim: missing libc function\n";
    syscall(SYS_write, 2, msg, sizeof msg - 1);
    _exit(99);
  }
  return f;
}

static void setUp(void) {
  if (state.ready) return;
  state.ready = 1;
  state.traceFd = -1;
  const char* at = getenv("FAULT_AT");
  state.target = at ? atol(at) : 0;
  const char* chunk = getenv("FAULT_CHUNK");
  state.chunk = chunk ? (size_t)atol(chunk) : 0;
  const char* failErrno = getenv("FAULT_ERRNO");
  state.failErrno = failErrno ? atoi(failErrno) : 0;
  const char* mode = getenv("FAULT_MODE");
  state.mode = kNone;
  if (mode && strcmp(mode, "fail") == 0) state.mode = kFail;
  if (mode && strcmp(mode, "half") == 0) state.mode = kHalf;
  if (mode && strcmp(mode, "kill") == 0) state.mode = kKill;
  if (mode && strcmp(mode, "killafter") == 0) state.mode = kKillAfter;
  const char* kind = getenv("FAULT_CALL");
  if (kind) snprintf(state.kind, sizeof state.kind, "%s", kind);
  const char* onwards = getenv("FAULT_ONWARDS");
  state.onwards = onwards && strcmp(onwards, "1") == 0;
  const char* readFile = getenv("FAULT_READ_FILE");
  if (readFile) snprintf(state.readFile, sizeof state.readFile, "%s", readFile);
  const char* readAfter = getenv("FAULT_READ_AFTER");
  state.readAfter = readAfter ? (off_t)atoll(readAfter) : 0;
  const char* dir = getenv("FAULT_DIR");
  if (dir && strlen(dir) < sizeof state.dir) {
    strcpy(state.dir, dir);
  } else if (!getcwd(state.dir, sizeof state.dir)) {
    state.dir[0] = 0;
  }
  state.dirLen = strlen(state.dir);
  while (state.dirLen > 1 && state.dir[state.dirLen - 1] == '/') state.dir[--state.dirLen] = 0;
  const char* threadStarts = getenv("FAULT_THREAD_STARTS");
  state.threadStarts = threadStarts ? atol(threadStarts) : -1;
  const char* trace = getenv("FAULT_TRACE");
  if (trace) state.traceFd = (int)syscall(SYS_open, trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

__attribute__((constructor)) static void initShim(void) { setUp(); }

// Relative paths not leaving the directory, and absolute paths below it.
static int inScratch(const char* path) {
  setUp();
  if (!path || !path[0] || !state.dirLen) return 0;
  if (path[0] != '/') return strncmp(path, "../", 3) != 0 && strcmp(path, "..") != 0;
  return strncmp(path, state.dir, state.dirLen) == 0 && (path[state.dirLen] == '/' || path[state.dirLen] == 0);
}

static int watchedFd(int fd) { return fd > 2 && fd < MAX_FDS && state.fdName[fd][0] != 0; }

static void watchFd(int fd, const char* path) {
  if (fd <= 2 || fd >= MAX_FDS) return;
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  snprintf(state.fdName[fd], NAME_LEN, "%s", base[0] ? base : ".");
}

static void forgetFd(int fd) {
  if (fd >= 0 && fd < MAX_FDS) state.fdName[fd][0] = 0;
}

static void appendText(char* line, size_t size, const char* text) {
  size_t used = strlen(line);
  for (; *text && used + 1 < size; ++text) line[used++] = (*text == ' ' || *text == '\n') ? '_' : *text;
  line[used] = 0;
}

// Numbers the call, writes its trace line, and returns the action for it.
static enum Mode countCall(const char* call, const char* name) {
  const long index = ++state.counter;
  if (state.traceFd >= 0) {
    char line[256];
    snprintf(line, sizeof line, "%ld %s ", index, call);
    const char* base = strrchr(name, '/');
    appendText(line, sizeof line - 1, base && base[1] ? base + 1 : name);
    strcat(line, "\n");
    syscall(SYS_write, state.traceFd, line, strlen(line));
  }
  long counted = index;
  if (state.kind[0]) {
    if (strcmp(call, state.kind) != 0) return kNone;
    counted = ++state.kindCounter;
  }
  if (state.target <= 0 || (state.onwards ? counted < state.target : counted != state.target)) return kNone;
  if (state.mode == kKill) syscall(SYS_kill, getpid(), SIGKILL);
  return state.mode;
}

// The errno of a failing call: FAULT_ERRNO, else the call's own.
static int failure(int own) { return state.failErrno ? state.failErrno : own; }

static void killIfAfter(enum Mode mode) {
  if (mode == kKillAfter) syscall(SYS_kill, getpid(), SIGKILL);
}

// The bytes a read or write moves: capped at the chunk, halved when asked.
static size_t moved(size_t count, enum Mode action) {
  if (state.chunk && count > state.chunk) count = state.chunk;
  return action == kHalf && count > 1 ? count / 2 : count;
}

// ---- opening ----

static int openFile(const char* call, int dirfd, const char* path, int flags, mode_t mode) {
  const int watched = path && (dirfd == AT_FDCWD || path[0] == '/') && inScratch(path);
  enum Mode action = watched ? countCall(call, path) : kNone;
  if (action == kFail) {
    errno = failure((flags & (O_CREAT | O_WRONLY | O_RDWR)) ? EACCES : EIO);
    return -1;
  }
  const int fd = (int)syscall(SYS_openat, dirfd, path, flags, mode);
  if (fd >= 0 && watched) watchFd(fd, path);
  killIfAfter(action);
  return fd;
}

static mode_t modeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openFile("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openFile("open", AT_FDCWD, path, flags, mode);
}

int __open_2(const char* path, int flags) { return openFile("open", AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return openFile("open", AT_FDCWD, path, flags, 0); }

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openFile("open", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openFile("open", dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) { return openFile("open", AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return creat(path, mode); }

static int watchedDir(DIR* dir) {
  for (int i = 0; i < MAX_DIRS; ++i) {
    if (dir && state.dirs[i] == dir) return i;
  }
  return -1;
}

static void watchDir(DIR* dir, const char* path) {
  for (int i = 0; i < MAX_DIRS; ++i) {
    if (!state.dirs[i]) {
      state.dirs[i] = dir;
      state.dirRead[i] = 0;
      const char* base = strrchr(path, '/');
      base = base && base[1] ? base + 1 : path;
      snprintf(state.dirName[i], NAME_LEN, "%s", base);
      return;
    }
  }
}

DIR* opendir(const char* path) {
  const int watched = inScratch(path);
  enum Mode action = watched ? countCall("opendir", path) : kNone;
  if (action == kFail) {
    errno = failure(EIO);
    return NULL;
  }
  DIR* dir = REAL(opendir)(path);
  if (dir && watched) watchDir(dir, path);
  killIfAfter(action);
  return dir;
}

// readdir() and readdir64() differ only in the entry type. Only the first
// call on a stream is counted: a failure at a later one takes the same way.
typedef void* (*ReadEntry)(DIR*);

static void* readEntry(DIR* dir, ReadEntry real) {
  const int watched = watchedDir(dir);
  const int counted = watched >= 0 && !state.dirRead[watched];
  if (counted) state.dirRead[watched] = 1;
  enum Mode action = counted ? countCall("readdir", state.dirName[watched]) : kNone;
  if (action == kFail) {
    errno = failure(EIO);
    return NULL;
  }
  void* entry = real(dir);
  killIfAfter(action);
  return entry;
}

struct dirent* readdir(DIR* dir) { return readEntry(dir, (ReadEntry)REAL(readdir)); }
struct dirent64* readdir64(DIR* dir) { return readEntry(dir, (ReadEntry)REAL(readdir64)); }

int closedir(DIR* dir) {
  const int watched = watchedDir(dir);
  if (watched >= 0) state.dirs[watched] = NULL;
  return REAL(closedir)(dir);
}

// ---- reading and writing ----

// The bytes of `count` at `offset` that the read-error file still delivers;
// -1 when the read fails.
static ssize_t beforeReadError(int fd, size_t count, off_t offset, int positioned) {
  if (!state.readFile[0] || count == 0 || strcmp(state.fdName[fd], state.readFile) != 0) return (ssize_t)count;
  const off_t at = positioned ? offset : lseek(fd, 0, SEEK_CUR);
  if (at >= state.readAfter) return -1;
  const off_t left = state.readAfter - at;
  return (off_t)count < left ? (ssize_t)count : (ssize_t)left;
}

static ssize_t readFd(const char* call, int fd, void* buffer, size_t count, off_t offset, int positioned) {
  enum Mode action = watchedFd(fd) ? countCall(call, state.fdName[fd]) : kNone;
  const ssize_t allowed = watchedFd(fd) ? beforeReadError(fd, count, offset, positioned) : (ssize_t)count;
  if (action == kFail || allowed < 0) {
    errno = failure(EIO);
    return -1;
  }
  count = (size_t)allowed;
  if (watchedFd(fd)) count = moved(count, action);
  const ssize_t got = positioned ? REAL(pread)(fd, buffer, count, offset) : REAL(read)(fd, buffer, count);
  killIfAfter(action);
  return got;
}

ssize_t read(int fd, void* buffer, size_t count) { return readFd("read", fd, buffer, count, 0, 0); }
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
  (void)size;
  return readFd("read", fd, buffer, count, 0, 0);
}
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) { return readFd("pread", fd, buffer, count, offset, 1); }
ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) { return readFd("pread", fd, buffer, count, offset, 1); }

static ssize_t writeFd(const char* call, int fd, const void* buffer, size_t count, off_t offset, int positioned) {
  enum Mode action = watchedFd(fd) ? countCall(call, state.fdName[fd]) : kNone;
  if (action == kFail) {
    errno = failure(ENOSPC);
    return -1;
  }
  if (watchedFd(fd)) count = moved(count, action);
  const ssize_t put = positioned ? REAL(pwrite)(fd, buffer, count, offset) : REAL(write)(fd, buffer, count);
  killIfAfter(action);
  return put;
}

ssize_t write(int fd, const void* buffer, size_t count) { return writeFd("write", fd, buffer, count, 0, 0); }
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  return writeFd("pwrite", fd, buffer, count, offset, 1);
}
ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  return writeFd("pwrite", fd, buffer, count, offset, 1);
}

// ---- calls on a descriptor that neither read nor write ----

int close(int fd) {
  enum Mode action = watchedFd(fd) ? countCall("close", state.fdName[fd]) : kNone;
  forgetFd(fd);
  const int result = REAL(close)(fd);
  killIfAfter(action);
  if (action == kFail) {
    errno = failure(EIO);  // Linux frees the descriptor even when close reports an error
    return -1;
  }
  return result;
}

static int syncFd(const char* call, int fd, int (*real)(int)) {
  enum Mode action = watchedFd(fd) ? countCall(call, state.fdName[fd]) : kNone;
  if (action == kFail) {
    errno = failure(EIO);
    return -1;
  }
  const int result = real(fd);
  killIfAfter(action);
  return result;
}

int fsync(int fd) { return syncFd("fsync", fd, REAL(fsync)); }
int fdatasync(int fd) { return syncFd("fdatasync", fd, REAL(fdatasync)); }

int fstat(int fd, struct stat* info) {
  enum Mode action = watchedFd(fd) ? countCall("fstat", state.fdName[fd]) : kNone;
  if (action == kFail) {
    errno = failure(EIO);
    return -1;
  }
  const int result = REAL(fstat)(fd, info);
  killIfAfter(action);
  return result;
}

// ---- calls by name ----

static enum Mode pathCall(const char* call, const char* path) {
  return inScratch(path) ? countCall(call, path) : kNone;
}

#define BY_NAME(call, path, failErrno, expression)    \
  do {                                                 \
    enum Mode action = pathCall(call, path);           \
    if (action == kFail) {                             \
      errno = failure(failErrno);                      \
      return -1;                                       \
    }                                                  \
    const int result = (expression);                   \
    const int saved = errno;                           \
    killIfAfter(action);                               \
    errno = saved;                                     \
    return result;                                     \
  } while (0)

int stat(const char* path, struct stat* info) { BY_NAME("stat", path, EIO, REAL(stat)(path, info)); }
int lstat(const char* path, struct stat* info) { BY_NAME("lstat", path, EIO, REAL(lstat)(path, info)); }
int unlink(const char* path) { BY_NAME("unlink", path, EIO, REAL(unlink)(path)); }
int unlinkat(int dirfd, const char* path, int flags) {
  BY_NAME("unlink", path, EIO, REAL(unlinkat)(dirfd, path, flags));
}
int rename(const char* from, const char* to) { BY_NAME("rename", from, EIO, REAL(rename)(from, to)); }
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  BY_NAME("rename", from, EIO, REAL(renameat)(fromDir, from, toDir, to));
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  BY_NAME("rename", from, EIO, REAL(renameat2)(fromDir, from, toDir, to, flags));
}
int link(const char* from, const char* to) { BY_NAME("link", from, EIO, REAL(link)(from, to)); }

// ---- allocations ----

static struct {
  int counting;               // main() has begun
  long failAt;                // 0: none
  long ownCount;              // the count when no FAULT_ALLOC_COUNT is given
  long* count;                // where the count is kept
  int (*main)(int, char**, char**);
} alloc = {0, 0, 0, &alloc.ownCount, NULL};

// The first allocations of the process may come while the real functions
// are being looked up (dlsym allocates): they are served from this arena and
// never freed.
static char arena[1 << 16] __attribute__((aligned(64)));
static size_t arenaUsed;
static int lookingUp;  // the lookups happen before any thread is started

static int inArena(const void* p) { return (const char*)p >= arena && (const char*)p < arena + sizeof arena; }

static void* fromArena(size_t size) {
  const size_t start = (arenaUsed + 63) & ~(size_t)63;
  if (start + size > sizeof arena) return NULL;
  arenaUsed = start + size;
  return arena + start;
}

// The real allocator function `name`, or NULL while a lookup is under way.
static void* realAllocator(void** slot, const char* name) {
  if (!*slot && !lookingUp) {
    lookingUp = 1;
    *slot = realFunction(name);
    lookingUp = 0;
  }
  return *slot;
}
#define ALLOCATOR(name) ((__typeof__(&name))realAllocator(&name##Real, #name))
static void *mallocReal, *callocReal, *reallocReal, *freeReal, *aligned_allocReal, *posix_memalignReal,
    *memalignReal;

static void setUpAllocations(void) {
  const char* at = getenv("FAULT_ALLOC_AT");
  alloc.failAt = at ? atol(at) : 0;
  const char* countFile = getenv("FAULT_ALLOC_COUNT");
  if (!countFile) return;
  const int fd = (int)syscall(SYS_open, countFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ftruncate(fd, sizeof(long)) != 0) return;
  void* shared = mmap(NULL, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  syscall(SYS_close, fd);
  if (shared != MAP_FAILED) alloc.count = (long*)shared;
}

// Numbers an allocation; true for the one that is to fail.
static int allocationFails(void) {
  if (!alloc.counting) return 0;
  const long index = __atomic_add_fetch(alloc.count, 1, __ATOMIC_RELAXED);
  return index == alloc.failAt;
}

static int startCounting(int argc, char** argv, char** envp) {
  setUpAllocations();
  alloc.counting = 1;
  return alloc.main(argc, argv, envp);
}

typedef int (*StartMain)(int (*)(int, char**, char**), int, char**, void (*)(void), void (*)(void), void (*)(void),
                         void*);

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtldFini)(void), void* stackEnd) {
  alloc.main = main;
  StartMain real = (StartMain)realFunction("__libc_start_main");
  return real(startCounting, argc, argv, init, fini, rtldFini, stackEnd);
}

void* malloc(size_t size) {
  void* (*real)(size_t) = ALLOCATOR(malloc);
  if (!real) return fromArena(size);
  if (allocationFails()) {
    errno = ENOMEM;
    return NULL;
  }
  return real(size);
}

void* calloc(size_t count, size_t size) {
  void* (*real)(size_t, size_t) = ALLOCATOR(calloc);
  if (!real) return size && count > sizeof arena / size ? NULL : fromArena(count * size);  // arena bytes are 0
  if (allocationFails()) {
    errno = ENOMEM;
    return NULL;
  }
  return real(count, size);
}

// free() is looked up when the shim is loaded, never here: dlsym itself
// frees its last error text, and would come back here with it. A block freed
// before that is left alone.
void free(void* p) {
  if (!p || inArena(p) || !freeReal) return;
  ((void (*)(void*))freeReal)(p);
}

__attribute__((constructor)) static void lookUpFree(void) { (void)ALLOCATOR(free); }

void* realloc(void* p, size_t size) {
  void* (*real)(void*, size_t) = ALLOCATOR(realloc);
  if (!real) return NULL;
  if (allocationFails()) {
    errno = ENOMEM;
    return NULL;
  }
  if (inArena(p)) {  // moved out of the arena; its old size is not known, at most the rest of it
    void* moved = real(NULL, size);
    const size_t left = (size_t)(arena + sizeof arena - (char*)p);
    if (moved) memcpy(moved, p, size < left ? size : left);
    return moved;
  }
  return real(p, size);
}

// aligned_alloc and memalign: `real` is NULL while it is being looked up.
static void* alignedBlock(void* (*real)(size_t, size_t), size_t alignment, size_t size) {
  if (!real || allocationFails()) {
    errno = ENOMEM;
    return NULL;
  }
  return real(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return alignedBlock(ALLOCATOR(aligned_alloc), alignment, size); }
void* memalign(size_t alignment, size_t size) { return alignedBlock(ALLOCATOR(memalign), alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  int (*real)(void**, size_t, size_t) = ALLOCATOR(posix_memalign);
  if (!real || allocationFails()) return ENOMEM;
  return real(out, alignment, size);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  setUp();
  if (state.threadStarts >= 0 && __atomic_fetch_add(&state.threadsStarted, 1, __ATOMIC_SEQ_CST) >= state.threadStarts) {
    return EAGAIN;
  }
  return REAL(pthread_create)(thread, attributes, start, argument);
}
