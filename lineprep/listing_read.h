// Reading the two listings: a failed read stops the run with the listing's
// own message, so a cut listing is never taken for a whole one.
#pragma once

#include <string>

#include "common/textfile.h"

namespace lineprep {

constexpr const char* kLevelsReadError = "Error reading levels file.";
constexpr const char* kTransitionsReadError = "Error reading transitions file.";

// Stops the run with `message` and a bell when a read of `file` has failed.
void checkListingRead(const common::TextReader& file, const char* message);

// Reads the next line of `file`, then checks the read.
void readListingLine(common::TextReader& file, std::string& line, const char* message);

}  // namespace lineprep
