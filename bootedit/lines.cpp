/*
 * Judges one CONFIG.SYS line against the request and keeps nothing between calls, so the caller
 * must remember earlier verdicts. A count request compares numbers; any other request looks for
 * its text inside the line.
 */
#include "bootedit/lines.h"

#include <string>

#include "common/text.h"

namespace bootedit {
namespace {

constexpr int kCountTextCapacity = 80;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

LineVerdict judgeCountLine(const Request& request, std::string_view line, std::string_view upper) {
  const std::string_view keyword = request.countKind == CountKind::Files ? "FILES" : "BUFFERS";
  const int column = keywordColumn(upper, keyword);
  if (column == 0) return LineVerdict::Copy;
  // The count starts at the first digit from five characters after the
  // keyword's first letter on.
  std::size_t at = static_cast<std::size_t>(column - 1) + 5;
  while (at < line.size() && !isDigit(line[at])) ++at;
  if (at >= line.size()) return LineVerdict::Replace;
  int32_t found = 0;
  const std::string countText = common::columns(line, static_cast<int>(at) + 1, kCountTextCapacity);
  // For a request of 30, FILES=40 satisfies it, while FILES=20 or a count that does not read is
  // replaced.
  if (readTrailingNumber(countText, found) && found >= request.requestedCount) return LineVerdict::Satisfies;
  return LineVerdict::Replace;
}

}  // namespace

LineVerdict judgeLine(const Request& request, std::string_view line) {
  const std::string upper = common::upperCase(line);
  // Tested first, so that a remark quoting the wanted line does not satisfy the request.
  if (upper.compare(0, 4, "REM ") == 0) return LineVerdict::Copy;
  if (request.countKind != CountKind::None) return judgeCountLine(request, line, upper);
  return common::containsText(upper, request.configLine) ? LineVerdict::Satisfies : LineVerdict::Copy;
}

}  // namespace bootedit
