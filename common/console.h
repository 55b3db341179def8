// The console: standard output and standard input, single keys, the command
// line, interruption.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"

namespace common {

constexpr char kBell = '\a';

// How an interruption (SIGINT, or end of input at a single-key read) ends
// the run: always exit code 255; lineprep, transmerge and bootedit first
// write "^C" and a line end.
enum class InterruptStyle { Silent, EchoCaret };

// Sets up the console for a program: keeps the command line, installs the
// interruption handling and the terminal restore.
void initConsole(int argc, char** argv, InterruptStyle style);

// The words of a command line (argv[1] onwards joined by blanks), split as
// commandArgument splits them.
std::vector<std::string> commandWords(int argc, char** argv);

// Words of the command line: runs of characters with codes 32 or below
// separate them; a missing word is an empty text. Word 1 is the first
// argument.
std::string commandArgument(int n);

// Console output, passed on at the end of each call.
void consoleWrite(std::string_view text);
void consoleWriteLine(std::string_view text = {});

// Writes `line` (which carries its own bell where the message has one) as a
// console line and ends the run with exit code 1. Like every end of the
// run, these are for the main thread only (faults.h).
[[noreturn]] void failWith(std::string_view line);
// The same for a message that ends in the bell: writes `message` and the
// bell as a console line and ends the run with exit code 1.
[[noreturn]] void failWithBell(std::string_view message);

// A typed line: ends at LF, CR LF or CR; at most 255 characters kept. At the
// end of input the line is empty.
std::string consoleReadLine();

// One key: when standard input is a terminal it is read in raw mode (no
// echo, no Enter, no signal keys; Ctrl-\ acts as Ctrl-Break); otherwise each
// byte is one key. Returns -1 at the end of input.
int consoleReadKey();

// Like consoleReadKey, but the end of input counts as an interruption.
int consoleReadKeyOrInterrupt();

// Reads one number token from the console: characters with codes of 32 or
// below are skipped (stopping at Ctrl-Z or the end of input), then the run of
// characters above 32 is taken (the first 64 are used) and read as a real.
// An empty run gives 0; a run that does not read gives 0 and sets the
// pending I/O error 106.
long double consoleReadNumberToken(RealClass cls);
// Skips the rest of the current console line (through its line end).
void consoleSkipLine();

// Ends the run as an interruption does (exit code 255).
[[noreturn]] void interruptRun();

}  // namespace common
