// The editor's file commands and autosave, headless, in the editor's
// temporary data tree: the names they derive, Save keeping the old file as
// its ".bak" and never leaving a cut or missing file (also when the process
// is killed inside a save), Save as, Open by extension, menu screens, the
// real gamma in written files, saving refused after a run, and the autosave
// copy beside the edited file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "editor/editor_dialogs.h"
#include "editor/editor_resources.h"
#include "editor/map_edit.h"
#include "editor/map_edit_files.h"
#include "engine/foundation/edition.h"
#include "engine/render/graph.h"
#include "engine/render/vid.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "tests/editor/frame_fixture.h"

namespace editortest {
namespace {

namespace hl = plat::headless;

TEST(EditorFileNames, ExtensionBackupAndAutosaveNames) {
  struct Case {
    std::string name, extension, backup, autosave;
  } cases[] = {
      {"maps\\a.map", "map", "maps\\a.bak", "maps\\autosave.map"},
      {"maps\\x.BMP", "bmp", "maps\\x.bak", "maps\\autosave.map"},
      // A "." in a folder name is no extension: the file's name is cut.
      {"maps.v2\\a", "", "maps.v2\\a.bak", "maps.v2\\autosave.map"},
      {"maps.v2/a.b/c", "", "maps.v2/a.b/c.bak", "maps.v2/a.b/autosave.map"},
      {"menu\\main.men", "men", "menu\\main.bak", "menu\\autosave.men"},
      {"/home/d/menu/Main.MEN", "men", "/home/d/menu/Main.bak", "/home/d/menu/autosave.men"},
      // A bare name autosaves in the working folder.
      {"bare.map", "map", "bare.bak", "autosave.map"},
      {"noext", "", "noext.bak", "autosave.map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExtension(c.name), c.extension);
    EXPECT_EQ(BackupFileName(c.name), c.backup);
    EXPECT_EQ(AutoSaveFileName(c.name), c.autosave);
  }
}

TEST(EditorFileNames, TheLaterEditionOffersTheExtensionOfTheEditedFile) {
  struct Case {
    Edition edition;
    const char* edited;
    const char* offered;
  } cases[] = {{Edition::First, "menu\\m.men", "map"},
               {Edition::Later, "menu\\m.MEN", "men"},
               {Edition::Later, "maps\\a.map", "map"}};
  for (const Case& c : cases) {
    SetEdition(c.edition);
    EXPECT_STREQ(OfferedExtension(c.edited), c.offered) << c.edited;
  }
  SetEdition(Edition::First);
}

TEST(EditorFileNames, AutosaveIsDueAfterThirtySecondsAcrossTheClockWrap) {
  struct Case {
    uint32_t now, last;
    bool due;
  } cases[] = {
      {30000, 0, false},
      {30001, 0, true},
      {90000, 59999, true},
      // The clock wrapped: 16 ms before the wrap, 5 ms after it.
      {5, 0xFFFFFFF0u, false},
      {30000, 0xFFFFFFF0u, true},
  };
  for (const Case& c : cases) EXPECT_EQ(AutoSaveDue(c.now, c.last), c.due) << c.now << " after " << c.last;
}

class FilesTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    std::filesystem::create_directories(dir_.path() + "/maps");
    std::filesystem::create_directories(dir_.path() + "/menu");
    // Menu items are frames; the map property dialog has a template here.
    Edit().GetVid(VID_MENU)->SpriteClass = B_FRAME;
    std::string script(EditorResourceScript());
    script += "dialog MAP_PROPERTY 0 0 100 40\n  control defbutton 1 \"OK\" 10 10 40 14\nend\n";
    plat::ResourceSet set;
    std::string error;
    ASSERT_TRUE(plat::ParseResourceScript(script, "test", &set, &error)) << error;
    plat::SetResources(nullptr, std::move(set));
  }
  void TearDown() override {
    ResetEditorDialogs();
    FrameTest::TearDown();
  }
  // The commands as the menu gives them, the file dialog answered.
  void SaveAs(const std::string& name) {
    hl::ReplyFileDialog(name);
    Command(CMD_SAVE_AS);
  }
  void Open(const std::string& name) {
    hl::ReplyFileDialog(name);
    Command(CMD_OPEN);
  }
  // A map written and opened under the name, with `objects` sprites.
  void OpenedMap(const std::string& name, int objects) {
    for (int i = 0; i < objects; ++i) Place(VID_OBJECT_A, VECTOR3(100.0f + 40.0f * float(i), 300.0f, 0.0f));
    SaveAs(name);
    Open(name);
    ASSERT_EQ(Objects(), objects) << FixedLog();
  }
  void MenuItem(const VECTOR3& at) {
    SPRITE* item = Place(VID_MENU, at);
    ASSERT_GE(Edit().GetMenu()->Find(item), 0);
  }
  // Every line logged so far.
  std::string Logged() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() + "/logs"))
      text += dir_.Read("logs/" + entry.path().filename().string());
    return text;
  }
  int Objects() { return Edit().GetVid(VID_OBJECT_A)->GetSpriteCount(); }
  std::string Bytes(const std::string& name) { return dir_.Exists(name) ? dir_.Read(name) : std::string("<none>"); }
  size_t Dialogs() { return hl::FileDialogs().size(); }
  int ButtonEnabled(UINT command) { return ToolbarEnabled(command); }
  UINT MenuState(UINT command) { return plat::GetMenuState(plat::GetMenu(Edit().GetWindow()), command, MF_BYCOMMAND); }
};

