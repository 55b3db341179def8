/*
 * Keeps one pending error code, which failing operations set and their callers take, clear or turn
 * into the end of the run.
 */
#include "common/ioerror.h"

#include <cerrno>

#include "common/console.h"
#include "common/faults.h"

namespace common {
namespace {
int pendingCode = 0;
}

int takeIoError() {
  const int code = pendingCode;
  pendingCode = 0;
  return code;
}

void clearIoError() { pendingCode = 0; }

bool ioErrorPending() { return pendingCode != 0; }

void setIoError(int code) {
  // With 2 pending, a later 101 is dropped, so the first failure is the one reported.
  if (pendingCode == 0) pendingCode = code;
}

void replaceIoError(int code) { pendingCode = code; }

void failOnIoError(std::string_view message) {
  // Taking the code resets it before the message is written.
  if (takeIoError() != 0) failWithBell(message);
}

int ioCodeFromErrno(int err) {
  failOnLackOfMemory(err);  // no I/O error: the run ends with the memory message
  switch (err) {
    case ENOENT: return kIoFileNotFound;
    case ENOTDIR: return kIoPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EROFS: return kIoAccessDenied;
    default: return kIoDiskWrite;
  }
}

}  // namespace common
