// The quest editor as the map editor opens it: this program loads
// liblorewright.so from its own folder through the platform's loader, looks
// each export up by name
// when it needs it, and hosts the library's main window in its own window,
// all headless, on a data tree made from the test fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/dynamic_library.h"
#include "platform/base/paths.h"
#include "platform/win/dialog.h"
#include "platform/win/user_actions.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/lorewright/support/quest_tree.h"
#include "tests/support/temp_dir.h"

using namespace plat;

namespace {

constexpr WPARAM kNotification = 0x029A029A;  // MAKEWPARAM(666, 666)

using CreateFn = HWND (*)(HINSTANCE, int, const char*, int, HWND);
using VoidFn = void (*)();
using GetCustomDataFn = void (*)(int*, int*);
using SetTopMostFn = void (*)(BOOL);

struct Command {
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) Commands().push_back({wParam, lParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class QuestHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartWindowSystem("headless"));
    Commands().clear();
    WNDCLASSA wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "MapEditor";
    if (!GetClassInfo(nullptr, "MapEditor", nullptr)) RegisterClass(wc);
    host_ = CreateWindowEx(0, "MapEditor", "Gridwright", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 1000, 800,
                           nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_TRUE(host_);
    lwtest::WriteQuestTree(dir_);
    Load();
  }
  void TearDown() override {
    if (lib_) {
      Call<VoidFn>("Delete_qLorewrightMainWnd");
      EXPECT_TRUE(FreeLibrary(lib_));
      lib_ = nullptr;
    }
    StopWindowSystem();
    headless::Reset();
  }

  // The library, by name, from the folder of this program.
  void Load() {
    lib_ = LoadLibrary("liblorewright.so");
    ASSERT_TRUE(lib_) << GetLibraryError();
  }
  template <class F>
  F Export(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(lib_, name));
  }
  template <class F, class... A>
  auto Call(const char* name, A... args) -> decltype(std::declval<F>()(args...)) {
    F f = Export<F>(name);
    EXPECT_TRUE(f) << name;
    return f(args...);
  }
  HWND Create() {
    return Call<CreateFn>("CreateNew_qLorewrightMainWnd", GetModuleHandle(nullptr), 0, GetCommandLine(), 0, host_);
  }
  static HWND Child(HWND parent, int id) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgCtrlID(c) == id) return c;
    return nullptr;
  }
  // A child's rectangle in its parent's client coordinates.
  static RECT ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(GetParent(child), &a);
    ScreenToClient(GetParent(child), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }

  gwtest::TempDir dir_;
  HWND host_ = nullptr;
  HMODULE lib_ = nullptr;
};

TEST_F(QuestHost, CreateOpensATopmostWindowOwnedByTheHostAndCentredOnIt) {
  HWND h = Create();
  ASSERT_TRUE(h);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(FindWindow(nullptr, "Lorewright"), h);  // in the host's window registry
  EXPECT_EQ(GetWindowTextString(h), "Lorewright");
  EXPECT_FALSE(IsChild(host_, h));
  EXPECT_EQ(GetParent(h), host_);  // the owner
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(h));
  RECT r, hr;
  GetWindowRect(h, &r);
  GetWindowRect(host_, &hr);
  EXPECT_EQ(r.right - r.left, 700);
  EXPECT_EQ(r.bottom - r.top, 500);
  EXPECT_EQ(r.left - hr.left, (1000 - 700) / 2);
  EXPECT_EQ(r.top - hr.top, (800 - 500) / 2);
  HWND ok = Child(h, 666), cancel = Child(h, 667), view = Child(h, 0);
  ASSERT_TRUE(ok && cancel && view);
  EXPECT_EQ(GetWindowTextString(ok), "OK");
  EXPECT_EQ(GetWindowTextString(cancel), "Cancel");
  EXPECT_EQ(GetWindowTextString(view), "qLorewrightWnd");
  EXPECT_TRUE(IsWindowVisible(ok) && IsWindowVisible(cancel) && IsWindowVisible(view));
  EXPECT_TRUE(Commands().empty());  // creating tells the host nothing
}

