#include "common/dosname.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The alphabetically first entry of `dir` that matches `part` without regard
// to case (a directory when `wantDirectory`); empty when there is none.
std::string caseMatch(const std::string& dir, const std::string& part, bool wantDirectory) {
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle) return {};
  std::string match;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string candidate = entry->d_name;
    if (::strcasecmp(candidate.c_str(), part.c_str()) != 0 || (!match.empty() && candidate >= match)) continue;
    if (!wantDirectory || isDirectory(dir + candidate)) match = candidate;
  }
  ::closedir(handle);
  return match;
}

// The spelling of one component inside the resolved directory `dir` (empty
// or ending in "/"); `found` becomes false when nothing matches.
std::string matchComponent(const std::string& dir, const std::string& part, bool wantDirectory, bool& found) {
  struct stat info;
  if (part.empty() || part == "." || part == ".." || ::lstat((dir + part).c_str(), &info) == 0) return part;
  const std::string match = caseMatch(dir, part, wantDirectory);
  found = !match.empty();
  return found ? match : part;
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
    resolved += found ? matchComponent(resolved, part, !last, found) : part;
    if (last) return resolved;
    resolved += '/';
    start = slash + 1;
  }
}

bool eraseFile(std::string_view path) {
  if (ioErrorPending()) return false;
  const std::string name = resolveExisting(path);
  if (::unlink(name.c_str()) != 0) {
    setIoError(ioCodeFromErrno(errno));
    return false;
  }
  return true;
}

bool renameFile(std::string_view from, std::string_view to) {
  if (ioErrorPending()) return false;
  const std::string source = resolveExisting(from);
  const std::string target = resolveForWriting(to);
  if (::rename(source.c_str(), target.c_str()) != 0) {
    setIoError(ioCodeFromErrno(errno));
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
