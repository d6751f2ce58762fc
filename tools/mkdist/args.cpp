/*
 * Parses command lines against a table of OptionSpec entries and answers --help and --version for
 * the mkdist commands. ParseArgs builds getopt_long's short-option string and long-option array
 * from the table. It then walks argv once, reporting each option by its index in the table to the
 * callback and collecting operands in order. Unknown options and missing values end in Misuse.
 * Because optind is reset on each call, the parser can run again within one process.
 */
#include "args.h"

#include <getopt.h>

#include <cstdio>

#include "tool_common.h"

#ifndef MKDIST_VERSION
#define MKDIST_VERSION "0"
#endif

namespace mkdist {

const char kExitStatusHelp[] =
    "Exit status: 0 success; 1 bad data or a failed check (a file, a name, an installer);\n"
    "2 misuse (unknown option, missing value or operand).\n";

void PrintVersion() { std::printf("mkdist %s\n", MKDIST_VERSION); }

// When both flags are set, help wins and the version is not printed; either flag makes the result
// true.
bool AnswerHelpOrVersion(bool help, bool version, const char* commandHelp) {
  if (help) {
    std::fputs(commandHelp, stdout);
    std::fputs(kExitStatusHelp, stdout);
  } else if (version) {
    PrintVersion();
  }
  return help || version;
}

std::vector<std::string> ParseArgs(int argc, char** argv, const std::vector<OptionSpec>& specs,
                                   const std::function<void(size_t, const char*)>& onOption) {
  // Long options return kLongBase plus their index, which keeps them apart from the character
  // codes of short options; spec 3's long form comes back as 1003.
  constexpr int kLongBase = 1000;
  // Leading '-': operands come back in place as code 1; ':' reports a missing
  // value apart from an unknown option.
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].shortName) {
      shortOptions += specs[i].shortName;
      if (specs[i].takesValue) shortOptions += ':';
    }
    longOptions.push_back({specs[i].longName, specs[i].takesValue ? required_argument : no_argument, nullptr,
                           kLongBase + static_cast<int>(i)});
  }
  // getopt_long finds the end of the long-option array by this all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> operands;
  // Setting opterr to 0 silences getopt's own messages, so only the '?' and ':' branches below
  // report faults.
  opterr = 0;
  optind = 0;  // glibc: start afresh
  for (;;) {
    const int code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      operands.emplace_back(optarg);
    } else if (code == '?') {
      // For an unknown long option optopt is 0, so the offending word is taken from the argument
      // just consumed instead.
      const std::string given = optopt ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
      Misuse("unknown option '" + given + "'");
    } else if (code == ':') {
      std::string given = argv[optind - 1];
      // A long option missing its value leaves its val in optopt; 1003 names specs[3] as "--" plus
      // its long name.
      if (optopt >= kLongBase) given = std::string("--") + specs[static_cast<size_t>(optopt - kLongBase)].longName;
      else if (optopt) given = std::string("-") + static_cast<char>(optopt);
      Misuse("option '" + given + "' needs a value");
    } else if (code >= kLongBase) {
      onOption(static_cast<size_t>(code - kLongBase), optarg);
    } else {
      // Every spec with this short character is called, so two specs sharing a letter would both
      // be reported.
      for (size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].shortName == code) onOption(i, optarg);
      }
    }
  }
  // Only arguments after "--" remain here, since the leading '-' in the short-option string made
  // getopt return all earlier operands as code 1.
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);  // after "--"
  return operands;
}

}  // namespace mkdist
