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

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/files/autosave.h"
#include "editor/files/file_names.h"
#include "editor/files/safe_save.h"
#include "editor/map_edit.h"
#include "editor/resources.h"
#include "engine/foundation/edition.h"
#include "engine/render/graph.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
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
  // The fixture's map was made in memory and never saved: New map asks
  // first, and No goes on.
  hl::ReplyMessageBox(IDNO);
  Command(CMD_NEW_MAP);
  ASSERT_FALSE(hl::MessageBoxes().empty());
  EXPECT_EQ(hl::MessageBoxes().back().text, "Save changes to the new map?");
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
  // The autosave of an edited map.
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  Frame(30001);
  for (const char* name : {"maps\\a.map", "maps\\b.map", "maps\\autosave.map"}) {
    SCOPED_TRACE(name);
    // Another gamma is a change of the map: Open asks, and No goes on.
    Edit().SetStoredGamma(GAMMA());
    hl::ReplyMessageBox(IDNO);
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
  // Nor does the autosave write the map as it ran.
  Frame(30001);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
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
  // The next copy comes 30 seconds later, and only of a map that changed
  // since the last one.
  std::filesystem::remove(dir_.path() + "/maps/autosave.map");
  Frame(16);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
  Frame(30001);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
  Place(VID_OBJECT_A, VECTOR3(540.0f, 500.0f, 0.0f));
  Frame(30001);
  // The copy loads as the edited map.
  hl::ReplyMessageBox(IDNO);
  Open("maps\\autosave.map");
  EXPECT_EQ(Objects(), 4);

  // A menu screen autosaves as one, in its own folder; a bare name in the
  // working folder.
  MenuItem(VECTOR3(50.0f, 60.0f, 0.0f));
  SaveAs("menu\\main.men");
  Open("menu\\main.men");
  MenuItem(VECTOR3(150.0f, 60.0f, 0.0f));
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

// ---- Keeping the designer's work ----

// The last message box's text (empty without one).
std::string LastBox() { return hl::MessageBoxes().empty() ? std::string() : hl::MessageBoxes().back().text; }

TEST_F(FilesTest, AMissingOrDamagedFileIsRefusedAndTheMapKeepsItsHistory) {
  OpenedMap("maps\\a.map", 3);
  const std::string good = Bytes("maps/a.map");
  ASSERT_GT(good.size(), 400u);
  // The damaged copies: cut short, a record's type number flipped, the
  // records' chunk under another tag, a menu screen, a file that is no map.
  dir_.Write("maps/cut.map", good.substr(0, good.size() / 2));
  std::string flipped = good;
  const size_t records = good.find("SPR ");
  ASSERT_NE(records, std::string::npos);
  flipped[records + 24 + 4 + 1] ^= 0x40;  // the first record's type: 2 becomes 16386
  dir_.Write("maps/flipped.map", flipped);
  std::string renamed = good;
  renamed.replace(records, 4, "SPX ");
  dir_.Write("maps/renamed.map", renamed);
  MenuItem(VECTOR3(50.0f, 60.0f, 0.0f));
  Edit().GetMenu()->SaveToFile("maps\\menu.map");
  Edit().GetMenu()->SaveToFile("menu\\cut.men");
  dir_.Write("menu/cut.men", dir_.Read("menu/cut.men").substr(0, 40));
  dir_.Write("maps/text.map", "not a map at all");
  // The map open: its sprites, a step of history and the mark.
  Place(VID_OBJECT_B, VECTOR3(600.0f, 500.0f, 0.0f));
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddCreated(Place(VID_OBJECT_A, VECTOR3(650.0f, 500.0f, 0.0f)));
  Edit().GetUndo().EndStep();
  ASSERT_TRUE(Edit().HasUnsavedWork());
  const int objects = Objects();
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {
      {"maps\\nothere.map", "Can't open maps\\nothere.map:\nthere is no such file."},
      {"maps\\cut.map", "Can't open maps\\cut.map:\nchunk '"},
      {"maps\\flipped.map", "sprite type 16386 is not loaded."},
      {"maps\\renamed.map", "no 'SPR ' chunk from here on"},
      {"maps\\menu.map", "Can't open maps\\menu.map:\nit is no map file."},
      {"maps\\text.map", "it is no resource file."},
      {"menu\\cut.men", "Can't open menu\\cut.men:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t boxes = hl::MessageBoxes().size();
    Open(c.name);
    ASSERT_EQ(hl::MessageBoxes().size(), boxes + 1) << "one box, and no question";
    EXPECT_NE(LastBox().find(c.says), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("The map in the editor stays as it was."), std::string::npos) << LastBox();
    EXPECT_EQ(Objects(), objects);
    EXPECT_EQ(Edit().GetUndo().GetLevel(), 1) << "the undo history is kept";
    EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
    EXPECT_STREQ(Edit().GetMapFileName().c_str(), "maps\\a.map");
    EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\a.map*");
    EXPECT_EQ(Edit().GetMenu()->Count(), 1);
  }
}

TEST_F(FilesTest, RunTimeKeepsTheMapAsEditedInTheAutosave) {
  OpenedMap("maps\\a.map", 2);
  // A map run as it was opened leaves the autosave alone: its file is the
  // map before the run.
  Command(CMD_RUN_TIME);
  Command(CMD_RUN_TIME);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
  EXPECT_TRUE(std::regex_search(Logged(), std::regex("run time on a map as saved in maps\\\\a\\.map")));
  Open("maps\\a.map");
  // Edited, then run: what Save would write goes to the autosave first.
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  ASSERT_TRUE(Edit().WriteEditedFile("maps\\expected.map"));
  Command(CMD_RUN_TIME);
  const std::string edited = Bytes("maps/expected.map");
  EXPECT_TRUE(Bytes("maps/autosave.map") == edited);
  EXPECT_TRUE(std::regex_search(Logged(), std::regex("before run time the map as edited is kept in maps\\\\autosave\\.map")));
  // While it runs and after, the autosave writes nothing over it.
  Place(VID_OBJECT_A, VECTOR3(540.0f, 500.0f, 0.0f));
  Frame(30001);
  Command(CMD_RUN_TIME);
  Frame(30001);
  EXPECT_TRUE(Bytes("maps/autosave.map") == edited);
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\a.map*") << "the edits before the run are not saved";
  // A map opened again: the autosave goes on (the question after the run
  // answered No).
  hl::ReplyMessageBox(IDNO);
  Open("maps\\a.map");
  Place(VID_OBJECT_A, VECTOR3(580.0f, 500.0f, 0.0f));
  Frame(30001);
  EXPECT_FALSE(Bytes("maps/autosave.map") == edited);
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_HAS_RUN));
}

