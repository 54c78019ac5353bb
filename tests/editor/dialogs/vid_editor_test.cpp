// The sprite-type editor, opened through the dialog table (nothing in the
// editor opens it) on the pointer's type and answered by scripts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace vid_editor_test {

using plat::headless::Click;
using plat::headless::TypeText;

// Control ids of the dialog, by which the scripts find the buttons and fields. kExport,
// kPreviousVid and kEditLinkVid are clicked, the lists are read through DLG_COMBO, and the number
// fields are filled with TypeText.
constexpr int kExport = 1098, kPreviousVid = 1104, kEditLinkVid = 1105;
constexpr int kName = 1007, kSpriteType = 1057, kSpriteClass = 1058, kProperty = 1059, kLinkVid = 1060;
constexpr int kSpeed = 1013, kZSpeed = 1014, kAcceleration = 1015, kSlow = 1016, kRotationPeriod = 1071;
constexpr int kMaxHp = 1012, kSizeX = 1009, kDeathDamage = 1078, kLifeTime = 1085, kDirections = 1086;

// The caption is how the scripts tell which type the dialog is on and whether it is marked:
// "Vid[2]" for type 2, "Vid[2] *EDITED*" once OK has changed it.
std::string Caption(HWND dialog) { return plat::GetWindowTextString(dialog); }
bool Enabled(HWND dialog, int id) { return plat::IsWindowEnabled(plat::GetDlgItem(dialog, id)); }

// Each test puts the pointer on a type, queues a script for the dialog, opens it, and then looks
// at the type itself.
class VidEditorTest : public DialogTest {
 protected:
  // The editor with the pointer on the type.
  VID& OnPointer(int number, int kind = KIND_UNIT) {
    // The number must be one of a loaded type, because the result is dereferenced. The reference
    // is to the editor's own type and not a copy, so a test sees through it what OK stored.
    MAP_EDIT& edit = Started();
    edit.SetCurrentVid(edit.GetVid(number), kind);
    EXPECT_EQ(edit.GetPointerVid(), edit.GetVid(number));
    return *edit.GetVid(number);
  }
  // One opening: the script acts, then presses the button.
  INT_PTR Run(std::function<void(HWND)> act, int button) {
    // The script has to be queued before Open, which returns only once the dialog has been closed.
    // The result of Open tells the two ends apart: 1 after OK, 0 after Cancel.
    Answer([=](HWND dialog) {
      act(dialog);
      EXPECT_TRUE(Click(dialog, button));
    });
    return Open("VID_EDITOR");
  }
};

// What the fields show of a type's speeds, and what OK makes of a value
// typed into them.
TEST_F(VidEditorTest, SpeedsAndTheRotationPeriodAreShownAndTakenInTheirUnits) {
  // One value typed into one field. The stored function reads back the member that field sets,
  // since speeds and accelerations sit in arrays and one field's member can't be told from its id.
  struct CASE {
    int field;
    const char* typed;
    std::function<float(const VID&)> stored;
    float expected;
  };
  // Speeds are typed in thousandths (1500 becomes 1.5) and accelerations in millionths (2500000
  // becomes 2.5, 500 becomes 0.0005). 999999 is stored unscaled in both. The rotation period swaps
  // its ends: 0 is stored as 999999 and 999999 as 0, while 8 becomes 32.
  const CASE cases[] = {
      {kSpeed, "1500", [](const VID& v) { return v.MaxSpeed[0]; }, 1.5f},
      {kSpeed, "999999", [](const VID& v) { return v.MaxSpeed[0]; }, 999999.0f},
      {kZSpeed, "250", [](const VID& v) { return v.MaxZSpeed[0]; }, 0.25f},
      {kAcceleration, "2500000", [](const VID& v) { return v.Acceleration[0]; }, 2.5f},
      {kSlow, "999999", [](const VID& v) { return v.Acceleration[1]; }, 999999.0f},
      {kSlow, "500", [](const VID& v) { return v.Acceleration[1]; }, 0.0005f},
      {kRotationPeriod, "8", [](const VID& v) { return v.RotationPeriod; }, 32.0f},
      {kRotationPeriod, "0", [](const VID& v) { return v.RotationPeriod; }, 999999.0f},
      {kRotationPeriod, "999999", [](const VID& v) { return v.RotationPeriod; }, 0.0f},
  };
  // All cases edit the same type one after another, so each opening starts with the values the
  // earlier cases left; every case checks its own field only.
  VID& unit = OnPointer(VID_UNIT);
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.field));
    EXPECT_EQ(Run([&](HWND dialog) { EXPECT_TRUE(TypeText(dialog, c.field, c.typed)); }, IDOK), 1);
    EXPECT_FLOAT_EQ(c.stored(unit), c.expected);
    // Shown again as typed.
    Answer([&](HWND dialog) {
      // The way back must undo the conversion exactly: a stored 1.5 reads "1500" again, and a
      // stored period of 32 reads "8". Cancel closes this opening so that looking at the value
      // does not store it a second time.
      EXPECT_EQ(ControlText(dialog, c.field), c.typed);
      EXPECT_TRUE(Click(dialog, IDCANCEL));
    });
    EXPECT_EQ(Open("VID_EDITOR"), 0);
  }
  // Values the type loader made, as the fields show them.
  unit.MaxSpeed[0] = 0.075f;
  // The unscaled value set directly, without passing through the field: it must show as 999999 and
  // not be multiplied by a million.
  unit.Acceleration[0] = 999999.0f;
  unit.RotationPeriod = 0.0f;
  Run(
      [](HWND dialog) {
        // 0.075 times 1000.
        EXPECT_EQ(ControlText(dialog, kSpeed), "75");
        EXPECT_EQ(ControlText(dialog, kAcceleration), "999999");
        EXPECT_EQ(ControlText(dialog, kRotationPeriod), "999999");
      },
      IDCANCEL);
}

