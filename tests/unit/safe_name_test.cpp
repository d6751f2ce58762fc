// The one rule for names the installer hands to Windows (entry names, record
// paths, typed folders): which part fails, and why.
#include <gtest/gtest.h>

#include <string>

#include "format/safe_name.h"

namespace {

using inst::NameFault;

// One case: an input path, the fault expected for it, and the part the check must point at.
struct NameRow {
  const char* path;
  NameFault fault;
  const char* part;  // the part named; for kNone the last one
};

// Each part between separators, backslash or slash alike, is held to the same rules, and the first
// failing part is the one reported: "a|b\\c" stops at "a|b" without looking at "c", and
// "doc\\..\\..\\victim.txt" reports the first "..".
TEST(SafeName, OneRuleForEveryPart) {
  // An empty part comes from a leading, doubled or trailing separator, or an empty path, and is
  // reported as a zero-length part. A colon anywhere fails the whole part, so drive letters and
  // stream names fail as forbidden characters. "..." fails for its trailing dot, not as a dot
  // part. Device names match in any case and keep failing with an extension or a blank before it,
  // as "NUL.tar.gz" and "CON .txt" show.
  const NameRow rows[] = {
      {"doc\\kesto.htm", NameFault::kNone, "kesto.htm"},
      {"examples\\c\\kestoel1.c", NameFault::kNone, "kestoel1.c"},
      {"lib/kestownt.dll", NameFault::kNone, "kestownt.dll"},
      {".profile", NameFault::kNone, ".profile"},
      {"a..b", NameFault::kNone, "a..b"},
      {"..a", NameFault::kNone, "..a"},
      {" leading blank", NameFault::kNone, " leading blank"},
      {"r\xE9sum\xE9.txt", NameFault::kNone, "r\xE9sum\xE9.txt"},
      // Only 1-9 and the superscripts count after COM and LPT; longer or
      // other base names are no devices.
      {"COM10", NameFault::kNone, "COM10"},
      {"LPT0", NameFault::kNone, "LPT0"},
      {"COM\xB4", NameFault::kNone, "COM\xB4"},
      {"CONSOLE.txt", NameFault::kNone, "CONSOLE.txt"},
      {"nul-file.txt", NameFault::kNone, "nul-file.txt"},
      {"AUXILIARY", NameFault::kNone, "AUXILIARY"},
      {"x.con", NameFault::kNone, "x.con"},

      {"", NameFault::kEmptyPart, ""},
      {"\\victim.txt", NameFault::kEmptyPart, ""},
      {"/victim.txt", NameFault::kEmptyPart, ""},
      {"\\\\server\\share\\x.txt", NameFault::kEmptyPart, ""},
      {"doc\\\\x.txt", NameFault::kEmptyPart, ""},
      {"doc\\", NameFault::kEmptyPart, ""},
      {"..", NameFault::kDotPart, ".."},
      {".", NameFault::kDotPart, "."},
      {"..\\victim.txt", NameFault::kDotPart, ".."},
      {"doc\\..\\..\\victim.txt", NameFault::kDotPart, ".."},
      {"doc/../../victim.txt", NameFault::kDotPart, ".."},
      {"doc\\.\\x", NameFault::kDotPart, "."},
      {"C:\\victim.txt", NameFault::kForbiddenCharacter, "C:"},
      {"C:victim.txt", NameFault::kForbiddenCharacter, "C:victim.txt"},
      {"kesto.htm:stream", NameFault::kForbiddenCharacter, "kesto.htm:stream"},
      {"kesto.htm::$DATA", NameFault::kForbiddenCharacter, "kesto.htm::$DATA"},
      {"doc\\a<b", NameFault::kForbiddenCharacter, "a<b"},
      {"a>b", NameFault::kForbiddenCharacter, "a>b"},
      {"a\"b", NameFault::kForbiddenCharacter, "a\"b"},
      {"a|b\\c", NameFault::kForbiddenCharacter, "a|b"},
      {"*", NameFault::kForbiddenCharacter, "*"},
      {"doc\\a?", NameFault::kForbiddenCharacter, "a?"},
      {"new\nline", NameFault::kForbiddenCharacter, "new\nline"},
      {"tab\there", NameFault::kForbiddenCharacter, "tab\there"},
      {"\x1f", NameFault::kForbiddenCharacter, "\x1f"},
      {"doc.\\x.txt", NameFault::kTrailingDotOrBlank, "doc."},
      {"doc \\x.txt", NameFault::kTrailingDotOrBlank, "doc "},
      {"x.txt.", NameFault::kTrailingDotOrBlank, "x.txt."},
      {"...", NameFault::kTrailingDotOrBlank, "..."},
      {"x.txt ", NameFault::kTrailingDotOrBlank, "x.txt "},
      {"CON", NameFault::kDeviceName, "CON"},
      {"con", NameFault::kDeviceName, "con"},
      {"Con.txt", NameFault::kDeviceName, "Con.txt"},
      {"doc\\nul.h", NameFault::kDeviceName, "nul.h"},
      {"PRN.log", NameFault::kDeviceName, "PRN.log"},
      {"aux", NameFault::kDeviceName, "aux"},
      {"NUL.tar.gz", NameFault::kDeviceName, "NUL.tar.gz"},
      {"CON .txt", NameFault::kDeviceName, "CON .txt"},
      {"COM1", NameFault::kDeviceName, "COM1"},
      {"com9.txt", NameFault::kDeviceName, "com9.txt"},
      {"LPT1", NameFault::kDeviceName, "LPT1"},
      {"a/lpt9.dat", NameFault::kDeviceName, "lpt9.dat"},
      {"COM\xB9", NameFault::kDeviceName, "COM\xB9"},
      {"lpt\xB2.x", NameFault::kDeviceName, "lpt\xB2.x"},
      {"Lpt\xB3", NameFault::kDeviceName, "Lpt\xB3"},
      {"CONIN$", NameFault::kDeviceName, "CONIN$"},
      {"conout$.txt", NameFault::kDeviceName, "conout$.txt"},
  };
  // Every row is checked three ways: the fault, the part and the boolean form.
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.path);
    const inst::NameCheck check = inst::CheckRelativePath(row.path);
    EXPECT_EQ(static_cast<int>(check.fault), static_cast<int>(row.fault));
    // partStart is an offset into the input and partLength a count, so the part is cut straight
    // from the row's own string; for "doc\\a<b" that is offset 4, length 3, giving "a<b".
    EXPECT_EQ(std::string(row.path + check.partStart, check.partLength), row.part);
    // The boolean form must agree with the detailed check: true exactly when no fault is reported.
    EXPECT_EQ(inst::IsSafeRelativePath(row.path), row.fault == NameFault::kNone);
  }
  // A null path is rejected by the boolean form; the detailed check is never given one here.
  EXPECT_FALSE(inst::IsSafeRelativePath(nullptr));
}

}  // namespace
