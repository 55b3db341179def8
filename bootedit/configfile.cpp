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
  common::failWith(std::string("BOOTEDIT: Unable to change \"C:\\CONFIG.SYS\"") + common::kBell);
}

[[noreturn]] void failCreate() {
  common::failWith(std::string("BOOTEDIT: Unable to create \"C:\\CONFIG.SYS\"") + common::kBell);
}

// The temporary file may be written and renamed into place only when it is
// absent or a plain file of its own. Writing through a link would empty the
// file it points at (CONFIG.SYS itself, when linked to it), and renaming a
// link would leave a link where CONFIG.SYS stood.
bool temporaryIsUsable(const std::string& configPath) {
  const std::string path = common::resolveForWriting(temporaryName());
  struct stat temporary;
  if (::lstat(path.c_str(), &temporary) != 0) return errno == ENOENT;
  if (!S_ISREG(temporary.st_mode)) return false;
  struct stat config;
  if (::stat(configPath.c_str(), &config) != 0) return false;
  return temporary.st_dev != config.st_dev || temporary.st_ino != config.st_ino;
}

// The new contents reach the disk before they take the old file's place.
bool syncToDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

void discardTemporary() {
  common::takeIoError();
  common::eraseFile(temporaryName());
  common::takeIoError();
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
  common::TextReader config;
  if (!config.open(configName())) {
    // Only a file that does not exist is created; one that exists but cannot
    // be read is never replaced.
    if (common::takeIoError() != common::kIoFileNotFound) failChange();
    createFile(request);
    return Outcome::Changed;
  }
  const std::string configPath = common::resolveExisting(configName());

  common::TextWriter temporary;
  if (temporaryIsUsable(configPath)) {
    temporary.create(temporaryName());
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
  if (!temporaryIsUsable(configPath) || !syncToDisk(temporary.path()) ||
      !common::renameFile(temporaryName(), configName())) {
    discardTemporary();
    failChange();
  }
  return Outcome::Changed;
}

}  // namespace bootedit