TEST_F(FilesTest, SaveKeepsThePreviousFileAsItsBak) {
  OpenedMap("maps\\a.map", 2);
  const std::string old = Bytes("maps/a.map");
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  SPRITE* undone = Place(VID_OBJECT_B, VECTOR3(600.0f, 500.0f, 0.0f));
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddCreated(undone);
  Edit().GetUndo().EndStep();
  Command(CMD_SAVE);
  EXPECT_TRUE(Bytes("maps/a.bak") == old);
  EXPECT_FALSE(Bytes("maps/a.map") == old);
  EXPECT_EQ(Edit().GetUndo().GetLevel(), 0) << "Save clears the undo history";
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
  // A second save renews the backup with what the first one wrote.
  const std::string first = Bytes("maps/a.map");
  Command(CMD_SAVE);
  EXPECT_TRUE(Bytes("maps/a.bak") == first);
  Open("maps\\a.map");
  EXPECT_EQ(Objects(), 3);
  // No temporary file stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() + "/maps"))
    EXPECT_EQ(entry.path().filename().string().find(".gwsave"), std::string::npos) << entry.path();
}

TEST_F(FilesTest, BackupNameIsCutInTheFileNameOnly) {
  std::filesystem::create_directories(dir_.path() + "/maps.v2");
  OpenedMap("maps.v2\\plain", 1);
  const std::string old = Bytes("maps.v2/plain");
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  Command(CMD_SAVE);
  EXPECT_TRUE(Bytes("maps.v2/plain.bak") == old);
  EXPECT_FALSE(dir_.Exists("maps.bak"));
}

TEST_F(FilesTest, SaveOfANewMapAsksForAName) {
  // New map: the property dialog (a stand-in here) and a new unnamed map.
  static int shown = 0;
  shown = 0;
  RegisterEditorDialog("MAP_PROPERTY", [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      ++shown;
      plat::EndDialog(dialog, IDOK);
    }
    return 0;
  });
  Command(CMD_NEW_MAP);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_NEW_MAP));
  EXPECT_STREQ(Edit().GetFileName().c_str(), kLogoMap);
  // Cancelled: nothing is written.
  const size_t before = Dialogs();
  hl::ReplyFileDialog(std::nullopt);
  Command(CMD_SAVE);
  EXPECT_EQ(Dialogs(), before + 1);
  EXPECT_FALSE(dir_.Exists("maps/logo.map"));
  // Named: written there, and the name is the edited file's.
  hl::ReplyFileDialog("maps\\fresh.map");
  Command(CMD_SAVE);
  EXPECT_TRUE(dir_.Exists("maps/fresh.map"));
  EXPECT_FALSE(dir_.Exists("maps/fresh.bak")) << "Save as makes no backup";
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_NEW_MAP));
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\fresh.map");
  EXPECT_STREQ(Edit().GetMapFileName().c_str(), "maps\\fresh.map");
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\fresh.map");
}

