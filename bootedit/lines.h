// How one line of C:\CONFIG.SYS answers the request.
#pragma once

#include <string_view>

#include "bootedit/request.h"

namespace bootedit {

enum class LineVerdict {
  Copy,       // no match: the line is copied as it stands
  Satisfies,  // the file already holds what is asked for
  Replace,    // a FILES or BUFFERS line with a smaller or unreadable count
};

LineVerdict judgeLine(const Request& request, std::string_view line);

}  // namespace bootedit
