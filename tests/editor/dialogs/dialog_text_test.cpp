// The dialog-text editor on a 40,000-byte dialog file with CR LF line ends in
// the test's data tree: the view scrolled to the position's tag, Save
// writing the text byte for byte with the old file kept as "text\dialogs.bak",
// a failed save keeping the old files and the dialog, Cancel writing nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "editor/dialogs/dialog_table.h"
#include "platform/win/dialog.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using plat::headless::Click;
using plat::headless::PressKey;

constexpr int kText = 1007;
constexpr size_t kFileBytes = 40000;
constexpr int kTagLine120 = 100, kTagLine12Sub3 = 300, kTagLine12 = 500, kSecondTagLine12Sub3 = 700;

// Phrase lines with the tags <120>, <12_3>, <12> and <12_3> once more on the
// lines above, cut to exactly 40,000 bytes.
std::string DialogFile() {
  std::string text;
  for (int line = 0; text.size() < kFileBytes; ++line) {
    if (line == kTagLine120)
      text += "<120>";
    else if (line == kTagLine12Sub3 || line == kSecondTagLine12Sub3)
      text += "<12_3>";
    else if (line == kTagLine12)
      text += "<12>";
    else
      text += "Phrase " + std::to_string(line) + " of the test dialogs, 12 and 3 in it.";
    text += "\r\n";
  }
  text.resize(kFileBytes - 2);
  return text + "\r\n";
}

HWND TextBox(HWND dialog) { return plat::GetDlgItem(dialog, kText); }
std::string Shown(HWND dialog) { return plat::GetWindowTextString(TextBox(dialog)); }
int FirstShownLine(HWND dialog) { return int(plat::SendMessage(TextBox(dialog), EM_GETFIRSTVISIBLELINE, 0, 0)); }

class DialogTextTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    file_ = DialogFile();
    dir_.Write("text/dialogs.txt", file_);
  }
  std::string Read(const std::string& name) const {
    if (fs::is_directory(fs::path(dir_.path()) / name)) return "<folder>";
    return dir_.Exists(name) ? dir_.Read(name) : "<absent>";
  }
  // The names in the text folder.
  std::set<std::string> TextFolder(const char* folder = "text") const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(dir_.path()) / folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Replaces the text as the user does and presses Save; whether the dialog
  // ended.
  static bool TypeAndSave(HWND dialog, const std::string& text) {
    EXPECT_TRUE(plat::UserTypeText(TextBox(dialog), text));
    EXPECT_TRUE(Click(dialog, IDOK));
    return !plat::IsModalDialogRunning(dialog);
  }
  std::string file_;
};