TEST_F(FilesTest, ImageNamesAreRefusedAndOpenGoesByExtension) {
  OpenedMap("maps\\a.map", 2);
  struct Case {
    UINT command;
    std::string name;
  } cases[] = {
      {CMD_SAVE_AS, "maps\\x.BMP"}, {CMD_SAVE_AS, "maps\\x.tga"}, {CMD_OPEN, "maps\\x.tga"}, {CMD_OPEN, "maps\\x.Z"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("maps/x.tga", "picture");
    dir_.Write("maps/x.Z", "picture");
    hl::ReplyFileDialog(c.name);
    Command(c.command);
    EXPECT_FALSE(dir_.Exists("maps/x.BMP"));
    EXPECT_EQ(Bytes("maps/x.tga"), "picture");
    EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
    EXPECT_EQ(Objects(), 2);
  }
  ASSERT_FALSE(hl::FileDialogs().empty());
  EXPECT_EQ(hl::FileDialogs().back().filters.front(), "Map files");
}

TEST_F(FilesTest, MenuScreensGoRoundTrip) {
  OpenedMap("maps\\a.map", 1);
  for (float x : {50.0f, 150.0f}) MenuItem(VECTOR3(x, 60.0f, 0.0f));
  SaveAs("menu\\main.men");
  ASSERT_TRUE(dir_.Exists("menu/main.men"));
  Open("maps\\a.map");
  EXPECT_EQ(Edit().GetMenu()->Count(), 0);
  Open("menu\\main.men");
  EXPECT_STREQ(Edit().GetFileName().c_str(), "menu\\main.men");
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "menu\\main.men");
  EXPECT_EQ(Edit().GetMenu()->Count(), 2);
  EXPECT_EQ(Objects(), 0) << "the map was released";
  // Save writes the menu screen, the old one kept as its ".bak".
  const std::string old = Bytes("menu/main.men");
  MenuItem(VECTOR3(250.0f, 60.0f, 0.0f));
  Command(CMD_SAVE);
  EXPECT_TRUE(Bytes("menu/main.bak") == old);
  Open("menu\\main.men");
  EXPECT_EQ(Edit().GetMenu()->Count(), 3);
}

TEST_F(FilesTest, GammaOffWritesTheRealGamma) {
  GlobalGraph->SetGamma(GAMMA(10, 20, 30));
  OpenedMap("maps\\a.map", 1);
  Command(CMD_GAMMA_OFF);
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_GAMMA_OFF));
  EXPECT_TRUE(GlobalGraph->GetGamma().IsZero());
  EXPECT_EQ(MenuState(CMD_GAMMA_OFF) & MF_CHECKED, UINT(MF_CHECKED));
  for (UINT command : {CMD_SAVE, CMD_SAVE_AS}) {
    if (command == CMD_SAVE_AS) hl::ReplyFileDialog("maps\\b.map");
    Command(command);
    EXPECT_TRUE(GlobalGraph->GetGamma().IsZero()) << "the screen stays without gamma";
  }
  Frame(30001);  // the autosave
  for (const char* name : {"maps\\a.map", "maps\\b.map", "maps\\autosave.map"}) {
    SCOPED_TRACE(name);
    Edit().SetStoredGamma(GAMMA());
    Open(name);
    EXPECT_EQ(Edit().GetStoredGamma(), GAMMA(10, 20, 30));
    EXPECT_TRUE(GlobalGraph->GetGamma().IsZero());
  }
  Command(CMD_GAMMA_OFF);
  EXPECT_EQ(GlobalGraph->GetGamma(), GAMMA(10, 20, 30)) << "switching back shows the map's gamma";
  EXPECT_EQ(MenuState(CMD_GAMMA_OFF) & MF_CHECKED, 0u);
  // The map property dialog sees and edits the real gamma.
  Command(CMD_GAMMA_OFF);
  RegisterEditorDialog("MAP_PROPERTY", [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return 0;
    EXPECT_EQ(GlobalGraph->GetGamma(), GAMMA(10, 20, 30));
    GlobalGraph->SetGamma(GAMMA(1, 2, 3));
    plat::EndDialog(dialog, IDOK);
    return 0;
  });
  Command(CMD_MAP_PROPERTY);
  EXPECT_TRUE(GlobalGraph->GetGamma().IsZero());
  EXPECT_EQ(Edit().GetStoredGamma(), GAMMA(1, 2, 3));
}

