// The fixture runs that the fault tests repeat with a fault at every call:
// the main paths of every program, on the example inputs.
#pragma once

#include <string>
#include <vector>

#include "fault_run.h"

namespace faults {

const std::vector<FixtureRun>& fixtureRuns();
const FixtureRun& fixtureRun(const std::string& name);
std::vector<std::string> fixtureRunNames();

}  // namespace faults
