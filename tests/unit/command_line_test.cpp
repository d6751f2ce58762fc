// The switches of unattended installs, and the product's own folder options
// beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/product.h"

namespace {

using inst::CommandFault;

// Puts "setup.exe" in front as argument zero, the way argv arrives.
inst::CommandLine Parse(std::vector<const char*> arguments,
                        const inst::ProductDescription& product = inst::BuiltInProduct()) {
  arguments.insert(arguments.begin(), "setup.exe");
  return inst::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), product);
}

// Switches start with "-" or "/" and match in any case. /Dir sets folders[0] and /dir1 sets
// folders[1]. /COMPONENTS=1 selects only component 1.
TEST(CommandLine, ReadsEverySwitchInAnyCaseAndEitherPrefix) {
  const inst::CommandLine line = Parse({"-verysilent", "/AcceptLicense", "/Dir=D:\\Kesto", "/dir1=E:/dll",
                                        "-COMPONENTS=1", "/log=C:\\setup log.txt", "-NoRestart"});
  EXPECT_EQ(line.fault, CommandFault::kNone);
  EXPECT_EQ(line.mode, inst::kRunNoWindow);
  EXPECT_TRUE(line.acceptLicence);
  EXPECT_TRUE(line.noRestart);
  EXPECT_FALSE(line.help);
  ASSERT_TRUE(line.log);
  EXPECT_STREQ(line.logPath, "C:\\setup log.txt");
  EXPECT_STREQ(line.folders[0], "D:\\Kesto");
  EXPECT_STREQ(line.folders[1], "E:/dll");
  EXPECT_EQ(line.folders[2], nullptr);
  EXPECT_TRUE(line.componentsGiven);
  EXPECT_EQ(line.components[0], 0);
  EXPECT_EQ(line.components[1], 1);

  const inst::CommandLine plain = Parse({});
  EXPECT_EQ(plain.fault, CommandFault::kNone);
  EXPECT_EQ(plain.mode, inst::kRunInteractive);
  EXPECT_FALSE(plain.log);
  EXPECT_FALSE(plain.componentsGiven);

  // /LOG without a value turns logging on with a null path. /COMPONENTS=0,1 selects both
  // components.
  const inst::CommandLine progress = Parse({"/SILENT", "/ACCEPTLICENSE", "/LOG", "/COMPONENTS=0,1"});
  EXPECT_EQ(progress.fault, CommandFault::kNone);
  EXPECT_EQ(progress.mode, inst::kRunProgressOnly);
  EXPECT_TRUE(progress.log);
  EXPECT_EQ(progress.logPath, nullptr);
  EXPECT_EQ(progress.components[0] + progress.components[1], 2);

  EXPECT_TRUE(Parse({"/?"}).help);
  EXPECT_TRUE(Parse({"-help"}).help);
  EXPECT_FALSE(Parse({"/?"}).uninstall);

  // An uninstall takes the switches of a quiet run, and no licence.
  const inst::CommandLine removal = Parse({"/Uninstall", "/VERYSILENT", "/LOG=C:\\u.log", "-norestart"});
  EXPECT_EQ(removal.fault, CommandFault::kNone);
  EXPECT_TRUE(removal.uninstall);
  EXPECT_EQ(removal.mode, inst::kRunNoWindow);
  EXPECT_STREQ(removal.logPath, "C:\\u.log");
  EXPECT_TRUE(removal.noRestart);
  EXPECT_EQ(Parse({"-UNINSTALL", "/SILENT"}).fault, CommandFault::kNone);
}

