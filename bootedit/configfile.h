// Bringing C:\CONFIG.SYS into line with a request.
#pragma once

#include "bootedit/request.h"

namespace bootedit {

enum class Outcome {
  Changed,    // the file was rewritten or created
  Satisfied,  // the file already meets the request and stays as it was
};

// Copies C:\CONFIG.SYS to C:\TMP.$$$ with the request applied and puts the
// complete copy in place by one rename, or creates the file when it does
// not exist. The copy keeps the line ends of the old file; a new file has
// CR LF. A failure writes its message and ends the run with exit code 1;
// the old file then stays as it was.
Outcome installLine(const Request& request);

}  // namespace bootedit