TEST_F(QuestHost, WithoutTopMostTheWindowIsACentredChildAndItsChildrenFollowItsSize) {
  Call<SetTopMostFn>("SetTopMost", FALSE);
  HWND h = Create();
  ASSERT_TRUE(h);
  EXPECT_TRUE(IsChild(host_, h));
  EXPECT_FALSE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT r = ChildRect(h), client;
  GetClientRect(host_, &client);
  EXPECT_EQ(r.right - r.left, 700);
  EXPECT_EQ(r.bottom - r.top, 500);
  EXPECT_EQ(r.left, (client.right - 700) / 2);
  EXPECT_EQ(r.top, (client.bottom - 500) / 2);
  // A client area of 200 by 100.
  RECT want{0, 0, 200, 100};
  AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)), false,
                     static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE)));
  MoveWindow(h, 0, 0, want.right - want.left, want.bottom - want.top, true);
  GetClientRect(h, &client);
  ASSERT_EQ(client.right, 200);
  ASSERT_EQ(client.bottom, 100);
  struct Case {
    int id;
    RECT rect;
  } cases[] = {{0, {5, 5, 195, 70}}, {667, {135, 75, 195, 95}}, {666, {65, 75, 125, 95}}};
  for (const Case& c : cases) {
    RECT got = ChildRect(Child(h, c.id));
    EXPECT_TRUE(EqualRect(&got, &c.rect)) << c.id << ": " << got.left << "," << got.top << "-" << got.right << ","
                                          << got.bottom;
  }
}

TEST_F(QuestHost, EveryCreateReplacesTheWindowAndDeleteTakesItAway) {
  HWND first = Create();
  HWND second = Create();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
  Call<VoidFn>("Delete_qLorewrightMainWnd");
  EXPECT_FALSE(IsWindow(second));
  Call<VoidFn>("Delete_qLorewrightMainWnd");  // twice is harmless
  // Without a window the other calls do nothing; the numbers read 0.
  Call<VoidFn>("SetGetQuestMode");
  int q = -1, s = -1;
  Call<GetCustomDataFn>("GetCustomData", &q, &s);
  EXPECT_EQ(q, 0);
  EXPECT_EQ(s, 0);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(QuestHost, GetCustomDataWritesOnlyThroughPointersItIsGiven) {
  ASSERT_TRUE(Create());
  Call<VoidFn>("SetGetQuestMode");
  Call<GetCustomDataFn>("GetCustomData", nullptr, nullptr);
  int q = -1, s = -1;
  Call<GetCustomDataFn>("GetCustomData", &q, nullptr);
  EXPECT_EQ(q, 0);
  EXPECT_EQ(s, -1);
  q = -1;
  Call<GetCustomDataFn>("GetCustomData", nullptr, &s);
  EXPECT_EQ(q, -1);
  EXPECT_EQ(s, 0);
}

TEST_F(QuestHost, OkWritesBothFilesWithBackupsThenTellsTheHostOnceAndHides) {
  std::string levels = dir_.Read("levels.cfg");
  std::string mission = dir_.Read("text/mission.txt");
  HWND h = Create();
  ASSERT_TRUE(h);
  ASSERT_TRUE(headless::Click(h, 666));
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wParam, kNotification);
  EXPECT_EQ(Commands()[0].lParam, 0);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(dir_.Read("levels.cfg.bak"), levels);
  EXPECT_NE(dir_.Read("levels.cfg").find("Quest=1_1_0"), std::string::npos);
  // The texts are read from and written to the one lower-case file.
  EXPECT_EQ(dir_.Read("text/mission.txt.bak"), mission);
  EXPECT_NE(dir_.Read("text/mission.txt").find("Find the red key in the old mill."), std::string::npos);
  EXPECT_FALSE(dir_.Exists("Text"));
  // What OK wrote reads back: a new window saves the same bytes.
  std::string saved = dir_.Read("levels.cfg");
  ASSERT_TRUE(Create());
  ASSERT_TRUE(headless::Click(FindWindow(nullptr, "Lorewright"), 666));
  EXPECT_EQ(dir_.Read("levels.cfg"), saved);
}

TEST_F(QuestHost, CancelWritesNothingAndSendsTheSameNotification) {
  HWND h = Create();
  ASSERT_TRUE(h);
  ASSERT_TRUE(headless::Click(h, 667));
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wParam, kNotification);
  EXPECT_EQ(Commands()[0].lParam, 0);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(dir_.Exists("levels.cfg.bak"));
  EXPECT_FALSE(dir_.Exists("text/mission.txt.bak"));
}

