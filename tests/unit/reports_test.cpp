/*
 * Tests the installer's message reports against a fake platform that records each box shown and
 * supplies answers, sleeps, a last error, a system message and an allocation budget. A report that
 * ends the process shows up as a thrown ProcessEnded carrying its exit code, so a test can go on
 * after it. EndsWith runs such a report, checks the code and that exactly one box appeared, and
 * hands that box back for its text, caption, flags and owner to be checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/install_state.h"
#include "core/reports.h"
#include "support/fake_platform.h"

namespace {

// Every fatal box must carry exactly this flag set; the comparison is on the whole value, so an
// extra or missing bit fails.
constexpr unsigned kExclamation = inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal;
constexpr char kCaption[] = "ZAMO(R) Software Installation";

// Runs a report that must end the process and returns the one box it showed.
// Nothing has been written yet: a fatal report exits with 1603, a closing
// message with 0.
template <typename Report>
ShownMessage EndsWith(FakePlatform& fake, Report report, int exitCode = 1603) {
  // The fake is reused for several reports in one test, so the count below must only see this
  // report's box.
  fake.shown.clear();
  try {
    report();
    // ADD_FAILURE records the failure without leaving, so the box count is still checked.
    ADD_FAILURE() << "the report returned";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.exitCode, exitCode);
  }
  EXPECT_EQ(fake.shown.size(), 1u);
  // An empty vector would make back() undefined, so the caller gets an empty message and its own
  // comparison fails instead.
  return fake.shown.empty() ? ShownMessage{} : fake.shown.back();
}

TEST(Reports, FatalTextsAndFlags) {
  FakePlatform fake;
  // Any non-null handle serves: it only has to come back as the box's owner; the global is reset
  // at the end so other tests see none.
  inst::g_install.MainWindow = reinterpret_cast<inst::WindowHandle>(0x1234);
  ShownMessage box = EndsWith(fake, [] { inst::FatalError("Can't find attachments (3)."); });
  EXPECT_EQ(box.text, "Can't find attachments (3).\n\nInstallation terminated.");
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.flags, kExclamation);
  EXPECT_EQ(box.owner, inst::g_install.MainWindow);

  // With no message there is no blank-line separator, only the closing line.
  EXPECT_EQ(EndsWith(fake, [] { inst::FatalError(nullptr); }).text, "Installation terminated.");
  // A closing message exits with 0 and gets no closing line.
  EXPECT_EQ(EndsWith(fake, [] { inst::ExitMessage("Install complete."); }, 0).text, "Install complete.");
  EXPECT_EQ(EndsWith(fake, [] { inst::OutOfMemory(); }).text, "No memory!\n\nInstallation terminated.");
  inst::g_install.MainWindow = nullptr;
}

TEST(Reports, QuietEndsShowNothing) {
  FakePlatform fake;
  EXPECT_THROW(inst::QuietExit(), ProcessEnded);
  EXPECT_THROW(inst::CancelExit(), ProcessEnded);
  EXPECT_TRUE(fake.shown.empty());
}

// The system text loses its own line end (it showed as a stray blank line);
// a system text that is nothing but a line end adds nothing.
TEST(Reports, FatalSystemErrorAddsTheSystemTextOnlyForAnError) {
  FakePlatform fake;
  // The line end is what the report must strip before joining.
  fake.systemMessage = "Access is denied.\r\n";
  fake.lastError = 5;
  EXPECT_EQ(EndsWith(fake, [] { inst::FatalSystemError("Can't create directory (err=4)."); }).text,
            "Can't create directory (err=4).\n\nAccess is denied.\n\nInstallation terminated.");
  // Last error 0 means no system text is added, even though the fake still has one.
  fake.lastError = 0;
  EXPECT_EQ(EndsWith(fake, [] { inst::FatalSystemError("Can't create directory (err=4)."); }).text,
            "Can't create directory (err=4).\n\nInstallation terminated.");
  fake.lastError = 5;
  EXPECT_EQ(EndsWith(fake, [] { inst::FatalSystemError(nullptr); }).text,
            "Access is denied.\n\nInstallation terminated.");
  // Stripping the line end leaves nothing, so nothing and no separator is added.
  fake.systemMessage = "\r\n";
  EXPECT_EQ(EndsWith(fake, [] { inst::FatalSystemError("Can't create directory (err=4)."); }).text,
            "Can't create directory (err=4).\n\nInstallation terminated.");
}

TEST(Reports, FatalTextsStayWithinTheirBuffers) {
  FakePlatform fake;
  const std::string huge(5000, 'x');
  std::string shown = EndsWith(fake, [&] { inst::FatalError(huge.c_str()); }).text;
  // 5000 characters are cut to the buffer size less one for the terminator.
  EXPECT_EQ(shown.size(), inst::kFatalTextSize - 1);
  fake.lastError = 5;
  fake.systemMessage = std::string(5000, 's');
  shown = EndsWith(fake, [&] { inst::FatalSystemError(huge.c_str()); }).text;
  // With a system text joined in, the shown text is one character shorter than the single-text
  // case.
  EXPECT_EQ(shown.size(), inst::kFatalTextSize - 2);
}

TEST(ShowMessage, ShowsUpTo1023CharactersAndEndsAt1024) {
  FakePlatform fake;
  // Answers are handed out in order, one per box.
  fake.answers = {inst::kIdCancel};
  const std::string fits(1023, 'a');
  // 1023 characters plus the terminator fill 1024 exactly; the call returns the queued answer.
  EXPECT_EQ(inst::ShowMessage(inst::kMbOkCancel | inst::kMbSystemModal, "%s", fits.c_str()), inst::kIdCancel);
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text, fits);
  EXPECT_EQ(fake.shown[0].flags, unsigned(inst::kMbOkCancel | inst::kMbSystemModal));
  // Showing one box is expected to record exactly one sleep of 5.
  EXPECT_EQ(fake.sleeps, std::vector<unsigned>{5});

  const std::string tooLong(1024, 'a');
  // At 1024 characters the text no longer fits, and the call ends the process with a fatal report
  // rather than showing a cut text.
  EXPECT_EQ(EndsWith(fake, [&] { inst::ShowMessage(inst::kMbOk, "%s", tooLong.c_str()); }).text,
            "Install error (err=1).\n\nInstallation terminated.");

  // No allocation may succeed now, so even a one-character format ends the process.
  fake.allocationsLeft = 0;
  EXPECT_EQ(EndsWith(fake, [] { inst::ShowMessage(inst::kMbOk, "x"); }).text,
            "Insufficient memory (err=1).\n\nInstallation terminated.");
}

TEST(ConfirmTerminate, TrueOnlyForYes) {
  FakePlatform fake;
  // Only the first answer is Yes, so the first call is true and the second false.
  fake.answers = {inst::kIdYes, inst::kIdNo};
  EXPECT_TRUE(inst::ConfirmTerminate());
  EXPECT_FALSE(inst::ConfirmTerminate());
  ASSERT_EQ(fake.shown.size(), 2u);
  EXPECT_EQ(fake.shown[0].text, "Terminate installation?");
  EXPECT_EQ(fake.shown[0].flags, unsigned(inst::kMbYesNo | inst::kMbIconQuestion | inst::kMbSystemModal));
}

}  // namespace