// Each case gives the fault and the argument blamed for it. kNoAcceptance blames no argument.
// Conflicting modes count as kRepeated, and a component or /DIRn beyond the product's folders
// gives kNoFolder.
TEST(CommandLine, RefusesWhatItCannotReadWithTheArgumentAtFault) {
  struct Case {
    std::vector<const char*> arguments;
    CommandFault fault;
    const char* at;  // the argument named; null: none
  };
  // 3 characters plus 257 gives 260.
  const std::string tooLong = "C:\\" + std::string(257, 'a');  // 260 characters
  const Case cases[] = {
      {{"/frobnicate"}, CommandFault::kUnknown, "/frobnicate"},
      {{"stray"}, CommandFault::kUnknown, "stray"},
      {{"-DIRECTORY=C:\\x"}, CommandFault::kUnknown, "-DIRECTORY=C:\\x"},
      {{"/SILENTLY", "/ACCEPTLICENSE"}, CommandFault::kUnknown, "/SILENTLY"},
      {{"/DIR=relative\\x"}, CommandFault::kMalformed, "/DIR=relative\\x"},
      {{"/DIR=\\\\server\\share"}, CommandFault::kMalformed, "/DIR=\\\\server\\share"},
      {{"/DIR"}, CommandFault::kMalformed, "/DIR"},
      {{"/DIR="}, CommandFault::kMalformed, "/DIR="},
      {{"/SILENT=yes", "/ACCEPTLICENSE"}, CommandFault::kMalformed, "/SILENT=yes"},
      {{"/LOG="}, CommandFault::kMalformed, "/LOG="},
      {{"/COMPONENTS=0,"}, CommandFault::kMalformed, "/COMPONENTS=0,"},
      {{"/COMPONENTS=sdk"}, CommandFault::kMalformed, "/COMPONENTS=sdk"},
      {{"/COMPONENTS="}, CommandFault::kMalformed, "/COMPONENTS="},
      {{"/COMPONENTS=2"}, CommandFault::kNoFolder, "/COMPONENTS=2"},
      {{"/DIR5=C:\\x"}, CommandFault::kNoFolder, "/DIR5=C:\\x"},
      {{"/DIR=C:\\a", "/DIR0=C:\\b"}, CommandFault::kRepeated, "/DIR0=C:\\b"},
      {{"/LOG", "/log=C:\\l"}, CommandFault::kRepeated, "/log=C:\\l"},
      {{"/SILENT", "/VERYSILENT", "/ACCEPTLICENSE"}, CommandFault::kRepeated, "/VERYSILENT"},
      {{"/SILENT"}, CommandFault::kNoAcceptance, nullptr},
      {{"/VERYSILENT", "/DIR=C:\\x"}, CommandFault::kNoAcceptance, nullptr},
      // The product's option still takes the next argument, but not one of ours.
      {{"-KESTOSDK", "/VERYSILENT"}, CommandFault::kMalformed, "-KESTOSDK"},
      {{"-kestosdk", "D:\\a"}, CommandFault::kUnknown, "-kestosdk"},
      // An uninstall refuses every switch that says how to install, in either order.
      {{"/UNINSTALL", "/DIR=C:\\x"}, CommandFault::kRepeated, "/DIR=C:\\x"},
      {{"/AcceptLicense", "/VERYSILENT", "/uninstall"}, CommandFault::kRepeated, "/AcceptLicense"},
      {{"/UNINSTALL", "/COMPONENTS=0"}, CommandFault::kRepeated, "/COMPONENTS=0"},
      {{"-KESTOSDK", "D:\\a", "/UNINSTALL"}, CommandFault::kRepeated, "-KESTOSDK"},
      {{"/UNINSTALL", "/UNINSTALL"}, CommandFault::kRepeated, "/UNINSTALL"},
      {{"/UNINSTALL=C:\\x"}, CommandFault::kMalformed, "/UNINSTALL=C:\\x"},
  };
  for (const Case& c : cases) {
    const inst::CommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.fault, c.fault) << c.arguments[0];
    if (c.at) {
      EXPECT_STREQ(line.faultArgument, c.at);
    } else {
      EXPECT_EQ(line.faultArgument, nullptr);
    }
  }
  // A 260-character folder is refused and a 259-character one accepted, pinning the limit between
  // them.
  const std::string longSwitch = "/DIR=" + tooLong;
  EXPECT_EQ(Parse({longSwitch.c_str()}).fault, CommandFault::kMalformed);
  const std::string fits = "/DIR=C:\\" + std::string(256, 'a');  // 259 characters
  EXPECT_EQ(Parse({fits.c_str()}).fault, CommandFault::kNone);
}

