// Shared pieces of the mkdist commands: the one way a command fails, argument
// helpers, whole-file reading and the folder-number syntax N=DIR.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mkdist {

// Exit statuses, the same for every command (and stated in every --help).
constexpr int kExitOk = 0;
constexpr int kExitBadData = 1;  // a fault in a file or a failed check
constexpr int kExitMisuse = 2;   // the command line itself is wrong

// A fault in the user's input or in a file. The command prints
// "mkdist COMMAND: message" on stderr (one such line per line of message) and
// exits with 1.
struct ToolError {
  std::string message;
};

// The command line is wrong: an unknown option, a missing value or operand.
// The command prints the message and a pointer to its --help, exits with 2.
struct UsageError {
  std::string message;
};

[[noreturn]] void Fail(std::string message);
[[noreturn]] void Misuse(std::string message);
// "path: what" -- faults name the file they concern first.
[[noreturn]] void FailFile(const std::string& path, const std::string& what);

// Runs body, turning a ToolError into stderr lines and exit code 1, and a
// UsageError into exit code 2.
template <typename Body>
int RunGuarded(const char* command, Body body);

// True when argv[i] is --help or -h anywhere among the arguments.
bool WantsHelp(int argc, char** argv);

// The value after an option at argv[*i]; advances *i. A missing value is misuse.
std::string OptionValue(int argc, char** argv, int* i);

// Prints every line of message as "mkdist COMMAND: line" on stderr.
void PrintFault(const char* command, const std::string& message);

// A decimal number without sign, in 0..limit; anything else fails naming what.
uint64_t ParseNumber(const std::string& text, uint64_t limit, const std::string& what);

struct FolderArg {
  int index;        // 0..15
  std::string dir;  // as given
};
// "N=DIR" with N in 0..15.
FolderArg ParseFolderArg(const std::string& text);

std::vector<uint8_t> ReadWholeFile(const std::string& path);

// The C library's text for errno, for messages.
std::string ErrnoText();

template <typename Body>
int RunGuarded(const char* command, Body body) {
  try {
    return body();
  } catch (const ToolError& error) {
    PrintFault(command, error.message);
    return kExitBadData;
  } catch (const UsageError& error) {
    PrintFault(command, error.message);
    std::fprintf(stderr, "Try 'mkdist %s --help'.\n", command);
    return kExitMisuse;
  }
}

}  // namespace mkdist