TEST_F(DialogTextTest, TheWholeFileIsShownFromTheLineOfThePositionsTag) {
  Started();
  struct Case {
    DIALOG_TEXT_POSITION position;
    int line;
    const char* lineStart;  // what the first line shown begins with
  };
  const int lineFeeds = int(std::count(file_.begin(), file_.end(), '\n'));
  const Case cases[] = {
      {{12, 0}, kTagLine12, "<12>\r\n"},
      {{12, 3}, kTagLine12Sub3, "<12_3>"},
      {{120, 0}, kTagLine120, "<120>\r"},
      {{13, 0}, lineFeeds, ""},  // an absent tag: the end, after the last line feed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position.number) + "_" + std::to_string(c.position.subNumber));
    GetDialogTextPosition() = c.position;
    std::string shown, firstLine;
    int first = -1;
    Answer([&](HWND dialog) {
      shown = Shown(dialog);
      first = FirstShownLine(dialog);
      const int start = int(plat::SendMessage(TextBox(dialog), EM_LINEINDEX, WPARAM(first), 0));
      firstLine = start < 0 ? "?" : shown.substr(size_t(start), 6);
      PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Open("DIALOG_TEXT"), 0);
    EXPECT_TRUE(shown == file_) << "the text shown is the file, all " << shown.size() << " bytes of it";
    EXPECT_EQ(first, c.line);
    EXPECT_EQ(firstLine, c.lineStart);
  }
  EXPECT_EQ(Read("text/dialogs.txt"), file_);
}

TEST_F(DialogTextTest, SaveWritesTheTextAsTypedAndKeepsOnlyThePreviousFileAsTheBackup) {
  Started();
  dir_.Write("text/dialogs.bak", "an older backup\r\n");
  // Longer than 32000 bytes, with a bare line feed and no line end at the end.
  std::string first = file_;
  first.insert(20000, "<12_4>\nA phrase typed with a bare line feed.\r\n");
  first += "<13>\r\nThe last phrase";
  const std::string second = "<1>\r\nShort now.\r\n";
  for (const std::string& text : {first, second}) {
    bool ended = false;
    Answer([&](HWND dialog) { ended = TypeAndSave(dialog, text); });
    EXPECT_EQ(Open("DIALOG_TEXT"), 1);
    EXPECT_TRUE(ended);
  }
  EXPECT_TRUE(Read("text/dialogs.txt") == second);
  EXPECT_TRUE(Read("text/dialogs.bak") == first) << "the first save's text, whole and byte for byte";
  EXPECT_EQ(TextFolder(), (std::set<std::string>{"dialogs.txt", "dialogs.bak"}));
}

TEST_F(DialogTextTest, CancelWritesNothingAndAMissingFileOpensEmptyAndSaveMakesIt) {
  Started();
  Answer([](HWND dialog) {
    EXPECT_TRUE(plat::UserTypeText(TextBox(dialog), "thrown away"));
    PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(Open("DIALOG_TEXT"), 0);
  EXPECT_EQ(Read("text/dialogs.txt"), file_);
  EXPECT_EQ(TextFolder(), (std::set<std::string>{"dialogs.txt"}));
  // Without the file: an empty text, and Save makes the file without a backup.
  fs::remove(fs::path(dir_.path()) / "text" / "dialogs.txt");
  std::string shown = "?";
  Answer([&](HWND dialog) {
    shown = Shown(dialog);
    EXPECT_EQ(FirstShownLine(dialog), 0);
    EXPECT_TRUE(TypeAndSave(dialog, "<1>\r\nHello.\r\n"));
  });
  EXPECT_EQ(Open("DIALOG_TEXT"), 1);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(Read("text/dialogs.txt"), "<1>\r\nHello.\r\n");
  EXPECT_EQ(TextFolder(), (std::set<std::string>{"dialogs.txt"}));
}

// Ways a save fails, each of which root cannot get around either.
struct SAVE_BLOCK {
  const char* what;
  std::function<void(const std::string& tree)> block;
  std::function<void(const std::string& tree)> unblock;
  const char* folderWhileBlocked;  // where the old files are meanwhile
  const char* oldBackup;           // what stands as the backup meanwhile
  const char* fileNamed;           // the file the message names
  const char* reason;              // and why it failed
};

// The file-size limit of the process while a block is on.
rlimit g_oldFileSize{};
void (*g_oldSignal)(int) = nullptr;

const SAVE_BLOCK kSaveBlocks[] = {
    {"the text folder's path goes through a regular file",
     [](const std::string& tree) {
       fs::rename(tree + "/text", tree + "/text.kept");
       std::FILE* f = std::fopen((tree + "/text").c_str(), "wb");
       if (f) std::fclose(f);
     },
     [](const std::string& tree) {
       fs::remove(tree + "/text");
       fs::rename(tree + "/text.kept", tree + "/text");
     },
     "text.kept", "the old backup\r\n", "text\\dialogs.txt", "Not a directory"},
    {"a file-size limit below the text (the temporary file is made, the writing fails)",
     [](const std::string&) {
       getrlimit(RLIMIT_FSIZE, &g_oldFileSize);
       g_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
       rlimit small = g_oldFileSize;
       small.rlim_cur = 1000;
       setrlimit(RLIMIT_FSIZE, &small);
     },
     [](const std::string&) {
       setrlimit(RLIMIT_FSIZE, &g_oldFileSize);
       std::signal(SIGXFSZ, g_oldSignal);
     },
     "text", "the old backup\r\n", "text\\dialogs.txt", "File too large"},
    {"the backup's name is taken by a folder",
     [](const std::string& tree) {
       fs::remove(tree + "/text/dialogs.bak");
       fs::create_directories(tree + "/text/dialogs.bak/inside");
     },
     [](const std::string& tree) {
       fs::remove_all(tree + "/text/dialogs.bak");
       std::FILE* f = std::fopen((tree + "/text/dialogs.bak").c_str(), "wb");
       if (f) {
         std::fputs("the old backup\r\n", f);
         std::fclose(f);
       }
     },
     "text", "<folder>", "text\\dialogs.bak", "Is a directory"},
};

TEST_F(DialogTextTest, AFailedSaveNamesTheFileKeepsBothOldFilesAndTheDialogWithItsText) {
  Started();
  const std::string edited = file_ + "<14>\r\nA new dialog.\r\n";
  for (const SAVE_BLOCK& b : kSaveBlocks) {
    SCOPED_TRACE(b.what);
    dir_.Write("text/dialogs.txt", file_);
    dir_.Write("text/dialogs.bak", "the old backup\r\n");
    const size_t boxes = plat::headless::MessageBoxes().size();
    std::string txt, bak, stillShown;
    std::set<std::string> folder;
    bool endedOnFailure = true;
    Answer([&](HWND dialog) {
      b.block(dir_.path());
      endedOnFailure = TypeAndSave(dialog, edited);
      // The old files where they were, nothing left beside them.
      const std::string at = b.folderWhileBlocked;
      txt = Read(at + "/dialogs.txt");
      bak = Read(at + "/dialogs.bak");
      folder = TextFolder(b.folderWhileBlocked);
      b.unblock(dir_.path());
      stillShown = Shown(dialog);
      // With the way clear the same text saves.
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_EQ(Open("DIALOG_TEXT"), 1);
    EXPECT_FALSE(endedOnFailure);
    EXPECT_TRUE(stillShown == edited);
    EXPECT_TRUE(txt == file_) << txt.size() << " bytes";
    EXPECT_TRUE(bak == b.oldBackup) << bak.substr(0, 40);
    EXPECT_EQ(folder, (std::set<std::string>{"dialogs.txt", "dialogs.bak"}));
    const auto& shown = plat::headless::MessageBoxes();
    ASSERT_EQ(shown.size(), boxes + 1);
    EXPECT_EQ(shown.back().text, std::string("Can't save file ") + b.fileNamed + ":\n" + b.reason + ".");
    EXPECT_TRUE(Read("text/dialogs.txt") == edited);
    EXPECT_TRUE(Read("text/dialogs.bak") == file_);
  }
}

}  // namespace
}  // namespace editortest
