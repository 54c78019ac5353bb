// Menus from the resource script, accelerators and their greyed commands.
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::Commands;
using wintest::WinTest;

namespace {

// Loads a menu, an accelerator table and strings from script text and checks how key presses and
// menu choices become WM_COMMAND messages. MenuTest attaches the menu to main_ and keeps the table
// in accel_. The key tests queue presses with PressKey, and PumpMessages(main_, accel_) then
// translates them; Commands(Log(), main_) lists what arrived. The menu and the table are tied
// together by command ids: a greyed menu item also silences its key. The log keeps growing during
// a test, so it is cleared between phases.
const char* kMenuScript = R"(
menu APPMENU
  popup "&File"
    item 40001 "&Open\tF3"
    item 40002 "&Save\tF2"
    separator
    item 40004 "E&xit\tAlt-F4"
  end
  popup "&Edit"
    item 41132 "Find next\tF3" grayed
    item 40014 "&Fill\tf"
  end
  item 0 "|" grayed
  item 40083 "Unit Name"
end
accelerators APPACCEL
  "+" 40062
  VK_F3 40001
  VK_F3 41132
  VK_F2 40075 shift
  VK_F2 40002
  A 41117 ctrl
  F 40014
end
strings
  40001 "'F3' - Load new map file"
  40002 "'F2' - Сохранение текущей карты"
end
)";

class MenuTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(ParseResourceScript(kMenuScript, "menu.rc", &set, &error)) << error;
    SetResources(nullptr, std::move(set));
    main_ = MakeWindow();
    menu_ = LoadMenu(nullptr, "APPMENU");
    ASSERT_TRUE(menu_);
    SetMenu(main_, menu_);
    // The script calls the table APPACCEL; resource names are found without regard to case.
    accel_ = LoadAccelerators(nullptr, "appaccel");
    ASSERT_TRUE(accel_);
  }
  // Gives the ids in order of arrival, repeats included, and drops the notification codes.
  std::vector<int> CommandIds() {
    std::vector<int> out;
    for (auto [id, code] : Commands(Log(), main_)) out.push_back(id);
    return out;
  }
  HWND main_ = nullptr;
  HMENU menu_ = nullptr;
  HACCEL accel_ = nullptr;
};

