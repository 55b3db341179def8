// lineprep's answer to --help.
#include "lineprep/usage_text.h"

// Supplies the name, the help text and the argument rule of lineprep as one constant, filled by
// position, so the three initializers must keep their order. The text is a raw string: line
// breaks, indentation and quotation marks are part of it exactly as typed, and a closing
// parenthesis directly followed by a double quote would end it early. The lineprep.par table reads
// down its columns, 1 to 8 on the left and 9 to 15 on the right; the row below 11 continues that
// entry, so a new entry means renumbering those after it.
const common::ProgramUsage kLineprepUsage = {
    "lineprep",
    R"(Usage: lineprep
       lineprep --help | -h | /? | --version

Turns the levels listing and the transitions listing printed by RCG into a
reduced line list and, on request, into ENLEV.DAT and TRANS.DAT for the
line-classification program LINEMATCH and a levels file in CONF-J-E order.
Every level designation of the transitions listing is checked against the
levels listing. All that steers a run stands in lineprep.par.

Arguments: none. Any other first word beginning with "-" is refused as a
           mistyped option (exit status 1, nothing read or written).
Question:  "Convert to LINEMATCH [Y/N]? ", answered by one key, Y or N.

Files read (in the current directory):
  lineprep.par      fifteen lines, by position:
                     1 transitions listing     9 metastables scaling
                     2 levels listing         10 print sorting
                     3 reduced line list      11 configuration naming
                     4 min. gA                   (0 numbers, else names)
                     5 min. intensity         12 exp. levels uncertainty
                     6 intensity scale        13 th. levels uncertainty
                     7 metastables (Y/N)      14 remove unconnected (Y/N)
                     8 min. lifetime          15 CONF-J-E file (or empty)
  the transitions and levels listings named on lines 1 and 2
Files written:
  the reduced line list named on line 3
  lineprep.err      designation errors and warnings; the run then stops
  meta              metastable levels, when line 9 is above 1
  enlev.dat, trans.dat and the CONF-J-E file of line 15, on answer Y

Exit status: 0 done (also after answer N); 1 after an error message;
255 interrupted; 200, 205 or 207 after "Runtime error NNN at ...".

See lineprep(1) and rcgtools(7).
)",
    common::Arguments::None};
