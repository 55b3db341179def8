#include "bootedit/configfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

#include "bootedit/lines.h"
#include "common/console.h"
#include "common/dosname.h"
#include "common/ioerror.h"
#include "common/replacefile.h"
#include "common/textfile.h"

namespace bootedit {
namespace {

// Lines are copied whole, however long, so that rewriting the file never
// shortens one of the user's lines.
constexpr int kWholeLine = std::numeric_limits<int>::max();

const std::string& configName() {
  static const std::string name = common::fixedName("c:\\config.sys");
  return name;
}

const std::string& temporaryName() {
  static const std::string name = common::fixedName("c:\\tmp.$$$");
  return name;
}

[[noreturn]] void failChange() {
  common::failWithBell("BOOTEDIT: Unable to change \"C:\\CONFIG.SYS\"");
}

[[noreturn]] void failCreate() {
  common::failWithBell("BOOTEDIT: Unable to create \"C:\\CONFIG.SYS\"");
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string temporaryPath() { return common::resolveForWriting(temporaryName()); }

// The temporary file may be written when it is absent, a plain file other
// than CONFIG.SYS, or a link to a device. Writing through a link to a file
// would empty that file (CONFIG.SYS itself, when linked to it).
bool mayWriteTemporary(const struct stat& config) {
  const std::string path = temporaryPath();
  if (path.empty()) return false;  // its directory could not be read
  struct stat entry;
  if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
  struct stat target;
  if (::stat(path.c_str(), &target) != 0 || sameFile(target, config)) return false;
  if (S_ISREG(entry.st_mode)) return true;
  return S_ISLNK(entry.st_mode) && S_ISCHR(target.st_mode);
}

// Only a plain file of its own takes CONFIG.SYS's place, never a link.
bool mayRenameTemporary(const struct stat& config) {
  struct stat entry;
  return ::lstat(temporaryPath().c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && !sameFile(entry, config);
}

void discardTemporary() {
  common::clearIoError();
  common::eraseFile(temporaryName());
  common::clearIoError();
}

void createFile(const Request& request) {
  common::TextWriter file;
  const bool created = file.create(configName());
  file.writeLine(request.configLine);
  file.close();
  if (common::takeIoError() == 0) return;
  // A new file that could not be written completely is not left behind.
  struct stat entry;
  if (created && ::lstat(file.path().c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) ::unlink(file.path().c_str());
  failCreate();
}

}  // namespace

Outcome installLine(const Request& request) {
  // Only a file that does not exist is created; one that exists but cannot
  // be read is never replaced. CONFIG.SYS is a plain file: a directory,
  // device or pipe in its place is not read (a pipe would never end). A
  // directory that cannot be searched for it does not make it missing.
  const std::string configPath = common::resolveExisting(configName());
  if (configPath.empty()) failChange();
  struct stat configEntry;
  if (::stat(configPath.c_str(), &configEntry) != 0) {
    if (errno != ENOENT) failChange();
    createFile(request);
    return Outcome::Changed;
  }
  common::TextReader config;
  if (!S_ISREG(configEntry.st_mode) || !config.open(configName())) failChange();

  common::TextWriter temporary;
  common::RemovedOnFailure temporaryGuard(temporaryPath());
  if (mayWriteTemporary(configEntry)) {
    if (temporary.create(temporaryName())) temporaryGuard.arm();
    temporary.keepLineEndsOf(config);  // LF stays LF, CR LF stays CR LF
  } else {
    common::setIoError(common::kIoAccessDenied);
  }

  bool matched = false;
  bool satisfied = false;
  std::string line;
  while (!common::ioErrorPending() && !config.atEnd() && !satisfied) {
    config.readLine(line, kWholeLine);
    switch (judgeLine(request, line)) {
      case LineVerdict::Copy:
        temporary.writeLine(line);
        break;
      case LineVerdict::Satisfies:
        // The plain line found is copied like any other; a large enough
        // count line is not written.
        if (request.countKind == CountKind::None) temporary.writeLine(line);
        satisfied = true;
        break;
      case LineVerdict::Replace:
        matched = true;
        temporary.writeLine(request.configLine);
        break;
    }
  }
  int status = common::takeIoError();
  if (status == 0 && !matched && !satisfied) {
    temporary.writeLine(request.configLine);
    status = common::takeIoError();
  }
  temporary.close();
  const int closing = common::takeIoError();
  if (status == 0) status = closing;
  config.close();

  if (satisfied || status != 0) {
    discardTemporary();
    if (status != 0) failChange();
    return Outcome::Satisfied;
  }
  // The complete copy takes the old file's place in one rename, so
  // C:\CONFIG.SYS is never missing or half written.
  if (!mayRenameTemporary(configEntry) || !common::putInPlace(temporary.path(), configPath)) {
    discardTemporary();
    failChange();
  }
  return Outcome::Changed;
}

}  // namespace bootedit