TEST_F(MenuTest, TheScriptBuildsTheMenuBar) {
  // The bar counts top-level entries only: two popups, the greyed "|" and "Unit Name". A separator
  // counts as an item too, which makes four in the File popup.
  EXPECT_EQ(GetMenuItemCount(menu_), 4);
  HMENU file = GetSubMenu(menu_, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 1), 40002u);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  char buf[64];
  // A lookup by command also searches the popups, so an item inside File is found from the bar's
  // handle.
  GetMenuString(menu_, 40001, buf, sizeof(buf), MF_BYCOMMAND);
  EXPECT_STREQ(buf, "&Open\tF3");
  EXPECT_EQ(GetMenuState(menu_, 41132, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  // The menu bar takes its height from the client area.
  RECT c;
  GetClientRect(main_, &c);
  EXPECT_EQ(c.bottom, 480 - 8 - 19 - 20);
  // Item 3 by position carries the mode text; the editor changes it.
  MENUITEMINFOA mi;
  // The mask limits the change to the text, so the item keeps its id and state.
  mi.fMask = MIIM_STRING;
  mi.dwTypeData = const_cast<char*>("Tactic mode");
  ASSERT_TRUE(SetMenuItemInfo(menu_, 3, true, &mi));
  GetMenuString(menu_, 3, buf, sizeof(buf), MF_BYPOSITION);
  EXPECT_STREQ(buf, "Tactic mode");
  // CheckMenuItem returns the state before the call, so the second call reports the check mark
  // that the first one set.
  EXPECT_EQ(CheckMenuItem(menu_, 40014, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu_, 40014, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  // No item has this id, which is reported as -1.
  EXPECT_EQ(EnableMenuItem(menu_, 55555, MF_BYCOMMAND | MF_GRAYED), -1);
}

// F3 is listed for 40001 and then 41132, and the earlier entry is used. Modifiers must match, so
// Shift+F2 gives 40075 and plain F2 gives 40002. Ids such as 40075 and 41117 stand in no menu, so
// there is no item to grey them and their keys still work.
TEST_F(MenuTest, TheFirstMatchingAcceleratorWinsAndAGreyedItemsKeyDoesNothing) {
  headless::PressKey(VK_F3);
  headless::PressKey(VK_F2, true);
  headless::PressKey(VK_F2);
  headless::PressKey('A', false, true);
  headless::PumpMessages(main_, accel_);
  EXPECT_EQ(CommandIds(), (std::vector<int>{40001, 40075, 40002, 41117}));
  // The notification code of an accelerator's command is 1.
  for (auto [id, code] : Commands(Log(), main_)) EXPECT_EQ(code, 1);
  Log().clear();
  EnableMenuItem(menu_, 40001, MF_BYCOMMAND | MF_GRAYED);
  headless::PressKey(VK_F3);
  headless::PumpMessages(main_, accel_);
  EXPECT_TRUE(CommandIds().empty());
  // The key was taken by the accelerator all the same.
  EXPECT_EQ(Count(main_, WM_KEYDOWN), 0u);
  // Enabling the item brings its key back, so the state is looked up at each key press and not
  // when the table is loaded.
  EnableMenuItem(menu_, 40001, MF_BYCOMMAND | MF_ENABLED);
  Log().clear();
  headless::PressKey(VK_F3);
  headless::PumpMessages(main_, accel_);
  EXPECT_EQ(CommandIds(), (std::vector<int>{40001}));
}

TEST_F(MenuTest, TheMenuIsAskedBeforeAnAcceleratorAndMayGreyTheCommandThen) {
  // 40014 starts out enabled and is greyed only when WM_INITMENUPOPUP arrives. The command is
  // still suppressed, so the menu's state must be read after that message, not before.
  Hook() = [this](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_INITMENUPOPUP) EnableMenuItem(menu_, 40014, MF_BYCOMMAND | MF_GRAYED);
    return false;
  };
  headless::PressKey('F');
  headless::PumpMessages(main_, accel_);
  EXPECT_EQ(Count(main_, WM_INITMENU), 1u);
  EXPECT_TRUE(CommandIds().empty());
}

TEST_F(MenuTest, CharacterAcceleratorsMatchTypedCharacters) {
  // The "+" entry names a character, not a virtual key, so it matches the WM_CHAR that the key
  // press produces.
  headless::PressKey(VK_OEM_PLUS, true);  // Shift+= types '+'
  headless::PumpMessages(main_, accel_);
  EXPECT_EQ(CommandIds(), (std::vector<int>{40062}));
}

TEST_F(MenuTest, ChoosingAMenuItemPostsItsCommandUnlessGreyed) {
  EXPECT_TRUE(headless::ChooseMenuItem(main_, 40002));
  EXPECT_FALSE(headless::ChooseMenuItem(main_, 41132));
  headless::PumpMessages();
  // The command is posted, so it shows up only after pumping. Its code is 0, where an
  // accelerator's is 1.
  EXPECT_EQ(Commands(Log(), main_), (std::vector<std::pair<int, int>>{{40002, 0}}));
  EXPECT_GE(Count(main_, WM_INITMENUPOPUP), 1u);
}

TEST_F(MenuTest, StringTableTextsAreCodePageBytes) {
  char buf[256];
  EXPECT_EQ(LoadString(nullptr, 40001, buf, sizeof(buf)), 24);
  EXPECT_STREQ(buf, "'F3' - Load new map file");
  int n = LoadString(nullptr, 40002, buf, sizeof(buf));
  // The count leaves out the terminator: 7 characters up to the first Cyrillic letter, then 24 of
  // one byte each. That also puts the first Cyrillic letter at index 7.
  EXPECT_EQ(n, 31);
  EXPECT_EQ(static_cast<unsigned char>(buf[7]), 0xD1);  // 'С' in code page 1251
  EXPECT_EQ(LoadString(nullptr, 99, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "");
  // A buffer of 5 has room for 4 characters and the terminator, so the text is cut and the
  // shortened length returned.
  EXPECT_EQ(LoadString(nullptr, 40001, buf, 5), 4);
  EXPECT_STREQ(buf, "'F3'");
}

TEST_F(MenuTest, DestroyedMenusAndTablesAreStaleHandles) {
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 7, "x");
  ASSERT_TRUE(IsMenu(popup));
  DestroyMenu(popup);
  EXPECT_FALSE(IsMenu(popup));
  EXPECT_EQ(GetMenuItemCount(popup), -1);
  ACCEL a;
  a.fVirt = FVIRTKEY;
  a.key = VK_F9;
  a.cmd = 9;
  HACCEL t = CreateAcceleratorTable(&a, 1);
  // With no destination, the call returns the number of entries in the table.
  EXPECT_EQ(CopyAcceleratorTable(t, nullptr, 0), 1);
  DestroyAcceleratorTable(t);
  MSG m;
  m.message = WM_KEYDOWN;
  m.wParam = VK_F9;
  // The message would match the table's only entry, but the table is destroyed, so nothing is
  // translated.
  EXPECT_EQ(TranslateAccelerator(main_, t, &m), 0);
}

}  // namespace