TEST_F(VidEditorTest, OkMarksTheTypeEditedKeepsItsPropertiesAndGivesItsSpritesTheNewSpeed) {
  VID& unit = OnPointer(VID_OBJECT_A, KIND_OBJECT);
  // Three properties at once, while the list can show one. If OK stored the list's choice as the
  // whole set, the other two would be lost.
  unit.Property = P_Gravity | P_Hash | P_NotDamageForFriend;
  SPRITE* named = Place(VID_OBJECT_A, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* other = Place(VID_OBJECT_B, VECTOR3(200.0f, 100.0f, 0.0f));
  ASSERT_TRUE(named && other);
  // Own data, so that the sprites have a speed of their own.
  named->SetName("scout");
  other->SetName("crate");
  // Both sprites must share a layer, or the last speed check would prove nothing: a search of the
  // edited type's layer also meets the other sprite and has to pass it over by its type.
  ASSERT_EQ(named->GetVid()->Layer, other->GetVid()->Layer);
  EXPECT_EQ(Run(
                [](HWND dialog) {
                  EXPECT_EQ(Caption(dialog), "Vid[2]");
                  // Export is enabled only while the type carries the edited mark, which it does
                  // not have yet.
                  EXPECT_FALSE(Enabled(dialog, kExport));
                  // The property list shows the type's first property.
                  EXPECT_EQ(int(DLG_COMBO(dialog, kProperty).GetCurData()), int(P_Gravity));
                  EXPECT_TRUE(TypeText(dialog, kSpeed, "2000"));
                  EXPECT_TRUE(TypeText(dialog, kMaxHp, "350"));
                },
                IDOK),
            1);
  EXPECT_EQ(unit.Property, P_Gravity | P_Hash | P_NotDamageForFriend);
  EXPECT_TRUE(unit.Flags & VF_EDITED);
  EXPECT_EQ(unit.MaxHp, 350);
  // 2000 typed is a speed of 2.0, and it has to reach the sprite already on the map, not just its
  // type.
  EXPECT_FLOAT_EQ(named->GetExData()->speed, 2.0f);
  EXPECT_FLOAT_EQ(other->GetExData()->speed, 0.0f) << "a sprite of another type in the layer keeps its speed";

  // Opened again: the mark shows; Export takes it off at once, Cancel does
  // not put it back.
  EXPECT_EQ(Run(
                [](HWND dialog) {
                  EXPECT_EQ(Caption(dialog), "Vid[2] *EDITED*");
                  EXPECT_TRUE(Enabled(dialog, kExport));
                  // Export acts while the dialog is still open: the caption and the button change
                  // at once, and the flag stays cleared although the dialog is then left by
                  // Cancel.
                  EXPECT_TRUE(Click(dialog, kExport));
                  EXPECT_EQ(Caption(dialog), "Vid[2]");
                  EXPECT_FALSE(Enabled(dialog, kExport));
                },
                IDCANCEL),
            0);
  EXPECT_FALSE(unit.Flags & VF_EDITED);
}

TEST_F(VidEditorTest, CancelChangesNothingThatWasTyped) {
  VID& unit = OnPointer(VID_UNIT);
  unit.LinkVidPtr = Edit().GetVid(VID_ROBOT);
  unit.LinkVid = VID_ROBOT;
  // The copy is taken after the link is set, so it holds the state the dialog opens on.
  const VID before(unit);
  EXPECT_EQ(Run(
                [](HWND dialog) {
                  for (int id : {kSpeed, kMaxHp, kSizeX, kDeathDamage, kLifeTime, kRotationPeriod})
                    EXPECT_TRUE(TypeText(dialog, id, "7"));
                  // Row 0 of the link list is "None", so applying this choice would clear the link
                  // to the robot.
                  EXPECT_TRUE(plat::headless::SelectComboItem(dialog, kLinkVid, 0));
                  EXPECT_TRUE(plat::headless::SelectComboItem(dialog, kSpriteClass, 0));
                },
                IDCANCEL),
            0);
  EXPECT_EQ(unit.MaxSpeed[0], before.MaxSpeed[0]);
  EXPECT_EQ(unit.MaxHp, before.MaxHp);
  EXPECT_EQ(unit.SizeXYZ.x, before.SizeXYZ.x);
  EXPECT_EQ(unit.DeathDamageMinMax[0], before.DeathDamageMinMax[0]);
  EXPECT_EQ(unit.LifeTime, before.LifeTime);
  EXPECT_EQ(unit.RotationPeriod, before.RotationPeriod);
  EXPECT_EQ(unit.SpriteClass, before.SpriteClass);
  EXPECT_EQ(unit.LinkVidPtr, Edit().GetVid(VID_ROBOT));
  // Equal flags also mean that Cancel did not set the edited mark.
  EXPECT_EQ(unit.Flags, before.Flags);
}

TEST_F(VidEditorTest, TheHistoryWalksDownTheLinkTypesAndBack) {
  VID& unit = OnPointer(VID_UNIT);
  VID& robot = *Edit().GetVid(VID_ROBOT);
  // The pointer and the number of a link are set together, as OK itself leaves them. The chain is
  // 5 to 6 to 7, and type 7 ends it.
  unit.LinkVidPtr = &robot;
  unit.LinkVid = VID_ROBOT;
  robot.LinkVidPtr = Edit().GetVid(VID_CREATURE);
  robot.LinkVid = VID_CREATURE;
  EXPECT_EQ(Run(
                [](HWND dialog) {
                  EXPECT_EQ(Caption(dialog), "Vid[5]");
                  EXPECT_FALSE(Enabled(dialog, kPreviousVid));
                  EXPECT_TRUE(Enabled(dialog, kEditLinkVid));
                  EXPECT_EQ(int(DLG_COMBO(dialog, kLinkVid).GetCurData()), VID_ROBOT);
                  // The link button moves the same dialog on to the link type instead of opening
                  // another one, and the type left behind becomes the one to go back to.
                  EXPECT_TRUE(Click(dialog, kEditLinkVid));
                  EXPECT_EQ(Caption(dialog), "Vid[6]");
                  EXPECT_EQ(ControlText(dialog, kName), "Robot");
                  EXPECT_TRUE(Click(dialog, kEditLinkVid));
                  EXPECT_EQ(Caption(dialog), "Vid[7]");
                  EXPECT_FALSE(Enabled(dialog, kEditLinkVid)) << "the creature has no link type";
                  // -1 is the data of the "None" row, so it can't be mistaken for a type number.
                  EXPECT_EQ(int(DLG_COMBO(dialog, kLinkVid).GetCurData()), -1);
                  EXPECT_TRUE(Click(dialog, kPreviousVid));
                  EXPECT_EQ(Caption(dialog), "Vid[6]");
                  EXPECT_TRUE(Click(dialog, kPreviousVid));
                  EXPECT_EQ(Caption(dialog), "Vid[5]");
                  EXPECT_EQ(ControlText(dialog, kName), "Unit");
                  // Two steps down and two back use the history up, which disables the button
                  // again.
                  EXPECT_FALSE(Enabled(dialog, kPreviousVid));
                  // OK applies to the type walked to.
                  EXPECT_TRUE(Click(dialog, kEditLinkVid));
                  EXPECT_TRUE(TypeText(dialog, kMaxHp, "77"));
                },
                IDOK),
            1);
  EXPECT_EQ(robot.MaxHp, 77);
  EXPECT_TRUE(robot.Flags & VF_EDITED);
  // The unit's page was shown and left twice, but walking past a type does not mark it; only the
  // type on show when OK is pressed is marked.
  EXPECT_FALSE(unit.Flags & VF_EDITED);
  // Each opening starts again from the pointer's type, with no way back.
  Run(
      [](HWND dialog) {
        EXPECT_EQ(Caption(dialog), "Vid[5]");
        EXPECT_FALSE(Enabled(dialog, kPreviousVid));
      },
      IDCANCEL);
}

TEST_F(VidEditorTest, TheListsNameTheKindsClassesAndPropertiesAndSetKindClassAndLink) {
  VID& unit = OnPointer(VID_UNIT);
  EXPECT_EQ(Run(
                [](HWND dialog) {
                  const DLG_COMBO kinds(dialog, kSpriteType), classes(dialog, kSpriteClass),
                      properties(dialog, kProperty), links(dialog, kLinkVid);
                  EXPECT_EQ(kinds.GetCount(), 9);
                  EXPECT_EQ(classes.GetCount(), 21);
                  EXPECT_EQ(properties.GetCount(), 32);
                  EXPECT_EQ(std::string(kinds.GetCurText().c_str()), "U_UNIT");
                  // The names in the list carry trailing spaces, and the comparison includes them.
                  EXPECT_EQ(std::string(classes.GetCurText().c_str()), "B_UNIT           ");
                  EXPECT_EQ(int(classes.GetCurData()), B_UNIT);
                  EXPECT_EQ(properties.GetCurSel(), -1) << "a type without properties shows none";
                  // Rows are found by their data and not by a fixed index, so the order of the
                  // lists does not matter to the test.
                  properties.SetCurSel(properties.FindData(LPARAM(P_NotDamageForFriend)));
                  EXPECT_EQ(std::string(properties.GetCurText().c_str()), "P_NotDamageForFriend ");
                  EXPECT_EQ(std::string(DLG_COMBO(dialog, kLinkVid).GetCurText().c_str()), "None");
                  EXPECT_TRUE(plat::headless::SelectComboItem(dialog, kSpriteType, kinds.FindData(LPARAM(U_AVIA))));
                  EXPECT_TRUE(
                      plat::headless::SelectComboItem(dialog, kSpriteClass, classes.FindData(LPARAM(B_CIV_ROBOT))));
                  EXPECT_TRUE(plat::headless::SelectComboItem(dialog, kLinkVid, links.FindData(LPARAM(VID_BALLOON))));
                },
                IDOK),
            1);
  EXPECT_EQ(unit.SpriteType, U_AVIA);
  EXPECT_EQ(unit.SpriteClass, B_CIV_ROBOT);
  EXPECT_EQ(unit.Property, 0u) << "choosing in the property list changes nothing";
  EXPECT_EQ(unit.LinkVidPtr, Edit().GetVid(VID_BALLOON));
  // Choosing a link must set both the pointer and the number, or the two would name different
  // types.
  EXPECT_EQ(unit.LinkVid, VID_BALLOON);
  // "None" takes the link away.
  Run([](HWND dialog) { EXPECT_TRUE(plat::headless::SelectComboItem(dialog, kLinkVid, 0)); }, IDOK);
  EXPECT_EQ(unit.LinkVidPtr, nullptr);
  // The "None" row's data is -1, but what is stored for no link is a null pointer and the number
  // 0.
  EXPECT_EQ(unit.LinkVid, 0);
}

TEST_F(VidEditorTest, ADirectionCountTheLoaderWouldRefuseIsKeptOutAndLogged) {
  VID& unit = OnPointer(VID_UNIT);
  // Zero, a negative count and one that is too large. After each the type still has its count of
  // 1, so the next value meets the same start.
  for (const char* typed : {"0", "-4", "257"}) {
    Run([=](HWND dialog) { EXPECT_TRUE(TypeText(dialog, kDirections, typed)); }, IDOK);
    EXPECT_EQ(unit.NoDir, 1) << typed;
  }
  // A count within the range goes in through the same field, which shows that the refusals came
  // from the values and not from a field that is never stored.
  Run([](HWND dialog) { EXPECT_TRUE(TypeText(dialog, kDirections, "16")); }, IDOK);
  EXPECT_EQ(unit.NoDir, 16);
  Finish();
  // The message names the type, the count kept and the count refused. This is the one for the last
  // refused value, 257.
  EXPECT_NE(FixedLog().find("VID_EDITOR: vid[5] keeps NoDir 1, 257 is no direction count"), std::string::npos)
      << FixedLog();
}

TEST_F(VidEditorTest, TheDialogRunsInBothEditions) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SCOPED_TRACE(edition == Edition::First ? "first" : "later");
    // OnPointer is not used here because it does not take an edition. The type is fetched anew in
    // each round from the editor just started, and Finish ends that editor before the next one.
    MAP_EDIT& edit = Started(edition);
    edit.SetCurrentVid(edit.GetVid(VID_ROBOT), KIND_UNIT);
    Answer([](HWND dialog) {
      EXPECT_EQ(Caption(dialog), "Vid[6]");
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    // OK with nothing typed still ends with 1.
    EXPECT_EQ(Open("VID_EDITOR"), 1);
    Finish();
  }
}

}  // namespace vid_editor_test
}  // namespace editortest
