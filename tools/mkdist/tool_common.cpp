/*
 * Holds the shared failure path and helpers of the mkdist commands. Fail and Misuse throw
 * ToolError and UsageError, which RunGuarded turns into exit codes 1 and 2. The argument helpers
 * build on these throws, and ReadWholeFile loads a whole file into memory.
 */
#include "tool_common.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace mkdist {

void Fail(std::string message) { throw ToolError{std::move(message)}; }

void Misuse(std::string message) { throw UsageError{std::move(message)}; }

void PrintFault(const char* command, const std::string& message) {
  // The do-while prints one line even for an empty message, and a trailing newline adds no empty
  // line: "a\n" prints "a", then start is 2 and the loop stops.
  size_t start = 0;
  do {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::fprintf(stderr, "mkdist %s: %.*s\n", command, static_cast<int>(end - start), message.data() + start);
    start = end + 1;
  } while (start < message.size());
}

void FailFile(const std::string& path, const std::string& what) { Fail(path + ": " + what); }

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return true;
  }
  return false;
}

std::string OptionValue(int argc, char** argv, int* i) {
  if (*i + 1 >= argc) Misuse(std::string("option ") + argv[*i] + " needs a value");
  ++*i;
  return argv[*i];
}

uint64_t ParseNumber(const std::string& text, uint64_t limit, const std::string& what) {
  // Twenty digits is the most a uint64_t can need, so longer text is refused before any
  // arithmetic.
  if (text.empty() || text.size() > 20) Fail(what + ": '" + text + "' is not a number");
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') Fail(what + ": '" + text + "' is not a number");
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // value * 10 + digit stays within limit exactly when value <= (limit - digit) / 10. With limit
    // 15, "16" fails at the 6, since (15 - 6) / 10 is 0, while "15" passes.
    if (value > (limit - digit) / 10) Fail(what + ": " + text + " is above " + std::to_string(limit));
    value = value * 10 + digit;
  }
  return value;
}

FolderArg ParseFolderArg(const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    Misuse("--folder " + text + ": expected N=DIR");
  }
  FolderArg folderSpec;
  try {
    folderSpec.index = static_cast<int>(ParseNumber(text.substr(0, equals), 15, "--folder " + text + ": folder number"));
  } catch (const ToolError& error) {
    // A bad folder number is a command-line fault, so it leaves with exit 2 instead of 1.
    Misuse(error.message);
  }
  folderSpec.dir = text.substr(equals + 1);
  return folderSpec;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) FailFile(path, "cannot open: " + ErrnoText());
  std::vector<uint8_t> bytes;
  struct stat info;
  // The size only reserves memory; the loop still reads to end of file, so non-regular files work
  // too.
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) FailFile(path, "read error");
  return bytes;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace mkdist
