/*
 * Turns the command words into a Request. The line is put in upper case and cut before it is
 * classed, because the keyword tests compare capitals only, and only a FILES or BUFFERS line gets
 * a count. The keyword and number readers also serve the judging of the file's lines, so both
 * sides follow one rule.
 */
#include "bootedit/request.h"

#include "common/console.h"
#include "common/numbers.h"
#include "common/text.h"

namespace bootedit {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

CountKind countKindOf(std::string_view configLine) {
  // Only a line that itself is a FILES or BUFFERS setting raises a count; a
  // plain line that merely mentions the word (a driver path) is installed as
  // it stands and never replaces the user's settings.
  if (keywordColumn(configLine, "FILES") != 0 && common::containsText(configLine, "FILES=")) {
    return CountKind::Files;
  }
  // No equals sign is asked for here, so BUFFERS alone is a count line and requests kDefaultCount.
  if (keywordColumn(configLine, "BUFFERS") != 0) return CountKind::Buffers;
  return CountKind::None;
}

int32_t requestedCountOf(std::string_view configLine) {
  std::size_t first = 0;
  while (first < configLine.size() && !isDigit(configLine[first])) ++first;
  int32_t value = 0;
  // FILES=30 gives 30; FILES= leaves an empty text, which does not read, so 25 is used.
  return readTrailingNumber(configLine.substr(first), value) ? value : kDefaultCount;
}

}  // namespace

int keywordColumn(std::string_view upperLine, std::string_view keyword) {
  std::size_t at = 0;
  while (at < upperLine.size() && (upperLine[at] == ' ' || upperLine[at] == '\t')) ++at;
  if (upperLine.substr(at, keyword.size()) != keyword) return 0;
  const std::size_t next = at + keyword.size();
  // FILESX=30 is refused here, while FILES=30 and a bare FILES pass.
  if (next < upperLine.size() && isLetter(upperLine[next])) return 0;
  return static_cast<int>(at) + 1;
}

bool readTrailingNumber(std::string_view text, int32_t& value) {
  while (!text.empty() && !isDigit(text.back())) text.remove_suffix(1);
  const common::IntegerParse parsed = common::parseInteger(text);
  // Set even when parsing fails, so callers must test the result before using it.
  value = parsed.value;
  return parsed.ok();
}

Request readRequest() {
  Request request;
  request.configLine = common::cutToCapacity(common::upperCase(common::commandArgument(1)), kConfigLineCapacity);
  std::string options = common::commandArgument(2);
  common::appendText(options, common::commandArgument(3));
  request.options = common::upperCase(options);
  request.countKind = countKindOf(request.configLine);
  if (request.countKind != CountKind::None) request.requestedCount = requestedCountOf(request.configLine);
  return request;
}

// A bare P is enough here, while the restart prompt needs the slash before its R.
bool wantsAutoexecMessage(const Request& request) { return common::containsText(request.options, "P"); }
bool wantsRestartPrompt(const Request& request) { return common::containsText(request.options, "/R"); }

}  // namespace bootedit
