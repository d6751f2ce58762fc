/*
 * Decides whether the Java runtime page is needed and builds its texts. FindJava reports whether
 * java.exe and javaw.exe can be found and whether a private runtime folder lies under the install
 * folder. DecideJava folds those findings, the carried runtime's text and the Windows version into
 * a flag word. MakeJavaPageTexts turns that word into heap texts that FreeJavaPageTexts releases.
 */
#include "steps/java.h"

#include <cstring>

#include "core/product.h"
#include "core/text_or_end.h"
#include "platform/platform.h"
#include "text/text.h"
#include "winsvc/paths.h"

namespace inst {

namespace {

// Adds a separator only when folder does not already end in one; an empty folder leaves just name.
bool FolderBelow(const char* folder, const char* name) {
  size_t length = std::strlen(folder);
  bool separate = length > 0 && !IsPathSeparator(folder[length - 1]);
  char* path = JoinTexts({folder, separate ? "\\" : nullptr, name});
  bool found = IsDirectory(path);
  FreeAndClear(&path);
  return found;
}

// The product's text, else the built-in product's, placeholders filled.
char* PageText(JavaPageText which) {
  // A null product text falls back to the built-in product's; when both are null, an empty text is
  // expanded.
  const char* text = Product().javaTexts[which];
  if (text == nullptr) text = BuiltInProduct().javaTexts[which];
  return ExpandProductText(text ? text : "");
}

}  // namespace

// Tests in order: a carried "JRE1.6" on the older systems, then a carried "JRE1.3" on the newer
// ones, then any other carried runtime, which shows no page. Only an empty runtime text adds
// kJavaPrivate and kJavaNone. For example, "jre1.3.1" on XP becomes "JRE1.3.1" and shows the page
// with kJavaOldForNewer.
JavaDecision DecideJava(const WindowsFacts& facts, char* runtimeText, const JavaFindings& findings) {
  uint32_t flags = 0;
  // javaw.exe sets both present and windowed; java.exe alone sets only present.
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
  // Checks "jre" first, and "program\bin" only when it is absent.
  findings.privateJava = FolderBelow(installFolder, "jre") || FolderBelow(installFolder, "program\\bin");
  return findings;
}

JavaPageTexts MakeJavaPageTexts(uint32_t flags) {
  JavaPageTexts texts{};
  // Only javaw.exe decides the second box's wording, chosen once for both mismatch cases.
  const JavaPageText secondWithout = (flags & kJavaWindowed) ? kJavaSecondWithoutPresent : kJavaSecondWithoutSeparate;
  if (flags & kJavaNewForOlder) {
    texts.heading = PageText(kJavaHeadingNewForOlder);
    texts.first = PageText(kJavaFirstNewForOlder);
    texts.second = PageText(secondWithout);
    texts.third = PageText(kJavaThirdNewForOlder);
    texts.note = PageText(kJavaNote);
    texts.hideNote = !(flags & kJavaPresent);
  } else if (flags & kJavaOldForNewer) {
    texts.heading = PageText(kJavaHeadingOldForNewer);
    texts.first = PageText(kJavaFirstOldForNewer);
    texts.second = PageText(secondWithout);
    texts.third = PageText(kJavaThirdOldForNewer);
    texts.note = PageText(kJavaNote);
    texts.hideNote = !(flags & kJavaPresent);
  } else if (flags & kJavaNone) {
    texts.heading = PageText(kJavaHeadingNone);
    if (flags & kJavaPrivate) {
      texts.first = PageText(kJavaFirstPrivate);
      texts.checkFirst = true;
    } else {
      texts.hideFirst = true;
    }
    texts.second = PageText((flags & kJavaWindowed) ? kJavaSecondUseSystem : kJavaSecondUseSeparate);
    texts.third = PageText(kJavaThirdNone);
    texts.hideNote = true;
  } else if (flags & kJavaWindowed) {
    texts.heading = PageText(kJavaHeadingIncluded);
    texts.first = PageText(kJavaFirstIncluded);
    texts.second = PageText(kJavaSecondIncluded);
    texts.note = PageText(kJavaNote);
    texts.hideThird = true;
  }
  return texts;
}

void FreeJavaPageTexts(JavaPageTexts* texts) {
  for (char** text : {&texts->heading, &texts->first, &texts->second, &texts->third, &texts->note}) FreeAndClear(text);
}

// A later box overrides an earlier one, so first and third both set give 3.
int JavaChoice(bool first, bool second, bool third) {
  int choice = 0;
  if (first) choice = 1;
  if (second) choice = 2;
  if (third) choice = 3;
  return choice;
}

// Choices 0 and 3 keep Next closed.
bool JavaNextEnabled(int choice) { return choice == 1 || choice == 2; }

}  // namespace inst
