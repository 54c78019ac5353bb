// The quest property window: its controls and labels, its pages, its
// commands, and how it shows a quest and writes the designer's changes back,
// driven through the headless window system as a designer would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lorewright/dialog/dialog_server.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/ui/lorewright_wnd.h"
#include "lorewright/ui/quest_prop_wnd.h"
#include "lorewright/utils/log_console.h"
#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/mfc/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"
#include "tests/lorewright/support/graph_origin.h"
#include "tests/lorewright/support/quest_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_registry.h"

using namespace lw;
namespace hl = plat::headless;
using P = qQuestPropWnd;

namespace {

// Dialog 5_2 has neither a phrase nor a font: it gets no entry.
const char* kDialogs =
    "<5_1>\r\nWhere is the key?\r\n<5_2>\r\n<Font=0>\r\n<6_1>\r\nThe mill is closed.\r\n<pause>\r\nCome back later.\r\n";

// SetUp prepares the window system, a parent frame and the dialogs; each test then calls Open with
// its own quests, which builds the view and, inside it, the property window under test.
class PropWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    plat::ClipboardClear();
    // SetUp runs for every test, so the class is registered only if it is not known yet.
    if (!plat::GetClassInfo(nullptr, "PropFrame", nullptr)) {
      WNDCLASSA wc;
      wc.lpfnWndProc = plat::DefWindowProc;
      wc.lpszClassName = "PropFrame";
      plat::RegisterClass(wc);
    }
    frame_ = plat::CreateWindowEx(0, "PropFrame", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 720, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(frame_);
    dir_.Write("dialogs.txt", kDialogs);
    // The global dialog server has to be loaded before Open, because the property window lists its
    // dialogs.
    g_pDlgSrv = new qDlgSrv();
    ASSERT_TRUE(g_pDlgSrv->Load("dialogs.txt"));
  }
  // The view goes first, as it holds pointers to the server and the framework. The window system
  // is stopped last, after everything that may own windows. The globals are set to null so that
  // the next test does not find deleted objects.
  void TearDown() override {
    view_.reset();
    if (server_) server_->Destroy();
    if (game_) game_->Destroy();
    delete g_pDlgSrv;
    g_pDlgSrv = nullptr;
    // The dialog server made the library's console.
    if (g_pLogConsole) g_pLogConsole->Destroy();
    g_pLogConsole = nullptr;
    plat::StopWindowSystem();
    hl::Reset();
  }
  void Open(const std::string& levels, const std::string& mission = "") {
    // The framework comes before the quest text, since item names in the quests are looked up
    // among its objects.
    game_ = lwtest::MakeGameFrameWork();
    server_ = new qQuestServer();
    lwtest::LoadQuestText(server_, game_, "FileVer=2\n" + levels, mission);
    view_ = std::make_unique<qLorewrightWnd>();
    view_->SetFramework(game_);
    view_->SetQuestServer(server_);
    // Made empty and then given its place, as the main window does, which
    // lays out its bars and tabs.
    ASSERT_TRUE(view_->Create(RECT{0, 0, 0, 0}, frame_));
    view_->MoveWindow(RECT{0, 0, 700, 450}, true);
    // Queued messages are handled and the view is painted before a test starts, so that layout and
    // box places are ready.
    hl::PumpMessages();
    plat::UpdateWindow(view_->GetSafeHwnd());
    hl::PumpMessages();
  }
  P& Prop() { return view_->GetPropWnd(); }
  HWND Hwnd() { return Prop().GetSafeHwnd(); }
  HWND Item(int id) { return plat::GetDlgItem(Hwnd(), id); }
  qRPGQuest* Quest(int q, int sub) { return ToQuest(server_->GetQuest(q, sub, false, false)); }
  void Show(int q, int sub) { Prop().FillFromQuest(Quest(q, sub), true); }
  std::string Text(int id) { return plat::GetWindowTextString(Item(id)); }
  // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on with
  // the failure recorded. The same goes for Page and Click.
  void Type(int id, const std::string& text) { ASSERT_TRUE(plat::UserTypeText(Item(id), text)) << id; }
  void Type(plat::mfc::Edit& edit, const std::string& text) {
    ASSERT_TRUE(plat::UserTypeText(edit.GetSafeHwnd(), text));
  }
  void Page(int page) {
    ASSERT_TRUE(hl::SelectTab(Hwnd(), P::ID_STATE_TAB, page));
    hl::PumpMessages();
  }
  void Click(int id) {
    ASSERT_TRUE(hl::Click(Hwnd(), id)) << id;
    hl::PumpMessages();
  }
  // Shown on the page (the window itself may be hidden).
  bool Shown(int id) { return (plat::GetWindowLong(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Checked(int id) { return plat::SendMessage(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Gives the quests as one text, so a test can show that nothing changed by comparing it before
  // and after.
  std::string Dump() { return lwtest::DumpQuests(server_, game_); }

  gwtest::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are made in the order of
  // declaration.
  gwtest::TempRegistry registry_{dir_};
  HWND frame_ = nullptr;
  qRPGFrameWork* game_ = nullptr;
  qQuestServer* server_ = nullptr;
  std::unique_ptr<qLorewrightWnd> view_;
};

// 1_1_0 has different triggers and items for the begun and the failed state, which shows whether a
// page reads the right one. 1_1_1 has nothing but a time line, which shows values left over from
// the quest before it.
const char* kTwoQuests =
    "Quest=1_1_0\nTimeLine=0\nDialogNumMAIN=5001\nSetFlagmanCoord=QS_BEGUN 10 20 30 40\n"
    "SetFlagmanCoord=QS_FAILED 1 2 3 4\nChangeStateItem=QS_BEGUN CSI_TAKE RedKey\n"
    "ChangeStateItem=QS_FAILED CSI_DEATH Wolf\nAddMoneyMAIN=100\nAddItemMAIN=Medkit RedKey\nComment=Find the key\n"
    "Quest=1_1_1\nTimeLine=2\n";

// ---- The window and its controls ----

TEST_F(PropWnd, IsAHiddenCaptionedPopupWithEveryControlInItsPlace) {
  Open(kTwoQuests);
  EXPECT_EQ(plat::GetWindowTextString(Hwnd()), "qQuestPropWnd");
  // The upper half of the style holds the window bits: 0x90C80000 is popup, visible, caption and
  // system menu. The visible bit is taken out, as the window starts hidden.
  EXPECT_EQ(static_cast<DWORD>(plat::GetWindowLong(Hwnd(), GWL_STYLE)) & 0xFFFF0000u, 0x90C80000u & ~WS_VISIBLE);
  EXPECT_FALSE(plat::IsWindowVisible(Hwnd()));
  RECT client;
  plat::GetClientRect(Hwnd(), &client);
  // The buttons 902 and 903 are placed from the right and bottom edges, so their expected places
  // need the client size.
  const int W = client.right, H = client.bottom;
  struct Case {
    int id;
    RECT rect;
    DWORD style;
  } cases[] = {
      {666, {80, 45, 130, 62}, ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL | ES_NOHIDESEL},
      {669, {260, 45, 310, 62}, ES_NUMBER | ES_CENTER},
      {901, {320, 45, 360, 62}, 0},
      {680, {110, 107, 210, 124}, ES_AUTOHSCROLL | ES_NOHIDESEL},
      {780, {110, 107, 210, 124}, ES_NUMBER},
      {1070, {230, 82, 380, 99}, BS_AUTOCHECKBOX},
      {2957, {260, 167, 410, 184}, BS_AUTOCHECKBOX},
      {927, {110, 188, 210, 205}, ES_AUTOHSCROLL},
      {1102, {230, 233, 280, 250}, ES_NUMBER},
      {782, {110, 218, 210, 418}, CBS_DROPDOWNLIST | WS_VSCROLL},
      {783, {220, 50, 370, 150}, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL},
      {555, {220, 160, 370, 310}, CBS_DROPDOWNLIST | CBS_SORT},
      {2040, {220, 220, 370, 370}, CBS_DROPDOWNLIST},
      {556, {15, 300, 195, 450}, CBS_SORT},
      {903, {W - 70, H - 35, W - 10, H - 10}, 0},
      {902, {W - 70, H - 70, W - 10, H - 45}, 0},
      {700, {0, 0, 450, 30}, 0},
  };
  // Only the style bits listed are required; further bits do not fail the test, and a 0 checks the
  // place alone.
  for (const Case& c : cases) {
    HWND h = Item(c.id);
    ASSERT_TRUE(h) << c.id;
    RECT r;
    plat::GetWindowRect(h, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    // GetWindowRect answers in screen coordinates, while the expected places are relative to the
    // window.
    plat::ScreenToClient(Hwnd(), &a);
    plat::ScreenToClient(Hwnd(), &b);
    EXPECT_TRUE(a.x == c.rect.left && a.y == c.rect.top && b.x == c.rect.right && b.y == c.rect.bottom)
        << c.id << ": " << a.x << "," << a.y << "-" << b.x << "," << b.y;
    EXPECT_EQ(static_cast<DWORD>(plat::GetWindowLong(h, GWL_STYLE)) & c.style, c.style) << c.id;
  }
  EXPECT_EQ(Text(2956), "Accomplished");
  EXPECT_EQ(Text(5439), "Complete on next level");
  // Checked with ASSERT, because label 5 is read next.
  ASSERT_EQ(Prop().GetStaticTextCount(), 25);
  EXPECT_EQ(Prop().GetStaticText(5).m_sText, plat::Utf8ToCp1251("События"));
  EXPECT_EQ(Prop().GetStateTab().GetItemCount(), 3);
  EXPECT_EQ(Prop().GetStateTab().GetItemText(2), "BonusMain");
}

TEST_F(PropWnd, ThePagesShowTheirHalfOfTheControlsAndOfTheLabels) {
  Open(kTwoQuests);
  Show(1, 0);
  EXPECT_TRUE(Shown(666));
  EXPECT_FALSE(Shown(780));
  EXPECT_TRUE(Shown(902));
  // Draws the current page's labels into a bitmap of its own and tells whether the given area
  // holds dark pixels. The background is 200 in each channel, so a blue value below 100 can only
  // come from text.
  auto ink = [&](int x, int y, int w, int h) {
    plat::mfc::MemoryDC dc;
    plat::mfc::Bitmap bitmap;
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(dc, 400, 520));
    dc.SelectObject(bitmap);
    Prop().DrawLabels(dc, 400, 520);
    std::vector<uint32_t> px;
    plat::GetBitmapPixels(bitmap.Handle(), &px, nullptr, nullptr);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xC8C8C8u);  // RGB(200, 200, 200)
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx)
        if ((px[static_cast<size_t>(yy) * 400 + static_cast<size_t>(xx)] & 0xFF) < 100) return true;
    return false;
  };
  EXPECT_TRUE(ink(1, 45, 60, 14));    // "Flagman Trigger"
  EXPECT_FALSE(ink(40, 35, 60, 9));  // "Действия на начало квеста" is BonusMain's
  Page(P::PAGE_BONUS_MAIN);
  EXPECT_FALSE(Shown(666));
  EXPECT_TRUE(Shown(780));
  // Button 902 belongs to no page and stays shown on both.
  EXPECT_TRUE(Shown(902));
  // The same label area is tried again after the switch: a page must drop the other page's labels
  // as well as draw its own.
  EXPECT_FALSE(ink(1, 45, 30, 14));
  EXPECT_TRUE(ink(40, 35, 60, 9));
}

TEST_F(PropWnd, TheCloseBoxLeavesTheWindowOpen) {
  Open(kTwoQuests);
  Prop().ShowWindow(SW_SHOW);
  // The default handling of WM_CLOSE would destroy the window.
  plat::SendMessage(Hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(plat::IsWindow(Hwnd()));
  EXPECT_TRUE(plat::IsWindowVisible(Hwnd()));
}

TEST_F(PropWnd, PasteFillsXYZFromThreeIntegersAndKeepsTheRadius) {
  Open(kTwoQuests);
  Show(1, 0);
  // The clipboard text must hold three integers, and the prefixes count: 0x10 is read as 16 and
  // 010 as octal 8. Text that gives fewer than three changes no field, not even x. The two padded
  // cases mark the length limit: 28 characters pass and 30 do not.
  struct Case {
    std::string clip;
    const char* x;
    const char* y;
    const char* z;
  } cases[] = {
      {"100,200,0", "100", "200", "0"},
      {"0x10,010,5", "16", "8", "5"},
      {"1,2", "10", "20", "30"},
      {"1,2,3" + std::string(25, ' '), "10", "20", "30"},  // 30 bytes
      {"a,b,c", "10", "20", "30"},
      {"7,8,9" + std::string(23, ' '), "7", "8", "9"},  // 28 bytes and the zero
  };
  for (const Case& c : cases) {
    // Refilling from the quest puts back 10, 20, 30 and 40, so a refused paste can't pass on the
    // values of the case before.
    Prop().FillFromQuest(Quest(1, 0), false);
    plat::ClipboardSetText(c.clip);
    Click(P::ID_PASTE);
    EXPECT_EQ(Text(666), c.x) << c.clip;
    EXPECT_EQ(Text(667), c.y) << c.clip;
    EXPECT_EQ(Text(668), c.z) << c.clip;
    EXPECT_EQ(Text(669), "40") << c.clip;
  }
  // A pasted position is the designer's change and is stored.
  Click(P::ID_OK);
  int x, y, z, r;
  ASSERT_TRUE(Quest(1, 0)->GetFlagmanCoord(QS_BEGUN, &x, &y, &z, &r));
  // Packs the three numbers into one comparison: 7 * 1000000 + 8 * 1000 + 9 = 7008009, from the
  // last case above.
  EXPECT_EQ(x * 1000000 + y * 1000 + z, 7008009);
}

TEST_F(PropWnd, WinOnBeginFollowsAccomplishedAndCanBeChangedAlone) {
  Open(kTwoQuests);
  Show(1, 1);
  Click(P::ID_ACCOMPLISHED);
  EXPECT_TRUE(Checked(P::ID_ACCOMPLISHED));
  EXPECT_TRUE(Checked(P::ID_WIN_ON_BEGIN));
  Click(P::ID_WIN_ON_BEGIN);
  EXPECT_FALSE(Checked(P::ID_WIN_ON_BEGIN));
  Click(P::ID_ACCOMPLISHED);
  EXPECT_FALSE(Checked(P::ID_ACCOMPLISHED));
  // Win-on-begin was already off when Accomplished was cleared and it stays off. It takes over the
  // new state of Accomplished and is not merely toggled.
  EXPECT_FALSE(Checked(P::ID_WIN_ON_BEGIN));
  Click(P::ID_ACCOMPLISHED);
  Click(P::ID_OK);
  EXPECT_EQ(Quest(1, 1)->GetParam(QP_ACCOMPLISHED), 1);
  EXPECT_EQ(Quest(1, 1)->GetParam(QP_WIN_ON_BEGIN), 1);
}

TEST_F(PropWnd, AnInvalidDialogHasNoEntryAndEveryEntryPreviewsItsOwnDialog) {
  Open(kTwoQuests);
  // The blank entry, 5_1 and 6_1. As 5_2 has no entry, the entries' numbers do not match the
  // dialogs' places in the file, so each entry has to know its own dialog.
  ASSERT_EQ(Prop().GetDialogEntryCount(), 3);
  EXPECT_EQ(Prop().GetDialogEntry(0), nullptr);
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_DIALOG, 2));
  EXPECT_NE(Prop().GetDialogTextEdit().GetWindowText().find("Come back later."), std::string::npos);
  // The dialog number is a key made like a quest's: dialog 6_1 gives 6 * 1000 + 1.
  EXPECT_EQ(Prop().GetDialogNum(), 6001);
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_DIALOG, 1));
  EXPECT_NE(Prop().GetDialogTextEdit().GetWindowText().find("Where is the key?"), std::string::npos);
  EXPECT_EQ(Prop().GetDialogNum(), 5001);
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_DIALOG, 0));
  EXPECT_EQ(Prop().GetDialogTextEdit().GetWindowText(), "");
  // The blank entry reads as -1 in the window; a quest without a dialog stores 0 instead.
  EXPECT_EQ(Prop().GetDialogNum(), -1);
}

