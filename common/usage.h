// --help, -h, /? and --version, and the refusal of a mistyped option: both
// answered before a program sets up its console, so they read no input,
// touch no terminal mode and create no file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// What a program's command line takes besides --help and --version: no
// argument at all, or words of its own. Words of its own may begin with
// one "-" (a negative number, ratios' -d, a file named -x), never with "--".
enum class Arguments { None, Words };

// What a program tells about itself: its name, its usage text (whose lines
// end in "\n") and what its command line takes.
struct ProgramUsage {
  std::string_view name;
  std::string_view text;
  Arguments arguments;
};

enum class InfoRequest { None, Help, Version };

// The answer the command line asks for. Only a command line of exactly one
// word (split as commandArgument splits it) that is --help, -h, /? or
// --version asks for one; every other command line is an ordinary run.
InfoRequest infoRequest(int argc, char** argv);

// "NAME (rcgtools) X.Y.Z\n", the toolset's version.
std::string versionLine(std::string_view program);

// Writes the usage text or the version line to standard output and exits
// with code 0 when the command line asks for it; otherwise returns.
void answerInfoRequest(int argc, char** argv, const ProgramUsage& usage);

// The first word of the command line when it is plainly a mistyped option:
// it begins with "--" and is neither --help nor --version, or, for a program
// that takes no argument, it begins with "-". A command line that asks for
// an answer has none, and --help or --version followed by more words keeps
// its ordinary meaning in a program that takes words. The word is cut to
// the capacity of a text.
std::optional<std::string> mistypedOption(int argc, char** argv, Arguments arguments);

// Writes "Unknown option "WORD"; see "NAME --help"." with a bell and ends
// the run with exit code 1 when the first word is a mistyped option;
// otherwise returns.
void refuseMistypedOption(int argc, char** argv, const ProgramUsage& usage);

}  // namespace common
