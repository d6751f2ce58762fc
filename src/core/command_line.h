// The installer's command-line switches, for people and for deployment
// scripts. The set follows the switches that deployment tools already script
// for installers ("/SILENT", "/VERYSILENT", "/DIR=", "/LOG=", "/NORESTART"):
// a named word after '/' or '-', in any letter case, a value after '='.
//
//   /SILENT          unattended; only the progress shows
//   /VERYSILENT      unattended; no window at all
//   /ACCEPTLICENSE   the licence agreement is accepted (an unattended run of
//                    a product with a licence page needs it)
//   /DIR=folder      the installation folder (folder 0); /DIRn=folder folder n
//   /COMPONENTS=list the components to install, by folder number ("0,2");
//                    the others are left out
//   /LOG[=file]      a log; without a file in the temporary folder
//   /NORESTART       Windows is never restarted (the installer restarts
//                    nothing; the exit code asks for it)
//   /? or /HELP      the switches
//   /UNINSTALL       removes the installation beside the program instead of
//                    installing (with /SILENT, /VERYSILENT, /LOG, /NORESTART
//                    alone: a switch that installs is refused beside it)
//
// The product's own folder options ("-KESTOSDK folder") stay as they were:
// the exact word, its folder in the next argument. Anything else is refused,
// never guessed at.
#pragma once

#include <cstdint>

#include "core/install_state.h"
#include "format/product_form.h"

namespace inst {

enum RunMode : int32_t {
  kRunInteractive = 0,
  kRunProgressOnly = 1,  // unattended, the background window and its progress line
  kRunNoWindow = 2,      // unattended, nothing shown
};

enum class CommandFault : int32_t {
  kNone,
  kUnknown,      // no switch of that name, or a word that is no switch
  kMalformed,    // a value missing, empty, too long or of the wrong form
  kRepeated,     // given twice, or beside a switch it contradicts
  kNoFolder,     // a folder or component number the product does not have
  kNoAcceptance   // unattended with a licence page, without /ACCEPTLICENSE
};

struct CommandLine {
  int32_t mode;  // a RunMode
  bool help;
  bool uninstall;
  bool acceptLicence;
  bool noRestart;
  bool log;
  const char* logPath;                // null: the default name in the temporary folder
  const char* folders[kFolderCount];  // null where no switch names the folder
  bool componentsGiven;
  int32_t components[kFolderCount];   // with componentsGiven: 1 for each listed folder
  CommandFault fault;
  const char* faultArgument;  // the argument at fault; null for kNoAcceptance
};

// Reads argv[1..argc-1] against product (its folder options, folders,
// components and steps). Every switch is read whatever the fault, so that a
// refused run still knows its mode and its log; the first fault is kept.
// The result points into argv.
CommandLine ParseCommandLine(int argc, const char* const* argv, const ProductDescription& product);

// The report for a fault: a new heap text (ends the installation when
// memory runs out).
char* DescribeCommandFault(const CommandLine& line);

// The switches, as /? shows them.
extern const char kCommandLineHelp[];

}  // namespace inst
