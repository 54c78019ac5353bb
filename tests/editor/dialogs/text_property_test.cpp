// The text property dialog on selected text sprites, opened by Enter in
// tactic mode and answered by scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/vid.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/stext.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/property_fixture.h"

namespace editortest {
namespace text_property_test {

using plat::headless::Click;
using plat::headless::SelectComboItem;
using plat::headless::TypeText;

// These are control ids handed to the dialog helpers, so they must agree with the ids in the
// dialog's template.
constexpr int kText = 1013, kHorizontal = 1057, kVertical = 1058, kFullString = 2001, kClearStack = 1098;
constexpr int kVidList = 1059, kName = 1109, kSide = 1031, kIndex = 1032, kDirectionValue = 1065;
constexpr int kX = 1064, kY = 1066, kZ = 1067, kRed = 1007, kScaleX = 1010;
// The source radios in the order of their values 0x00 ... 0x60.
constexpr int kSources[] = {1097, 1092, 1093, 1094, 1095, 1096, 1099};

// Adds a way to place a text sprite with a chosen behave word and source, and a way to read which
// source radios are checked.
class TextPropertyTest : public PropertyTest {
 protected:
  // Fails the test and returns null when the placed sprite is not an STEXT. The behave word is set
  // before the source is handed over.
  STEXT* PlaceText(const VECTOR3& at, const char* text, int behave = 0) {
    auto* s = dynamic_cast<STEXT*>(Place(VID_TEXT, at));
    EXPECT_TRUE(s);
    if (!s) return nullptr;
    s->SetBehave(behave);
    STRING source(text);
    // The argument wraps the address of the local string, so both have to stay alive until Action
    // returns.
    const ACTION_ARG lent(&source);
    s->Action(STEXT::ACT_SET_SOURCE, lent.Handle(), 0, 0);
    return s;
  }
  // Returns a list instead of one id, so that no checked radio, or several at once, shows up as a
  // mismatch.
  static std::vector<int> CheckedSources(HWND dialog) {
    std::vector<int> checked;
    for (int id : kSources)
      if (DLG_CHECK(dialog, id).IsChecked()) checked.push_back(id);
    return checked;
  }
};

TEST_F(TextPropertyTest, TheWordsAlignmentSourceAndFullStringAreShownAndSetByTheControls) {
  // In the behave word 0x1 is centre, 0x2 right, 0x4 bottom, 0x8 vertical centre, 0x70 the source
  // and 0x200 the full string. The first case starts at 0x26; choosing centre swaps 0x2 for 0x1
  // and choosing top drops 0x4, which leaves 0x21.
  struct Case {
    const char* name;
    int behave;
    const char* horizontal;  // shown at opening
    const char* vertical;
    int checkedSource;  // -1: none
    // The first two are combo rows: horizontally 0 is left, 1 centre and 2 right, and vertically 0
    // is top. The third is a radio's control id.
    int chooseHorizontal, chooseVertical, clickSource;  // -1: left as shown
    bool toggleFullString;
    // The word expected after OK. It can differ from the starting one even with no control
    // touched: in the last case 0x47 becomes 0x45, because centre is what the combo shows and the
    // right bit is dropped.
    int after;
  } cases[] = {
      {"right, bottom, file name; then centre and top", 0x2 | 0x4 | 0x20, "Right", "Bottom", 1093, 1, 0, -1, false,
       0x1 | 0x20},
      {"centred both ways, full string; untouched", 0x1 | 0x8 | 0x200 | 0x10, "Center", "Center", 1092, -1, -1, -1,
       false, 0x1 | 0x8 | 0x200 | 0x10},
      {"left and top, text; to script variable, full string, right", 0, "Left", "Top", 1097, 2, -1, 1094, true,
       0x2 | 0x30 | 0x200},
      {"a source above the last radio checks none; a radio sets it at once", 0x70 | 0x100, "Left", "Top", -1, -1, -1,
       1099, false, 0x60 | 0x100},
      {"centre wins over right in the word, bottom over nothing", 0x1 | 0x2 | 0x4 | 0x40, "Center", "Bottom", 1095, -1,
       -1, -1, false, 0x1 | 0x4 | 0x40},
  };
  Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STEXT* text = PlaceText(VECTOR3(100.0f, 100.0f, 0.0f), "Hello", c.behave);
    Select({text});
    std::string horizontal, vertical;
    std::vector<int> checked;
    OpenProperties([&](HWND dialog) {
      // Read before any control is changed, so these hold what the dialog showed at opening.
      horizontal = DLG_COMBO(dialog, kHorizontal).GetCurText().c_str();
      vertical = DLG_COMBO(dialog, kVertical).GetCurText().c_str();
      checked = CheckedSources(dialog);
      EXPECT_EQ(DLG_CHECK(dialog, kFullString).IsChecked(), (c.behave & 0x200) != 0);
      if (c.chooseHorizontal >= 0) {
        EXPECT_TRUE(SelectComboItem(dialog, kHorizontal, c.chooseHorizontal));
      }
      if (c.chooseVertical >= 0) {
        EXPECT_TRUE(SelectComboItem(dialog, kVertical, c.chooseVertical));
      }
      if (c.clickSource >= 0) {
        EXPECT_TRUE(Click(dialog, c.clickSource));
      }
      if (c.toggleFullString) {
        EXPECT_TRUE(Click(dialog, kFullString));
      }
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_EQ(horizontal, c.horizontal);
    EXPECT_EQ(vertical, c.vertical);
    // The fourth case has source 0x70, one step past the last radio's 0x60, so the expected list
    // is empty.
    EXPECT_EQ(checked, c.checkedSource < 0 ? std::vector<int>{} : std::vector<int>{c.checkedSource});
    EXPECT_EQ(text->GetBehave(), c.after);
    text->Delete();
  }
}

// One sprite goes through all the rounds, so each choice must replace the previous source and not
// be merged into it: after 0x18 the next round has to give 0x28, where merging would give 0x38.
// The 0x8 alignment bit must survive throughout.
TEST_F(TextPropertyTest, EachSourceRadioGivesItsValue) {
  Started();
  STEXT* text = PlaceText(VECTOR3(100.0f, 100.0f, 0.0f), "Hello", 0x8);
  Select({text});
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    OpenProperties([&](HWND dialog) {
      EXPECT_TRUE(Click(dialog, kSources[i]));
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_EQ(text->GetBehave(), 0x8 | i * 0x10);
  }
}

TEST_F(TextPropertyTest, OpeningShowsTheFirstSpritesValues) {
  MAP_EDIT& edit = Started();
  // With eight directions and no offset each index spans 32 units, so direction 96 is shown as
  // index 3.
  edit.GetVid(VID_TEXT)->NoDir = 8;
  edit.GetVid(VID_TEXT)->DirOffset = 0;
  // The fractions show that coordinates are cut toward zero: 120.7 appears as 120, not 121, and
  // -40.2 as -40, not -41.
  STEXT* first = PlaceText(VECTOR3(120.7f, -40.2f, 12.0f), "menu.title", 0x10);
  STEXT* second = PlaceText(VECTOR3(10.0f, 10.0f, 0.0f), "other");
  first->SetName("caption");
  first->SetDirection(DIRECTION(96));
  first->SetSide(2);
  // Red is the second argument, so the red box is expected to show -10.
  first->SetGamma(GAMMA(5, -10, 20, -30));
  first->SetScale(VECTOR3(2.0f, 1.5f, 1.0f));
  Select({first, second});
  std::vector<int> types;
  std::string shown[9];
  // Starts as true so that the final check fails if the script never runs.
  bool scaleEnabled = true;
  OpenProperties([&](HWND dialog) {
    const int ids[9] = {kText, kName, kSide, kIndex, kDirectionValue, kX, kY, kZ, kRed};
    for (int i = 0; i < 9; ++i) shown[i] = ControlText(dialog, ids[i]);
    // Each row's item data is its type number, which lets the list be compared without relying on
    // the displayed names.
    for (int row = 0; row < DLG_COMBO(dialog, kVidList).GetCount(); ++row)
      types.push_back(int(DLG_COMBO(dialog, kVidList).GetItemData(row)));
    EXPECT_EQ(int(DLG_COMBO(dialog, kVidList).GetCurData()), VID_TEXT);
    EXPECT_EQ(ControlText(dialog, kScaleX), "2");
    scaleEnabled = plat::IsWindowEnabled(plat::GetDlgItem(dialog, kScaleX));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(shown[0], "menu.title");
  EXPECT_EQ(shown[1], "caption");
  EXPECT_EQ(shown[2], "2");
  EXPECT_EQ(shown[3], "3") << "96 of 256 with eight directions";
  EXPECT_EQ(shown[4], "Direction=96");
  EXPECT_EQ(shown[5], "120");
  EXPECT_EQ(shown[6], "-40");
  EXPECT_EQ(shown[7], "12");
  EXPECT_EQ(shown[8], "-10");
  EXPECT_EQ(types, (std::vector<int>{VID_TEXT, VID_TEXT_B})) << "the types of the text class only";
  EXPECT_FALSE(scaleEnabled) << "the scale is only shown";
}

TEST_F(TextPropertyTest, ANewTextGoesToTheFirstSpriteOnlyAndTheRestToAllThree) {
  MAP_EDIT& edit = Started();
  // Both types get the same direction layout, since the sprites change from one to the other and
  // their direction index is read afterwards.
  for (int vid : {VID_TEXT, VID_TEXT_B}) {
    edit.GetVid(vid)->NoDir = 8;
    edit.GetVid(vid)->DirOffset = 0;
  }
  STEXT* texts[3] = {PlaceText(VECTOR3(100.0f, 100.0f, 0.0f), "one", 0x1),
                     PlaceText(VECTOR3(200.5f, 150.0f, 10.0f), "two", 0x2),
                     PlaceText(VECTOR3(300.0f, 50.0f, 0.0f), "three", 0x4)};
  // The name and side differ from the first sprite's, so a typed name must overwrite an existing
  // one, while an untouched side must not be copied from the first sprite.
  texts[1]->SetName("keep");
  texts[2]->SetSide(3);
  Select({texts[0], texts[1], texts[2]});
  OpenProperties([](HWND dialog) {
    EXPECT_TRUE(TypeText(dialog, kText, "Welcome"));
    // The first sprite stands at x 100 and z 0, so these entries mean a shift of +30 and -5 for
    // the whole selection.
    EXPECT_TRUE(TypeText(dialog, kX, "130"));
    EXPECT_TRUE(TypeText(dialog, kZ, "-5"));
    EXPECT_TRUE(TypeText(dialog, kName, "label"));
    EXPECT_TRUE(TypeText(dialog, kIndex, "2"));
    EXPECT_TRUE(TypeText(dialog, kRed, "40"));
    // The row is looked up by type number, so the test does not depend on the list's order.
    EXPECT_TRUE(SelectComboItem(dialog, kVidList, DLG_COMBO(dialog, kVidList).FindData(VID_TEXT_B)));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_STREQ(texts[0]->GetSource().c_str(), "Welcome");
  EXPECT_STREQ(texts[1]->GetSource().c_str(), "two");
  EXPECT_STREQ(texts[2]->GetSource().c_str(), "three");
  // Positions move by the first sprite's change and keep their spacing: x 200.5 becomes 230.5 and
  // z 10 becomes 5. Y was not typed and stays.
  const VECTOR3 expected[3] = {{130.0f, 100.0f, -5.0f}, {230.5f, 150.0f, 5.0f}, {330.0f, 50.0f, -5.0f}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts[i]->GetCoor().x, expected[i].x);
    EXPECT_EQ(texts[i]->GetCoor().y, expected[i].y);
    EXPECT_EQ(texts[i]->GetCoor().z, expected[i].z);
    EXPECT_STREQ(texts[i]->GetName().c_str(), "label");
    EXPECT_EQ(texts[i]->GetDirectionIndex(), 2);
    EXPECT_EQ(texts[i]->GetExGamma().GetR(), 40);
    EXPECT_EQ(texts[i]->GetVid()->Number, VID_TEXT_B);
    // The word is untouched: only the first sprite's alignment is shown,
    // and no control of it was changed.
  }
  EXPECT_EQ(texts[1]->GetBehave(), 0x2);
  EXPECT_EQ(texts[2]->GetBehave(), 0x4);
  EXPECT_EQ(texts[2]->GetSide(), 3) << "the side was not touched";
}

TEST_F(TextPropertyTest, ClearStackActsOnlyOnOkAndCancelLeavesEverySpriteAsItWas) {
  Started();
  STEXT* a = PlaceText(VECTOR3(100.0f, 100.0f, 0.0f), "one", 0x2);
  STEXT* b = PlaceText(VECTOR3(200.0f, 100.0f, 0.0f), "two");
  // Every stack of both sprites gets one line, so a count of 1 means untouched and an empty stack
  // means cleared.
  for (STEXT* s : {a, b})
    for (int stack = 0; stack < 4; ++stack) s->PushAct(stack, ACT_PAUSE, 100 + stack, 0, 0);
  a->SetName("first");
  Select({a, b});
  OpenProperties([](HWND dialog) {
    // The click only marks the stacks for clearing; they are emptied when the dialog ends with OK.
    EXPECT_TRUE(Click(dialog, kClearStack));
    EXPECT_TRUE(TypeText(dialog, kText, "changed"));
    EXPECT_TRUE(TypeText(dialog, kName, "renamed"));
    EXPECT_TRUE(TypeText(dialog, kX, "999"));
    EXPECT_TRUE(TypeText(dialog, kSide, "3"));
    EXPECT_TRUE(Click(dialog, kSources[3]));
    // Row 0 is left, which would remove the sprite's 0x2 if the cancelled dialog were applied.
    EXPECT_TRUE(SelectComboItem(dialog, kHorizontal, 0));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  for (STEXT* s : {a, b})
    for (int stack = 0; stack < 4; ++stack) EXPECT_EQ(s->GetStack(stack).Count(), 1) << stack;
  EXPECT_STREQ(a->GetSource().c_str(), "one");
  EXPECT_STREQ(a->GetName().c_str(), "first");
  EXPECT_EQ(a->GetCoor().x, 100.0f);
  EXPECT_EQ(a->GetSide(), 0);
  EXPECT_EQ(a->GetBehave(), 0x2);
  // The flag of the cancelled dialog is gone; this time it clears both.
  OpenProperties([](HWND dialog) { EXPECT_TRUE(Click(dialog, IDOK)); });
  // Still one line after a plain OK, so the earlier click did not carry over into this dialog.
  EXPECT_EQ(a->GetStack(0).Count(), 1);
  OpenProperties([](HWND dialog) {
    EXPECT_TRUE(Click(dialog, kClearStack));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  // Clearing reaches all four stacks of each selected sprite, not just those of the first.
  for (STEXT* s : {a, b})
    for (int stack = 0; stack < 4; ++stack) EXPECT_TRUE(s->IsStackEmpty(stack)) << stack;
}

}  // namespace text_property_test
}  // namespace editortest