TEST_F(QuestHost, AFailedSaveIsShownAndTheWindowStaysOpenWithoutTellingTheHost) {
  std::string levels = dir_.Read("levels.cfg");
  HWND h = Create();
  ASSERT_TRUE(h);
  std::string folder = dir_.path();
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  if (access(folder.c_str(), W_OK) == 0) {
    // Root writes into a read-only folder; a folder where the backup must go
    // stops the save as surely.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    dir_.Write("levels.cfg.bak/keep", "x");
    dir_.Write("text/mission.txt.bak/keep", "x");
  }
  ASSERT_TRUE(headless::Click(h, 666));
  chmod(folder.c_str(), 0755);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(IsWindowVisible(h));
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_NE(headless::MessageBoxes()[0].text.find("levels.cfg"), std::string::npos);
  EXPECT_NE(headless::MessageBoxes()[0].text.find("mission.txt"), std::string::npos);
  EXPECT_EQ(dir_.Read("levels.cfg"), levels);
}

TEST_F(QuestHost, WithoutTheGameIniTheOtherFilesStillLoad) {
  HWND h = Create();
  ASSERT_TRUE(headless::Click(h, 666));
  std::string withIni = dir_.Read("levels.cfg");
  gwtest::TempDir other;
  lwtest::WriteQuestTree(other, false);
  ASSERT_FALSE(other.Exists("TarnHavoc.cfg"));
  h = Create();
  ASSERT_TRUE(h);
  ASSERT_TRUE(headless::Click(h, 666));
  EXPECT_EQ(other.Read("levels.cfg"), withIni);
}

TEST_F(QuestHost, UnloadingAfterDeleteLeavesNothingOfTheLibraryBehind) {
  ASSERT_TRUE(Create());
  Call<VoidFn>("Delete_qLorewrightMainWnd");
  ASSERT_TRUE(FreeLibrary(lib_));
  lib_ = nullptr;
  // The host's own teardown after the library is gone.
  EXPECT_TRUE(DestroyWindow(host_));
  StopWindowSystem();
  // And all of it again.
  ASSERT_TRUE(StartWindowSystem("headless"));
  host_ = CreateWindowEx(0, "MapEditor", "Gridwright", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                         nullptr, nullptr, nullptr);
  ASSERT_TRUE(host_);
  Load();
  HWND h = Create();
  ASSERT_TRUE(h);
  ASSERT_TRUE(headless::Click(h, 667));
  EXPECT_EQ(Commands().size(), 1u);
}

// ---- Editing quests through the graph and the property window ----

// The graph view's grid as the main window lays it out (700 by 500, the view
// at (5, 5)): boxes of 50 by 40 in steps of 68 and 56, the first column at
// x 10 and the first row at y 65.
constexpr int kCellX0 = 10, kCellY0 = 65, kStepX = 68, kStepY = 56;

// The sections of levels.cfg (split at its separator lines) or of the
// mission texts (split at lines that begin with "<" or "["), by their first line.
std::vector<std::pair<std::string, std::string>> Sections(const std::string& text, bool mission) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol + 1 - pos);
    bool starts = mission ? (line[0] == '<' || line[0] == '[') : line.rfind(";***", 0) == 0;
    if (starts || out.empty()) out.emplace_back(mission ? line : std::string(), std::string());
    if (!mission && out.back().first.empty() && line.rfind(";***", 0) != 0) out.back().first = line;
    out.back().second += line;
    pos = eol == std::string::npos ? text.size() : eol + 1;
  }
  return out;
}