TEST_F(PropWnd, ChoosingAnItemAppendsItsNameAsALine) {
  Open(kTwoQuests);
  Show(1, 1);
  Page(P::PAGE_BONUS_MAIN);
  // The entry is found by its text and not by a fixed place. A start of -1 searches the whole
  // list, and a missing name gives -1, which the next check catches.
  int medkit = static_cast<int>(plat::SendMessage(Item(P::ID_ADD_ITEM_CHOOSER), CB_FINDSTRINGEXACT,
                                                  static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Medkit")));
  ASSERT_GE(medkit, 0);
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_ADD_ITEM_CHOOSER, medkit));
  // Choosing the same entry a second time must append it again; duplicates are meaningful in an
  // item list.
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_ADD_ITEM_CHOOSER, medkit));
  EXPECT_EQ(Text(P::ID_ADD_ITEMS), "Medkit\r\nMedkit");
  Click(P::ID_OK);
  ASSERT_EQ(Quest(1, 1)->GetItemsCount(0), 2);
  // The names in the edit are turned into object ids when stored.
  EXPECT_EQ(Quest(1, 1)->GetItem(0, 1), game_->FindObject("Medkit", false)->GetId());
}

// ---- Showing and storing ----

TEST_F(PropWnd, AQuestWithoutADialogKeepsItsDialogNumberAfterOneWithADialog) {
  Open(kTwoQuests);
  Show(1, 0);
  EXPECT_EQ(Prop().GetDialogNum(), 5001);
  EXPECT_EQ(plat::SendMessage(Item(P::ID_DIALOG), CB_GETCURSEL, 0, 0), 1);
  Show(1, 1);
  // The number must not stay at 5001 from the quest shown before, or OK would give 1_1_1 that
  // dialog.
  EXPECT_EQ(Prop().GetDialogNum(), -1);
  Click(P::ID_OK);
  EXPECT_EQ(Quest(1, 1)->GetParam(QP_DIALOG_NUM_MAIN), 0);
  // The first quest's own dialog must survive the store made for the second.
  EXPECT_EQ(Quest(1, 0)->GetParam(QP_DIALOG_NUM_MAIN), 5001);
  // Choosing a dialog stores its key.
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_DIALOG, 2));
  Click(P::ID_OK);
  EXPECT_EQ(Quest(1, 1)->GetParam(QP_DIALOG_NUM_MAIN), 6001);
}