TEST_F(FilesTest, AfterRunTimeNothingIsSavedUntilAMapIsOpened) {
  OpenedMap("maps\\a.map", 1);
  HACCEL accelerators = plat::LoadAccelerators(nullptr, "AppAccel");
  ASSERT_NE(accelerators, nullptr);
  Command(CMD_RUN_TIME);
  Command(CMD_RUN_TIME);
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_HAS_RUN));
  EXPECT_FALSE(ButtonEnabled(CMD_SAVE));
  EXPECT_EQ(MenuState(CMD_SAVE) & MF_GRAYED, UINT(MF_GRAYED));
  EXPECT_EQ(MenuState(CMD_SAVE_AS) & MF_GRAYED, UINT(MF_GRAYED));
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  const std::string old = Bytes("maps/a.map");
  const size_t dialogs = Dialogs();
  // F2 and Shift+F2, the menu's commands and the toolbar's button.
  hl::ReplyFileDialog("maps\\b.map");
  hl::PressKey(VK_F2);
  hl::PressKey(VK_F2, true);
  hl::PumpMessages(Edit().GetWindow(), accelerators);
  Command(CMD_SAVE);
  Command(CMD_SAVE_AS);
  hl::ClickToolbarButton(Edit().GetToolbar(), CMD_SAVE);
  hl::PumpMessages();
  EXPECT_TRUE(Bytes("maps/a.map") == old);
  EXPECT_FALSE(dir_.Exists("maps/a.bak"));
  EXPECT_FALSE(dir_.Exists("maps/b.map"));
  EXPECT_EQ(Dialogs(), dialogs);
  hl::Reset();
  // The autosave still runs.
  Frame(30001);
  EXPECT_TRUE(dir_.Exists("maps/autosave.map"));
  // A menu screen clears the mark but leaves saving off; a map turns it on.
  MenuItem(VECTOR3(50.0f, 60.0f, 0.0f));
  Edit().GetMenu()->SaveToFile("menu\\m.men");
  Open("menu\\m.men");
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_HAS_RUN));
  EXPECT_FALSE(ButtonEnabled(CMD_SAVE));
  Open("maps\\a.map");
  EXPECT_TRUE(ButtonEnabled(CMD_SAVE));
  EXPECT_EQ(MenuState(CMD_SAVE) & MF_GRAYED, 0u);
  Command(CMD_SAVE);
  EXPECT_TRUE(Bytes("maps/a.bak") == old);
}

// Writes fail beyond this many bytes while it lives (a full disk); the
// signal of an oversized write is ignored so that the write only fails.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
  }
  rlimit old{};
  sighandler_t oldHandler;
};

