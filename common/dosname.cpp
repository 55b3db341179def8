#include "common/dosname.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/faults.h"
#include "common/ioerror.h"

namespace common {

namespace {

bool isDriveC(std::string_view name) {
  return name.size() >= 2 && (name[0] == 'c' || name[0] == 'C') && name[1] == ':';
}

// Drive C is the current directory; backslashes separate directories.
std::string dosPath(std::string_view name) {
  std::string path(name);
  if (isDriveC(path)) {
    path.erase(0, 2);
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) path.erase(0, 1);
    if (path.empty()) path = ".";
  }
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// Whether `path` is a directory; `failed` is set when that cannot be told.
bool isDirectory(const std::string& path, bool& failed) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) failed = true;
  return false;
}

// Puts into `match` the alphabetically first entry of `dir` that matches
// `part` without regard to case (a directory when `wantDirectory`), or
// nothing when there is none or `dir` is no directory. False when the
// directory cannot be read.
bool caseMatch(const std::string& dir, const std::string& part, bool wantDirectory, std::string& match) {
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle) failOnLackOfMemory(errno);
  if (!handle) return errno == ENOENT || errno == ENOTDIR;
  bool failed = false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle);
    if (!entry) {
      failed = failed || errno != 0;
      break;
    }
    const std::string candidate = entry->d_name;
    if (::strcasecmp(candidate.c_str(), part.c_str()) != 0 || (!match.empty() && candidate >= match)) continue;
    if (!wantDirectory || isDirectory(dir + candidate, failed)) match = candidate;
  }
  ::closedir(handle);
  return !failed;
}

enum class Lookup { Found, Missing, Failed };

// The spelling of one component inside the resolved directory `dir` (empty
// or ending in "/"): the part itself when it exists as spelled or matches
// nothing, else the case-insensitive match.
Lookup matchComponent(const std::string& dir, const std::string& part, bool wantDirectory, std::string& spelling) {
  spelling = part;
  struct stat info;
  if (part.empty() || part == "." || part == ".." || ::lstat((dir + part).c_str(), &info) == 0) return Lookup::Found;
  std::string match;
  if (!caseMatch(dir, part, wantDirectory, match)) return Lookup::Failed;
  if (match.empty()) return Lookup::Missing;
  spelling = match;
  return Lookup::Found;
}

}  // namespace

std::string fixedName(std::string_view dosName) {
  std::string name = dosPath(dosName);
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

std::string userPath(std::string_view name) { return dosPath(name); }

std::string resolveExisting(std::string_view path) {
  const std::string name(path);
  struct stat info;
  if (name.empty() || ::lstat(name.c_str(), &info) == 0) return name;
  std::string resolved = name[0] == '/' ? "/" : "";
  bool found = true;
  for (std::size_t start = resolved.size();;) {
    const std::size_t slash = name.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = name.substr(start, last ? std::string::npos : slash - start);
    std::string spelling = part;
    if (found) {
      const Lookup lookup = matchComponent(resolved, part, !last, spelling);
      if (lookup == Lookup::Failed) {
        // Not knowing whether the file exists is no "no such file".
        setIoError(kIoDiskRead);
        return {};
      }
      found = lookup == Lookup::Found;
    }
    resolved += spelling;
    if (last) return resolved;
    resolved += '/';
    start = slash + 1;
  }
}

bool eraseFile(std::string_view path) {
  if (ioErrorPending()) return false;
  const std::string name = resolveExisting(path);
  if (name.empty() || ::unlink(name.c_str()) != 0) {
    setIoError(name.empty() ? kIoFileNotFound : ioCodeFromErrno(errno));
    return false;
  }
  return true;
}

bool renameFile(std::string_view from, std::string_view to) {
  if (ioErrorPending()) return false;
  const std::string source = resolveExisting(from);
  const std::string target = resolveForWriting(to);
  if (source.empty() || target.empty() || ::rename(source.c_str(), target.c_str()) != 0) {
    setIoError(source.empty() || target.empty() ? kIoFileNotFound : ioCodeFromErrno(errno));
    return false;
  }
  return true;
}

bool fileExists(std::string_view path) {
  struct stat info;
  const std::string name = resolveExisting(path);
  return !name.empty() && ::lstat(name.c_str(), &info) == 0;
}

}  // namespace common
