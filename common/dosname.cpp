#include "common/dosname.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/ioerror.h"

namespace common {

std::string fixedName(std::string_view dosName) {
  std::string name(dosName);
  if (name.size() >= 2 && (name[0] == 'c' || name[0] == 'C') && name[1] == ':') {
    name.erase(0, 2);
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);  // root of drive C: the current directory
  }
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

std::string resolveExisting(std::string_view path) {
  std::string name(path);
  struct stat info;
  if (name.empty() || ::lstat(name.c_str(), &info) == 0) return name;
  const std::size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  DIR* handle = ::opendir(dir.c_str());
  if (!handle) return name;
  std::string match;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string candidate = entry->d_name;
    if (::strcasecmp(candidate.c_str(), base.c_str()) == 0 && (match.empty() || candidate < match)) match = candidate;
  }
  ::closedir(handle);
  if (match.empty()) return name;
  return slash == std::string::npos ? match : name.substr(0, slash + 1) + match;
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
