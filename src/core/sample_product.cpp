// The sample SDK's product, the built-in one. samples/kesto-sdk/kesto.toml
// describes the same product (a test holds the two together). Its agreement
// is resources/license.txt, which the stub's build adds when it packs this
// description into the stub, so the licence text is absent here.
#include "core/product.h"
#include "core/reports.h"

namespace inst {

namespace {

// Shortcuts that run NotePad on a file of the SDK folder.
constexpr ProductShortcut Notepad(const char* title, const char* description, const char* file,
                                  const char* onlyIf = nullptr) {
  // The program and the working place ("{folder0}", a placeholder expanded later) are fixed here,
  // and the file is the only per-row argument. onlyIf stays null unless the caller names a file,
  // as the LUMAT rows do with "LUMATDST.TXT".
  return {kShortcutProgram, 0, 0, title, description, "NotePad", file, "{folder0}", nullptr, onlyIf};
}

// CopyRows takes shortcutCount from this table's length, so an added row is counted without a
// further edit. Rows are taken in order. The reference-manual row is a document shortcut, so it is
// written out in full instead of going through Notepad.
constexpr ProductShortcut kSampleShortcuts[] = {
    Notepad("KESTO Distribution Notes", "KESTO Distribution Notes", "KESTODST.TXT"),
    Notepad("KESTO Release Notes", "KESTO Release Notes", "KESTORLS.TXT"),
    {kShortcutDocument, 0, 0, "KESTO Reference Manual", "KESTO Reference Manual", "doc\\KESTO.HTM", nullptr,
     "{folder0}", nullptr, nullptr},
    // The LUMAT notes come only with an installation that carries them.
    Notepad("LUMAT Release Notes", "LUMAT Release Notes", "LUMATRLS.TXT", "LUMATDST.TXT"),
    Notepad("LUMAT Distribution Notes", "LUMAT Distribution Notes", "LUMATDST.TXT", "LUMATDST.TXT"),
    Notepad("KESTO Example File - kestoex1.c", "KESTO Example File - examples\\C\\kestoex1.c", "examples\\C\\kestoex1.c"),
    Notepad("KESTO Example File - kestoel1.c", "KESTO Example File - examples\\C\\kestoel1.c", "examples\\C\\kestoel1.c"),
    Notepad("KESTO Example File - kestoel3.c", "KESTO Example File - examples\\C\\kestoel3.c", "examples\\C\\kestoel3.c"),
    Notepad("KESTO Example File - kestoex2.cpp", "KESTO Example File - examples\\CPP\\kestoex2.cpp", "examples\\CPP\\kestoex2.cpp"),
    Notepad("KESTO Example File - kestoex2.rc", "KESTO Example File - examples\\CPP\\kestoex2.rc", "examples\\CPP\\kestoex2.rc"),
    Notepad("KESTO Example File - kestoex2.h", "KESTO Example File - examples\\CPP\\kestoex2.h", "examples\\CPP\\kestoex2.h"),
    Notepad("KESTO Example File - kestoex4.cpp", "KESTO Example File - examples\\CPP\\kestoex4.cpp", "examples\\CPP\\kestoex4.cpp"),
    Notepad("KESTO Example File - kestoex4.rc", "KESTO Example File - examples\\CPP\\kestoex4.rc", "examples\\CPP\\kestoex4.rc"),
    Notepad("KESTO Example File - kestoex5.cpp", "KESTO Example File - examples\\CPP\\kestoex5.cpp", "examples\\CPP\\kestoex5.cpp"),
    Notepad("KESTO Example File - kestoexd.cpp", "KESTO Example File - examples\\CPP\\kestoexd.cpp", "examples\\CPP\\kestoexd.cpp"),
    Notepad("KESTO Example File - kestoexd.rc", "KESTO Example File - examples\\CPP\\kestoexd.rc", "examples\\CPP\\kestoexd.rc"),
    Notepad("KESTO Example File - kestoexp.cpp", "KESTO Example File - examples\\CPP\\kestoexp.cpp", "examples\\CPP\\kestoexp.cpp"),
    Notepad("KESTO Example File - kestoex3.vb", "KESTO Example File - examples\\VB\\kestoex3.vb", "examples\\VB\\kestoex3.vb"),
    Notepad("KESTO Example File - kestoex6.vb", "KESTO Example File - examples\\VB.NET\\kestoex6.vb", "examples\\VB.NET\\kestoex6.vb"),
    Notepad("KESTO Example File - kestoexd.vb", "KESTO Example File - examples\\VB.NET\\kestoexd.vb", "examples\\VB.NET\\kestoexd.vb"),
    Notepad("KESTO Example File - kestoex7.cs", "KESTO Example File - examples\\C#.NET\\kestoex7.cs", "examples\\C#.NET\\kestoex7.cs"),
};

// Labels of the two folder steps in kSampleSteps. Each one is the matching component's name from
// MakeSample with a trailing space added, and that space is part of the text.
constexpr char kSdkLabel[] = "Library SDK and DLL(s) into SDK Folder ";
constexpr char kDllLabel[] = "DLL(s) into Windows System Folder ";

// Back only ever leads to the welcome or the component page; from the
// extraction on every step names itself.
constexpr ProductStep kSampleSteps[] = {
    // kind                 skip rule                     skip folder, skip to, back to, next to, folder
    {kKindWelcome,          kSkipRuleNever,               0, 1,  0,  1,  0, nullptr, nullptr},
    {kKindAdminNotice,      kSkipRuleNever,               0, 2,  0,  2,  0, nullptr, nullptr},
    {kKindLicence,          kSkipRuleNever,               0, 3,  0,  3,  0, nullptr, nullptr},
    {kKindComponents,       kSkipRuleNever,               0, 4,  3,  4,  0, nullptr, nullptr},
    {kKindFolder,           kSkipRuleUnlessSelected,      0, 5,  3,  5,  0, kSdkLabel, ""},
    {kKindFolder,           kSkipRuleUnlessSelected,      1, 7,  3,  6,  1, kDllLabel, ""},
    {kKindExistingFolder,   kSkipRuleUnlessFolderExists,  0, 7,  3,  7,  0, nullptr, nullptr},
    {kKindInstallFiles,     kSkipRuleNever,               0, 8,  7,  8,  0, nullptr, nullptr},
    {kKindProgramGroup,     kSkipRuleUnlessSelected,      0, 9,  8,  9,  0, nullptr, nullptr},
    {kKindNotes,            kSkipRuleUnlessSelected,      0, 10, 9,  10, 0, nullptr, nullptr},
    {kKindClosingNotice,    kSkipRuleNever,               0, 11, 10, 11, 0, nullptr, nullptr},
    {kKindInstallDone,      kSkipRuleNever,               0, 11, 11, 11, 0, nullptr, nullptr},
};

// The Java page's texts: every product without its own takes these (the
// sample's sequence has no Java step; the demo's product name fills them).
#define INST_JAVA_TESTED \
  "({product} is tested using Sun/Oracle Java, and may not operate properly using other Java technology)."
// Indexed by the kJava constants named in the comments, so the entries must stay in the order of
// those constants. With the bound kJavaPageTextCount, a table that is too short leaves its last
// slots null, and one that is too long fails to compile. INST_JAVA_TESTED is joined to its
// neighbours by literal concatenation, and {product} and {java_vendor_web_site} stay as
// placeholders for TryExpandProductText.
constexpr const char* kJavaTexts[kJavaPageTextCount] = {
    // kJavaHeadingNewForOlder
    "{product} software uses Java technology.  This distribution includes all of the necessary Java technology for "
    "Windows 2000, XP, Vista, 7, 8, and 10 - but not for the currently running Windows 95, 98, ME, or NT.  "
    "Please select an option:",
    // kJavaFirstNewForOlder
    "This is a dual boot system.  Install the included Java technology; I intend to use it after switching to "
    "a newer version of Windows.",
    // kJavaThirdNewForOlder
    "Cancel installation.  I will obtain the {product} distribution that includes Java technology intended for "
    "Windows 95, 98, ME, and NT.  (It also functions under Windows 2000, XP, Vista, 7, 8, and 10 but GUI "
    "performance is not optimal).",
    // kJavaHeadingOldForNewer
    "{product} software uses Java technology.  This distribution includes all of the necessary Java technology for "
    "Windows 95, 98, ME, and NT.  It will also function under the current Windows 2000, XP, Vista, 7, 8, and "
    "10 - but GUI performance is not optimal.  Please select an option:",
    // kJavaFirstOldForNewer
    "This is a dual boot system. Install the included Java technology; I intend to use it after switching to "
    "an older version of Windows.",
    // kJavaThirdOldForNewer
    "Cancel installation.  I will obtain the {product} distribution that includes Java technology intended for "
    "Windows 2000, XP, Vista, 7, 8, and 10.",
    // kJavaHeadingNone
    "{product} software uses Java technology.  This distribution does not include Java technology.  It is suitable "
    "as a service pack for a previously installed  {product}, or for use on systems that already have Java "
    "installed.  Please select an option:",
    // kJavaFirstPrivate
    "A previous {product} and Java installed for its private use has been found.  Install {product}, configured to "
    "use the existing private Java.",
    // kJavaThirdNone
    "Cancel installation.  I will obtain the {product} distribution that includes Java technology.",
    // kJavaHeadingIncluded
    "{product} software uses Java technology.  This distribution includes all of the necessary Java technology.  "
    "Please select an option:",
    // kJavaFirstIncluded
    "Install {product} and its included Java technology. (Suggested)",
    // kJavaSecondIncluded
    "Java is already installed on this system.  Install {product} without its included Java technology.  "
    "(Conserve disk space).\n" INST_JAVA_TESTED,
    // kJavaSecondWithoutPresent
    "Java is already installed on this system.  Install {product} without its included Java technology.  "
    INST_JAVA_TESTED,
    // kJavaSecondWithoutSeparate
    "Java will be installed separately, such as from {java_vendor_web_site}.  Install {product} without its "
    "included Java technology.  " INST_JAVA_TESTED,
    // kJavaSecondUseSystem
    "Java is already installed on this system.  Install {product}, configured to use the system Java.  "
    INST_JAVA_TESTED,
    // kJavaSecondUseSeparate
    "Java will be installed separately, such as from {java_vendor_web_site}.  Install {product}, configured to use "
    "the to-be-installed Java.  " INST_JAVA_TESTED,
    // kJavaNote
    "Note: {product}'s included Java technology is installed for its 'private' use.  The existing Java on this "
    "system will not be modified or affected.",
};
#undef INST_JAVA_TESTED

// Copies a whole constant table into one of the description's fixed arrays and stores its row
// count, so the count can never disagree with the table.
template <typename T, int N, int M>
constexpr void CopyRows(const T (&from)[N], T (&to)[M], int* count) {
  // A table longer than the description's slots fails the build here, instead of writing past the
  // end of `to`.
  static_assert(N <= M);
  // Copied element by element because a C array cannot be assigned whole. The loop is allowed in
  // constant evaluation, which MakeSample needs.
  for (int i = 0; i < N; ++i) to[i] = from[i];
  *count = N;
}

// Runs entirely at compile time. d{} first sets every field to zero or null, so unused slots of
// steps, components, folders, shortcuts and notes files stay empty. Only the count fields set
// below mark how many rows are in use.
constexpr ProductDescription MakeSample() {
  ProductDescription d{};
  d.formVersion = kProductFormVersion;
  d.vendor = "ZAMO";
  d.caption = kCaption;
  // {product}, {version} and {platform} are placeholders replaced by TryExpandProductText.
  // Everything else, the leading blank lines included, is shown as written.
  d.welcome = "\n\nThanks for purchasing ZAMO(R) imaging products.\n\n\n\nLet's install  {product} {version} {platform} software!";
  // Both sites come from build-time macros, and the texts reach them only through the
  // {maker_web_site} and {java_vendor_web_site} placeholders.
  d.makerWebSite = INST_MAKER_WEB_SITE;
  d.javaVendorWebSite = INST_JAVA_VENDOR_WEB_SITE;
  d.componentsExplanation =
      "The first option installs the DLL(s) into the SDK folder; an application must specify the full path to "
      "the DLL(s).  The second option installs the DLL(s) into the Windows System directory, where they can be "
      "accessed by all applications using only the DLL(s) name.";
  d.notesText =
      "Files installed! See \"Library Installation\" in the KESTO 'C' Library Reference Manual for hardware and "
      "software configuration options.\n"
      "\n"
      "Also, see files:\n"
      "KESTODST.TXT \tDescribes the various files installed.\n"
      "KESTORLS.TXT \tUp-to-the minute release notes.\n"
      "KESTO.HTM    \tThe full KESTO Reference Manual.\n"
      "\n"
      "If the LUMAT C/C++ Library was also installed:\n"
      "LUMATDST.TXT \tDescribes the various files installed.\n"
      "LUMATRLS.TXT \tUp-to-the minute release notes.";
  // {board} and {maker_web_site} are expanded from ProductTextValues when the notice is shown.
  d.closingNotice =
      "After installing the {board} frame grabber and restarting Windows, the Windows' Device Manager will ask for "
      "the location of a driver.\n\nThe necessary drivers are packaged with the DRAV application, and are also "
      "available at {maker_web_site} .";
  d.groupName = "DRAV Imaging";
  d.groupScope = kGroupAllUsers;
  d.groupFlags = kGroupOpensAtEnd;
  d.purgeMask = 1;  // same-named files under the SDK folder only
  d.extractFlags = kExtractCollectPaths;
  // Every one of the kJavaPageTextCount slots is filled from kJavaTexts, so a text missing from
  // that table arrives here as null.
  for (int i = 0; i < kJavaPageTextCount; ++i) d.javaTexts[i] = kJavaTexts[i];
  // stepCount becomes 12. The skip-to, back-to and next-to columns of kSampleSteps are indexes
  // into that same table, so inserting or moving a row means renumbering those columns. The last
  // row points to itself as its own next step.
  CopyRows(kSampleSteps, d.steps, &d.stepCount);
  // Both components start selected. Their first fields, 0 and 1, are the same numbers the two
  // folders below carry.
  d.components[0] = {0, kComponentSelected, "Library SDK and DLL(s) into SDK Folder", nullptr};
  d.components[1] = {1, kComponentSelected, "DLL(s) into Windows System Folder", nullptr};
  d.componentCount = 2;
  // Folder 0 has a path under the program-files root, a second path text, and its trailing text.
  // Folder 1 gives only its root kind and trailing text, and both of its path texts are null.
  d.folders[0] = {0, kRootProgramFiles, 0, "ZAMO\\KESTO", "C:\\KESTO", "-KESTOSDK"};
  d.folders[1] = {1, kRootSystem, 0, nullptr, nullptr, "-KESTODLL"};
  d.folderCount = 2;
  // Unlike the rows below, the shortcut count comes from CopyRows.
  CopyRows(kSampleShortcuts, d.shortcuts, &d.shortcutCount);
  // The notes files are set by hand, so notesFileCount below must be kept equal to the number of
  // rows filled. The last two carry kNotesOnlyWhenPresent, the same files the LUMAT shortcuts
  // depend on.
  d.notesFiles[0] = {0, "KESTODST.TXT"};
  d.notesFiles[1] = {0, "KESTORLS.TXT"};
  d.notesFiles[2] = {kNotesOnlyWhenPresent, "LUMATDST.TXT"};
  d.notesFiles[3] = {kNotesOnlyWhenPresent, "LUMATRLS.TXT"};
  d.notesFileCount = 4;
  return d;
}

// Because of constexpr, MakeSample must finish during compilation. The description is therefore a
// constant object with no start-up code, and any step in MakeSample that cannot be evaluated at
// compile time is a build error.
constexpr ProductDescription kSample = MakeSample();

}  // namespace

// Returns a reference to the one static object, valid for the whole process, so callers may keep
// it. Outside _WIN32, BuiltInProduct below returns the same object.
const ProductDescription& SampleProduct() { return kSample; }

// The stub decodes its own from its resources (builtin_product_win32.cpp).
#ifndef _WIN32
const ProductDescription& BuiltInProduct() { return kSample; }
#endif

}  // namespace inst
