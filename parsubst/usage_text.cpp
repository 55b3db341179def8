// parsubst's answer to --help.
#include "parsubst/usage_text.h"

// Holds parsubst's help text, which main hands to startProgram. Arguments::Words goes with main
// reading a first word: it tests only that the word is not empty, then runs substitutionPass
// again, continuing in both files where the first pass stopped. The closing message quoted under
// exit status 0 repeats main's literal, so change both together.
const common::ProgramUsage kParsubstUsage = {
    "parsubst",
    R"(Usage: parsubst [SECOND]
       parsubst --help | -h | /? | --version

Writes the parameter values of PARVALS into the parameter lines of the RCG
input deck ING11. The first block of PARVALS goes into the first group of
parameter lines; the old deck is kept as ing11.bak.

Argument, optional:
  SECOND   any word: the second block of PARVALS also goes into the second
           group of parameter lines
Questions: none.
A first word beginning with "--" other than --help and --version is
refused as a mistyped option (exit status 1, nothing read or written).

Files read:    ing11, parvals      (in the current directory)
Files written: tmp (the new deck while it is written), then ing11.bak (the
               old deck) and ing11 (the new deck)

Exit status: 0 done ("Substitution done."); 1 after an error message, ING11
unchanged; 255 interrupted; 200, 205 or 207 after "Runtime error NNN at ...".

See parsubst(1) and rcgtools(7).
)",
    common::Arguments::Words};
