// The process-wide pending I/O error code (0 = none).
//
// A failing file or console operation stores its code. While a code is
// pending, later reads and writes do nothing (reads give an empty text or 0)
// and atEnd() reports true, so nothing can pass for a good result once an
// operation has failed. After an operation it guards, a caller looks at the
// code in one of three ways:
//   - failOnIoError(message): the failure ends the run with that message;
//   - takeIoError(): the caller acts on the failure itself (its result must
//     be looked at);
//   - clearIoError(): a failure that is of no interest is dropped, on purpose
//     (a clean-up after the run has failed already, a file that may be
//     missing).
//
// Threading: the code is a plain variable that belongs to the main thread,
// the one that runs the program's stages. Only that thread makes the calls
// of this header, and only it ends the run (faults.h): a code set by another
// thread would race with the main thread's file calls and silence them at a
// moment of its own. Helper threads (those that read and examine the blocks
// of a listing, or make output lines, beside the main thread) make none of
// these calls. Their one file call is TextReader::readBytes (through
// LineBlocks), which leaves the pending code alone and keeps a failed read
// in the reader (readFailed()) for the main thread to report once the
// helpers are done; they examine and make lines without file calls, and
// hand a run-time fault to the main thread as well.
#pragma once

#include <string_view>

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

[[nodiscard]] int takeIoError();  // returns the pending code and resets it to 0
void clearIoError();              // resets the pending code, which is not wanted
[[nodiscard]] bool ioErrorPending();
void setIoError(int code);        // stores `code` unless one is pending already
void replaceIoError(int code);    // stores `code` even when one is pending (close)

// Takes the pending code; when one was pending, writes `message` and the
// bell and ends the run with exit code 1 (failWithBell). Called right after
// the operations it guards:
//   ing11.open(name);
//   common::failOnIoError("Can not open ING11 file.");
void failOnIoError(std::string_view message);

// The code of a failed system call; ENOMEM ends the run with the memory
// message instead (a failed allocation is never taken for an I/O error).
[[nodiscard]] int ioCodeFromErrno(int err);

}  // namespace common
