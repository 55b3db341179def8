#include "common/ioerror.h"

#include <cerrno>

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

bool ioErrorPending() { return pendingCode != 0; }

void setIoError(int code) {
  if (pendingCode == 0) pendingCode = code;
}

void replaceIoError(int code) { pendingCode = code; }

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
