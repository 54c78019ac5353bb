// The unit property dialog on selected units, opened by Enter in tactic mode
// and answered by scripts: the stack list and its edits, the line clipboard
// between two units, and what OK writes to every selected unit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/registry.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/property_fixture.h"

namespace editortest {
namespace unit_property_test {

using plat::headless::Click;
using plat::headless::ClickListItem;
using plat::headless::PressKey;
using plat::headless::PumpMessages;
using plat::headless::SelectComboItem;
using plat::headless::SelectTab;
using plat::headless::TypeText;

// Control ids are unique only within one dialog: 1057, 1007 and 2001 come back further down as
// fields of the line and number editors. The window handle passed along with an id decides which
// control is meant, so a script must use the handle it was given.
constexpr int kTabs = 1101, kStackList = 1014;
constexpr int kCut = 1083, kCopy = 1084, kPaste = 1085, kDel = 1086, kIns = 1087, kDown = 1088, kUp = 1089,
              kCopyAll = 1092;
constexpr int kVidList = 1057, kSide = 1031, kDirection = 1032, kDirectionIndex = 1110;
constexpr int kX = 1064, kY = 1066, kZ = 1067, kCopyPosition = 1104, kPastePosition = 1103, kLastMouse = 1105;
constexpr int kAll = 1022, kItems = 1023, kNumbers = 1026, kTypeList = 1013, kNumberList = 1015;
constexpr int kAggressive = 1052, kCareful = 1054, kInherit = 1055;
constexpr int kRed = 1007, kAlpha = 1016, kScaleY = 1011, kName = 1058;
constexpr int kFilterCheck1 = 2001, kFilterText1 = 1071, kFilterCheck3 = 2003, kFilterText3 = 1073;

using Stack = std::vector<ACT>;

// Lines 0 ... 3: a move, the behaviour switches, a goto to line 2 and one
// to line 1.
const Stack kFixture = {ACT(ACT_MOVE, 120, -340, 0), ACT(ACT_SET_BEHAVE, 3, 7, 9), ACT(ACT_GOTO_STACK, 2, 0, 0),
                        ACT(ACT_GOTO_STACK, 1, 0, 0)};

// Copies the lines out in stack order, index 0 first, so the result can be compared after the
// dialog has closed and does not depend on the unit's list any more. An empty stack gives an empty
// vector.
Stack StackOf(const SPRITE& s, int i) {
  Stack lines;
  for (int j = 0; j < s.GetStack(i).Count(); ++j) lines.push_back(s.GetStack(i)[j]);
  return lines;
}

// The list is built in the order of the vector, so element n becomes line n, which is the number
// the goto lines aim at.
void SetStackOf(SPRITE& s, int i, const Stack& lines) {
  LIST<ACT> list;
  for (const ACT& a : lines) list.Add(a);
  s.SetStack(i, list);
}

std::string Lines(const Stack& lines) {
  std::string text;
  for (const ACT& a : lines)
    text += "(" + std::to_string(a.code) + "," + std::to_string(a.var1) + "," + std::to_string(a.var2) + "," +
            std::to_string(a.var3) + ")";
  return text;
}

// The row of a line in the stack list (the empty row for -1).
int RowOf(HWND dialog, int line) { return DLG_LIST(dialog, kStackList).GetCount() - 2 - line; }

// Reads the rows top to bottom, which for the stack list means the highest line first. LB_GETTEXT
// is given no buffer size, so a row must fit in 255 characters plus the terminator.
std::vector<std::string> RowTexts(HWND dialog, int id) {
  std::vector<std::string> rows;
  const DLG_LIST list(dialog, id);
  for (int i = 0; i < list.GetCount(); ++i) {
    char text[256] = {};
    list.Send(LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

// The lines of the selected rows of the stack list, top row first.
std::vector<int> SelectedLines(HWND dialog) {
  std::vector<int> lines;
  const DLG_LIST list(dialog, kStackList);
  // Rows are walked from the top, so line numbers come out in descending order. The empty row
  // carries -1 as its item data and is reported as -1 when it is selected.
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.IsSelected(i)) lines.push_back(int(list.GetItemData(i)));
  return lines;
}

void ClickLine(HWND dialog, int line, bool ctrl = false) {
  EXPECT_TRUE(ClickListItem(dialog, kStackList, RowOf(dialog, line), ctrl));
}

// A key pressed in the stack list (or another control).
void KeyIn(HWND dialog, int id, int vk, bool shift = false, bool ctrl = false) {
  // PressKey names no window, so the focus has to be on the control first. Pumping afterwards lets
  // the dialog handle the key before the script reads a result or sends the next input.
  plat::SetFocus(plat::GetDlgItem(dialog, id));
  PressKey(vk, shift, ctrl);
  PumpMessages();
}

// Finds a row by its item data, since the row of a given number depends on which filter the list
// is showing. The first match wins, and -1 means that no row carries the number.
int RowWithData(HWND dialog, int id, int data) {
  const std::vector<int> rows = ListData(dialog, id);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == data) return int(i);
  return -1;
}

bool Enabled(HWND dialog, int id) { return plat::IsWindowEnabled(plat::GetDlgItem(dialog, id)); }

// Adds unit placement to the shared property dialog fixture. The tests place units, select them,
// run a script inside the open dialog and check the units once it has closed.
class UnitPropertyTest : public PropertyTest {
 protected:
  // A failed placement is recorded with EXPECT and not ASSERT, because ASSERT cannot be used in a
  // function that returns a value. The null pointer is then still returned, and the test goes on
  // with it.
  SPRITE* PlaceUnit(const VECTOR3& at, int vid = VID_UNIT) {
    SPRITE* s = Place(vid, at);
    EXPECT_TRUE(s);
    return s;
  }
};

// Checks the display only and leaves by Cancel. Stacks 0 and 2 are filled and 1 and 3 left empty,
// so that both kinds of tab label appear.
TEST_F(UnitPropertyTest, TheStackListShowsTheLastLineFirstThenTheEmptyRow) {
  Started();
  SPRITE* unit = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SetStackOf(*unit, 0, kFixture);
  SetStackOf(*unit, 2, {ACT(ACT_PAUSE, 500, 0, 1)});
  Select({unit});
  std::vector<std::string> rows, tabs, stack2;
  std::vector<int> data;
  std::string caption;
  // What the script reads goes into locals captured by reference, because the controls are gone
  // once OpenProperties returns.
  OpenProperties([&](HWND dialog) {
    rows = RowTexts(dialog, kStackList);
    data = ListData(dialog, kStackList);
    caption = plat::GetWindowTextString(dialog);
    const DLG_TAB tab(dialog, kTabs);
    for (int i = 0; i < tab.GetCount(); ++i) {
      char text[16] = {};
      // TCM_GETITEMA fills only the parts named in the mask. It writes the label into the buffer
      // given here, and cchTextMax limits it to 16 bytes with the terminator.
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      tab.Send(TCM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      tabs.push_back(text);
      // The item data of a tab is its stack number, equal to the tab's position.
      EXPECT_EQ(tab.GetItemData(i), i);
    }
    // Changing the tab refills the same list control, so the rows of stack 0 had to be read before
    // this step.
    EXPECT_TRUE(SelectTab(dialog, kTabs, 2));
    stack2 = RowTexts(dialog, kStackList);
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(caption, "Unit Property for 'Unit'");
  EXPECT_EQ(rows, (std::vector<std::string>{"  3: ACT_GOTO_STACK         1     0     0",
                                            "  2: ACT_GOTO_STACK         2     0     0",
                                            "  1: ACT_SET_BEHAVE         1     1     9",
                                            "  0: ACT_MOVE             120  -340     0", ""}));
  EXPECT_EQ(data, (std::vector<int>{3, 2, 1, 0, -1}));
  // A tab whose stack has lines shows its number in brackets, and an empty stack leaves the label
  // blank. Here stacks 0 and 2 are the filled ones.
  EXPECT_EQ(tabs, (std::vector<std::string>{"(0)", "   ", "(2)", "   "}));
  EXPECT_EQ(stack2, (std::vector<std::string>{"  0: ACT_PAUSE            500     0     1", ""}));
}

TEST_F(UnitPropertyTest, StackEditsKeepTheJumpTargetsInStep) {
  struct Case {
    const char* name;
    std::function<void(HWND)> edit;
    Stack after;
    std::vector<int> selectedAfter;  // top row first
  } cases[] = {
      {"Del on line 1: the goto to 2 aims at 1, the goto to 1 stays",
       [](HWND d) {
         ClickLine(d, 1);
         EXPECT_TRUE(Click(d, kDel));
       },
       {kFixture[0], ACT(ACT_GOTO_STACK, 1, 0, 0), ACT(ACT_GOTO_STACK, 1, 0, 0)},
       {0}},
      {"the Delete key on lines 1 and 3",
       [](HWND d) {
         ClickLine(d, 1);
         ClickLine(d, 3, true);
         KeyIn(d, kStackList, VK_DELETE);
       },
       {kFixture[0], ACT(ACT_GOTO_STACK, 1, 0, 0)},
       {1}},
      {"two lines copied and pasted with the caret on line 0 become lines 1 and 2",
       [](HWND d) {
         // The paste goes in after the caret line, at index 1. Target 2 lies above that index and
         // grows by the two pasted lines to 4. Target 1 equals the index and stays, so it now
         // meets the first pasted line.
         ClickLine(d, 0);
         ClickLine(d, 1, true);
         EXPECT_TRUE(Click(d, kCopy));
         ClickLine(d, 0);
         EXPECT_TRUE(Click(d, kPaste));
         EXPECT_EQ(DLG_LIST(d, kStackList).Send(LB_GETCARETINDEX, 0, 0), RowOf(d, 0));
       },
       {kFixture[0], kFixture[0], kFixture[1], kFixture[1], ACT(ACT_GOTO_STACK, 4, 0, 0), ACT(ACT_GOTO_STACK, 1, 0, 0)},
       {2, 1}},
      {"cut by Shift+Delete, pasted by Ctrl+V on the empty row as line 0",
       [](HWND d) {
         ClickLine(d, 3);
         KeyIn(d, kStackList, VK_DELETE, true);
         ClickLine(d, -1);
         KeyIn(d, kStackList, 'V', false, true);
       },
       {ACT(ACT_GOTO_STACK, 1, 0, 0), kFixture[0], kFixture[1], ACT(ACT_GOTO_STACK, 3, 0, 0)},
       {0}},
      {"Ctrl+X and Ctrl+Insert, then Shift+Insert after line 2",
       [](HWND d) {
         ClickLine(d, 0);
         KeyIn(d, kStackList, 'X', false, true);
         ClickLine(d, 0);
         KeyIn(d, kStackList, VK_INSERT, false, true);
         ClickLine(d, 2);
         KeyIn(d, kStackList, VK_INSERT, true);
       },
       {kFixture[1], ACT(ACT_GOTO_STACK, 1, 0, 0), ACT(ACT_GOTO_STACK, 0, 0, 0), kFixture[1]},
       {3}},
      {"Cut on lines 0 and 2, then Ctrl+C and Paste on line 0",
       [](HWND d) {
         ClickLine(d, 0);
         ClickLine(d, 2, true);
         EXPECT_TRUE(Click(d, kCut));
         ClickLine(d, 0);
         KeyIn(d, kStackList, 'C', false, true);
         EXPECT_TRUE(Click(d, kPaste));
       },
       {kFixture[1], kFixture[1], ACT(ACT_GOTO_STACK, 0, 0, 0)},
       {1}},
      {"Shift+Down moves line 2 below line 1; the goto to 1 follows its line",
       [](HWND d) {
         ClickLine(d, 2);
         KeyIn(d, kStackList, VK_DOWN, true);
       },
       {kFixture[0], ACT(ACT_GOTO_STACK, 2, 0, 0), kFixture[1], ACT(ACT_GOTO_STACK, 2, 0, 0)},
       {1}},
      {"Up moves line 0 above line 1; the goto to 1 follows its line",
       [](HWND d) {
         ClickLine(d, 0);
         EXPECT_TRUE(Click(d, kUp));
       },
       {kFixture[1], kFixture[0], kFixture[2], ACT(ACT_GOTO_STACK, 0, 0, 0)},
       {1}},
      {"Shift+Up moves lines 1 and 2 together above line 3",
       [](HWND d) {
         ClickLine(d, 1);
         ClickLine(d, 2, true);
         KeyIn(d, kStackList, VK_UP, true);
       },
       {kFixture[0], ACT(ACT_GOTO_STACK, 1, 0, 0), kFixture[1], ACT(ACT_GOTO_STACK, 1, 0, 0)},
       {3, 2}},
      {"Down with line 0 selected and Up with line 3 selected change nothing",
       [](HWND d) {
         ClickLine(d, 0);
         EXPECT_FALSE(Enabled(d, kDown));
         KeyIn(d, kStackList, VK_DOWN, true);
         ClickLine(d, 3);
         EXPECT_FALSE(Enabled(d, kUp));
         KeyIn(d, kStackList, VK_UP, true);
       },
       kFixture,
       {3}},
      {"CopyAll pasted on the top row doubles the stack",
       [](HWND d) {
         EXPECT_TRUE(Click(d, kCopyAll));
         ClickLine(d, 3);
         EXPECT_TRUE(Click(d, kPaste));
       },
       {kFixture[0], kFixture[1], kFixture[2], kFixture[3], kFixture[0], kFixture[1], kFixture[2], kFixture[3]},
       {7, 6, 5, 4}},
  };
  Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line clipboard outlives a dialog, so without this reset a case could paste lines that an
    // earlier case had copied.
    ResetRememberedDialogState();
    SPRITE* unit = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
    SetStackOf(*unit, 0, kFixture);
    Select({unit});
    std::vector<int> selected;
    OpenProperties([&](HWND dialog) {
      c.edit(dialog);
      // The selection exists only while the dialog is open and must be read before OK closes it.
      selected = SelectedLines(dialog);
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_EQ(Lines(StackOf(*unit, 0)), Lines(c.after));
    EXPECT_EQ(selected, c.selectedAfter);
    // Removes the unit so that the next case places its own at the same spot with a fresh stack.
    unit->Delete();
  }
}

// Checks which state each button depends on. Cut and Copy need a selection, Paste needs lines on
// the clipboard, and Del can act on the caret line with no row selected.
TEST_F(UnitPropertyTest, CtrlASelectsEveryRowThenNoneAndTheButtonsFollowTheSelection) {
  Started();
  SPRITE* unit = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SetStackOf(*unit, 0, kFixture);
  Select({unit});
  OpenProperties([&](HWND dialog) {
    // Nothing selected, the caret on line 3, the clipboard empty.
    EXPECT_FALSE(Enabled(dialog, kCut));
    EXPECT_FALSE(Enabled(dialog, kCopy));
    EXPECT_FALSE(Enabled(dialog, kPaste));
    EXPECT_TRUE(Enabled(dialog, kIns));
    EXPECT_TRUE(Enabled(dialog, kDel));
    EXPECT_FALSE(Enabled(dialog, kDown));
    EXPECT_FALSE(Enabled(dialog, kUp));
    // Ctrl+A takes in the empty row too, hence the -1 in the result. With every row selected there
    // is nowhere to move the block, so both arrow buttons stay off while Copy is on.
    KeyIn(dialog, kStackList, 'A', false, true);
    EXPECT_EQ(SelectedLines(dialog), (std::vector<int>{3, 2, 1, 0, -1}));
    EXPECT_TRUE(Enabled(dialog, kCopy));
    EXPECT_FALSE(Enabled(dialog, kDown));
    EXPECT_FALSE(Enabled(dialog, kUp));
    // With every row already selected, the same key clears the selection.
    KeyIn(dialog, kStackList, 'A', false, true);
    EXPECT_TRUE(SelectedLines(dialog).empty());
    // The empty row: no line to delete, a place to insert at.
    ClickLine(dialog, -1);
    EXPECT_FALSE(Enabled(dialog, kDel));
    EXPECT_TRUE(Enabled(dialog, kIns));
    EXPECT_TRUE(Enabled(dialog, kUp));
    ClickLine(dialog, 1);
    EXPECT_TRUE(Click(dialog, kCopy));
    EXPECT_TRUE(Enabled(dialog, kPaste));
    EXPECT_TRUE(Enabled(dialog, kDown));
    EXPECT_TRUE(Enabled(dialog, kUp));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Lines(StackOf(*unit, 0)), Lines(kFixture));
}

// Each tab is edited in its own working stack: a change made on one tab must survive switching to
// another, and OK must write both.
TEST_F(UnitPropertyTest, LinesCopiedForOneUnitArePastedIntoAnotherAndTheTabsKeepTheirStacks) {
  Started();
  SPRITE* from = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* to = PlaceUnit(VECTOR3(300.0f, 100.0f, 0.0f));
  SetStackOf(*from, 1, kFixture);
  SetStackOf(*to, 3, {ACT(ACT_STOP, 1, 0, 0)});
  Select({from});
  OpenProperties([](HWND dialog) {
    EXPECT_TRUE(SelectTab(dialog, kTabs, 1));
    ClickLine(dialog, 0);
    ClickLine(dialog, 1, true);
    EXPECT_TRUE(Click(dialog, kCopy));
    // Cancel throws away the edits of the dialog but not the copied lines. The next dialog depends
    // on that.
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Lines(StackOf(*from, 1)), Lines(kFixture));
  Select({to});
  OpenProperties([](HWND dialog) {
    EXPECT_TRUE(Enabled(dialog, kPaste)) << "the clipboard outlives the dialog";
    EXPECT_TRUE(SelectTab(dialog, kTabs, 2));
    ClickLine(dialog, -1);
    EXPECT_TRUE(Click(dialog, kPaste));
    EXPECT_TRUE(SelectTab(dialog, kTabs, 3));
    ClickLine(dialog, 0);
    EXPECT_TRUE(Click(dialog, kPaste));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(Lines(StackOf(*to, 2)), Lines({kFixture[0], kFixture[1]}));
  EXPECT_EQ(Lines(StackOf(*to, 3)), Lines({ACT(ACT_STOP, 1, 0, 0), kFixture[0], kFixture[1]}));
  // Tabs that were never edited must be written back unchanged, here as empty stacks.
  EXPECT_TRUE(StackOf(*to, 0).empty());
  EXPECT_TRUE(StackOf(*to, 1).empty());
}

// The units start with different names because the dialog shows only the first one's. If OK wrote
// that field without an edit, the second unit would lose "m2".
TEST_F(UnitPropertyTest, NamesAreKeptUnlessTypedAndAChosenItemIsAppended) {
  Started();
  SPRITE* a = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = PlaceUnit(VECTOR3(300.0f, 100.0f, 0.0f));
  a->SetName("m1 Rifle");
  b->SetName("m2");
  Select({a, b});
  OpenProperties([](HWND dialog) {
    EXPECT_EQ(ControlText(dialog, kName), "m1 Rifle");
    // The field already shows 100, so typing it again touches another control without moving
    // either unit.
    EXPECT_TRUE(TypeText(dialog, kX, "100"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_STREQ(a->GetName().c_str(), "m1 Rifle");
  EXPECT_STREQ(b->GetName().c_str(), "m2");
  OpenProperties([](HWND dialog) {
    EXPECT_TRUE(TypeText(dialog, kName, "guard"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_STREQ(a->GetName().c_str(), "guard");
  EXPECT_STREQ(b->GetName().c_str(), "guard");
  // A typed key, then an item from the list: the item is appended.
  std::vector<std::string> offered;
  std::string shown;
  OpenProperties([&](HWND dialog) {
    EXPECT_TRUE(TypeText(dialog, kName, "m7"));
    // Item 1 is "Rifle". Choosing it does not replace the typed text as an ordinary combo box
    // would; it is added after a space, giving "m7 Rifle".
    EXPECT_TRUE(plat::headless::SelectComboItem(dialog, kName, 1));
    shown = ControlText(dialog, kName);
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(shown, "m7 Rifle");
  EXPECT_STREQ(a->GetName().c_str(), "m7 Rifle");
  EXPECT_STREQ(b->GetName().c_str(), "m7 Rifle");
}

// Runs the dialog three times: changed filters with Cancel, the same with OK, and a last time to
// see the stored filter loaded again.
TEST_F(UnitPropertyTest, TheFiltersOfferMatchingItemNamesAndReachTheRegistryOnlyByOk) {
  Started();
  SPRITE* unit = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  unit->SetName("m1");
  Select({unit});
  // Returns the names currently in the drop-down. Choosing item 0 also changes the name field, so
  // the dialogs that use this helper end with Cancel.
  auto offered = [](HWND dialog) {
    EXPECT_TRUE(plat::headless::SelectComboItem(dialog, kName, 0));  // drops the list down, refilled
    std::vector<std::string> names;
    const DLG_COMBO combo(dialog, kName);
    for (int i = 0; i < combo.GetCount(); ++i) {
      char text[64] = {};
      combo.Send(CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    return names;
  };
  std::vector<std::string> all, pist, pistOrMed;
  OpenProperties([&](HWND dialog) {
    all = offered(dialog);
    EXPECT_TRUE(Click(dialog, kFilterCheck1));
    EXPECT_TRUE(TypeText(dialog, kFilterText1, "Pist"));
    // "Pist" finds both "Pistol" and "PISTOL_CLIP", so case does not matter. The second filter
    // then adds "Medkit" through "kit": a name needs to match just one of the checked filters, and
    // the match may lie anywhere in it.
    pist = offered(dialog);
    EXPECT_TRUE(Click(dialog, kFilterCheck3));
    EXPECT_TRUE(TypeText(dialog, kFilterText3, "kit"));
    pistOrMed = offered(dialog);
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(all, (std::vector<std::string>{"Pistol", "Rifle", "PISTOL_CLIP", "Medkit", "Crate"}));
  EXPECT_EQ(pist, (std::vector<std::string>{"Pistol", "PISTOL_CLIP"}));
  EXPECT_EQ(pistOrMed, (std::vector<std::string>{"Pistol", "PISTOL_CLIP", "Medkit"}));
  // The default of -1 is neither of the two check states, so getting it back means that the value
  // was never stored.
  EXPECT_EQ(Store().GetInt("FilterBut1", -1), -1) << "Cancel writes no filter";
  EXPECT_STREQ(unit->GetName().c_str(), "m1");
  OpenProperties([&](HWND dialog) {
    // The canceled filter is not remembered between dialogs either: the box starts unchecked.
    EXPECT_FALSE(DLG_CHECK(dialog, kFilterCheck1).IsChecked());
    EXPECT_TRUE(Click(dialog, kFilterCheck1));
    EXPECT_TRUE(TypeText(dialog, kFilterText1, "Pist"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(Store().GetInt("FilterBut1", -1), 1);
  EXPECT_STREQ(Store().GetString("FilterName1", "").c_str(), "Pist");
  // OK stores the unused filters too. Reading 0 instead of -1, and an empty text instead of the
  // default "x", shows that the entries really exist.
  EXPECT_EQ(Store().GetInt("FilterBut2", -1), 0);
  EXPECT_STREQ(Store().GetString("FilterName3", "x").c_str(), "");
  std::vector<std::string> again;
  OpenProperties([&](HWND dialog) {
    EXPECT_TRUE(DLG_CHECK(dialog, kFilterCheck1).IsChecked());
    EXPECT_EQ(ControlText(dialog, kFilterText1), "Pist");
    again = offered(dialog);
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(again, pist);
}

// The typed value sets the first unit's position, and the difference to its old position is
// applied to the others, so the group keeps its shape. The flag decides whether coordinates inside
// the stacks move along.
TEST_F(UnitPropertyTest, APositionChangeMovesEverySelectedUnitByTheSameOffset) {
  for (bool shiftStacks : {false, true}) {
    SCOPED_TRACE(shiftStacks ? "with stack coordinates" : "without stack coordinates");
    MAP_EDIT& edit = Started();
    // The fraction matters: the field shows 100, but the offset is taken from the real 100.25.
    // Typing 200 gives 99.75 and not 100.
    SPRITE* a = PlaceUnit(VECTOR3(100.25f, 100.0f, 0.0f));
    SPRITE* b = PlaceUnit(VECTOR3(300.0f, 50.0f, 20.0f));
    // The move lines sit in different stacks of the two units, so the shift has to reach more than
    // stack 0.
    SetStackOf(*a, 0, {ACT(ACT_MOVE, 10, 20, 0)});
    SetStackOf(*b, 1, {ACT(ACT_MOVE, 30, 40, 5)});
    Select({a, b});
    edit.SetEditFlag(EDIT_SHIFT_STACKS, shiftStacks);
    OpenProperties([](HWND dialog) {
      EXPECT_EQ(ControlText(dialog, kX), "100");
      EXPECT_TRUE(TypeText(dialog, kX, "200"));
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_EQ(a->GetCoor().x, 200.0f);
    EXPECT_EQ(a->GetCoor().y, 100.0f);
    // 300 + 99.75 = 399.75. The second unit keeps its own y and z because those fields were not
    // changed.
    EXPECT_EQ(b->GetCoor().x, 399.75f);
    EXPECT_EQ(b->GetCoor().y, 50.0f);
    EXPECT_EQ(b->GetCoor().z, 20.0f);
    const int shift = shiftStacks ? 100 : 0;  // the offset 99.75, rounded in the line
    EXPECT_EQ(Lines(StackOf(*a, 0)), Lines({ACT(ACT_MOVE, 10 + shift, 20, 0)}));
    EXPECT_EQ(Lines(StackOf(*b, 1)), Lines({ACT(ACT_MOVE, 30 + shift, 40, 5)}));
    // Each pass starts its own editor and must close it before the next one calls Started again.
    Finish();
  }
}

// Each case cancels, so the next one begins again at 10, 20, 30. Numbers that cannot be read leave
// their fields as they were.
TEST_F(UnitPropertyTest, ThePositionButtonsAndAPastedCommaChangeOnlyTheFieldsRead) {
  struct Case {
    const char* name;
    const char* clipboard;
    bool byComma;  // typed into x instead of the Paste button
    const char* x;
    const char* y;
  } cases[] = {
      {"three numbers by the button", "120,340,7", false, "120", "340"},
      {"one number by the button", "55", false, "55", "20"},
      {"no number", "abc", false, "10", "20"},
      {"three numbers by a comma in x", "-5,6,7", true, "-5", "6"},
      {"one number by a comma in x", "77", true, "77", "20"},
  };
  Started();
  SPRITE* unit = PlaceUnit(VECTOR3(10.0f, 20.0f, 30.0f));
  Select({unit});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string x, y, z;
    OpenProperties([&](HWND dialog) {
      // The clipboard is filled inside the script because the call takes the dialog's window. This
      // is the system text clipboard, not the one that holds stack lines.
      STRING(c.clipboard).ToClipboard(dialog);
      // The comma works as a paste command inside the field. The "1" typed before it does not
      // survive: with "77" on the clipboard the field ends as 77.
      if (c.byComma)
        EXPECT_TRUE(TypeText(dialog, kX, "1,"));
      else
        EXPECT_TRUE(Click(dialog, kPastePosition));
      x = ControlText(dialog, kX);
      y = ControlText(dialog, kY);
      z = ControlText(dialog, kZ);
      EXPECT_TRUE(Click(dialog, IDCANCEL));
    });
    // Only x and y are taken, even from three numbers: "120,340,7" leaves z at 30.
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(z, "30");
  }
  // Copy puts the fields on the clipboard; LastMouse takes the pointer's x and y.
  STRING copied;
  std::string x, y;
  OpenProperties([&](HWND dialog) {
    // Changing z first shows that Copy reads the fields as they stand and not the unit, whose z is
    // still 30.
    EXPECT_TRUE(TypeText(dialog, kZ, "-4"));
    EXPECT_TRUE(Click(dialog, kCopyPosition));
    copied.FromClipboard(dialog);
    // The fractions are cut off, not rounded: 412.9 becomes 412. The pointer's z of 3 is not used
    // by this test's checks.
    MouseCursorSprite->SetCoor(VECTOR3(412.9f, 87.2f, 3.0f));
    EXPECT_TRUE(Click(dialog, kLastMouse));
    x = ControlText(dialog, kX);
    y = ControlText(dialog, kY);
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_STREQ(copied.c_str(), "10,20,-4");
  EXPECT_EQ(x, "412");
  EXPECT_EQ(y, "87");
}

// The two units differ in nearly every property, so a value written without having been changed
// would show up on the second one.
TEST_F(UnitPropertyTest, OkWritesOnlyTheChangedValuesToEverySelectedUnit) {
  MAP_EDIT& edit = Started();
  // With 8 directions and no offset one step is 256 / 8 = 32, which is how index 5 becomes the
  // value 160 further down.
  edit.GetVid(VID_UNIT)->NoDir = 8;
  edit.GetVid(VID_UNIT)->DirOffset = 0;
  SPRITE* a = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = PlaceUnit(VECTOR3(300.0f, 100.0f, 0.0f));
  // Each unit gets one low bit that the dialog shows as a switch and one higher bit that it does
  // not, to tell what is overwritten from what is kept.
  a->SetBehave(0x1 | 0x40);
  b->SetBehave(0x2 | 0x80);
  a->SetDirection(DIRECTION(32));
  b->SetDirection(DIRECTION(200));
  b->SetSide(4);
  b->SetGamma(GAMMA(0, 9, 9, 9));
  b->SetScale(VECTOR3(3.0f, 3.0f, 3.0f));
  SetStackOf(*b, 0, {ACT(ACT_STOP, 0, 0, 0)});
  Select({a, b});
  // Only the behaviour switches: the rest stays each unit's own.
  OpenProperties([](HWND dialog) {
    EXPECT_TRUE(DLG_CHECK(dialog, kAggressive).IsChecked());
    EXPECT_TRUE(Click(dialog, kCareful));
    EXPECT_TRUE(Click(dialog, kInherit));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(a->GetBehave(), 0x1 | 0x4 | 0x10000 | 0x40);
  // The switches are written as one group, taken from what the dialog showed for the first unit.
  // So the second unit gains 0x1 and loses its 0x2 besides receiving the two clicked ones, while
  // its 0x80 is not a switch and stays.
  EXPECT_EQ(b->GetBehave(), 0x1 | 0x4 | 0x10000 | 0x80) << "the switches as shown, the other bits its own";
  EXPECT_EQ(b->GetDirection().GetValue(), 200);
  EXPECT_EQ(b->GetSide(), 4);
  EXPECT_EQ(b->GetExGamma().GetR(), 9);
  EXPECT_EQ(b->GetScale().x, 3.0f);
  EXPECT_EQ(Lines(StackOf(*b, 0)), Lines({ACT(ACT_STOP, 0, 0, 0)}));
  EXPECT_EQ(b->GetVid()->Number, VID_UNIT);
  // Every other value.
  OpenProperties([](HWND dialog) {
    EXPECT_TRUE(TypeText(dialog, kSide, "6"));
    EXPECT_TRUE(TypeText(dialog, kRed, "-20"));
    EXPECT_TRUE(TypeText(dialog, kAlpha, "30"));
    EXPECT_TRUE(TypeText(dialog, kScaleY, "2.5"));
    EXPECT_TRUE(TypeText(dialog, kDirectionIndex, "5"));
    // The row is looked up by the number stored in it, so the script does not depend on the order
    // of the list.
    EXPECT_TRUE(SelectComboItem(dialog, kVidList, DLG_COMBO(dialog, kVidList).FindData(VID_UNIT_B)));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  for (SPRITE* s : {a, b}) {
    EXPECT_EQ(s->GetSide(), 6);
    EXPECT_EQ(s->GetExGamma().GetR(), -20);
    EXPECT_EQ(s->GetExGamma().GetA(), 30);
    // Gamma and scale are written as whole groups. Only red and alpha were typed, yet the second
    // unit's green goes from 9 to the shown 0, and its x scale from 3 to 1.
    EXPECT_EQ(s->GetExGamma().GetG(), 0);
    EXPECT_EQ(s->GetScale().y, 2.5f);
    EXPECT_EQ(s->GetScale().x, 1.0f);
    EXPECT_EQ(s->GetDirection().GetValue(), 160);
    EXPECT_EQ(s->GetVid()->Number, VID_UNIT_B);
  }
  EXPECT_EQ(Lines(StackOf(*b, 0)), Lines({ACT(ACT_STOP, 0, 0, 0)})) << "the stacks were not touched";
}

// Each field updates the other, so a change could bounce back and overwrite what was typed. The
// test checks that the typed value stands in both directions.
TEST_F(UnitPropertyTest, TheDirectionValueAndIndexFollowEachOther) {
  MAP_EDIT& edit = Started();
  edit.GetVid(VID_UNIT)->NoDir = 8;
  edit.GetVid(VID_UNIT)->DirOffset = 32;  // a whole step: the two fields must still settle
  SPRITE* unit = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  unit->SetDirection(DIRECTION(64));
  Select({unit});
  std::vector<std::string> seen;
  OpenProperties([&](HWND dialog) {
    seen.push_back(ControlText(dialog, kDirection) + "/" + ControlText(dialog, kDirectionIndex));
    EXPECT_TRUE(TypeText(dialog, kDirection, "100"));
    seen.push_back(ControlText(dialog, kDirection) + "/" + ControlText(dialog, kDirectionIndex));
    EXPECT_TRUE(TypeText(dialog, kDirectionIndex, "6"));
    seen.push_back(ControlText(dialog, kDirection) + "/" + ControlText(dialog, kDirectionIndex));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  // The first pair agrees with (64 + 32) / 32 = 3 and the second with (100 + 32) / 32, cut to 4;
  // the typed 100 is not snapped to a step. Typing index 6 gives 6 * 32 = 192 without the offset,
  // and the index remains 6 instead of being worked out again from 192.
  EXPECT_EQ(seen, (std::vector<std::string>{"64/3", "100/4", "192/6"}));
  EXPECT_EQ(unit->GetDirection().GetValue(), 192);
}

// The list edits are applied to each unit as differences: a deselected type is removed and a newly
// selected one appended. Numbers without a visible row are left where they are.
TEST_F(UnitPropertyTest, TheTypeListKeepsHiddenAndUnknownNumbers) {
  Started();
  SPRITE* a = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = PlaceUnit(VECTOR3(300.0f, 100.0f, 0.0f));
  for (int n : {int(VID_OBJECT_A), 999, int(VID_UNIT)}) a->AppendInt(n);
  for (int n : {int(VID_UNIT), int(VID_OBJECT_A), 42}) b->AppendInt(n);
  Select({a, b});
  std::vector<int> shown, selected;
  OpenProperties([&](HWND dialog) {
    const DLG_LIST types(dialog, kTypeList);
    // The opening selection comes from the first unit. Its 999 belongs to no type in the list, so
    // it has no row and does not appear here.
    for (int row = 0; row < types.GetCount(); ++row)
      if (types.IsSelected(row)) selected.push_back(int(types.GetItemData(row)));
    EXPECT_TRUE(Click(dialog, kItems));
    shown = ListData(dialog, kTypeList);
    // A click toggles the row without clearing the others. This one deselects the type that was
    // selected, and the next one selects a new type.
    EXPECT_TRUE(ClickListItem(dialog, kTypeList, RowWithData(dialog, kTypeList, VID_OBJECT_A)));
    EXPECT_TRUE(ClickListItem(dialog, kTypeList, RowWithData(dialog, kTypeList, VID_OBJECT_B)));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(selected, (std::vector<int>{VID_OBJECT_A, VID_UNIT}));
  EXPECT_EQ(shown, (std::vector<int>{VID_OBJECT_A, VID_OBJECT_B}));
  auto numbers = [](SPRITE* s) {
    std::vector<int> n;
    for (int i = 0; i < s->GetIntCount(); ++i) n.push_back(s->GetIntAt(i));
    return n;
  };
  // VID_UNIT was hidden by the item filter and 999 never had a row, so both survive in their old
  // order. The second unit likewise keeps its 42.
  EXPECT_EQ(numbers(a), (std::vector<int>{999, VID_UNIT, VID_OBJECT_B}));
  EXPECT_EQ(numbers(b), (std::vector<int>{VID_UNIT, 42, VID_OBJECT_B}));
  // Unchanged in the list: every unit keeps its own numbers.
  b->AppendInt(7);
  OpenProperties([](HWND dialog) {
    // Changing the filter alters only the view and does not count as an edit, so OK must not give
    // the second unit the first one's numbers.
    EXPECT_TRUE(Click(dialog, kAll));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(numbers(b), (std::vector<int>{VID_UNIT, 42, VID_OBJECT_B, 7}));
}

// One edit from each group of controls is made before Cancel, so a control that wrote to the units
// at once would be caught.
TEST_F(UnitPropertyTest, CancelLeavesEverySelectedUnitAsItWas) {
  Started();
  SPRITE* a = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = PlaceUnit(VECTOR3(300.0f, 100.0f, 0.0f));
  SetStackOf(*a, 0, kFixture);
  a->SetName("m1");
  a->AppendInt(5);
  b->SetBehave(0x2);
  Select({a, b});
  OpenProperties([](HWND dialog) {
    ClickLine(dialog, 1);
    EXPECT_TRUE(Click(dialog, kDel));
    EXPECT_TRUE(TypeText(dialog, kName, "other"));
    EXPECT_TRUE(TypeText(dialog, kX, "500"));
    EXPECT_TRUE(TypeText(dialog, kSide, "3"));
    EXPECT_TRUE(TypeText(dialog, kRed, "100"));
    EXPECT_TRUE(Click(dialog, kAggressive));
    EXPECT_TRUE(Click(dialog, kNumbers));
    // The first unit's single number is the target of this key; the count of 1 checked below shows
    // that the unit itself was not touched.
    KeyIn(dialog, kNumberList, VK_DELETE);
    EXPECT_TRUE(SelectComboItem(dialog, kVidList, DLG_COMBO(dialog, kVidList).FindData(VID_UNIT_B)));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Lines(StackOf(*a, 0)), Lines(kFixture));
  EXPECT_STREQ(a->GetName().c_str(), "m1");
  EXPECT_EQ(a->GetCoor().x, 100.0f);
  EXPECT_EQ(b->GetCoor().x, 300.0f);
  EXPECT_EQ(a->GetSide(), 0);
  EXPECT_EQ(a->GetExGamma().GetR(), 0);
  EXPECT_EQ(a->GetBehave(), 0);
  EXPECT_EQ(b->GetBehave(), 0x2);
  EXPECT_EQ(a->GetIntCount(), 1);
  EXPECT_EQ(a->GetVid()->Number, VID_UNIT);
  EXPECT_EQ(b->GetVid()->Number, VID_UNIT);
}

// The second selected sprite is a plain unit in each case, so the caption proves that the first
// one chooses the dialog and its title.
TEST_F(UnitPropertyTest, EnterOpensTheDialogOfTheFirstSelectedSpriteInBothEditions) {
  struct Case {
    int vid;
    const char* templateName;
    const char* caption;
  } cases[] = {
      {VID_UNIT_B, "UNIT_PROPERTY", "Unit Property for 'Unit:Heavy'"},
      {VID_TEXT, "TEXT_PROPERTY", "Text Propperty"},
  };
  for (Edition edition : {Edition::First, Edition::Later})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(edition == Edition::First ? "first " : "later ") + c.templateName);
      Started(edition);
      SPRITE* first = PlaceUnit(VECTOR3(10.0f, 10.0f, 0.0f), c.vid);
      Select({first, PlaceUnit(VECTOR3(90.0f, 10.0f, 0.0f))});
      std::string caption;
      OpenProperties([&](HWND dialog) {
        caption = plat::GetWindowTextString(dialog);
        EXPECT_TRUE(Click(dialog, IDCANCEL));
      });
      EXPECT_EQ(caption, c.caption);
      // Opened with an empty selection, the dialog ends at once with 0.
      Edit().GetSelection().Clear();
      // The template is named directly, as an empty selection has no first sprite to choose it by.
      // No script is queued because the dialog must not stay open.
      EXPECT_EQ(Open(c.templateName), 0);
      Finish();
    }
}

// ---- Lines and numbers through the line editors opened over the dialog ----

constexpr int kLineCode = 1057, kLineVar1 = 1007, kLineVar2 = 1008, kLineVar3 = 1009, kLineCopyFlag = 2001;
// The same id as the line editor's first variable and the property dialog's red field, so it is
// only meaningful with the number editor's handle.
constexpr int kNumberEdit = 1007;

// The line editor's answer: the fields typed (null: left), the copy flag
// clicked, then OK or Cancel.
plat::headless::DialogScript LineEditor(int code, const char* var1, const char* var2, const char* var3,
                                        bool copyFlag = false, int button = IDOK) {
  // The script runs long after this function has returned, so it captures by value. The texts are
  // captured as pointers and must stay alive until then, as string literals do.
  return [=](HWND editor) {
    // A negative code leaves the editor's code as it opened.
    if (code >= 0) {
      const int row = DLG_COMBO(editor, kLineCode).FindData(code);
      EXPECT_GE(row, 0) << code;
      EXPECT_TRUE(SelectComboItem(editor, kLineCode, row));
    }
    const std::pair<int, const char*> fields[] = {{kLineVar1, var1}, {kLineVar2, var2}, {kLineVar3, var3}};
    for (const auto& [id, text] : fields) {
      if (text) {
        EXPECT_TRUE(TypeText(editor, id, text)) << id;
      }
    }
    if (copyFlag) {
      EXPECT_TRUE(Click(editor, kLineCopyFlag));
    }
    // The editor has no Cancel button: Escape cancels it.
    if (button == IDCANCEL)
      PressKey(VK_ESCAPE);
    else
      EXPECT_TRUE(Click(editor, button));
  };
}

// Two scripts are queued per case, one for the property dialog and one for the line editor that
// its edit opens. An empty editorShows means that the opening values are not checked.
TEST_F(UnitPropertyTest, LinesAreInsertedAndEditedThroughTheLineEditor) {
  const Stack builds = {ACT(ACT_BUILD_UNIT, 23, 0, 0), ACT(ACT_MOVE, 5, 6, 7), ACT(ACT_BUILD_UNIT, 27, 5, 5)};
  struct Case {
    const char* name;
    Stack before;
    std::function<void(HWND)> edit;
    plat::headless::DialogScript editor;
    std::vector<std::string> editorShows;  // var1, var2, var3 as the editor opened
    Stack after;
  } cases[] = {
      {"Ins on the empty row inserts line 0; the gotos beyond follow",
       kFixture,
       [](HWND d) {
         // The new line gets index 0, so both targets lie above it: 2 becomes 3 and 1 becomes 2.
         ClickLine(d, -1);
         EXPECT_TRUE(Click(d, kIns));
       },
       LineEditor(ACT_STOP, "1", "0", "0"),
       {},
       {ACT(ACT_STOP, 1, 0, 0), kFixture[0], kFixture[1], ACT(ACT_GOTO_STACK, 3, 0, 0), ACT(ACT_GOTO_STACK, 2, 0, 0)}},
      {"the Insert key on line 1 starts from line 1 and inserts after it",
       kFixture,
       [](HWND d) {
         ClickLine(d, 1);
         KeyIn(d, kStackList, VK_INSERT);
       },
       LineEditor(-1, nullptr, nullptr, "4"),
       {"1", "1", "9"},
       {kFixture[0], kFixture[1], ACT(ACT_SET_BEHAVE, 3, 7, 4), kFixture[2], kFixture[3]}},
      {"Space and OK change line 0 and no other line",
       kFixture,
       [](HWND d) {
         // An edit in place changes no line numbers, so the gotos keep their targets.
         ClickLine(d, 0);
         KeyIn(d, kStackList, VK_SPACE);
       },
       LineEditor(-1, "200", nullptr, nullptr),
       {"120", "-340", "0"},
       {ACT(ACT_MOVE, 200, -340, 0), kFixture[1], kFixture[2], kFixture[3]}},
      {"a double click and Cancel change nothing",
       kFixture,
       [](HWND d) { EXPECT_TRUE(plat::headless::DoubleClickListItem(d, kStackList, RowOf(d, 2))); },
       LineEditor(ACT_STOP, "9", "9", "9", false, IDCANCEL),
       {"2", "0", "0"},
       kFixture},
      {"the copy flag gives every build line the new var2 and var3",
       builds,
       [](HWND d) { EXPECT_TRUE(plat::headless::DoubleClickListItem(d, kStackList, RowOf(d, 0))); },
       LineEditor(-1, nullptr, "-40", "-30", true),
       {"23", "0", "0"},
       {ACT(ACT_BUILD_UNIT, 23, -40, -30), builds[1], ACT(ACT_BUILD_UNIT, 27, -40, -30)}},
      {"without the copy flag only the edited build line changes",
       builds,
       [](HWND d) { EXPECT_TRUE(plat::headless::DoubleClickListItem(d, kStackList, RowOf(d, 0))); },
       LineEditor(-1, nullptr, "-40", "-30"),
       {"23", "0", "0"},
       {ACT(ACT_BUILD_UNIT, 23, -40, -30), builds[1], builds[2]}},
  };
  Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SPRITE* unit = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
    SetStackOf(*unit, 0, c.before);
    Select({unit});
    std::vector<std::string> shown;
    // Scripts are used in the order in which the dialogs open. Both are queued before the command,
    // because it returns only after the property dialog has closed.
    Answer([&](HWND dialog) {
      c.edit(dialog);
      // This click is reached after the line editor has closed, so OK writes the stack with the
      // editor's answer already in it.
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    Answer([&](HWND editor) {
      if (!c.editorShows.empty())
        shown = {ControlText(editor, kLineVar1), ControlText(editor, kLineVar2), ControlText(editor, kLineVar3)};
      c.editor(editor);
    });
    EXPECT_TRUE(OpenByCommand(CMD_PROPERTIES));
    EXPECT_EQ(shown, c.editorShows);
    EXPECT_EQ(Lines(StackOf(*unit, 0)), Lines(c.after));
    unit->Delete();
  }
}

// Unlike the type list, the number list is written as a whole, so the units start with different
// numbers to show that the second one's are replaced.
TEST_F(UnitPropertyTest, TheNumberListTakesNewEditedAndDeletedNumbers) {
  Started();
  SPRITE* a = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = PlaceUnit(VECTOR3(300.0f, 100.0f, 0.0f));
  for (int n : {5, 77, 9}) a->AppendInt(n);
  b->AppendInt(1000);
  Select({a, b});
  std::vector<std::string> before, after;
  std::string editorShows;
  Answer([&](HWND dialog) {
    EXPECT_TRUE(Click(dialog, kNumbers));
    // The type list and the number list take turns: choosing one kind of view hides the other.
    EXPECT_FALSE(plat::IsWindowVisible(plat::GetDlgItem(dialog, kTypeList)));
    EXPECT_TRUE(plat::IsWindowVisible(plat::GetDlgItem(dialog, kNumberList)));
    before = RowTexts(dialog, kNumberList);
    KeyIn(dialog, kNumberList, VK_INSERT);  // a new number
    // The new number was added at the end, giving 5, 77, 9, -12. So row 0 is still the 5 here and
    // row 2 below is still the 9.
    EXPECT_TRUE(ClickListItem(dialog, kNumberList, 0));
    KeyIn(dialog, kNumberList, VK_SPACE);  // 5 edited in its place
    EXPECT_TRUE(ClickListItem(dialog, kNumberList, 2));
    KeyIn(dialog, kNumberList, VK_DELETE);  // 9 goes
    after = RowTexts(dialog, kNumberList);
    EXPECT_EQ(ListData(dialog, kNumberList), (std::vector<int>{6, 77, -12}));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  // The first editor belongs to the Insert key and starts at 0, as there is no number to begin
  // from. The next script answers the one opened by Space, which starts with the selected 5.
  Answer([](HWND editor) {
    EXPECT_EQ(ControlText(editor, kNumberEdit), "0");
    EXPECT_TRUE(TypeText(editor, kNumberEdit, "-12"));
    EXPECT_TRUE(Click(editor, IDOK));
  });
  Answer([&](HWND editor) {
    editorShows = ControlText(editor, kNumberEdit);
    EXPECT_TRUE(TypeText(editor, kNumberEdit, "6"));
    EXPECT_TRUE(Click(editor, IDOK));
  });
  EXPECT_TRUE(OpenByCommand(CMD_PROPERTIES));
  EXPECT_EQ(before, (std::vector<std::string>{"5", "77", "9"}));
  EXPECT_EQ(editorShows, "5");
  EXPECT_EQ(after, (std::vector<std::string>{"6", "77", "-12"}));
  // Both units end with the same list. The second unit's 1000 is gone, since its old numbers are
  // not merged in.
  for (SPRITE* s : {a, b}) {
    std::vector<int> numbers;
    for (int i = 0; i < s->GetIntCount(); ++i) numbers.push_back(s->GetIntAt(i));
    EXPECT_EQ(numbers, (std::vector<int>{6, 77, -12}));
  }
}

// With no numbers there would be no row to click, so the list shows a prompt in their place. It
// must act as "new number" and disappear once a number has been entered.
TEST_F(UnitPropertyTest, AnEmptyNumberListOffersARowForTheFirstNumber) {
  Started();
  SPRITE* unit = PlaceUnit(VECTOR3(100.0f, 100.0f, 0.0f));
  Select({unit});
  std::vector<std::string> before, after;
  Answer([&](HWND dialog) {
    EXPECT_TRUE(Click(dialog, kNumbers));
    before = RowTexts(dialog, kNumberList);
    EXPECT_TRUE(plat::headless::DoubleClickListItem(dialog, kNumberList, 0));
    after = RowTexts(dialog, kNumberList);
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  Answer([](HWND editor) {
    EXPECT_EQ(ControlText(editor, kNumberEdit), "0") << "the row holds no number";
    EXPECT_TRUE(TypeText(editor, kNumberEdit, "31"));
    EXPECT_TRUE(Click(editor, IDOK));
  });
  EXPECT_TRUE(OpenByCommand(CMD_PROPERTIES));
  EXPECT_EQ(before, (std::vector<std::string>{"Enter new number"}));
  EXPECT_EQ(after, (std::vector<std::string>{"31"}));
  // ASSERT stops the test here if the number is missing, because the next line reads element 0.
  ASSERT_EQ(unit->GetIntCount(), 1);
  EXPECT_EQ(unit->GetIntAt(0), 31);
}

}  // namespace unit_property_test
}  // namespace editortest
