// mixsurvey's answer to --help.
#include "mixsurvey/usage_text.h"

// Holds mixsurvey's help text and its no-arguments rule, which main passes to startProgram before
// opening a file. The 1000 cm-1 limit mirrors handleCi, which works in thousands: maxCI 2 and gap
// 3 give 4/3, above 1.0, so the pair is listed.
const common::ProgramUsage kMixsurveyUsage = {
    "mixsurvey",
    R"(Usage: mixsurvey
       mixsurvey --help | -h | /? | --version

Lists the configuration pairs of the RCG input deck ING11 whose interaction
is expected to shift them by more than 1000 cm-1, or whose estimated energy
ranges overlap, and then every configuration that takes part in such a pair.

Arguments: none. Any other first word beginning with "-" is refused as a
mistyped option (exit status 1, nothing read or written). Questions: none.

File read:    ing11    (ING11, in the current directory)
File written: topmix   (TOPMIX: the table of pairs and the list)

Exit status: 0 done ("Ok. Results are saved in the TOPMIX file.");
1 after an error message; 255 interrupted; 200, 205 or 207 after
"Runtime error NNN at ...".

See mixsurvey(1) and rcgtools(7).
)",
    common::Arguments::None};