TEST_F(PropWnd, ShowingFillsEveryFieldOfTheStateOfThePage) {
  Open(kTwoQuests + std::string("Quest=1_2_0\nTimeLine=1\nComent2=1_2_0Coment2\n"),
       "<1_1_0>\nThe key is under the stone.\n<1_2_0Coment2>\nThe mill\n");
  Show(1, 0);
  // The title gives the quest and subquest numbers and leaves out the level number.
  EXPECT_EQ(plat::GetWindowTextString(Hwnd()), plat::Utf8ToCp1251("Редактирование квеста 1_0"));
  EXPECT_EQ(Text(666) + " " + Text(667) + " " + Text(668) + " " + Text(669), "10 20 30 40");
  EXPECT_EQ(Text(680), "RedKey");
  EXPECT_EQ(Text(681), "");
  EXPECT_EQ(Prop().GetCommentEdit().GetWindowText(), "Find the key");
  // The mission text under the bare quest name is the quest info, while the one under the name
  // with Coment2 is the main info, read further down for 1_2_0.
  EXPECT_EQ(Prop().GetQuestInfoEdit().GetWindowText(), "The key is under the stone.");
  EXPECT_EQ(Text(783), "Medkit\r\nRedKey");
  EXPECT_EQ(Text(780), "100");
  Page(P::PAGE_FAIL);
  // Changing the page also changes the state whose trigger and items are shown: from the begun
  // row, 10 to 40 and RedKey, to the failed row, 1 to 4 and Wolf.
  EXPECT_EQ(Prop().GetState(), QS_FAILED);
  EXPECT_EQ(Text(666) + " " + Text(669), "1 4");
  EXPECT_EQ(Text(681), "Wolf");
  EXPECT_EQ(Text(680), "");
  Show(1, 1);
  // An unset trigger shows four empty edits.
  EXPECT_EQ(Text(666) + Text(667) + Text(668) + Text(669), "");
  Show(2, 0);
  EXPECT_EQ(Prop().GetMainInfoEdit().GetWindowText(), "The mill");
  // Without a quest the window shows nothing.
  Prop().FillFromQuest(nullptr, false);
  EXPECT_EQ(plat::GetWindowTextString(Hwnd()), "");
  EXPECT_EQ(Text(783) + Prop().GetCommentEdit().GetWindowText(), "");
}

