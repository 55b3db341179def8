// DOS file names on Linux.
//
// Fixed names are DOS names: a trailing "." is an empty extension, "c:\"
// is the current directory and backslashes separate directories. Names match
// without regard to case: an exact match wins, otherwise an entry of the
// same directory whose name matches case-insensitively is used.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Maps a fixed DOS name ("ing11.", "c:\config.sys") to its Linux spelling.
std::string fixedName(std::string_view dosName);

// The path to open for reading: exact match, else case-insensitive match,
// else the name itself (which will then fail to open).
std::string resolveExisting(std::string_view path);

// The path to create or empty: an existing case-insensitive match is reused,
// otherwise the name as spelled. Same as resolveExisting.
inline std::string resolveForWriting(std::string_view path) { return resolveExisting(path); }

// Erase and rename by name (both names resolved); on failure the pending I/O
// error is set and false is returned.
bool eraseFile(std::string_view path);
bool renameFile(std::string_view from, std::string_view to);

// True when a file system entry of that name (any case) exists.
bool fileExists(std::string_view path);

}  // namespace common
