// bootedit's answer to --help.
#include "bootedit/usage_text.h"

// Handed to startProgram before the request is read; the older text in main.cpp is printed instead
// when no line is given. The raw string keeps the backslashes and line breaks as typed. The text
// repeats rules held in code, such as kConfigLineCapacity (80) and the exit code 255 of
// interruptRun, so a change there has to be made here too.
const common::ProgramUsage kBooteditUsage = {
    "bootedit",
    R"(Usage: bootedit CONFIG_LINE [/R] [/P]
       bootedit --help | -h | /? | --version

Makes sure that CONFIG_LINE (upper-cased, at most 80 characters, no blank)
stands in the start-up file C:\CONFIG.SYS. The current directory stands
for drive C, so the file is config.sys there. A FILES= or BUFFERS= line
with a smaller number is replaced; a plain line is added when no line
holds it; nothing changes when the file already meets the request.

Arguments:
  CONFIG_LINE  the line to install, e.g. FILES=30 (required; without it the
               old usage text is shown and the exit status is 1)
  /R           ask the user to restart afterwards; waits for Ctrl-C
  /P           the calling batch file has changed AUTOEXEC.BAT (reported)
Options may be joined (/R/P) and written in either case.
A CONFIG_LINE beginning with "--" (other than --help and --version) is
refused as a mistyped option (exit status 1, nothing read or written).

Files: config.sys   read, and rewritten or created
       tmp.$$$      the new contents while they are written

Exit status: 0 done, nothing to change, or Ctrl-C at the restart prompt;
1 usage text or error message; 255 interrupted.

See bootedit(1) and rcgtools(7).
)",
    common::Arguments::Words};
