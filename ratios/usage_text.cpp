// ratios' answer to --help.
#include "ratios/usage_text.h"

// Defines the one ProgramUsage object of ratios, which joins its name, its help text and the way
// its command line is taken, as words. The text is a raw string, so each blank and line break in
// it is output and no comment can stand inside. The extern declaration in the header gives this
// const object external linkage; without it the name would stay private here.
const common::ProgramUsage kRatiosUsage = {
    "ratios",
    R"(Usage: ratios [D]
       ratios --help | -h | /? | --version

Sets the parameter values of PARVALS beside those of the deck ING11.HF and
writes, parameter by parameter, the ratio of the PARVALS value to the
ING11.HF value.

Argument, optional:
  D        a first argument holding the letter D or d (d, /D, diff) gives
           the average energy Eav of each configuration as the difference
           PARVALS - ING11.HF instead of a ratio
Questions: none.
A first word beginning with "--" other than --help and --version is
refused as a mistyped option (exit status 1, nothing read or written);
-d and /D are taken.

Files read:    ing11.hf, parvals   (in the current directory)
Files written: ratios    ratios laid out like the parameter lines of ING11
               ratios1   one ratio a line ("A" and the PARVALS value where
                         the ING11.HF value is 0)

Exit status: 0 done ("Ratios calculated."); 1 after an error message;
255 interrupted; 200, 205 or 207 after "Runtime error NNN at ...".

See ratios(1) and rcgtools(7).
)",
    common::Arguments::Words};
