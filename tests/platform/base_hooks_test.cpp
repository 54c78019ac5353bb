/*
 * Checks the hooks that let a program run without a screen or a user: message boxes answered by
 * script or by default, a fatal exit that can be caught, and a clipboard kept in memory.
 */
#include <gtest/gtest.h>

#include "platform/base/hooks.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(MessageBox, ScriptedRepliesAreRecorded) {
  gwtest::MessageBoxRecorder boxes;
  boxes.Reply(IDNO);
  EXPECT_EQ(plat::MessageBox(nullptr, "Save?", "Editor", MB_YESNO), IDNO);
  // Only one reply was scripted and the first box used it, so this one gets its default answer.
  EXPECT_EQ(plat::MessageBox(nullptr, "Done", "Editor", MB_OK), IDOK);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, "Save?");
}

TEST(MessageBox, HeadlessDefaultAnswersTheDefaultButton) {
  EXPECT_EQ(plat::DefaultMessageBoxAnswer(MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(plat::DefaultMessageBoxAnswer(MB_OKCANCEL), IDOK);
  EXPECT_EQ(plat::DefaultMessageBoxAnswer(MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(plat::DefaultMessageBoxAnswer(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(plat::DefaultMessageBoxAnswer(MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDIGNORE);
  // A default the box does not have is its first button.
  EXPECT_EQ(plat::DefaultMessageBoxAnswer(MB_OK | MB_DEFBUTTON2), IDOK);
}

TEST(FatalExit, ATestCanCatchIt) {
  gwtest::CatchFatalExit catcher;
  try {
    plat::FatalExit(1);
    FAIL();
  } catch (const plat::FatalExitException& e) {
    EXPECT_EQ(e.code, 1);
  }
}

TEST(FatalExit, EndsTheProcessWithTheCode) {
  // Runs in a child process, so the exit does not end the test program.
  EXPECT_EXIT(plat::FatalExit(1), ::testing::ExitedWithCode(1), "");
}

TEST(Clipboard, InMemoryWithoutAWindowBackend) {
  // The clipboard is shared by the whole process, so text left by an earlier test has to go first.
  plat::ClipboardClear();
  std::string s;
  EXPECT_FALSE(plat::ClipboardGetText(s));
  ASSERT_TRUE(plat::ClipboardSetText("hello"));
  ASSERT_TRUE(plat::ClipboardGetText(s));
  EXPECT_EQ(s, "hello");
}

}  // namespace