TEST_F(PropWnd, AnEmptyTriggerStoredFromEmptyEditsStaysZero) {
  Open(kTwoQuests);
  Show(1, 1);
  Type(666, "");
  Type(667, "5");
  // Typing a value and deleting it marks the edit as changed while it is empty, so OK really does
  // store the empty fields.
  Type(667, "");
  Click(P::ID_OK);
  int x = -1, y = -1, z = -1, r = -1;
  EXPECT_FALSE(Quest(1, 1)->GetFlagmanCoord(QS_BEGUN, &x, &y, &z, &r));
  // Each variable starts at -1, so a sum of 0 shows that the outputs are filled with zeros even
  // when the trigger is unset and the call returns false.
  EXPECT_EQ(x + y + z + r, 0);
}

TEST_F(PropWnd, AnItemListOfThreeLinesWithAnUnknownNameStoresTwoIds) {
  Open(kTwoQuests);
  Show(1, 1);
  Page(P::PAGE_BONUS_MAIN);
  // The unknown name is dropped without stopping the store, and the repeated one is kept, so two
  // equal ids remain in order.
  Type(P::ID_ADD_ITEMS, "RedKey\r\nNoSuchThing\r\nRedKey");
  Click(P::ID_OK);
  int red = game_->FindObject("RedKey", false)->GetId();
  ASSERT_EQ(Quest(1, 1)->GetItemsCount(0), 2);
  EXPECT_EQ(Quest(1, 1)->GetItem(0, 0), red);
  EXPECT_EQ(Quest(1, 1)->GetItem(0, 1), red);
}

