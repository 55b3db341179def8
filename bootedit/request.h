// What bootedit is asked to do, taken from its command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bootedit {

// FILES and BUFFERS lines hold a count that may be raised; any other line
// is installed as it stands.
enum class CountKind { None, Files, Buffers };

struct Request {
  std::string configLine;      // argument 1, upper case, at most 80 characters
  std::string options;         // arguments 2 and 3 joined, upper case
  CountKind countKind = CountKind::None;
  int32_t requestedCount = 0;  // FILES and BUFFERS only
};

constexpr int kConfigLineCapacity = 80;
constexpr int32_t kDefaultCount = 25;

Request readRequest();

// Column of the keyword's first letter when `upperLine` is a line of that
// keyword: after leading blanks and tabs it begins with the keyword, and the
// character after the keyword is not a letter. 0 otherwise.
int keywordColumn(std::string_view upperLine, std::string_view keyword);

// Cuts characters off the end of `text` until it ends with a digit, then
// reads it as an integer. False when nothing readable remains.
bool readTrailingNumber(std::string_view text, int32_t& value);

bool wantsAutoexecMessage(const Request& request);  // an option word holds P
bool wantsRestartPrompt(const Request& request);    // an option word holds "/R"

}  // namespace bootedit
