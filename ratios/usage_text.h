// ratios' answer to --help, and what its command line takes.
#pragma once

#include "common/usage.h"

extern const common::ProgramUsage kRatiosUsage;
