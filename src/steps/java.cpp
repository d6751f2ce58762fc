#include "steps/java.h"

#include <cstring>

#include "core/product.h"
#include "core/text_or_end.h"
#include "platform/platform.h"
#include "text/text.h"
#include "winsvc/paths.h"

namespace inst {

// The Java vendor's address as the product gives it.
const char* JavaVendorSite() {
  const char* site = Product().javaVendorWebSite;
  return site ? site : "";
}

namespace {

constexpr char kTestedNote[] =
    "(DRAV is tested using Sun/Oracle Java, and may not operate properly using other Java technology).";
constexpr char kNoteN[] =
    "Note: DRAV's included Java technology is installed for its 'private' use.  The existing Java on this system "
    "will not be modified or affected.";

bool FolderBelow(const char* folder, const char* name) {
  size_t length = std::strlen(folder);
  bool separate = length > 0 && !IsPathSeparator(folder[length - 1]);
  char* path = JoinTexts({folder, separate ? "\\" : nullptr, name});
  bool found = IsDirectory(path);
  FreeAndClear(&path);
  return found;
}

char* WithoutIncluded(uint32_t flags) {
  if (flags & kJavaWindowed) {
    return JoinTexts({"Java is already installed on this system.  Install DRAV without its included Java "
                      "technology.  ",
                      kTestedNote});
  }
  return JoinTexts({"Java will be installed separately, such as from ", JavaVendorSite(),
                    ".  Install DRAV without its included Java technology.  ", kTestedNote});
}

}  // namespace

JavaDecision DecideJava(const WindowsFacts& facts, char* runtimeText, const JavaFindings& findings) {
  uint32_t flags = 0;
  if (findings.javaw) flags |= kJavaPresent | kJavaWindowed;
  if (findings.java) flags |= kJavaPresent;
  for (char* p = runtimeText; *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  bool old = IsWin95(facts) || IsWin98(facts) || IsWinME(facts) || IsWinNT4(facts);
  bool newer32 = IsWin2000(facts) || IsWinXP(facts) || IsWinServer2003(facts) || IsWinVista(facts) ||
                 IsWin7(facts) || IsWin8To11(facts);
  if (old && std::strstr(runtimeText, "JRE1.6")) return {true, flags | kJavaNewForOlder};
  if (newer32 && std::strstr(runtimeText, "JRE1.3")) return {true, flags | kJavaOldForNewer};
  if (runtimeText[0] != '\0') return {false, flags};
  if (findings.privateJava) flags |= kJavaPrivate;
  return {true, flags | kJavaNone};
}

JavaFindings FindJava(const char* installFolder) {
  JavaFindings findings{};
  // Only whether the programs are there counts: loading them as modules
  // would map a file (and its imports) from wherever the search finds it.
  if (Sys().SearchProgramFile) {
    findings.javaw = Sys().SearchProgramFile("javaw.exe");
    findings.java = Sys().SearchProgramFile("java.exe");
  }
  findings.privateJava = FolderBelow(installFolder, "jre") || FolderBelow(installFolder, "program\\bin");
  return findings;
}

JavaPageTexts MakeJavaPageTexts(uint32_t flags) {
  JavaPageTexts texts{};
  if (flags & kJavaNewForOlder) {
    texts.heading =
        "DRAV software uses Java technology.  This distribution includes all of the necessary Java technology for "
        "Windows 2000, XP, Vista, 7, 8, and 10 - but not for the currently running Windows 95, 98, ME, or NT.  "
        "Please select an option:";
    texts.first =
        "This is a dual boot system.  Install the included Java technology; I intend to use it after switching to "
        "a newer version of Windows.";
    texts.second = WithoutIncluded(flags);
    texts.third =
        "Cancel installation.  I will obtain the DRAV distribution that includes Java technology intended for "
        "Windows 95, 98, ME, and NT.  (It also functions under Windows 2000, XP, Vista, 7, 8, and 10 but GUI "
        "performance is not optimal).";
    texts.note = kNoteN;
    texts.hideNote = !(flags & kJavaPresent);
  } else if (flags & kJavaOldForNewer) {
    texts.heading =
        "DRAV software uses Java technology.  This distribution includes all of the necessary Java technology for "
        "Windows 95, 98, ME, and NT.  It will also function under the current Windows 2000, XP, Vista, 7, 8, and "
        "10 - but GUI performance is not optimal.  Please select an option:";
    texts.first =
        "This is a dual boot system. Install the included Java technology; I intend to use it after switching to "
        "an older version of Windows.";
    texts.second = WithoutIncluded(flags);
    texts.third =
        "Cancel installation.  I will obtain the DRAV distribution that includes Java technology intended for "
        "Windows 2000, XP, Vista, 7, 8, and 10.";
    texts.note = kNoteN;
    texts.hideNote = !(flags & kJavaPresent);
  } else if (flags & kJavaNone) {
    texts.heading =
        "DRAV software uses Java technology.  This distribution does not include Java technology.  It is suitable "
        "as a service pack for a previously installed  DRAV, or for use on systems that already have Java "
        "installed.  Please select an option:";
    if (flags & kJavaPrivate) {
      texts.first =
          "A previous DRAV and Java installed for its private use has been found.  Install DRAV, configured to use "
          "the existing private Java.";
      texts.checkFirst = true;
    } else {
      texts.hideFirst = true;
    }
    texts.second = (flags & kJavaWindowed)
                       ? JoinTexts({"Java is already installed on this system.  Install DRAV, configured to use the "
                                    "system Java.  ",
                                    kTestedNote})
                       : JoinTexts({"Java will be installed separately, such as from ", JavaVendorSite(),
                                    ".  Install DRAV, configured to use the to-be-installed Java.  ", kTestedNote});
    texts.third = "Cancel installation.  I will obtain the DRAV distribution that includes Java technology.";
    texts.hideNote = true;
  } else if (flags & kJavaWindowed) {
    texts.heading =
        "DRAV software uses Java technology.  This distribution includes all of the necessary Java technology.  "
        "Please select an option:";
    texts.first = "Install DRAV and its included Java technology. (Suggested)";
    texts.second = JoinTexts({"Java is already installed on this system.  Install DRAV without its included Java "
                              "technology.  (Conserve disk space).\n",
                              kTestedNote});
    texts.note = kNoteN;
    texts.hideThird = true;
  }
  return texts;
}

void FreeJavaPageTexts(JavaPageTexts* texts) { FreeAndClear(&texts->second); }

int JavaChoice(bool first, bool second, bool third) {
  int choice = 0;
  if (first) choice = 1;
  if (second) choice = 2;
  if (third) choice = 3;
  return choice;
}

bool JavaNextEnabled(int choice) { return choice == 1 || choice == 2; }

}  // namespace inst
