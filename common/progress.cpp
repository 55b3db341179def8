#include "common/progress.h"

namespace common {

void progressBegin(std::string_view, uint64_t) {}
void progressUpdate(uint64_t) {}
void progressEnd() {}

}  // namespace common