TEST_F(PropWnd, SwitchingPagesStoresThePageLeftAndKeepsTheOtherStates) {
  Open(kTwoQuests);
  Show(1, 0);
  Type(669, "99");  // the begin trigger's radius
  Page(P::PAGE_FAIL);
  int x, y, z, r;
  // No OK was pressed: leaving the page alone stored the radius under the begun state.
  ASSERT_TRUE(Quest(1, 0)->GetFlagmanCoord(QS_BEGUN, &x, &y, &z, &r));
  EXPECT_EQ(r, 99);
  // The edit must show the failed trigger's radius and not the 99 just typed.
  EXPECT_EQ(Text(669), "4");
  Page(P::PAGE_BONUS_MAIN);
  // The bonus page has no state of its own, so the window keeps the one chosen before it.
  EXPECT_EQ(Prop().GetState(), QS_FAILED);
  Type(P::ID_MONEY, "250");
  Page(P::PAGE_FAIL);
  EXPECT_EQ(Quest(1, 0)->GetParam(QP_ADD_MONEY_MAIN), 250);
  ASSERT_TRUE(Quest(1, 0)->GetFlagmanCoord(QS_FAILED, &x, &y, &z, &r));
  // Packs the trigger 1, 2, 3, 4 into digits. Going through the bonus page must not have
  // overwritten it.
  EXPECT_EQ(x * 1000 + y * 100 + z * 10 + r, 1234);
  EXPECT_EQ(Text(669), "4");
}

