// Preloaded into a program under test, refuses threads as a system short of
// them does: with THREAD_STARTS=N, the first N calls of pthread_create
// start their thread and every later one fails with EAGAIN.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

typedef int (*CreateFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  static long started = 0;
  const char* limit = getenv("THREAD_STARTS");
  if (limit && __atomic_fetch_add(&started, 1, __ATOMIC_SEQ_CST) >= atol(limit)) return EAGAIN;
  CreateFunction real = (CreateFunction)dlsym(RTLD_NEXT, "pthread_create");
  return real(thread, attributes, start, argument);
}
