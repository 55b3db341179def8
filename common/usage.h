// --help, -h, /? and --version: answered before a program sets up its
// console, so they read no input, touch no terminal mode and create no file.
#pragma once

#include <string>
#include <string_view>

namespace common {

// What a program tells about itself: its name and its usage text, whose
// lines end in "\n".
struct ProgramUsage {
  std::string_view name;
  std::string_view text;
};

// Defined by each program, in the usage_text.cpp of its folder.
extern const ProgramUsage programUsage;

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

}  // namespace common