TEST_F(PropWnd, TheCopyInfoTargetIsKeptAsTheQuestKeyOfTheSubquestNumber) {
  // Quest 2 has no subquest 2: its third quest is 2_3.
  Open(std::string(kTwoQuests) +
       "Quest=1_2_0\nTimeLine=0\nQuest=1_2_1\nTimeLine=1\nQuest=1_2_3\nTimeLine=3\n"
       "Quest=1_3_0\nTimeLine=0\nSetInfoQuest=2003\nQuest=1_3_1\nTimeLine=1\nSetInfoQuest=2009\n");
  // One blank entry, then two quests of group 1, three of group 2 and two of group 3: eight in
  // all.
  ASSERT_EQ(Prop().GetInfoQuestCount(), 1 + 2 + 3 + 2);
  Show(3, 0);
  int sel = static_cast<int>(plat::SendMessage(Item(P::ID_INFO_QUEST), CB_GETCURSEL, 0, 0));
  // The entry holds the subquest number 3, although 2_3 is at position 2 of its group. Storing the
  // position would give key 2002, which names no quest.
  EXPECT_EQ(Prop().GetInfoQuest(sel), std::make_pair(2, 3));
  EXPECT_EQ(plat::GetWindowTextString(Item(P::ID_INFO_QUEST)), "2_3");
  // A target that no entry names shows the blank entry and is kept.
  Show(3, 1);
  EXPECT_EQ(plat::SendMessage(Item(P::ID_INFO_QUEST), CB_GETCURSEL, 0, 0), 0);
  Page(P::PAGE_BONUS_MAIN);
  Type(P::ID_MONEY, "5");
  Click(P::ID_OK);
  // The list shows the blank entry for 2009, but nobody chose it. Storing must tell that apart
  // from a real choice of the blank entry, which writes 0 below.
  EXPECT_EQ(Quest(3, 1)->GetParam(QP_SET_INFO_QUEST), 2009);
  // Choosing 2_3 stores its key, 2003, and the blank entry stores 0.
  int entry23 = 0;
  // If 2_3 were missing, entry23 would stay 0, the blank entry, and the check for 2003 would fail.
  for (int i = 0; i < Prop().GetInfoQuestCount(); ++i)
    if (Prop().GetInfoQuest(i) == std::make_pair(2, 3)) entry23 = i;
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_INFO_QUEST, entry23));
  Click(P::ID_OK);
  EXPECT_EQ(Quest(3, 1)->GetParam(QP_SET_INFO_QUEST), 2003);
  EXPECT_EQ(server_->GetQuestByKey(2003), server_->GetQuest(2, 3, false, false));
  ASSERT_TRUE(hl::SelectComboItem(Hwnd(), P::ID_INFO_QUEST, 0));
  Click(P::ID_OK);
  EXPECT_EQ(Quest(3, 1)->GetParam(QP_SET_INFO_QUEST), 0);
}

TEST_F(PropWnd, CancelDropsTheEditsAndTheNextSelectionStoresNothing) {
  Open(kTwoQuests);
  std::string before = Dump();
  Show(1, 0);
  Prop().ShowWindow(SW_SHOW);
  Type(Prop().GetCommentEdit(), "Changed my mind");
  Type(680, "Crowbar");
  Click(P::ID_CANCEL);
  EXPECT_FALSE(plat::IsWindowVisible(Hwnd()));
  // Cancel puts the stored text back into the edit at once, so no changed edit is left for the
  // next selection to store.
  EXPECT_EQ(Prop().GetCommentEdit().GetWindowText(), "Find the key");
  Show(1, 1);
  EXPECT_EQ(Dump(), before);
}

