/*
 * Tests the Java step of the installer. DecideJava turns Windows facts, a runtime name and
 * JavaFindings into whether the Java page shows plus a flag word. MakeJavaPageTexts turns that
 * flag word into the page's texts, which FreeJavaPageTexts releases after each use. JavaChoice and
 * JavaNextEnabled map the three option buttons to a choice and to the Next button's state, and
 * FindJava reports Java programs and a private Java folder. The texts test writes the shared
 * g_install header product name and the active product, then resets both at its end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/install_state.h"
#include "core/product.h"
#include "steps/java.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/windows_facts.h"

namespace {

// Shorthands for the processor values that Facts takes as its last argument.
constexpr uint16_t kX86 = inst::kProcessorX86;
constexpr uint16_t kX64 = inst::kProcessorX64;

// Going by the table, the runtime bit is 0x01 for a 1.3 name, 0x02 for 1.6 and 0x04 for none, and
// it is set only when the page shows. The findings add 0x10, 0x20 and, only with no runtime, 0x08
// for the private Java. For example, "none on 98 with everything" gives 0x04|0x08|0x10|0x20 =
// 0x3C, while "1.3 on 64-bit 10" keeps only 0x30.
TEST(JavaDecision, FlagsAndVariant) {
  const inst::WindowsFacts win98 = Facts(1, 4, 10, 1998, kX86);
  const inst::WindowsFacts nt4 = Facts(2, 4, 0, 1381, kX86);
  const inst::WindowsFacts xp = Facts(2, 5, 1, 2600, kX86);
  const inst::WindowsFacts server2003 = Facts(2, 5, 2, 3790, kX86);
  const inst::WindowsFacts win10 = Facts(2, 10, 0, 19045, kX86);
  const inst::WindowsFacts win10x64 = Facts(2, 10, 0, 19045, kX64);
  const inst::JavaFindings none{false, false, false};
  const inst::JavaFindings javaOnly{false, true, false};
  const inst::JavaFindings both{true, true, false};
  const inst::JavaFindings privateOnly{false, false, true};
  struct Case {
    const char* label;
    inst::WindowsFacts facts;
    const char* runtime;
    inst::JavaFindings findings;
    bool page;
    uint32_t flags;
  } cases[] = {
      {"1.6 on 98", win98, "JRE1.6", none, true, 0x02},
      {"1.6 on NT 4.0, private Java not passed", nt4, "jre1.6.0_45", {false, false, true}, true, 0x02},
      {"1.6 on 98 with javaw", win98, "JRE1.6", both, true, 0x32},
      {"1.3 on XP", xp, "JRE1.3", javaOnly, true, 0x11},
      {"1.3 on Server 2003", server2003, "JRE1.3", none, true, 0x01},
      {"lower-case 1.3 on 10", win10, "jre1.3.1", none, true, 0x01},
      {"1.3 on 64-bit 10: no page", win10x64, "JRE1.3", both, false, 0x30},
      {"1.6 on 10: no page", win10, "JRE1.6", none, false, 0x00},
      {"1.3 on 98: no page", win98, "JRE1.3", none, false, 0x00},
      {"none", win10x64, "", none, true, 0x04},
      {"none with a private Java", win10, "", privateOnly, true, 0x0C},
      {"none on 98 with everything", win98, "", {true, true, true}, true, 0x3C},
  };
  for (const Case& c : cases) {
    char runtime[64];
    // DecideJava gets a writable copy because it upper-cases the name in place, as checked below;
    // the lower-case "jre1.3.1" case still yields the 1.3 bit 0x01.
    std::snprintf(runtime, sizeof runtime, "%s", c.runtime);
    inst::JavaDecision decision = inst::DecideJava(c.facts, runtime, c.findings);
    EXPECT_EQ(decision.showPage, c.page) << c.label;
    EXPECT_EQ(decision.flags, c.flags) << c.label;
    // After the call, no character of the runtime name may still be a lower-case ASCII letter.
    for (const char* p = runtime; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << c.label << ": upper-cased";
  }
}

// Each flag word from the decision must pick its heading, its second option text, and which
// controls are hidden or pre-checked.
TEST(JavaPage, TextsByVariant) {
  struct Case {
    const char* label;
    uint32_t flags;
    const char* headingStart;
    const char* secondStart;
    // hideFirst must match a null first text (checked below), so a hidden option carries no text.
    bool hideFirst, hideThird, hideNote, checkFirst;
  } cases[] = {
      {"new runtime, old Windows, only java.exe", 0x12,
       "DRAV software uses Java technology.  This distribution includes all of the necessary Java technology for "
       "Windows 2000",
       "Java will be installed separately, such as from www.java.com.  Install DRAV without", false, false, false,
       false},
      {"new runtime, old Windows, javaw", 0x32, "DRAV software uses Java technology.  This distribution includes",
       "Java is already installed on this system.  Install DRAV without", false, false, false, false},
      {"old runtime, no Java", 0x01, "DRAV software uses Java technology.  This distribution includes all of the "
       "necessary Java technology for Windows 95",
       "Java will be installed separately", false, false, true, false},
      {"no runtime, private Java", 0x0C, "DRAV software uses Java technology.  This distribution does not include",
       "Java will be installed separately, such as from www.java.com.  Install DRAV, configured to use the "
       "to-be-installed Java.",
       false, false, true, true},
      {"no runtime, javaw", 0x34, "DRAV software uses Java technology.  This distribution does not include",
       "Java is already installed on this system.  Install DRAV, configured to use the system Java.", true, false,
       true, false},
      {"carried runtime, javaw", 0x30,
       "DRAV software uses Java technology.  This distribution includes all of the necessary Java technology.  "
       "Please select an option:",
       "Java is already installed on this system.  Install DRAV without its included Java technology.  (Conserve "
       "disk space).\n(DRAV is tested",
       false, true, false, false},
  };
  // The texts name the product as the header does (the demo's "DRAV").
  std::snprintf(inst::g_install.Header.ProductName, sizeof inst::g_install.Header.ProductName, "DRAV");
  for (const Case& c : cases) {
    inst::JavaPageTexts texts = inst::MakeJavaPageTexts(c.flags);
    ASSERT_NE(texts.heading, nullptr) << c.label;
    ASSERT_NE(texts.second, nullptr) << c.label;
    // rfind with position 0 is a starts-with test, so only the opening of each long text is
    // pinned.
    EXPECT_EQ(std::string(texts.heading).rfind(c.headingStart, 0), 0u) << c.label << ": " << texts.heading;
    EXPECT_EQ(std::string(texts.second).rfind(c.secondStart, 0), 0u) << c.label << ": " << texts.second;
    EXPECT_EQ(texts.hideFirst, c.hideFirst) << c.label;
    EXPECT_EQ(texts.hideThird, c.hideThird) << c.label;
    EXPECT_EQ(texts.hideNote, c.hideNote) << c.label;
    EXPECT_EQ(texts.checkFirst, c.checkFirst) << c.label;
    EXPECT_EQ(texts.first == nullptr, c.hideFirst) << c.label;
    inst::FreeJavaPageTexts(&texts);
  }
  // With no runtime bit (only 0x10 set), there is no page, so both heading and second stay null.
  inst::JavaPageTexts none = inst::MakeJavaPageTexts(0x10);
  EXPECT_EQ(none.heading, nullptr);
  EXPECT_EQ(none.second, nullptr);
  // Exact texts where the wording is easy to get wrong.
  inst::JavaPageTexts old = inst::MakeJavaPageTexts(0x01);
  EXPECT_STREQ(old.first,
               "This is a dual boot system. Install the included Java technology; I intend to use it after switching "
               "to an older version of Windows.");
  inst::FreeJavaPageTexts(&old);
  inst::JavaPageTexts carried = inst::MakeJavaPageTexts(0x04);
  EXPECT_STREQ(carried.heading,
               "DRAV software uses Java technology.  This distribution does not include Java technology.  It is "
               "suitable as a service pack for a previously installed  DRAV, or for use on systems that already have "
               "Java installed.  Please select an option:");
  inst::FreeJavaPageTexts(&carried);

  // A product's own text replaces the built-in one; what it leaves out stays.
  auto product = std::make_unique<inst::ProductDescription>(inst::BuiltInProduct());
  // Every product text is cleared, so all but the one set below fall back to the built-in wording.
  for (const char*& text : product->javaTexts) text = nullptr;
  // "{product}" becomes the header product name and "{{" becomes a literal "{", so "{{later}" ends
  // up as "{later}".
  product->javaTexts[inst::kJavaThirdNone] = "Stop: {product} comes again {{later}.";
  inst::UseProduct(product.get());
  inst::JavaPageTexts own = inst::MakeJavaPageTexts(0x04);
  EXPECT_STREQ(own.third, "Stop: DRAV comes again {later}.");
  EXPECT_EQ(std::string(own.heading).rfind("DRAV software uses Java technology.  This distribution does not", 0), 0u);
  inst::FreeJavaPageTexts(&own);
  // Restores the defaults in the shared install state so that later tests do not see "DRAV" or
  // this product.
  inst::UseProduct(nullptr);
  inst::g_install.Header.ProductName[0] = '\0';
}

// Going by the table, a lone first, second or third button gives choice 1, 2 or 3, and none gives
// 0. When two buttons are set, the higher-numbered one wins, so {true, true, false} gives 2. Next
// is enabled only for choices 1 and 2.
TEST(JavaPage, ChoiceAndNext) {
  struct Case {
    bool first, second, third;
    int choice;
    bool next;
  } cases[] = {
      {false, false, false, 0, false}, {true, false, false, 1, true}, {false, true, false, 2, true},
      {false, false, true, 3, false},  {true, true, false, 2, true},  {true, false, true, 3, false},
  };
  for (const Case& c : cases) {
    int choice = inst::JavaChoice(c.first, c.second, c.third);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(inst::JavaNextEnabled(choice), c.next);
  }
}

// The fake platform's programFiles list stands for the programs found by the search. A
// "program/bin" or "jre" folder under the given folder counts as a private Java.
TEST(JavaFindings, ProgramsAreSearchedAndPrivateFoldersFound) {
  FakePlatform fake;
  TempDir temp;
  std::string folder = temp.path().string();
  inst::JavaFindings findings = inst::FindJava(folder.c_str());
  EXPECT_FALSE(findings.java || findings.javaw || findings.privateJava);
  fake.programFiles = {"java.exe"};
  findings = inst::FindJava(folder.c_str());
  EXPECT_TRUE(findings.java);
  EXPECT_FALSE(findings.javaw);
  std::filesystem::create_directories(temp.path() / "program" / "bin");
  EXPECT_TRUE(inst::FindJava(folder.c_str()).privateJava);
  // A trailing separator on the folder must not produce a doubled separator in the probed path.
  EXPECT_TRUE(inst::FindJava((folder + "/").c_str()).privateJava) << "no second separator";
  // Removes the first layout so that the "jre" folder alone has to be enough.
  std::filesystem::remove_all(temp.path() / "program");
  std::filesystem::create_directories(temp.path() / "jre");
  fake.programFiles = {"javaw.exe"};
  findings = inst::FindJava(folder.c_str());
  EXPECT_TRUE(findings.privateJava);
  EXPECT_TRUE(findings.javaw);
}

}  // namespace