TEST_F(FilesTest, AMapThatCannotBeKeptBeforeItRunsAsksWhetherToRunIt) {
  OpenedMap("maps\\a.map", 40);
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  {
    FileSizeLimit full(512);
    hl::ReplyMessageBox(IDNO);
    Command(CMD_RUN_TIME);
  }
  EXPECT_NE(LastBox().find("Can't keep the map as edited in maps\\autosave.map:"), std::string::npos) << LastBox();
  EXPECT_NE(LastBox().find("Run it all the same?"), std::string::npos) << LastBox();
  EXPECT_FALSE(Edit().IsRunTime());
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_HAS_RUN)) << "saving stays on";
  EXPECT_TRUE(ButtonEnabled(CMD_SAVE));
}

TEST_F(FilesTest, TheAutosaveWritesOnlyAChangedMapWithTheNameOfTheMapItCameFrom) {
  // The fixture's new map (its start map is not there): its copy says it
  // was new.
  ASSERT_TRUE(Edit().TestEditFlag(EDIT_NEW_MAP));
  const std::string newName = Edit().GetFileName().c_str();
  Place(VID_OBJECT_A, VECTOR3(520.0f, 500.0f, 0.0f));
  Frame(30001);
  EXPECT_EQ(Bytes(AutoSaveFileName(newName) + ".origin"), "file=" + newName + "\nnew=1\n");
  Finish();
  StartEditor();
  Edit().SetFlag(MAP_ACTIVE, true);
  OpenedMap("maps\\a.map", 2);
  // Nothing edited: no copy, however often the period ends.
  for (int i = 0; i < 3; ++i) Frame(30001);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
  // Edited: one copy, with its record; the same map again: none.
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  Frame(30001);
  ASSERT_TRUE(dir_.Exists("maps/autosave.map"));
  EXPECT_EQ(Bytes("maps/autosave.map.origin"), "file=maps\\a.map\nnew=0\n");
  std::filesystem::remove(dir_.path() + "/maps/autosave.map");
  Frame(30001);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map"));
}