TEST_F(PropWnd, ClickingThroughTheQuestsChangesNoField) {
  // The long line and the empty line are texts that an edit could alter by wrapping or by its line
  // breaks. Merely showing them must not write them back changed.
  std::string longLine(250, 'w');
  Open(std::string(kTwoQuests) + "Quest=1_2_0\nTimeLine=1\nComent2=1_2_0Coment2\n",
       "<1_1_0>\nFirst paragraph.\n\nSecond after an empty line " + longLine + "\n<1_2_0Coment2>\nMain\n\ninfo\n");
  std::string before = Dump();
  // The second round returns to every quest after it has been left once, so a store made on
  // leaving would show up.
  for (int round = 0; round < 2; ++round)
    for (auto [q, s] : {std::pair{1, 0}, {1, 1}, {2, 0}}) {
      POINT b;
      // GetBox wants the position in the group, so the subquest number is turned into it first.
      // The click then lands in the middle of the 50 by 40 box.
      ASSERT_TRUE(view_->GetBox(q, server_->GetSubQuestIndex(server_->GetQuest(q, s, false, false)), &b));
      hl::MouseClick(view_->GetSafeHwnd(), b.x + 25, b.y + 20);
      hl::PumpMessages();
      EXPECT_EQ(Prop().GetQuest(), Quest(q, s));
    }
  EXPECT_EQ(Dump(), before);
}

TEST_F(PropWnd, StoringEveryFieldUnchangedOnEveryPageKeepsTheQuest) {
  // The quest sets nearly every field, so a field that changes between showing and storing shows
  // up in the dump.
  Open(std::string(kTwoQuests) +
           "Quest=1_1_2\nTimeLine=3\nRemItem=Crowbar\nUnneeded=1\nBeginNext=1\nUnactualNext=1\nAccomplished=1\n"
           "WinOnBegin=1\nSndBegun=3\nSndComplete=4\nAddExperienceMAIN=7\nSetInfoQuest=1001\nDialogNumMAIN=6001\n"
           "ChangeStateItem=QS_BEGUN CSI_BIRTH Egg\nChangeStateItem=QS_BEGUN CSI_HAVE Map\nComent2=1_1_2Coment2\n"
           "Comment=All of it\n",
       "<1_1_2>\nOne line\nTwo lines\n<1_1_2Coment2>\nMain info\n");
  std::string before = Dump();
  for (int page : {P::PAGE_BEGIN, P::PAGE_FAIL, P::PAGE_BONUS_MAIN}) {
    // The page is chosen first, so that Show fills the fields for that page's state.
    Page(page);
    Show(1, 2);
    // Every text as if the designer had retyped it.
    for (int id : {666, 667, 668, 669, 680, 681, 682, 927, 1101, 1102, 780, 781, 783, 784})
      plat::SendMessage(Item(id), EM_SETMODIFY, TRUE, 0);
    for (plat::mfc::Edit* e : {&Prop().GetCommentEdit(), &Prop().GetMainInfoEdit(), &Prop().GetQuestInfoEdit()})
      e->SetModify(true);
    // An empty string means that the store was accepted.
    EXPECT_EQ(Prop().StoreToQuest(), "");
    EXPECT_EQ(Dump(), before) << "page " << page;
  }
}

// ---- Texts the quest files cannot carry ----

TEST_F(PropWnd, OkRefusesTextTheQuestFilesCannotCarryAndNamesTheField) {
  Open(kTwoQuests + std::string("Quest=1_2_0\nTimeLine=1\n"));
  // A comment may not hold a semicolon, a bar, a double blank or a blank in front. The longer
  // texts may hold the first two, but no line that reads like a setting, a section or a text's
  // heading. An item name may not hold a blank or a bar, and in the list of items to add one bad
  // line refuses the whole.
  struct Case {
    const char* field;  // "comment", "main", "info", "take" or "add"
    std::string text;
    bool refused;
  } cases[] = {
      {"comment", "Open the gate", false},
      {"comment", "Open; the gate", true},
      {"comment", "Open | the gate", true},
      {"comment", "Open  the gate", true},
      {"comment", " Open", true},
      {"main", "Go west; then | north", false},
      {"main", "First\r\n\r\nThird", false},
      {"main", "Go west\r\nQuest=1_9_0", true},
      {"main", "[Weapons]", true},
      {"info", "<1_2_0>", true},
      {"info", "Some text\r\nmore", false},
      {"info", std::string(1000, 'x'), true},
      {"take", "Red Key", true},
      {"take", "Red|Key", true},
      {"take", "RedKey", false},
      {"add", "Medkit\r\nRed Key", true},
      {"add", "Medkit\r\nRedKey", false},
  };
  for (const Case& c : cases) {
    std::string field = c.field;
    Prop().FillFromQuest(Quest(2, 0), false);
    // The page is chosen before typing, since the list of items to add is on another page than the
    // item taken.
    Page(field == "add" ? P::PAGE_BONUS_MAIN : P::PAGE_BEGIN);
    // The window is shown because its visibility tells the outcome: OK hides it on success and
    // leaves it open on refusal.
    Prop().ShowWindow(SW_SHOW);
    std::string before = Dump();
    size_t boxes = hl::MessageBoxes().size();
    if (field == "comment") Type(Prop().GetCommentEdit(), c.text);
    if (field == "main") Type(Prop().GetMainInfoEdit(), c.text);
    if (field == "info") Type(Prop().GetQuestInfoEdit(), c.text);
    if (field == "take") Type(P::ID_ITEM_TAKE, c.text);
    if (field == "add") Type(P::ID_ADD_ITEMS, c.text);
    Click(P::ID_OK);
    EXPECT_EQ(plat::IsWindowVisible(Hwnd()), c.refused) << c.field << ": " << c.text;
    EXPECT_EQ(hl::MessageBoxes().size(), boxes + (c.refused ? 1 : 0)) << c.field << ": " << c.text;
    if (c.refused) {
      // A refusal must store nothing at all, not just leave out the bad field.
      EXPECT_EQ(Dump(), before) << c.field << ": " << c.text;
      const char* names[] = {"Comment", "Main quest info", "Quest info", "Item taken", "Items to add"};
      const char* fields[] = {"comment", "main", "info", "take", "add"};
      for (int i = 0; i < 5; ++i) {
        if (field == fields[i]) {
          // Searching backwards from position 0 can match only at the start, so this asks whether
          // the message begins with the field's name.
          EXPECT_EQ(hl::MessageBoxes().back().text.rfind(names[i], 0), 0u) << c.text;
        }
      }
      // Drops the refused text; otherwise it would still be in the edit when the next case changes
      // the page.
      Click(P::ID_CANCEL);
    } else {
      // Accepted texts stay in quest 2_0 from case to case, so accepted cases for the same field
      // must differ, or the dump would not change.
      EXPECT_NE(Dump(), before) << c.field << ": " << c.text;
    }
  }
}