TEST_F(FilesTest, AFailedWriteChangesNeitherTheMapNorItsBak) {
  OpenedMap("maps\\a.map", 40);
  Command(CMD_SAVE);
  const std::string map = Bytes("maps/a.map");
  const std::string bak = Bytes("maps/a.bak");
  ASSERT_GT(map.size(), 600u);
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  {
    FileSizeLimit full(512);
    EXPECT_FALSE(Edit().SaveCommand());
    Frame(30001);
  }
  EXPECT_TRUE(Bytes("maps/a.map") == map);
  EXPECT_TRUE(Bytes("maps/a.bak") == bak);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() + "/maps"))
    EXPECT_EQ(entry.path().filename().string().find(".gwsave"), std::string::npos) << entry.path();
  // The same for the writer given any content: a write that reports
  // failure leaves both files.
  EXPECT_FALSE(SaveKeepingBackup("maps/a.map", "maps/a.bak", [](const std::string& temp) {
    FILE* f = std::fopen(temp.c_str(), "wb");
    std::fputs("cut", f);
    std::fclose(f);
    return false;
  }));
  EXPECT_TRUE(Bytes("maps/a.map") == map);
  EXPECT_TRUE(Bytes("maps/a.bak") == bak);
}

TEST_F(FilesTest, AutosaveWritesACopyBesideTheEditedFile) {
  OpenedMap("maps\\a.map", 2);
  const std::string map = Bytes("maps/a.map");
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  SPRITE* undone = Place(VID_OBJECT_B, VECTOR3(600.0f, 500.0f, 0.0f));
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddCreated(undone);
  Edit().GetUndo().EndStep();
  // The period runs from the frame the map was opened in.
  Edit().SetLastAutoSave(int(Edit().GetFrameTime()));
  Frame(29990);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
  Frame(11);
  ASSERT_TRUE(dir_.Exists("maps/autosave.map")) << FixedLog();
  EXPECT_TRUE(std::regex_search(Logged(), std::regex("AutoSave [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
  EXPECT_TRUE(Bytes("maps/a.map") == map) << "the map itself is not touched";
  EXPECT_FALSE(dir_.Exists("maps/a.bak"));
  EXPECT_EQ(Edit().GetUndo().GetLevel(), 1) << "the undo history is kept";
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
  // The next copy comes 30 seconds later.
  std::filesystem::remove(dir_.path() + "/maps/autosave.map");
  Frame(16);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
  // The copy loads as the edited map.
  Frame(30001);
  Open("maps\\autosave.map");
  EXPECT_EQ(Objects(), 3);

  // A menu screen autosaves as one, in its own folder; a bare name in the
  // working folder.
  MenuItem(VECTOR3(50.0f, 60.0f, 0.0f));
  SaveAs("menu\\main.men");
  Open("menu\\main.men");
  Frame(30001);
  EXPECT_TRUE(dir_.Exists("menu/autosave.men"));
  Edit().SetFileName("bare.map");
  Frame(30001);
  EXPECT_TRUE(dir_.Exists("autosave.map"));
}

// A child process saves the map again and again, its Save and its
// autosave alternating, until it is killed at some point of the work; the
// map, its backup and the autosave copy are each either absent or whole.
TEST_F(FilesTest, AKilledSaveLeavesEveryFileWhole) {
  OpenedMap("maps\\a.map", 300);
  Frame(30001);
  Command(CMD_SAVE);
  Command(CMD_SAVE);
  ASSERT_TRUE(Edit().WriteEditedFile("maps\\autosave.map"));
  const std::string whole = Bytes("maps/a.map");
  ASSERT_TRUE(Bytes("maps/a.bak") == whole) << "the same map saved twice gives the same bytes";
  ASSERT_TRUE(Bytes("maps/autosave.map") == whole);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        Edit().SaveCommand();
        Edit().WriteEditedFile(STRING(AutoSaveFileName(Edit().GetFileName().c_str()).c_str()));
      }
    }
    usleep(useconds_t(2000 + round * 1700));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Bytes("maps/a.map") == whole);
    EXPECT_TRUE(Bytes("maps/a.bak") == whole);
    EXPECT_TRUE(Bytes("maps/autosave.map") == whole);
  }
  Open("maps\\a.map");
  EXPECT_EQ(Objects(), 300);
}

}  // namespace
}  // namespace editortest
