/*
 * Checks the registry functions against FakePlatform's in-memory registry: root names become
 * handles, and keys are created, read, listed and deleted. The first bool argument suppresses
 * every change. The second asks for confirmation through the hook set with
 * SetRegistryConfirmation; without a hook only creation is refused. Questions and Answer act as
 * that hook, answering from a script and keeping each prompt and its flags. The fixture checks at
 * teardown that every key opened was closed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "winsvc/registry.h"

namespace {

// The handles RootKeyHandle gives for HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, and under which
// the fake files keys.
constexpr uint32_t kHkcu = 0x80000001u;
constexpr uint32_t kHklm = 0x80000002u;

// Answers the registry's questions from a script and keeps them.
struct Questions {
  std::vector<std::string> asked;
  std::vector<unsigned> flags;
  int answer = 0;
};
// A global because the confirmation hook is a plain function with no context.
Questions* g_questions = nullptr;

int Answer(const char* question, unsigned flags) {
  g_questions->asked.push_back(question);
  g_questions->flags.push_back(flags);
  return g_questions->answer;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_questions = &questions; }
  void TearDown() override {
    // The hook is cleared before g_questions so that no later call reaches a destroyed Questions.
    inst::SetRegistryConfirmation(nullptr);
    g_questions = nullptr;
    EXPECT_EQ(fake.openKeys, 0) << "every opened key is closed";
  }
  void Ask(int answer) {
    questions.answer = answer;
    inst::SetRegistryConfirmation(Answer);
  }
  std::string Text(char* text) {
    std::string copy = text ? text : "<none>";
    std::free(text);
    return copy;
  }
  FakePlatform fake;
  Questions questions;
};

TEST_F(RegistryTest, RootNamesInAnyCaseAndNothingElse) {
  EXPECT_EQ(inst::RootKeyHandle("HKEY_CLASSES_ROOT"), 0x80000000u);
  EXPECT_EQ(inst::RootKeyHandle("hkey_current_user"), kHkcu);
  EXPECT_EQ(inst::RootKeyHandle("Hkey_Local_Machine"), kHklm);
  EXPECT_EQ(inst::RootKeyHandle("HKEY_USERS"), 0x80000003u);
  EXPECT_EQ(inst::RootKeyHandle("HKEY_PERFORMANCE_DATA"), 0x80000004u);
  EXPECT_EQ(inst::RootKeyHandle("HKEY_CURRENT_CONFIG"), 0x80000005u);
  EXPECT_EQ(inst::RootKeyHandle("HKEY_DYN_DATA"), 0x80000006u);
  // Only the full names match, in any case; an abbreviation, a trailing space or null gives 0, and
  // with 0 the key functions fail.
  EXPECT_EQ(inst::RootKeyHandle("HKCU"), 0u);
  EXPECT_EQ(inst::RootKeyHandle("HKEY_CURRENT_USER "), 0u);
  EXPECT_EQ(inst::RootKeyHandle(nullptr), 0u);

  fake.AddKey(kHkcu, "Software\\Zamo");
  EXPECT_TRUE(inst::RegistryKeyExists("hkey_current_user", "Software\\Zamo"));
  EXPECT_FALSE(inst::RegistryKeyExists("HKCU", "Software\\Zamo"));
  EXPECT_FALSE(inst::CreateRegistryKey(false, false, "HKCU", "Software\\New"));
  EXPECT_FALSE(fake.HasKey(kHkcu, "Software\\New"));
}

TEST_F(RegistryTest, ARoundTripUnderTheCurrentUser) {
  ASSERT_TRUE(inst::CreateRegistryKey(false, false, "HKEY_CURRENT_USER", "Software\\Zamo\\Demo"));
  // Creating an existing key opens it and succeeds.
  EXPECT_TRUE(inst::CreateRegistryKey(false, false, "HKEY_CURRENT_USER", "Software\\Zamo\\Demo"))
      << "an existing key opens";
  EXPECT_TRUE(inst::SetRegistryNumber(false, false, "HKEY_CURRENT_USER", "Software\\Zamo\\Demo", "Count", 42));
  EXPECT_TRUE(inst::SetRegistryText(false, false, "HKEY_CURRENT_USER", "Software\\Zamo\\Demo", "Path", "C:\\X"));
  const auto& values = fake.registry[FakePlatform::KeyName(kHkcu, "Software\\Zamo\\Demo")];
  ASSERT_EQ(values.count("COUNT"), 1u);
  EXPECT_EQ(values.at("COUNT").type, inst::kRegistryDword);
  // 42 is 0x2a, stored as four bytes with the low byte first.
  EXPECT_EQ(values.at("COUNT").data, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(values.at("PATH").type, inst::kRegistryText);
  EXPECT_EQ(values.at("PATH").data, std::string("C:\\X\0", 5)) << "the text goes with its terminator";
  EXPECT_EQ(Text(inst::ReadRegistryText("HKEY_CURRENT_USER", "Software\\Zamo\\Demo", "Path")), "C:\\X");
  EXPECT_EQ(Text(inst::ReadRegistryText("HKEY_CURRENT_USER", "Software\\Zamo\\Demo", "Missing")), "<none>");
  // The fake keeps names in capitals, so the listing returns DEMO; index 1 is past the only
  // subkey.
  EXPECT_EQ(Text(inst::EnumRegistrySubkey("HKEY_CURRENT_USER", "Software\\Zamo", 0)), "DEMO");
  EXPECT_EQ(Text(inst::EnumRegistrySubkey("HKEY_CURRENT_USER", "Software\\Zamo", 1)), "<none>");
  // A tree delete gives 1 on success and leaves the parent Software.
  EXPECT_EQ(inst::DeleteRegistryTree(false, false, "HKEY_CURRENT_USER", "Software\\Zamo"), 1);
  EXPECT_FALSE(fake.HasKey(kHkcu, "Software\\Zamo"));
  EXPECT_TRUE(fake.HasKey(kHkcu, "Software"));
}

TEST_F(RegistryTest, ReadingOffersFourHundredNinetyNineBytes) {
  fake.AddKey(kHkcu, "K");
  auto& values = fake.registry[FakePlatform::KeyName(kHkcu, "K")];
  values["FITS"] = {inst::kRegistryText, std::string(499, 'a')};
  values["LONG"] = {inst::kRegistryText, std::string(500, 'b')};
  values["NUMBER"] = {inst::kRegistryDword, std::string("AB\0\0", 4)};
  // A 499-byte text comes back whole, while a 500-byte one reads as none.
  EXPECT_EQ(Text(inst::ReadRegistryText("HKEY_CURRENT_USER", "K", "fits")), std::string(499, 'a'));
  EXPECT_EQ(Text(inst::ReadRegistryText("HKEY_CURRENT_USER", "K", "long")), "<none>");
  // The DWORD bytes "AB\0\0" read back as the text "AB".
  EXPECT_EQ(Text(inst::ReadRegistryText("HKEY_CURRENT_USER", "K", "number")), "AB") << "the type is not examined";
}

TEST_F(RegistryTest, AKeyThatCannotBeChangedCountsAsMissing) {
  fake.AddKey(kHklm, "Software\\Locked");
  fake.registry[FakePlatform::KeyName(kHklm, "Software\\Locked")]["V"] = {inst::kRegistryText, "x"};
  fake.readOnlyKeys.insert(FakePlatform::KeyName(kHklm, "Software\\Locked"));
  // A key the fake will not let be changed fails exists, read and set alike.
  EXPECT_FALSE(inst::RegistryKeyExists("HKEY_LOCAL_MACHINE", "Software\\Locked"));
  EXPECT_EQ(Text(inst::ReadRegistryText("HKEY_LOCAL_MACHINE", "Software\\Locked", "V")), "<none>");
  EXPECT_FALSE(inst::SetRegistryText(false, false, "HKEY_LOCAL_MACHINE", "Software\\Locked", "V", "y"));
  EXPECT_FALSE(inst::SetRegistryNumber(false, false, "HKEY_LOCAL_MACHINE", "Software\\Missing", "V", 1))
      << "values are only set in keys that exist";
}

TEST_F(RegistryTest, SuppressChangesNothing) {
  fake.AddKey(kHkcu, "A\\B");
  auto before = fake.registry;
  // With suppress set, every call fails or gives 0, even with confirmation on and a yes answer,
  // and the registry stays as it was.
  EXPECT_FALSE(inst::CreateRegistryKey(true, false, "HKEY_CURRENT_USER", "A\\C"));
  EXPECT_FALSE(inst::SetRegistryNumber(true, false, "HKEY_CURRENT_USER", "A", "N", 1));
  EXPECT_FALSE(inst::SetRegistryText(true, false, "HKEY_CURRENT_USER", "A", "T", "t"));
  EXPECT_FALSE(inst::DeleteRegistryKey(true, false, "HKEY_CURRENT_USER", "A\\B"));
  EXPECT_EQ(inst::DeleteRegistryTree(true, false, "HKEY_CURRENT_USER", "A"), 0);
  Ask(inst::kIdYes);
  EXPECT_FALSE(inst::CreateRegistryKey(true, true, "HKEY_CURRENT_USER", "A\\C"));
  EXPECT_EQ(inst::DeleteRegistryTree(true, true, "HKEY_CURRENT_USER", "A"), 0);
  EXPECT_EQ(fake.registry, before);
}

TEST_F(RegistryTest, TheInstallersConfirmationNeverCreatesButLetsTheOthersAct) {
  // The installer's own confirmation asks nobody and answers 0.
  fake.AddKey(kHkcu, "A\\B");
  // With no hook, creation is refused while setting and deleting go ahead; a missing key still
  // fails.
  EXPECT_FALSE(inst::CreateRegistryKey(false, true, "HKEY_CURRENT_USER", "A\\C"));
  EXPECT_FALSE(fake.HasKey(kHkcu, "A\\C"));
  EXPECT_TRUE(inst::SetRegistryNumber(false, true, "HKEY_CURRENT_USER", "A", "N", 7));
  EXPECT_TRUE(inst::SetRegistryText(false, true, "HKEY_CURRENT_USER", "A", "T", "t"));
  EXPECT_TRUE(inst::DeleteRegistryKey(false, true, "HKEY_CURRENT_USER", "A\\B"));
  EXPECT_FALSE(inst::SetRegistryText(false, true, "HKEY_CURRENT_USER", "Missing", "T", "t"))
      << "confirming needs an existing key";
  EXPECT_EQ(inst::DeleteRegistryTree(false, true, "HKEY_CURRENT_USER", "Missing"), 0);
  EXPECT_EQ(inst::DeleteRegistryTree(false, true, "HKEY_CURRENT_USER", "A"), 1);
}

TEST_F(RegistryTest, QuestionsAndTheirAnswers) {
  fake.AddKey(kHkcu, "A\\B");
  Ask(inst::kIdNo);
  EXPECT_FALSE(inst::CreateRegistryKey(false, true, "HKEY_CURRENT_USER", "A\\C"));
  // 0xFFFFFFFF is shown as -1 in the question.
  EXPECT_FALSE(inst::SetRegistryNumber(false, true, "HKEY_CURRENT_USER", "A", "N", 0xFFFFFFFFu));
  EXPECT_FALSE(inst::SetRegistryText(false, true, "HKEY_CURRENT_USER", "A", "T", "t"));
  EXPECT_FALSE(inst::DeleteRegistryKey(false, true, "HKEY_CURRENT_USER", "A\\B"));
  // A refused tree delete gives kRegistryRefused, unlike the 0 for a failure.
  EXPECT_EQ(inst::DeleteRegistryTree(false, true, "HKEY_CURRENT_USER", "A"), inst::kRegistryRefused);
  EXPECT_TRUE(fake.HasKey(kHkcu, "A\\B"));
  EXPECT_FALSE(fake.HasKey(kHkcu, "A\\C"));
  EXPECT_TRUE(fake.registry[FakePlatform::KeyName(kHkcu, "A")].empty());
  const std::vector<std::string> expected = {
      "Create registry key HKEY_CURRENT_USER\\A\\C ?",
      "Set registry key HKEY_CURRENT_USER\\A\\N = -1 ?",
      "Set registry key HKEY_CURRENT_USER\\A\\T = t ?",
      "Delete registry key HKEY_CURRENT_USER\\A\\B ?",
      "Delete registry tree HKEY_CURRENT_USER\\A ?",
  };
  EXPECT_EQ(questions.asked, expected);
  // Every question carries the same box flags.
  for (unsigned flags : questions.flags) EXPECT_EQ(flags, 0x2034u) << "Yes/No, exclamation, task-modal";

  Ask(inst::kIdYes);
  EXPECT_TRUE(inst::CreateRegistryKey(false, true, "HKEY_CURRENT_USER", "A\\C"));
  EXPECT_TRUE(fake.HasKey(kHkcu, "A\\C"));
}

TEST_F(RegistryTest, ATreeGoesWithEverySubkeyBelowIt) {
  for (const char* key : {"T\\One\\x", "T\\One\\y\\z", "T\\Two\\x", "T\\Three"}) fake.AddKey(kHkcu, key);
  fake.AddKey(kHkcu, "Other");
  // Subkeys at every depth go with T; Other, outside it, stays.
  EXPECT_EQ(inst::DeleteRegistryTree(false, false, "HKEY_CURRENT_USER", "T"), 1);
  for (const auto& entry : fake.registry) {
    EXPECT_EQ(entry.first.find(FakePlatform::KeyName(kHkcu, "T")), std::string::npos) << entry.first;
  }
  EXPECT_TRUE(fake.HasKey(kHkcu, "Other"));
  EXPECT_FALSE(inst::DeleteRegistryKey(false, false, "HKEY_CURRENT_USER", "T")) << "already gone";
}

TEST_F(RegistryTest, ATreeWithAKeyThatStaysEndsAndFails) {
  // A subkey the system refuses to remove must not hold the listing at index 0.
  for (const char* key : {"T\\A", "T\\B\\x", "T\\C"}) fake.AddKey(kHkcu, key);
  // T\B cannot be removed; the delete still removes T\A and T\C after it, then gives 0 with T\B
  // and T left.
  fake.readOnlyKeys.insert(FakePlatform::KeyName(kHkcu, "T\\B"));
  EXPECT_EQ(inst::DeleteRegistryTree(false, false, "HKEY_CURRENT_USER", "T"), 0);
  EXPECT_FALSE(fake.HasKey(kHkcu, "T\\A"));
  EXPECT_FALSE(fake.HasKey(kHkcu, "T\\C"));
  EXPECT_TRUE(fake.HasKey(kHkcu, "T\\B"));
  EXPECT_TRUE(fake.HasKey(kHkcu, "T"));
}

TEST(RegistryWithoutBackend, AnswersNothing) {
  // The native backend has no registry.
  EXPECT_FALSE(inst::RegistryKeyExists("HKEY_CURRENT_USER", "Software"));
  EXPECT_EQ(inst::ReadRegistryText("HKEY_CURRENT_USER", "Software", "V"), nullptr);
  EXPECT_FALSE(inst::CreateRegistryKey(false, false, "HKEY_CURRENT_USER", "Software"));
  EXPECT_EQ(inst::DeleteRegistryTree(false, false, "HKEY_CURRENT_USER", "Software"), 0);
}

}  // namespace
