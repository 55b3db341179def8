// eavshift's answer to --help.
#include "eavshift/usage_text.h"

// Arguments::Words lets a negative shift through: "-0.25" passes mistypedOption, "--0.25" is
// refused. The prompt quoted here repeats kPrompt, and the 0.00001 limit repeats the test in
// eavshift's main, so a change there has to be made here too. The text opens right after the
// parenthesis, so the answer starts without a blank line.
const common::ProgramUsage kEavshiftUsage = {
    "eavshift",
    R"(Usage: eavshift [SHIFT]
       eavshift --help | -h | /? | --version

Adds one constant SHIFT, in units of 1000 cm-1, to the average energy Eav of
every configuration line of the RCG input deck ING11; the old deck is kept
as ing11.bak.

Argument, optional:
  SHIFT    a number such as 1.5 or -0.25; when it is missing or does not
           read, it is asked: "Value to add to all Eav (in 1000 cm-1): "
           A shift below 0.00001 in size changes nothing.
A first word beginning with "--" other than --help and --version is
refused as a mistyped option (exit status 1, nothing read or written).

Files read:    ing11               (in the current directory)
Files written: tmp (the new deck while it is written), then ing11.bak (the
               old deck) and ing11 (the new deck)

Exit status: 0 done ("Adding finished."), or a shift too small to matter;
1 after an error message, ING11 unchanged; 255 interrupted; 200, 205 or 207
after "Runtime error NNN at ...".

See eavshift(1) and rcgtools(7).
)",
    common::Arguments::Words};
