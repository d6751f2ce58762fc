// The choice of a Java runtime: the runtime the distribution carries (its
// JavaRuntimeText), the running Windows and any Java already present decide
// whether the JAVASELECT page asks the user.
#pragma once

#include <cstdint>

#include "winsvc/windows_version.h"

namespace inst {

enum JavaFlag : uint32_t {
  kJavaOldForNewer = 0x01,  // carries "JRE1.3", runs on a newer 32-bit Windows
  kJavaNewForOlder = 0x02,  // carries "JRE1.6", runs on 95, 98, Me or NT 4.0
  kJavaNone = 0x04,         // carries no runtime
  kJavaPrivate = 0x08,      // an earlier installation's private runtime exists
  kJavaPresent = 0x10,      // java.exe or javaw.exe can be found
  kJavaWindowed = 0x20,     // javaw.exe can be found
};

// What the system offers, as the step finds it.
struct JavaFindings {
  bool javaw;        // "javaw.exe" found
  bool java;         // "java.exe" found
  bool privateJava;  // "jre" or "program\bin" under DestFolders[0]
};

// Whether the page is shown, and with which flags. runtimeText is turned to
// upper case in place.
struct JavaDecision {
  bool showPage;
  uint32_t flags;
};
JavaDecision DecideJava(const WindowsFacts& facts, char* runtimeText, const JavaFindings& findings);

// The system's findings: program files are searched for, never loaded.
JavaFindings FindJava(const char* installFolder);

// The page's texts for a flag word: the product's (or the built-in
// product's) with their placeholders filled, new heap texts. A null text
// leaves its box empty; a hidden box is not shown at all.
struct JavaPageTexts {
  char* heading;
  char* first;
  char* second;
  char* third;
  char* note;
  bool hideFirst;
  bool hideThird;
  bool hideNote;
  bool checkFirst;
};
JavaPageTexts MakeJavaPageTexts(uint32_t flags);
void FreeJavaPageTexts(JavaPageTexts* texts);

// The choice the boxes make (a later box wins): 0 none, 1, 2 or 3.
int JavaChoice(bool first, bool second, bool third);
// Next is open for the first two choices only.
bool JavaNextEnabled(int choice);

// The step: 103 without a page, or the page's result (its Win32 shell).
int SelectJavaRuntime();

}  // namespace inst