class QuestEditing : public QuestHost {
 protected:
  // Opens the editor, and once saves what it read, so that the files are the
  // quest model's own writing.
  void SetUp() override {
    QuestHost::SetUp();
    ASSERT_TRUE(headless::Click(Create(), 666));
    levels_ = dir_.Read("levels.cfg");
    mission_ = dir_.Read("text/mission.txt");
    Commands().clear();
  }
  HWND OpenView() {
    main_ = Create();
    for (HWND c = GetWindow(main_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetWindowTextString(c) == "qLorewrightWnd") view_ = c;
    headless::PumpMessages();
    UpdateWindow(view_);
    return view_;
  }
  // The property window on the quest in the cell, after a double click.
  HWND OpenQuest(int column, int row, const std::string& name) {
    headless::MouseDoubleClick(view_, kCellX0 + column * kStepX + 25, kCellY0 + row * kStepY + 20);
    headless::PumpMessages();
    return FindWindow(nullptr, (Utf8ToCp1251("Редактирование квеста ") + name).c_str());
  }
  // The four text edits of id 0, in the order they were made: the dialog
  // preview, the quest info, the comment, the main quest info.
  static std::vector<HWND> TextEdits(HWND prop) {
    std::vector<HWND> edits;
    for (HWND c = GetWindow(prop, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgCtrlID(c) == 0) edits.push_back(c);
    return edits;
  }
  std::string levels_, mission_;
  HWND main_ = nullptr, view_ = nullptr;
};

TEST_F(QuestEditing, ClickingThroughEveryQuestAndPressingOkChangesNoByte) {
  OpenView();
  RECT client;
  GetClientRect(view_, &client);
  for (int round = 0; round < 2; ++round)
    for (int y = kCellY0 + 20; y < client.bottom - 16; y += kStepY)
      for (int x = kCellX0 + 25; x < client.right - 16; x += kStepX) {
        headless::MouseClick(view_, x, y);
        headless::PumpMessages();
      }
  // And once through the property window's own OK.
  HWND prop = OpenQuest(0, 0, "1_0");
  ASSERT_TRUE(prop);
  ASSERT_TRUE(headless::Click(prop, 902));
  ASSERT_TRUE(headless::Click(main_, 666));
  EXPECT_EQ(dir_.Read("levels.cfg"), levels_);
  EXPECT_EQ(dir_.Read("text/mission.txt"), mission_);
}

TEST_F(QuestEditing, EveryKindOfFieldTypedForOneQuestReadsBackAndNoOtherQuestChanges) {
  OpenView();
  HWND prop = OpenQuest(0, 0, "1_0");
  ASSERT_TRUE(prop);
  ASSERT_TRUE(IsWindowVisible(prop));
  std::vector<HWND> texts = TextEdits(prop);
  ASSERT_EQ(texts.size(), 4u);
  // Begin: trigger, a state item, a sound, two flags, the texts.
  ASSERT_TRUE(headless::TypeText(prop, 666, "321"));
  ASSERT_TRUE(headless::TypeText(prop, 682, "Egg"));
  ASSERT_TRUE(headless::TypeText(prop, 1102, "9"));
  ASSERT_TRUE(headless::Click(prop, 2956));  // Accomplished, and WinOnBegin with it
  ASSERT_TRUE(headless::Click(prop, 9281));  // Unactual on next level
  ASSERT_TRUE(UserTypeText(texts[2], Utf8ToCp1251("Найти ключ")));
  ASSERT_TRUE(UserTypeText(texts[3], "Search the loft.\r\nThen the cellar."));
  ASSERT_TRUE(UserTypeText(texts[1], "The red key"));
  // Fail: its own trigger and state item.
  ASSERT_TRUE(headless::SelectTab(prop, 700, 1));
  ASSERT_TRUE(headless::TypeText(prop, 666, "7"));
  ASSERT_TRUE(headless::TypeText(prop, 681, "Wolf"));
  // BonusMain: money, experience, both item lists.
  ASSERT_TRUE(headless::SelectTab(prop, 700, 2));
  ASSERT_TRUE(headless::TypeText(prop, 780, "450"));
  ASSERT_TRUE(headless::TypeText(prop, 781, "60"));
  ASSERT_TRUE(UserTypeText(GetDlgItem(prop, 783), "Crowbar\r\nMedkit"));
  ASSERT_TRUE(UserTypeText(GetDlgItem(prop, 784), "RedKey"));
  ASSERT_TRUE(headless::SelectComboItem(prop, 2040, 2));
  std::string target = GetWindowTextString(GetDlgItem(prop, 2040));
  ASSERT_TRUE(headless::Click(prop, 902));
  EXPECT_FALSE(IsWindowVisible(prop));
  ASSERT_TRUE(headless::Click(main_, 666));

  std::string levels = dir_.Read("levels.cfg"), mission = dir_.Read("text/mission.txt");
  // Every other quest's bytes are as before.
  auto before = Sections(levels_, false), after = Sections(levels, false);
  ASSERT_EQ(before.size(), after.size());
  std::string edited;
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].first, after[i].first);
    if (after[i].first.rfind("Quest=1_1_0", 0) == 0)
      edited = after[i].second;
    else
      EXPECT_EQ(before[i].second, after[i].second) << after[i].first;
  }
  for (const char* line : {"SetFlagmanCoord=QS_BEGUN 321 100 0 50", "SetFlagmanCoord=QS_FAILED 7 0 0 0",
                           "ChangeStateItem=QS_BEGUN CSI_BIRTH Egg", "ChangeStateItem=QS_FAILED CSI_DEATH Wolf",
                           "SndComplete=9", "Accomplished=1", "WinOnBegin=1", "UnactualNext=1", "AddMoneyMAIN=450",
                           "AddExperienceMAIN=60", "AddItemMAIN=Crowbar Medkit", "RemItem=RedKey"})
    EXPECT_NE(edited.find(std::string(line) + "\r\n"), std::string::npos) << line << " in\n" << edited;
  EXPECT_NE(edited.find("Comment=" + Utf8ToCp1251("Найти ключ")), std::string::npos) << edited;
  auto textsBefore = Sections(mission_, true), textsAfter = Sections(mission, true);
  for (const auto& [head, body] : textsAfter) {
    if (head.rfind("<1_1_0Coment2>", 0) == 0)
      EXPECT_EQ(body, "<1_1_0Coment2>\r\nSearch the loft.\r\nThen the cellar.\r\n");
    else if (head.rfind("<1_1_0>", 0) == 0)
      EXPECT_EQ(body, "<1_1_0>\r\nThe red key\r\n");
    else
      EXPECT_NE(std::find(textsBefore.begin(), textsBefore.end(), std::make_pair(head, body)), textsBefore.end())
          << head;
  }

  // A new window reads the fields back as they were typed.
  OpenView();
  prop = OpenQuest(0, 0, "1_0");
  ASSERT_TRUE(prop);
  texts = TextEdits(prop);
  EXPECT_EQ(GetWindowTextString(GetDlgItem(prop, 666)), "321");
  EXPECT_EQ(GetWindowTextString(GetDlgItem(prop, 682)), "Egg");
  EXPECT_EQ(SendMessage(GetDlgItem(prop, 2957), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetWindowTextString(texts[2]), Utf8ToCp1251("Найти ключ"));
  EXPECT_EQ(GetWindowTextString(texts[3]), "Search the loft.\r\nThen the cellar.");
  EXPECT_EQ(GetWindowTextString(texts[1]), "The red key");
  ASSERT_TRUE(headless::SelectTab(prop, 700, 2));
  EXPECT_EQ(GetWindowTextString(GetDlgItem(prop, 780)), "450");
  EXPECT_EQ(GetWindowTextString(GetDlgItem(prop, 783)), "Crowbar\r\nMedkit");
  EXPECT_EQ(GetWindowTextString(GetDlgItem(prop, 784)), "RedKey");
  EXPECT_EQ(GetWindowTextString(GetDlgItem(prop, 2040)), target);
}

TEST_F(QuestHost, TheDemoDataOpensAndSavesWhatItRead) {
  const char* source = std::getenv("GW_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "GW_SOURCE_DIR is not set";
  gwtest::TempDir demo;
  std::string cmd = std::string("cp -r '") + source + "/data/demo/.' '" + demo.path() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  HWND h = Create();
  ASSERT_TRUE(h);
  ASSERT_TRUE(headless::Click(h, 666));
  EXPECT_EQ(Commands().size(), 1u);
  std::string levels = demo.Read("levels.cfg");
  for (const char* line : {"Map=Level001", "Map=Level002", "Quest=1_1_0", "Quest=2_3_0", "AddItemMAIN=Lantern",
                           "AddItemMAIN=BrassKey", "DialogNumMAIN=1002"})
    EXPECT_NE(levels.find(line), std::string::npos) << line;
  EXPECT_NE(demo.Read("text/mission.txt").find("The elder waits by the well."), std::string::npos);
}

}  // namespace
