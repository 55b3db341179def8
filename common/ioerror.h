// The process-wide pending I/O error code (0 = none).
//
// A failing file or console operation stores its code. While a code is
// pending, later reads and writes do nothing (reads give an empty text or 0)
// and atEnd() reports true. Reading the code with takeIoError() resets it.
#pragma once

namespace common {

// Codes as the old platform numbered them.
enum IoCode : int {
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoAccessDenied = 5,
  kIoDiskRead = 100,
  kIoDiskWrite = 101,
  kIoNotOpen = 103,
  kIoBadNumber = 106,
};

int takeIoError();            // returns the pending code and resets it to 0
bool ioErrorPending();
void setIoError(int code);    // stores `code` unless one is pending already
void replaceIoError(int code);  // stores `code` even when one is pending (close)
// The code of a failed system call; ENOMEM ends the run with the memory
// message instead (a failed allocation is never taken for an I/O error).
int ioCodeFromErrno(int err);

}  // namespace common
