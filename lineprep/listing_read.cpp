/*
 * Both functions test for failure after the read itself, so a caller goes on only with a line that
 * was read.
 */
#include "lineprep/listing_read.h"

#include "common/console.h"
#include "common/ioerror.h"

namespace lineprep {

void checkListingRead(const common::TextReader& file, const char* message) {
  if (file.readFailed()) common::failWithBell(message);
}

void readListingLine(common::TextReader& file, std::string& line, const char* message) {
  file.readLine(line);
  checkListingRead(file, message);
}

}  // namespace lineprep