TEST_F(PropWnd, AllOfItThroughTheSavedFilesComesBackAsTyped) {
  Open(kTwoQuests + std::string("Quest=1_2_0\nTimeLine=1\n"));
  Show(2, 0);
  Type(Prop().GetCommentEdit(), plat::Utf8ToCp1251("Открыть ворота"));
  Type(Prop().GetMainInfoEdit(), "Go west; then | north\r\nand on");
  // A line with an equals sign is not refused as such: with blanks around it this one is accepted,
  // unlike Quest=1_9_0.
  Type(Prop().GetQuestInfoEdit(), "Info = text");
  Type(P::ID_ITEM_BIRTH, "Egg");
  Click(P::ID_OK);
  // Both texts are needed: the levels text holds the fields and text keys, the mission text the
  // descriptions.
  std::string levels = server_->FormatLevelsCfg(game_);
  std::string mission = server_->GetDescriptions().Format();
  qQuestServer* again = new qQuestServer();
  lwtest::LoadQuestText(again, game_, levels, mission);
  // Writing the reloaded quests must give the same text again, so a further save changes nothing.
  EXPECT_EQ(again->FormatLevelsCfg(game_), levels);
  EXPECT_EQ(again->GetDescriptions().Format(), mission);
  qQuestIface* q = again->GetQuest(2, 0, false, false);
  ASSERT_TRUE(q);
  EXPECT_STREQ(ToQuest(q)->GetStrParam(QSP_COMMENT), plat::Utf8ToCp1251("Открыть ворота").c_str());
  EXPECT_STREQ(q->GetMainInfo(false), "Go west; then | north\r\nand on");
  EXPECT_STREQ(q->GetChangeStateItem(QS_BEGUN, CSI_BIRTH), "Egg");
  // This second server is not known to the fixture, so the test destroys it itself.
  again->Destroy();
}

// ---- With the graph view ----

TEST_F(PropWnd, AClickRefillsTheHiddenWindowAndADoubleClickShowsIt) {
  Open(kTwoQuests);
  POINT b;
  ASSERT_TRUE(view_->GetBox(1, 1, &b));
  hl::MouseClick(view_->GetSafeHwnd(), b.x + 25, b.y + 20);
  hl::PumpMessages();
  EXPECT_EQ(Prop().GetQuest(), Quest(1, 1));
  // A single click changes the quest in the property window without opening it.
  EXPECT_FALSE(plat::IsWindowVisible(Hwnd()));
  // The edit made for the first quest goes into it when the next is chosen.
  Type(Prop().GetCommentEdit(), "Second");
  ASSERT_TRUE(view_->GetBox(1, 0, &b));
  hl::MouseDoubleClick(view_->GetSafeHwnd(), b.x + 25, b.y + 20);
  hl::PumpMessages();
  EXPECT_STREQ(Quest(1, 1)->GetStrParam(QSP_COMMENT), "Second");
  EXPECT_EQ(Prop().GetQuest(), Quest(1, 0));
  // The double click both stores the previous quest's edit and opens the window on the new quest.
  EXPECT_TRUE(plat::IsWindowVisible(Hwnd()));
  Click(P::ID_OK);
  EXPECT_FALSE(plat::IsWindowVisible(Hwnd()));
}

}  // namespace
