// Command lines of the mkdist commands, parsed with getopt_long: short options
// combine (-qv, -j8), long ones take "--opt=value" or "--opt value", "--" ends
// the options, and operands may stand anywhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mkdist {

struct OptionSpec {
  const char* longName;  // without the dashes
  char shortName;        // 0 for none
  bool takesValue;
};

// Calls onOption(index into specs, value or nullptr) for every option in
// command-line order and returns the operands in order. An unknown option or
// a missing value is a UsageError naming it.
std::vector<std::string> ParseArgs(int argc, char** argv, const std::vector<OptionSpec>& specs,
                                   const std::function<void(size_t, const char*)>& onOption);

// The text every --help ends with.
extern const char kExitStatusHelp[];

// "mkdist VERSION" for --version.
void PrintVersion();

// Answers --help (commandHelp, then the exit statuses) or --version; true
// when either was asked for, and the command has nothing more to do.
bool AnswerHelpOrVersion(bool help, bool version, const char* commandHelp);

}  // namespace mkdist
