// One line of progress on standard error for long stages.
//
// Shown only when standard error is a terminal and the stage has run for
// about a second; rewritten in place and erased when the stage ends.
// Standard output and the files are never touched.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// Starts a stage that works through `total` units (bytes of its input).
void progressBegin(std::string_view stage, uint64_t total);

// How many units of the stage are done; cheap enough to call per line.
void progressUpdate(uint64_t done);

// Erases the progress line, if one is shown.
void progressEnd();

}  // namespace common