// Reading continues after a fault so quiet mode and the log still apply. The first fault is kept:
// the later "stray" would also be kUnknown but does not replace "/bogus".
TEST(CommandLine, KeepsReadingAfterAFaultSoThatARefusedRunStaysQuietAndLogs) {
  const inst::CommandLine line = Parse({"/bogus", "/VERYSILENT", "/LOG=C:\\l.txt", "stray"});
  EXPECT_EQ(line.fault, CommandFault::kUnknown);
  EXPECT_STREQ(line.faultArgument, "/bogus");
  EXPECT_EQ(line.mode, inst::kRunNoWindow);
  EXPECT_STREQ(line.logPath, "C:\\l.txt");
}

// None of these options fills folders[0], and none of them faults, whatever follows them.
TEST(CommandLine, TheProductsFolderOptionsWorkAsBefore) {
  // Each takes the next argument whatever it is, and is never a fault; a
  // last one is passed over.
  const std::vector<std::vector<const char*>> accepted = {
      {"-KESTOSDK", "D:\\a"},
      {"-KESTOSDK", "-KESTODLL", "E:\\b"},
      {"-KESTOSDK", "D:\\a", "-KESTOSDK", "E:\\b"},
      {"-KESTOSDK", "relative"},
      {"-KESTODLL", "/notours"},
      {"/VERYSILENT", "-KESTOSDK", "D:\\a", "/ACCEPTLICENSE"},
      {"-KESTOSDK"},
  };
  for (const auto& arguments : accepted) {
    const inst::CommandLine line = Parse(arguments);
    EXPECT_EQ(line.fault, CommandFault::kNone) << arguments[0] << " " << (line.faultArgument ? line.faultArgument : "");
    EXPECT_EQ(line.folders[0], nullptr);
  }
}

// Drops every licence step from a copy of the built-in product.
TEST(CommandLine, AcceptanceIsNeededOnlyWhereALicencePageWouldAsk) {
  inst::ProductDescription product = inst::BuiltInProduct();
  int kept = 0;
  for (int i = 0; i < product.stepCount; ++i) {
    if (product.steps[i].kind != inst::kKindLicence) product.steps[kept++] = product.steps[i];
  }
  // Makes sure the built-in product has a licence step, so removing it changes something.
  ASSERT_LT(kept, product.stepCount);
  product.stepCount = kept;
  EXPECT_EQ(Parse({"/VERYSILENT"}, product).fault, CommandFault::kNone);
  EXPECT_EQ(Parse({"/VERYSILENT"}).fault, CommandFault::kNoAcceptance);
  EXPECT_EQ(Parse({"/ACCEPTLICENSE"}).fault, CommandFault::kNone);  // interactive: the page still asks
}

// Reports are returned as malloc'ed strings released with free. A run with no fault gives null.
TEST(CommandLine, FaultReportsNameTheArgumentAndTheHelp) {
  char* unknown = inst::DescribeCommandFault(Parse({"/frobnicate"}));
  EXPECT_STREQ(unknown, "Unknown switch on the command line: /frobnicate\n\nsetup /? lists the switches.");
  std::free(unknown);
  char* licence = inst::DescribeCommandFault(Parse({"/SILENT"}));
  EXPECT_STREQ(licence,
               "An unattended installation needs /ACCEPTLICENSE to accept the licence agreement.\n\n"
               "setup /? lists the switches.");
  std::free(licence);
  EXPECT_EQ(inst::DescribeCommandFault(Parse({})), nullptr);
}

}  // namespace
