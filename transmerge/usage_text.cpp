// transmerge's answer to --help.
#include "transmerge/usage_text.h"

// Supplies the program name, the help text and the argument mode as one constant, its values given
// by position and so bound to the member order of common::ProgramUsage. The text is a raw string:
// line breaks, indentation and quotes are kept as typed, and a closing parenthesis directly
// followed by a double quote would end it early. Nothing here is computed, so a change to the
// prompts, the 80-character limit or the exit statuses must be repeated by hand.
const common::ProgramUsage kTransmergeUsage = {
    "transmerge",
    R"(Usage: transmerge [NEW [OLD [OUTPUT [TABLE [NAMING]]]]]
       transmerge --help | -h | /? | --version

Carries the classification fields and level marks of an OLD TRANS.DAT over
to the NEW TRANS.DAT of a later calculation and writes the merged file in
the same layout. The levels of the two calculations are matched through a
combined levels table built from the CONF-J-E files of both.

Arguments, each optional (a missing name, or one that does not open, is
asked for; an empty answer ends the run):
  NEW      NEW TRANS file          "NEW TRANS file name: "
  OLD      OLD TRANS file          "OLD TRANS file name: "
  OUTPUT   TRANS output file       "TRANS output file name: "
  TABLE    combined levels table   "Combined levels table file name: "
  NAMING   1 or 2: configurations named by names; otherwise one key is
           asked: "Configurations naming: 0 for numbers, 1 for names [0/1]: "
OUTPUT and TABLE keep at most 80 characters: a longer name is an error.
A first word beginning with "--" other than --help and --version is
refused as a mistyped option (exit status 1, nothing read or written).
Give a file whose name begins with "-" as ./-name.

Files read: NEW, OLD, TABLE.
File written: OUTPUT, created (emptied) as soon as its name is accepted.

Exit status: 0 done, or an empty answer; 1 after an error message;
255 interrupted; 200, 205 or 207 after "Runtime error NNN at ...".

See transmerge(1) and rcgtools(7).
)",
    common::Arguments::Words};
