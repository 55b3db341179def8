// elcompare's answer to --help.
#include "elcompare/usage_text.h"

// The column ranges restate fieldsDiffer, which compares ten columns from 22 and ten from 54,
// hence 22-31 and 54-63. With Arguments::Words only a leading "--" is refused, and "./--x" gets
// past that test because it begins with a dot.
const common::ProgramUsage kElcompareUsage = {
    "elcompare",
    R"(Usage: elcompare [EL_FILE]
       elcompare --help | -h | /? | --version

Copies to el.cmp the lines of EL_FILE whose columns 22-31 and 54-63 differ
as text; lines whose two fields are equal are dropped.

Argument, optional:
  EL_FILE  the file to filter; when it is missing or does not open, it is
           asked: "EL file name: " (an empty answer ends the run)
A first word beginning with "--" other than --help and --version is
refused as a mistyped option (exit status 1, nothing read or written).
Give a file whose name begins with "-" as ./-name.

File read:    EL_FILE
File written: el.cmp   (in the current directory)

Exit status: 0 done ("Ok."), or an empty answer; 1 after an error message;
255 interrupted.

See elcompare(1) and rcgtools(7).
)",
    common::Arguments::Words};
