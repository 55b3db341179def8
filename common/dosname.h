// DOS file names on Linux.
//
// Fixed names are DOS names: a trailing "." is an empty extension, "c:\"
// is the current directory and backslashes separate directories. Names that
// the user gives follow the same path rules but keep their spelling.
// Names match without regard to case, component by component: an exact
// match wins, otherwise the alphabetically first entry of the same directory
// whose name matches case-insensitively is used.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Maps a fixed DOS name ("ing11.", "c:\config.sys") to its Linux spelling.
std::string fixedName(std::string_view dosName);

// Maps a name the user gave (a parameters-file line, an argument, a typed
// answer) to a Linux path: backslashes separate directories and drive C,
// "c:" or "c:\", is the current directory. Everything else stays as given,
// so "/abs/path", "..\up" and "d:\x" keep their meaning ("d:" is then an
// ordinary directory name, which normally does not exist).
std::string userPath(std::string_view name);

// The path to open for reading: every component is matched on its own, the
// exact name first, else a case-insensitive match in that directory (only a
// directory for the components before the last). A component that matches
// nothing is kept as spelled, and so is the rest of the path (which will
// then fail to open). "." and ".." are kept.
// A directory that cannot be read during the lookup is a failure, never a
// "no such file": the pending I/O error is set and the result is empty, so
// that opening, creating, erasing or renaming by that name fails.
std::string resolveExisting(std::string_view path);

// The path to create or empty: an existing case-insensitive match is reused,
// otherwise the name as spelled. Same as resolveExisting.
inline std::string resolveForWriting(std::string_view path) { return resolveExisting(path); }

// Erase and rename by name (both names resolved); on failure the pending I/O
// error is set and false is returned.
bool eraseFile(std::string_view path);
bool renameFile(std::string_view from, std::string_view to);

// True when a file system entry of that name (any case) exists; false, with
// the pending I/O error set, when the lookup failed.
bool fileExists(std::string_view path);

}  // namespace common