// A start that finds the autosave copy beside its map with the record of
// unsaved work: the box names the map the copy was made from and offers to
// open it (in both editions); every way in which the work becomes safe
// (Save, Save as, Exit without changes, No or Yes on Exit, the file written
// by other means) retires the record, so that no later start names it.
class RecoveryBase : public FilesTest {
 protected:
  // The map a.map with two sprites opened (made the first time, written
  // anew since), one more placed and autosaved.
  void WorkAutosaved() {
    if (baseline_.empty()) {
      OpenedMap("maps\\a.map", 2);
      baseline_ = dir_.Read("maps/a.map");
    } else {
      dir_.Write("maps/a.map", baseline_);
      Open("maps\\a.map");
    }
    ASSERT_EQ(MapObjects(), 2);
    Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
    Frame(30001);
    ASSERT_TRUE(dir_.Exists("maps/autosave.map.origin"));
  }
  // The boxes of a start with the map; a recovery box, when one is
  // expected, answered.
  std::vector<std::string> Restart(const std::string& map, std::optional<int> answer = std::nullopt) {
    Finish();
    const size_t before = hl::MessageBoxes().size();
    if (answer) hl::ReplyMessageBox(*answer);
    StartEditor(map);
    EXPECT_TRUE(Edit().IsStarted()) << FixedLog();
    Edit().SetFlag(MAP_ACTIVE, true);
    std::vector<std::string> boxes;
    for (size_t i = before; i < hl::MessageBoxes().size(); ++i) boxes.push_back(hl::MessageBoxes()[i].text);
    return boxes;
  }
  // Exit, with the answer to the question when one is expected; the
  // window's end is pumped through.
  void Close(std::optional<int> answer = std::nullopt) {
    if (answer) hl::ReplyMessageBox(*answer);
    plat::SendMessage(Edit().GetWindow(), WM_CLOSE, 0, 0);
    // The program would end at the quit message; the next start's frames
    // must not find it.
    MSG message;
    while (plat::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The sprites of the object type on the map (the pointer's preview, of
  // that type too, left out).
  int MapObjects() {
    int n = 0;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      n += s != MouseCursorSprite && s->GetVid()->Number == VID_OBJECT_A;
    return n;
  }

  std::string baseline_;
};

class RecoveryTest : public RecoveryBase, public testing::WithParamInterface<Edition> {
 protected:
  void SetUp() override {
    SetEdition(GetParam());
    RecoveryBase::SetUp();
  }
};

constexpr char kRecoveryBox[] = "maps\\autosave.map holds work on maps\\a.map that was not saved";

TEST_P(RecoveryTest, ACrashLeavesTheWorkOfferedUntilItIsSafe) {
  WorkAutosaved();
  const std::string copy = Bytes("maps/autosave.map");
  // The editor ends as a crash ends it: the box names the map, No leaves
  // the copy and the map as they were.
  std::vector<std::string> boxes = Restart("maps\\a.map", IDNO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind(kRecoveryBox, 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("Open that work now?"), std::string::npos) << boxes[0];
  EXPECT_EQ(MapObjects(), 2);
  for (int i = 0; i < 3; ++i) Frame(30001);
  EXPECT_TRUE(Bytes("maps/autosave.map") == copy) << "a start that edits nothing leaves the copy";
  // A start of another map beside it names it too, and Yes opens the work
  // as a.map, not yet saved.
  dir_.Write("maps/b.map", dir_.Read("maps/a.map"));
  boxes = Restart("maps\\b.map", IDYES);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind(kRecoveryBox, 0), 0u) << boxes[0];
  EXPECT_EQ(MapObjects(), 3);
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\a.map*");
  // Save writes it to a.map, and Exit asks nothing; then no start names
  // the copy.
  Command(CMD_SAVE);
  EXPECT_FALSE(dir_.Exists("maps/autosave.map.origin"));
  const size_t asked = hl::MessageBoxes().size();
  Close();
  EXPECT_EQ(hl::MessageBoxes().size(), asked);
  EXPECT_EQ(Restart("maps\\a.map"), std::vector<std::string>());
  EXPECT_EQ(MapObjects(), 3);
  // A record that names a file away from the copy (where the work would be
  // saved) is no record of the editor's: no box offers it.
  dir_.Write("maps/autosave.map.origin", "file=maps\\..\\a.map\nnew=0\n");
  EXPECT_EQ(Restart("maps\\a.map"), std::vector<std::string>());
}

TEST_F(RecoveryBase, EveryWayTheWorkBecomesSafeRetiresTheCopy) {
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"Save", [&] { Command(CMD_SAVE); }},
      {"Save as another name", [&] { SaveAs("maps\\c.map"); }},
      {"Save, then Exit", [&] {
         Command(CMD_SAVE);
         Close();
       }},
      {"No on Exit", [&] { Close(IDNO); }},
      {"Yes on Exit", [&] { Close(IDYES); }},
      {"a crash, No to the box, Exit without changes", [&] {
         EXPECT_EQ(Restart("maps\\a.map", IDNO).size(), 1u);
         Close();
       }},
      {"the same work written by another hand", [&] { dir_.Write("maps/a.map", dir_.Read("maps/autosave.map")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkAutosaved();
    c.act();
    EXPECT_EQ(Restart("maps\\a.map"), std::vector<std::string>());
    EXPECT_FALSE(dir_.Exists("maps/autosave.map.origin"));
    std::filesystem::remove(dir_.path() + "/maps/autosave.map");
  }
}

INSTANTIATE_TEST_SUITE_P(BothEditions, RecoveryTest, testing::Values(Edition::First, Edition::Later),
                         [](const testing::TestParamInfo<Edition>& info) {
                           return info.param == Edition::First ? "First" : "Later";
                         });

TEST_F(FilesTest, SaveAsCopiesTheScriptAndKeepsTheMapItReplacesAsItsBak) {
  dir_.Write("maps/a.lgc", "void main() {}\r\n");
  OpenedMap("maps\\a.map", 2);
  // The script goes with the map to a new name.
  SaveAs("maps\\b.map");
  EXPECT_EQ(Bytes("maps/b.lgc"), "void main() {}\r\n");
  // A name that has a script of its own keeps it.
  dir_.Write("maps/c.lgd", "compiled");
  SaveAs("maps\\c.map");
  EXPECT_EQ(Bytes("maps/c.lgd"), "compiled");
  EXPECT_FALSE(dir_.Exists("maps/c.lgc"));
  // A compiled script is copied as one.
  dir_.Write("maps/d.map", "the old d");
  std::filesystem::remove(dir_.path() + "/maps/c.lgd");
  dir_.Write("maps/c.lgd", "compiled");
  SaveAs("maps\\d.map");
  EXPECT_EQ(Bytes("maps/d.lgd"), "compiled");
  // The map Save as replaces is kept as its ".bak".
  EXPECT_EQ(Bytes("maps/d.bak"), "the old d");
  EXPECT_FALSE(dir_.Exists("maps/d.lgc"));
  Open("maps\\d.map");
  EXPECT_EQ(Objects(), 2);
}

TEST_F(FilesTest, TheChangedMarkAndTheQuestionBeforeOpenNewMapAndExit) {
  OpenedMap("maps\\b.map", 1);
  Place(VID_OBJECT_A, VECTOR3(300.0f, 400.0f, 0.0f));
  SaveAs("maps\\a.map");
  Open("maps\\a.map");
  ASSERT_EQ(Objects(), 2);
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\a.map");
  // An edit shows the mark soon after the input that made it.
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  hl::PressKey('X');
  hl::PumpMessages();
  Frame(600);
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\a.map*");
  const std::string old = Bytes("maps/a.map");
  struct Case {
    UINT command;
    const char* file;  // the file Open chooses
  } cases[] = {{CMD_OPEN, "maps\\b.map"}, {CMD_NEW_MAP, nullptr}, {CMD_EXIT, nullptr}};
  // Cancel leaves everything as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (c.file) hl::ReplyFileDialog(c.file);
    hl::ReplyMessageBox(IDCANCEL);
    Command(c.command);
    hl::PumpMessages();
    EXPECT_EQ(LastBox(), "Save changes to maps\\a.map?");
    EXPECT_TRUE(plat::IsWindow(Edit().GetWindow()));
    EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
    EXPECT_FALSE(Edit().TestEditFlag(EDIT_NEW_MAP));
    EXPECT_EQ(Objects(), 3);
    EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\a.map*");
    EXPECT_TRUE(Bytes("maps/a.map") == old);
  }
  // No opens the other map and leaves the file as it was.
  hl::ReplyFileDialog("maps\\b.map");
  hl::ReplyMessageBox(IDNO);
  Command(CMD_OPEN);
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\b.map");
  EXPECT_TRUE(Bytes("maps/a.map") == old);
  // Yes saves as Save does, then opens.
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  const std::string oldB = Bytes("maps/b.map");
  hl::ReplyFileDialog("maps\\a.map");
  hl::ReplyMessageBox(IDYES);
  Command(CMD_OPEN);
  EXPECT_EQ(LastBox(), "Save changes to maps\\b.map?");
  EXPECT_TRUE(Bytes("maps/b.bak") == oldB);
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
  Open("maps\\b.map");
  EXPECT_EQ(Objects(), 2);
  // A map that has not changed asks nothing; Exit ends the window.
  const size_t boxes = hl::MessageBoxes().size();
  Command(CMD_EXIT);
  hl::PumpMessages();
  EXPECT_EQ(hl::MessageBoxes().size(), boxes);
  EXPECT_FALSE(plat::IsWindow(Edit().GetWindow()));
}

// A script's Quit closes the editor as Exit does: a changed map is offered
// to be saved first, and Cancel keeps the editor.
TEST_F(FilesTest, AScriptsQuitAsksToSaveTheChangedMapAsExitDoes) {
  OpenedMap("maps\\a.map", 1);
  const std::string old = Bytes("maps/a.map");
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  auto quit = [this] {
    Edit().GetScript().PushString("bye");
    Edit().ExternFunction(Edit().GetScript(), 113);
    hl::PumpMessages();
  };
  hl::ReplyMessageBox(IDCANCEL);
  quit();
  EXPECT_EQ(LastBox(), "Save changes to maps\\a.map?");
  EXPECT_TRUE(plat::IsWindow(Edit().GetWindow()));
  hl::ReplyMessageBox(IDNO);
  quit();
  EXPECT_EQ(LastBox(), "Save changes to maps\\a.map?");
  EXPECT_FALSE(plat::IsWindow(Edit().GetWindow()));
  EXPECT_TRUE(Bytes("maps/a.map") == old);
}

TEST_F(FilesTest, AfterRunTimeTheQuestionOffersTheMapAsItWasBeforeTheRun) {
  OpenedMap("maps\\a.map", 2);
  const std::string old = Bytes("maps/a.map");
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  Command(CMD_RUN_TIME);
  const std::string kept = Bytes("maps/autosave.map");
  Place(VID_OBJECT_A, VECTOR3(540.0f, 500.0f, 0.0f));  // what the run did
  Command(CMD_RUN_TIME);
  hl::ReplyMessageBox(IDYES);
  Command(CMD_EXIT);
  hl::PumpMessages();
  EXPECT_EQ(LastBox(),
            "Save changes to maps\\a.map?\nThe map has run since it was edited and cannot be saved as it is now: "
            "Yes saves it as it was before the run, kept in maps\\autosave.map.");
  EXPECT_FALSE(plat::IsWindow(Edit().GetWindow()));
  EXPECT_TRUE(Bytes("maps/a.map") == kept);
  EXPECT_TRUE(Bytes("maps/a.bak") == old);
}

TEST_F(FilesTest, EveryFailedSaveIsToldWithTheFileAndTheReason) {
  OpenedMap("maps\\a.map", 40);
  Place(VID_OBJECT_A, VECTOR3(500.0f, 500.0f, 0.0f));
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddCreated(Place(VID_OBJECT_A, VECTOR3(540.0f, 500.0f, 0.0f)));
  Edit().GetUndo().EndStep();
  ASSERT_TRUE(Edit().HasUnsavedWork());
  const char* const tooLarge = ":\nthe new file could not be written whole (File too large).\n"
                               "The map in the editor stays as it is, not saved.";
  {
    FileSizeLimit full(512);
    EXPECT_FALSE(Edit().SaveCommand());
    EXPECT_EQ(LastBox(), std::string("Can't save maps\\a.map") + tooLarge);
    SaveAs("maps\\b.map");
    EXPECT_EQ(LastBox(), std::string("Can't save maps\\b.map") + tooLarge);
    // The autosave tells it once, not every 30 seconds (the settings store,
    // which cannot be written either, tells it in a box of its own).
    const std::string autosave = std::string("Can't save maps\\autosave.map") + tooLarge;
    auto autosaveBoxes = [&autosave] {
      size_t n = 0;
      for (const auto& box : hl::MessageBoxes()) n += box.text == autosave;
      return n;
    };
    const size_t told = autosaveBoxes();
    Frame(30001);
    Frame(30001);
    EXPECT_EQ(autosaveBoxes(), told + 1);
  }
  // The map, its name, its history and its mark as they were.
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
  EXPECT_EQ(Edit().GetUndo().GetLevel(), 1);
  EXPECT_EQ(Objects(), 42);
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\a.map*");
  // A folder that is not there.
  SaveAs("nowhere\\c.map");
  EXPECT_EQ(LastBox(), "Can't save nowhere\\c.map:\nno new file can be made beside it (No such file or directory).\n"
                       "The map in the editor stays as it is, not saved.");
  // A menu screen.
  MenuItem(VECTOR3(50.0f, 60.0f, 0.0f));
  SaveAs("menu\\m.men");
  ASSERT_TRUE(dir_.Exists("menu/m.men"));
  MenuItem(VECTOR3(150.0f, 60.0f, 0.0f));
  ASSERT_TRUE(Edit().HasUnsavedWork());
  {
    FileSizeLimit full(40);
    Command(CMD_SAVE);
  }
  EXPECT_EQ(LastBox().rfind("Can't save menu\\m.men:\n", 0), 0u) << LastBox();
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "menu\\m.men*");
  // Once the disk takes it again, Save clears the mark.
  Command(CMD_SAVE);
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "menu\\m.men");
}

}  // namespace
}  // namespace editortest
