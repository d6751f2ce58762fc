// Shared pieces of the mkdist commands: the one way a command fails, argument
// helpers, whole-file reading and the folder-number syntax N=DIR.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mkdist {

// A fault in the user's input or in a file. The command prints
// "mkdist COMMAND: message" on stderr and exits with 1.
struct ToolError {
  std::string message;
};

[[noreturn]] void Fail(std::string message);
// "path: what" -- faults name the file they concern first.
[[noreturn]] void FailFile(const std::string& path, const std::string& what);

// Runs body, turning a ToolError into one stderr line and exit code 1.
template <typename Body>
int RunGuarded(const char* command, Body body);

// True when argv[i] is --help or -h anywhere among the arguments.
bool WantsHelp(int argc, char** argv);

// The value after an option at argv[*i]; advances *i. A missing value fails.
std::string OptionValue(int argc, char** argv, int* i);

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
    std::fprintf(stderr, "mkdist %s: %s\n", command, error.message.c_str());
    return 1;
  }
}

}  // namespace mkdist
