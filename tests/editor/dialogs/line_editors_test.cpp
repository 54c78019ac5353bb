// The action-line editors answered by scripts: "EDIT_STACK_LINE" opened
// directly, through its entry point and by the find-at-stack command;
// "EDIT_NUMBER_LINE"; and "CONVERT_STACK_LINE" by its command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/dialogs/act_names.h"
#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/line_editors.h"
#include "editor/resources.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/base/hooks.h"
#include "platform/win/dialog.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

using plat::headless::Click;
using plat::headless::TypeText;

// The ids repeat from dialog to dialog: 1057 is a code list in both stack-line dialogs, 1007 the
// first value field in all three, and 1010 the help here but a replace field in the convert
// dialog. An id therefore means something only together with its dialog.
constexpr int kCode = 1057, kVar1 = 1007, kVar2 = 1008, kVar3 = 1009, kHelp = 1010;
constexpr int kPasteVar1 = 1103, kPasteVar2 = 1104, kMouseVar1 = 1105, kMouseVar2 = 1106;
constexpr int kMapInfo = 1114, kDialogText = 1115, kZero = 1116, kCopyFlag = 2001;
constexpr int kNumber = 1007;
constexpr int kFindCode = 1057, kReplaceCode = 1058, kFindZero = 1116, kReplaceZero = 1117;
constexpr int kFindVars[3] = {1007, 1008, 1009};
constexpr int kReplaceVars[3] = {1010, 1011, 1012};

// The three value fields as shown.
std::vector<std::string> Fields(HWND dialog, const int (&ids)[3]) {
  return {ControlText(dialog, ids[0]), ControlText(dialog, ids[1]), ControlText(dialog, ids[2])};
}
std::vector<std::string> Fields(HWND dialog) {
  static constexpr int kIds[3] = {kVar1, kVar2, kVar3};
  return Fields(dialog, kIds);
}
int SelectedCode(HWND dialog, int id = kCode) { return SelectedActCode(dialog, id); }
// The row is looked up by the code kept as its item data, so the order of the list does not matter
// here. When the code has no row, ASSERT_GE leaves only this helper, and the script that called it
// runs on with the old selection.
void ChooseCode(HWND dialog, int id, int code) {
  const int row = DLG_COMBO(dialog, id).FindData(code);
  ASSERT_GE(row, 0) << code;
  EXPECT_TRUE(plat::headless::SelectComboItem(dialog, id, row));
}
// The line editors have no Cancel button: Escape and the close box send it.
void Cancel(HWND dialog) { plat::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }
bool Shown(HWND dialog, int id) { return plat::IsWindowVisible(plat::GetDlgItem(dialog, id)); }
void Type3(HWND dialog, const char* a, const char* b, const char* c) {
  EXPECT_TRUE(TypeText(dialog, kVar1, a));
  EXPECT_TRUE(TypeText(dialog, kVar2, b));
  EXPECT_TRUE(TypeText(dialog, kVar3, c));
}

// What a stand-in of a dialog opened over the line editor saw.
struct OVER_RECORD {
  int shown = 0;
  HWND owner = nullptr;
  DIALOG_TEXT_POSITION position;
};
OVER_RECORD g_over;
// Ends itself while it is being set up, so the click that opened it returns at once and needs no
// script of its own. The position is read at that moment, which shows what the line editor had set
// before opening it.
INT_PTR OverStandIn(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  ++g_over.shown;
  g_over.owner = plat::GetParent(dialog);
  g_over.position = GetDialogTextPosition();
  plat::EndDialog(dialog, IDOK);
  return TRUE;
}

// Opens the line editor on a line of the test's own. EditLine leaves the closing of the dialog to
// the script, while Stored presses OK after it and hands back the line that was written.
class LineEditorTest : public DialogTest {
 protected:
  // The clipboard is not part of the data tree, so text left on it could be pasted by a later
  // test.
  void TearDown() override {
    plat::ClipboardClear();
    DialogTest::TearDown();
  }
  // Opens "EDIT_STACK_LINE" on the line as the unit property dialog does;
  // the script acts on it. The dialog's result.
  int EditLine(ACT& line, plat::headless::DialogScript script, bool* copyFlag = nullptr) {
    // The script has to be queued first, because EditStackLine returns only after the modal dialog
    // has ended.
    Answer(std::move(script));
    return EditStackLine(Edit().GetWindow(), line, copyFlag);
  }
  // The line stored by OK after the script, from the line given.
  ACT Stored(ACT line, plat::headless::DialogScript script) {
    // `line` is this method's own copy, so OK writes into it and the caller's line stays as it
    // was. The script can be captured by reference because the dialog is over before EditLine
    // returns.
    EXPECT_EQ(EditLine(line, [&script](HWND dialog) {
                script(dialog);
                EXPECT_TRUE(Click(dialog, IDOK));
              }),
              1);
    return line;
  }
};

// ---- "EDIT_STACK_LINE" ----

TEST_F(LineEditorTest, OpeningShowsTheLineItsHelpAndDialogTextOnlyForTheDialogCodes) {
  Started();
  // A behaviour line is shown split up: the bit of value 1 in var1 goes to the first field and the
  // bit of value 2 to the second. So var1 3 shows as 1 and 1, and var1 2 as 0 and 1, while var2,
  // here 7, has no field and does not appear. The third field is var3 as usual.
  struct Case {
    ACT line;
    int row;  // -1: no row
    std::vector<std::string> fields;
    bool dialogText;
  } cases[] = {
      {ACT(ACT_MOVE, 100, -200, 30), 0, {"100", "-200", "30"}, false},
      {ACT(ACT_PATROL, 1, 2, 3), -1, {"1", "2", "3"}, false},
      {ACT(ACT_SET_BEHAVE, 3, 7, 0), 23, {"1", "1", "0"}, false},
      {ACT(ACT_SET_BEHAVE, 2, 7, 9), 23, {"0", "1", "9"}, false},
      {ACT(ACT_SET_DIALOG, 12, 3, 0), 21, {"12", "3", "0"}, true},
      {ACT(ACT_SET_FLAGMAN_DIALOG, 4, 0, 0), 22, {"4", "0", "0"}, true},
      {ACT(ACT_SET_QUEST, 4, 0, 0), 17, {"4", "0", "0"}, false},
      {ACT(ANI_DEATH2, 0, 0, 0), 49, {"0", "0", "0"}, false},
      {ACT(ACT_ANY, ACT_ANY, ACT_ANY, ACT_ANY), -1, {"-999999", "-999999", "-999999"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.code);
    // The case is const and the editor needs a line it can write to; the untouched c.line is what
    // the copy is compared with after Cancel.
    ACT line = c.line;
    EXPECT_EQ(EditLine(line, [&c](HWND dialog) {
                // With 50 rows counted from 0, the row 49 expected for ANI_DEATH2 is the last one.
                EXPECT_EQ(DLG_COMBO(dialog, kCode).GetCount(), 50);
                EXPECT_EQ(DLG_COMBO(dialog, kCode).GetCurSel(), c.row);
                EXPECT_EQ(Fields(dialog), c.fields);
                // The help follows the list (which tells the dialog of its
                // focus too): a code without a row shows the unknown one.
                EXPECT_EQ(ControlText(dialog, kHelp), GetActHelp(c.row >= 0 ? c.line.code : -1).c_str());
                EXPECT_EQ(Shown(dialog, kDialogText), c.dialogText);
                EXPECT_FALSE(DLG_CHECK(dialog, kCopyFlag).IsChecked());
                Cancel(dialog);
              }),
              0);
    EXPECT_EQ(line, c.line) << "Cancel keeps the line";
  }
}

TEST_F(LineEditorTest, TheHelpAndDialogTextFollowTheChosenCode) {
  Started();
  ACT line(ACT_MOVE, 1, 2, 3);
  EditLine(line, [](HWND dialog) {
    // The codes alternate, so the button for the dialog text must appear, go, appear and go again;
    // one that kept its earlier state would fail at the next code.
    for (int code : {ACT_SET_DIALOG, ACT_PAUSE, ACT_SET_FLAGMAN_DIALOG, ANI_STAND}) {
      SCOPED_TRACE(code);
      ChooseCode(dialog, kCode, code);
      EXPECT_EQ(ControlText(dialog, kHelp), GetActHelp(code).c_str());
      EXPECT_EQ(Shown(dialog, kDialogText), code == ACT_SET_DIALOG || code == ACT_SET_FLAGMAN_DIALOG);
    }
    Cancel(dialog);
  });
}

// A pause with var1 0 and a var3 other than 0 is stored with var1 999999; with var3 0, or with
// var1 10, it stays as shown. What counts is the code at the time of OK: a move of 0, 500, 1
// turned into a pause gets 999999, and a pause of the same values turned into ACT_ROTATE keeps its
// 0.
TEST_F(LineEditorTest, OkStoresTheCodeTheBehaviourBitsAndThePauseUntilTheDialogEnds) {
  Started();
  // For a behaviour line OK puts the bits together again. From var1 3, var2 7 and the typed 0, 1,
  // 5, the first field drops the bit of value 1 and the second keeps the bit of value 2, so var1
  // becomes 2. The 5 goes to var3, and var2 stays 7 because no field shows it.
  struct Case {
    ACT line;
    const char* typed[3];  // null: left as shown
    int chosen;            // 0: the code left as shown
    ACT want;
  } cases[] = {
      // A code the list does not offer selects no row: OK stores -1.
      {ACT(ACT_PATROL, 1, 2, 3), {}, 0, ACT(-1, 1, 2, 3)},
      {ACT(ACT_SET_BEHAVE, 3, 7, 0), {"0", "1", "5"}, 0, ACT(ACT_SET_BEHAVE, 2, 7, 5)},
      {ACT(ACT_SET_BEHAVE, 0, -4, 0), {"1", "0", "0"}, 0, ACT(ACT_SET_BEHAVE, 1, -4, 0)},
      {ACT(ACT_PAUSE, 0, 500, 1), {}, 0, ACT(ACT_PAUSE, 999999, 500, 1)},
      {ACT(ACT_PAUSE, 0, 500, 0), {}, 0, ACT(ACT_PAUSE, 0, 500, 0)},
      {ACT(ACT_PAUSE, 10, 500, 1), {}, 0, ACT(ACT_PAUSE, 10, 500, 1)},
      {ACT(ACT_MOVE, 0, 500, 1), {}, ACT_PAUSE, ACT(ACT_PAUSE, 999999, 500, 1)},
      {ACT(ACT_PAUSE, 0, 500, 1), {}, ACT_ROTATE, ACT(ACT_ROTATE, 0, 500, 1)},
      {ACT(ACT_MOVE, 1, 2, 3), {"-40", "50", "-999999"}, ACT_CHANGE_COOR, ACT(ACT_CHANGE_COOR, -40, 50, -999999)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line.code << " " << c.line.var1);
    const ACT got = Stored(c.line, [&c](HWND dialog) {
      if (c.chosen) ChooseCode(dialog, kCode, c.chosen);
      // kVar1 + k works because the ids of the three value fields run from 1007 to 1009 without a
      // gap.
      for (int k = 0; k < 3; ++k)
        if (c.typed[k]) {
          EXPECT_TRUE(TypeText(dialog, kVar1 + k, c.typed[k]));
        }
    });
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(LineEditorTest, CancelKeepsTheRememberedLineAndTheCopyFlagComesFromTheLastOk) {
  Started();
  ACT line(ACT_BUILD_UNIT, 5, -1, -1);
  bool copy = false;
  EXPECT_EQ(EditLine(
                line,
                [](HWND dialog) {
                  Type3(dialog, "6", "100", "200");
                  EXPECT_TRUE(Click(dialog, kCopyFlag));
                  EXPECT_TRUE(Click(dialog, IDOK));
                },
                &copy),
            1);
  EXPECT_EQ(line, ACT(ACT_BUILD_UNIT, 6, 100, 200));
  EXPECT_TRUE(copy);
  // OK leaves the flag in two places, the caller's variable and the remembered state, and the
  // steps below tell them apart.
  EXPECT_TRUE(LineEditorState().copyToBuildLines);
  // The box starts cleared each time; Cancel keeps the line and the flag.
  copy = false;
  // Now `copy` is false while the remembered flag is still true from the first OK, so a Cancel
  // that passed the one on to the other, or cleared the remembered one, would fail a check below.
  EXPECT_EQ(EditLine(
                line,
                [](HWND dialog) {
                  EXPECT_FALSE(DLG_CHECK(dialog, kCopyFlag).IsChecked());
                  // The code and all three values are changed before Cancel, so whichever part of
                  // them reached the line would show.
                  ChooseCode(dialog, kCode, ACT_STOP);
                  Type3(dialog, "1", "1", "1");
                  Cancel(dialog);
                },
                &copy),
            0);
  EXPECT_EQ(line, ACT(ACT_BUILD_UNIT, 6, 100, 200));
  EXPECT_EQ(LineEditorState().line, line);
  EXPECT_FALSE(copy) << "not written by Cancel";
  EXPECT_TRUE(LineEditorState().copyToBuildLines);
  // OK without the box clears it.
  EditLine(line, [](HWND dialog) { EXPECT_TRUE(Click(dialog, IDOK)); }, &copy);
  EXPECT_FALSE(LineEditorState().copyToBuildLines);
}

TEST_F(LineEditorTest, PastedAndTypedCommasFillOnlyTheFieldsTheClipboardHolds) {
  Started();
  // The numbers go in from the chosen field to the right, as many as the clipboard holds and the
  // fields have room for. "120,340,0" at the second field gives 120 and 340 and loses the 0, while
  // "120" at the first field leaves the 2 and 3 beside it alone. Text without a number changes
  // nothing.
  struct Case {
    const char* clipboard;  // null: no text on the clipboard
    int button;             // 0: the comma typed into the field
    int field;
    std::vector<std::string> want;  // from the line (33, 1, 2, 3)
  } cases[] = {
      {"120,340,0", kPasteVar1, 0, {"120", "340", "0"}},
      {"120", kPasteVar1, 0, {"120", "2", "3"}},
      {"120,340", kPasteVar1, 0, {"120", "340", "3"}},
      {"120,340,0", kPasteVar2, 1, {"1", "120", "340"}},
      {"120", kPasteVar2, 1, {"1", "120", "3"}},
      {"none", kPasteVar1, 0, {"1", "2", "3"}},
      {nullptr, kPasteVar1, 0, {"1", "2", "3"}},
      {"120,340,0", 0, kVar1, {"120", "340", "0"}},
      {"120", 0, kVar1, {"120", "2", "3"}},
      {"120,340,0", 0, kVar2, {"1", "120", "340"}},
      {"-5", 0, kVar2, {"1", "-5", "3"}},
      // Nothing to read: the typed text stays.
      {nullptr, 0, kVar1, {"9,", "2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.clipboard ? c.clipboard : "(none)") << " " << c.button << " " << c.field);
    // The clipboard keeps its text from one case to the next, so a case without text has to clear
    // it.
    if (c.clipboard)
      ASSERT_TRUE(plat::ClipboardSetText(c.clipboard));
    else
      plat::ClipboardClear();
    ACT line(ACT_MOVE, 1, 2, 3);
    EditLine(line, [&c](HWND dialog) {
      // A comma typed into a field does what that field's paste button does, and the typed 9 is
      // replaced along with it. The 9 survives only in the case where the clipboard has no text.
      if (c.button)
        EXPECT_TRUE(Click(dialog, c.button));
      else
        EXPECT_TRUE(TypeText(dialog, c.field, "9,"));
      EXPECT_EQ(Fields(dialog), c.want);
      Cancel(dialog);
    });
  }
  // What was pasted is stored.
  ASSERT_TRUE(plat::ClipboardSetText("120"));
  EXPECT_EQ(Stored(ACT(ACT_MOVE, 1, 2, 3), [](HWND dialog) { EXPECT_TRUE(Click(dialog, kPasteVar1)); }),
            ACT(ACT_MOVE, 120, 2, 3));
}

TEST_F(LineEditorTest, LastMouseTakesThePointersPositionAndZeroClearsTheFields) {
  Started();
  ASSERT_TRUE(MouseCursorSprite);
  // The fractions are cut off, not rounded: 512.9 is shown as 512 and 40.7 as 40.
  MouseCursorSprite->SetCoor(VECTOR3(512.9f, 300.2f, 40.7f));
  ACT line(ACT_MOVE, 1, 2, 3);
  EditLine(line, [](HWND dialog) {
    // From the second field on there is room for x and y only, so the 40 does not appear and var1
    // keeps its 1.
    EXPECT_TRUE(Click(dialog, kMouseVar2));
    EXPECT_EQ(Fields(dialog), (std::vector<std::string>{"1", "512", "300"}));
    EXPECT_TRUE(Click(dialog, kMouseVar1));
    EXPECT_EQ(Fields(dialog), (std::vector<std::string>{"512", "300", "40"}));
    EXPECT_TRUE(Click(dialog, kZero));
    EXPECT_EQ(Fields(dialog), (std::vector<std::string>{"0", "0", "0"}));
    // Taken once more after the zeros, so that OK has a position to store.
    EXPECT_TRUE(Click(dialog, kMouseVar1));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(line, ACT(ACT_MOVE, 512, 300, 40));
}

TEST_F(LineEditorTest, MapInfoAndDialogTextOpenOverTheLineEditorWithThePosition) {
  Started();
  g_over = OVER_RECORD();
  RegisterEditorDialog("MAP_INFO", OverStandIn);
  RegisterEditorDialog("DIALOG_TEXT", OverStandIn);
  // The stand-ins need templates of their own.
  const char* extra = "dialog MAP_INFO 0 0 80 30\nend\ndialog DIALOG_TEXT 0 0 80 30\nend\n";
  plat::ResourceSet set;
  std::string error;
  ASSERT_TRUE(plat::ParseResourceScript(std::string(EditorResourceScript()) + extra, "test", &set, &error)) << error;
  plat::SetResources(nullptr, std::move(set));
  HWND lineEditor = nullptr;
  ACT line(ACT_SET_DIALOG, 12, 3, 0);
  EditLine(line, [&lineEditor](HWND dialog) {
    lineEditor = dialog;
    EXPECT_TRUE(Click(dialog, kMapInfo));
    EXPECT_EQ(g_over.shown, 1);
    EXPECT_EQ(g_over.owner, dialog);
    // The field now says 4 while the line still holds 3. The subNumber 4 expected below shows that
    // the position is made from the fields as they stand, not from the line given to the editor.
    EXPECT_TRUE(TypeText(dialog, kVar2, "4"));
    EXPECT_TRUE(Click(dialog, kDialogText));
    EXPECT_EQ(g_over.shown, 2);
    EXPECT_EQ(g_over.owner, dialog);
    EXPECT_EQ(g_over.position.number, 12);
    EXPECT_EQ(g_over.position.subNumber, 4);
    Cancel(dialog);
  });
  // Set only inside the script, so it also proves that the script ran.
  EXPECT_TRUE(lineEditor);
  EXPECT_EQ(line, ACT(ACT_SET_DIALOG, 12, 3, 0));
  // Without their procedures nothing opens and the log says why.
  RegisterEditorDialog("MAP_INFO", nullptr);
  RegisterEditorDialog("DIALOG_TEXT", nullptr);
  EditLine(line, [](HWND dialog) {
    EXPECT_TRUE(Click(dialog, kMapInfo));
    EXPECT_TRUE(Click(dialog, kDialogText));
    // With nothing opened over it, the line editor is still the active dialog and OK still reaches
    // it.
    EXPECT_EQ(plat::headless::ActiveModalDialog(), dialog);
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(g_over.shown, 2);
  Finish();
  for (const char* name : {"MAP_INFO", "DIALOG_TEXT"})
    EXPECT_NE(FixedLog().find(std::string("MAP_EDIT: no dialog procedure for ") + name), std::string::npos) << name;
}

TEST_F(LineEditorTest, FindAtStackEditsItsSearchLineInTheLineEditor) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SCOPED_TRACE(edition == Edition::First ? "first" : "later");
    ResetRememberedDialogState();
    Started(edition);
    SPRITE* five = Place(VID_UNIT, VECTOR3(100.0f, 100.0f, 0.0f));
    SPRITE* six = Place(VID_UNIT, VECTOR3(300.0f, 100.0f, 0.0f));
    // The two moves differ in var1 and lie in different stacks, 2 and 1, so a search by var1 picks
    // out one sprite and has to look further than a single stack.
    five->PushAct(2, ACT_MOVE, 5, 40, 0);
    six->PushAct(1, ACT_MOVE, 6, 40, 0);
    // The first search starts from any values; the code is chosen and var1 typed.
    Answer([](HWND dialog) {
      EXPECT_EQ(Fields(dialog), (std::vector<std::string>{"-999999", "-999999", "-999999"}));
      EXPECT_FALSE(GlobalGraph->IsGDIMode()) << "shown without GDI mode";
      ChooseCode(dialog, kCode, ACT_MOVE);
      EXPECT_TRUE(TypeText(dialog, kVar1, "6"));
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_TRUE(OpenByCommand(CMD_FIND_AT_STACK));
    // The fields left at -999999 come back as ACT_ANY, so only the code and var1 decide, and the
    // 40 in var2 of `six` does not stand in the way.
    EXPECT_EQ(Edit().GetStackSearchLine(), ACT(ACT_MOVE, 6, ACT_ANY, ACT_ANY));
    ASSERT_EQ(Edit().GetSelection().Count(), 1);
    EXPECT_EQ(Edit().GetSelection()[0], six);
    // The next search shows the line as it was left.
    Answer([](HWND dialog) {
      EXPECT_EQ(SelectedCode(dialog), ACT_MOVE);
      EXPECT_EQ(Fields(dialog), (std::vector<std::string>{"6", "-999999", "-999999"}));
      EXPECT_TRUE(TypeText(dialog, kVar1, "5"));
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_TRUE(OpenByCommand(CMD_FIND_AT_STACK));
    ASSERT_EQ(Edit().GetSelection().Count(), 1);
    EXPECT_EQ(Edit().GetSelection()[0], five);
    // Cancel: no search, the line as it was.
    Answer([](HWND dialog) {
      EXPECT_TRUE(TypeText(dialog, kVar1, "6"));
      Cancel(dialog);
    });
    // True says only that the dialog ran. That no search followed is seen from the selection,
    // which still holds `five` although 6 was typed.
    EXPECT_TRUE(OpenByCommand(CMD_FIND_AT_STACK));
    EXPECT_EQ(Edit().GetSelection()[0], five);
    EXPECT_EQ(Edit().GetStackSearchLine(), ACT(ACT_MOVE, 5, ACT_ANY, ACT_ANY));
    Finish();
  }
}

// ---- "EDIT_NUMBER_LINE" ----

TEST_F(LineEditorTest, TheNumberEditorShowsTheNumberAndOkStoresTheTypedOne) {
  Started();
  int number = -17;
  Answer([](HWND dialog) {
    EXPECT_EQ(ControlText(dialog, kNumber), "-17");
    EXPECT_TRUE(TypeText(dialog, kNumber, "-4200"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(EditNumberLine(Edit().GetWindow(), number), 1);
  EXPECT_EQ(number, -4200);
  // OK writes both the caller's variable and the remembered number; the second opening, which is
  // given no variable, relies on the latter.
  EXPECT_EQ(LineEditorState().number, -4200);
  // Cancel keeps it; opened through the table it shows the remembered one.
  Answer([](HWND dialog) {
    EXPECT_EQ(ControlText(dialog, kNumber), "-4200");
    EXPECT_TRUE(TypeText(dialog, kNumber, "8"));
    Cancel(dialog);
  });
  EXPECT_EQ(Open("EDIT_NUMBER_LINE"), 0);
  EXPECT_EQ(LineEditorState().number, -4200);
}

// ---- "CONVERT_STACK_LINE" ----

class ConvertLineTest : public LineEditorTest {
 protected:
  // The dialog by its command, filled with the two lines (null: a field
  // left as shown) and confirmed.
  void Convert(int findCode, std::vector<const char*> find, int replaceCode, std::vector<const char*> replace) {
    Answer([=](HWND dialog) {
      // The find code has to come first: choosing it can move the replace code along, and the next
      // line then sets that one for good.
      ChooseCode(dialog, kFindCode, findCode);
      ChooseCode(dialog, kReplaceCode, replaceCode);
      for (int k = 0; k < 3; ++k) {
        if (find[size_t(k)]) {
          EXPECT_TRUE(TypeText(dialog, kFindVars[k], find[size_t(k)]));
        }
        if (replace[size_t(k)]) {
          EXPECT_TRUE(TypeText(dialog, kReplaceVars[k], replace[size_t(k)]));
        }
      }
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_TRUE(OpenByCommand(CMD_CONVERT_STACK_LINE));
  }
  // Copies the lines out, so that a result taken before a conversion can be compared with the
  // stack after it.
  static std::vector<ACT> Lines(const SPRITE* s, int i) {
    const LIST<ACT>& stack = s->GetStack(i);
    std::vector<ACT> lines;
    for (int k = 0; k < stack.Count(); ++k) lines.push_back(stack[k]);
    return lines;
  }
  // Acting means being in the collector's flagged list. The cursor holds the place in the walk, so
  // both calls must get the same one.
  static bool Acting(const SPRITE* wanted) {
    int cursor = 0;
    for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s; s = GlobalSpriteCollector->NextFlagged(&cursor))
      if (s == wanted) return true;
    return false;
  }
};

TEST_F(ConvertLineTest, MovesBecomeAccurateMovesKeepingTheirCoordinatesInEveryStackOfEveryActingSprite) {
  Started();
  SPRITE* a = Place(VID_UNIT, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = Place(VID_UNIT, VECTOR3(300.0f, 100.0f, 0.0f));
  SPRITE* still = Place(VID_OBJECT_A, VECTOR3(500.0f, 100.0f, 0.0f));
  // Off the flagged list, `still` must keep its ACT_MOVE line, which shows that the conversion
  // goes through the flagged sprites only.
  GlobalSpriteCollector->RemoveFlagged(still);
  ASSERT_TRUE(Acting(a) && Acting(b));
  ASSERT_FALSE(Acting(still));
  // Matching lines lie on both sides of a pause, in two stacks of one sprite and in a second
  // sprite, so a conversion that stopped after the first match, stack or sprite would leave an
  // ACT_MOVE behind.
  a->PushAct(0, ACT_MOVE, 10, 20, 0);
  a->PushAct(0, ACT_PAUSE, 100, 0, 0);
  a->PushAct(0, ACT_MOVE, 30, 40, 5);
  a->PushAct(3, ACT_MOVE, 50, 60, 0);
  b->PushAct(2, ACT_MOVE, 70, 80, 0);
  b->PushAct(2, ACT_COOR_ATTACK, 70, 80, 0);
  still->PushAct(0, ACT_MOVE, 1, 2, 3);
  // -999999 matches any value in a find field and keeps the line's own value in a replace field.
  // The move 30, 40, 5 is therefore found whatever its values are, and only its code changes.
  Convert(ACT_MOVE, {"-999999", "-999999", "-999999"}, ACT_MOVE_ACCURATELY, {"-999999", "-999999", "-999999"});
  EXPECT_EQ(Lines(a, 0), (std::vector<ACT>{ACT(ACT_MOVE_ACCURATELY, 10, 20, 0), ACT(ACT_PAUSE, 100, 0, 0),
                                           ACT(ACT_MOVE_ACCURATELY, 30, 40, 5)}));
  EXPECT_EQ(Lines(a, 3), std::vector<ACT>{ACT(ACT_MOVE_ACCURATELY, 50, 60, 0)});
  EXPECT_EQ(Lines(b, 2), (std::vector<ACT>{ACT(ACT_MOVE_ACCURATELY, 70, 80, 0), ACT(ACT_COOR_ATTACK, 70, 80, 0)}));
  EXPECT_EQ(Lines(still, 0), std::vector<ACT>{ACT(ACT_MOVE, 1, 2, 3)});
  EXPECT_EQ(LineEditorState().findLine, ACT(ACT_MOVE, ACT_ANY, ACT_ANY, ACT_ANY));
  EXPECT_EQ(LineEditorState().replaceLine, ACT(ACT_MOVE_ACCURATELY, ACT_ANY, ACT_ANY, ACT_ANY));
}

TEST_F(ConvertLineTest, OnlyTheGotosToLineFiveAreRetargetedAndCancelChangesNoStack) {
  Started();
  SPRITE* a = Place(VID_UNIT, VECTOR3(100.0f, 100.0f, 0.0f));
  // Two lines are near misses, the goto to 4 with the right code and the ACT_CLEAR_STACK with the
  // right var1; both must come through unchanged. The goto with 9, 9 shows that the other two
  // values play no part in the match.
  const std::vector<ACT> before{ACT(ACT_GOTO_STACK, 5, 0, 0), ACT(ACT_GOTO_STACK, 4, 0, 0),
                                ACT(ACT_GOTO_STACK, 5, 9, 9), ACT(ACT_CLEAR_STACK, 5, 0, 0)};
  for (const ACT& line : before) a->PushAct(1, line.code, line.var1, line.var2, line.var3);
  Convert(ACT_GOTO_STACK, {"5", "-999999", "-999999"}, ACT_GOTO_STACK, {"6", "-999999", "-999999"});
  const std::vector<ACT> retargeted{ACT(ACT_GOTO_STACK, 6, 0, 0), ACT(ACT_GOTO_STACK, 4, 0, 0),
                                    ACT(ACT_GOTO_STACK, 6, 9, 9), ACT(ACT_CLEAR_STACK, 5, 0, 0)};
  EXPECT_EQ(Lines(a, 1), retargeted);
  // Set values replace, ACT_ANY keeps: var3 of every goto to 6 becomes 1.
  Convert(ACT_GOTO_STACK, {"6", "-999999", "-999999"}, ACT_GOTO_STACK, {"-999999", "-999999", "1"});
  // The third line went from 5, 9, 9 to 6, 9, 9 in the first pass and is now 6, 9, 1: var1 and
  // var2 are kept, var3 is replaced.
  EXPECT_EQ(Lines(a, 1), (std::vector<ACT>{ACT(ACT_GOTO_STACK, 6, 0, 1), ACT(ACT_GOTO_STACK, 4, 0, 0),
                                           ACT(ACT_GOTO_STACK, 6, 9, 1), ACT(ACT_CLEAR_STACK, 5, 0, 0)}));
  const std::vector<ACT> now = Lines(a, 1);
  // Cancel: the dialog shows the remembered lines, and nothing changes.
  Answer([](HWND dialog) {
    EXPECT_EQ(SelectedCode(dialog, kFindCode), ACT_GOTO_STACK);
    EXPECT_EQ(Fields(dialog, kFindVars), (std::vector<std::string>{"6", "-999999", "-999999"}));
    EXPECT_EQ(Fields(dialog, kReplaceVars), (std::vector<std::string>{"-999999", "-999999", "1"}));
    // This search would match the last line of the stack, and the remembered replace line would
    // turn it into a goto of 5, 0, 1. An unchanged stack therefore shows that Cancel converted
    // nothing, not merely that nothing matched.
    ChooseCode(dialog, kFindCode, ACT_CLEAR_STACK);
    EXPECT_TRUE(TypeText(dialog, kFindVars[0], "5"));
    Cancel(dialog);
  });
  EXPECT_TRUE(OpenByCommand(CMD_CONVERT_STACK_LINE));
  EXPECT_EQ(Lines(a, 1), now);
  EXPECT_EQ(LineEditorState().findLine, ACT(ACT_GOTO_STACK, 6, ACT_ANY, ACT_ANY));
}

TEST_F(ConvertLineTest, TheReplaceCodeFollowsTheFindCodeWhileItIsTheFirstAnimationAndZeroButtonsClear) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SCOPED_TRACE(edition == Edition::First ? "first" : "later");
    // The first round leaves ANI_GO and ACT_MOVE as the remembered codes, while the script expects
    // ANI_STAND in both lists, so the second round needs the reset.
    ResetRememberedDialogState();
    Started(edition);
    Answer([](HWND dialog) {
      // The lines of the program's start.
      EXPECT_EQ(SelectedCode(dialog, kFindCode), ANI_STAND);
      EXPECT_EQ(SelectedCode(dialog, kReplaceCode), ANI_STAND);
      EXPECT_EQ(Fields(dialog, kFindVars), (std::vector<std::string>{"-999999", "-999999", "-999999"}));
      // The replace code moves along only while it is ANI_STAND. This choice takes it to ACT_MOVE,
      // and from then on the find code changes alone, even when another animation such as ANI_GO
      // is chosen.
      ChooseCode(dialog, kFindCode, ACT_MOVE);
      EXPECT_EQ(SelectedCode(dialog, kReplaceCode), ACT_MOVE);
      ChooseCode(dialog, kFindCode, ACT_FOLLOW);
      EXPECT_EQ(SelectedCode(dialog, kReplaceCode), ACT_MOVE) << "no longer ANI_STAND";
      ChooseCode(dialog, kFindCode, ANI_GO);
      EXPECT_EQ(SelectedCode(dialog, kReplaceCode), ACT_MOVE);
      // Each zero button clears its own three fields; the replace fields must still show -999999
      // after this one.
      EXPECT_TRUE(Click(dialog, kFindZero));
      EXPECT_EQ(Fields(dialog, kFindVars), (std::vector<std::string>{"0", "0", "0"}));
      EXPECT_EQ(Fields(dialog, kReplaceVars), (std::vector<std::string>{"-999999", "-999999", "-999999"}));
      EXPECT_TRUE(Click(dialog, kReplaceZero));
      EXPECT_EQ(Fields(dialog, kReplaceVars), (std::vector<std::string>{"0", "0", "0"}));
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_TRUE(OpenByCommand(CMD_CONVERT_STACK_LINE));
    // A 0 is a value to compare or write, unlike -999999, so the remembered lines now hold zeros
    // where ACT_ANY stood.
    EXPECT_EQ(LineEditorState().findLine, ACT(ANI_GO, 0, 0, 0));
    EXPECT_EQ(LineEditorState().replaceLine, ACT(ACT_MOVE, 0, 0, 0));
    Finish();
  }
}

TEST_F(ConvertLineTest, BehaviourLinesAreMatchedAndWrittenByTheirBits) {
  Started();
  SPRITE* a = Place(VID_UNIT, VECTOR3(100.0f, 100.0f, 0.0f));
  // Only the first of these has both bits in var1. The second, with var1 1, shares one bit with
  // the search and must still not match.
  a->PushAct(0, ACT_SET_BEHAVE, 3, 0, 0);
  a->PushAct(0, ACT_SET_BEHAVE, 1, 0, 0);
  // Find: aggressive and active (var1 3) with var2 and var3 0; replace:
  // only active, var2 and var3 kept.
  LineEditorState().findLine = ACT(ACT_SET_BEHAVE, 0, 0, 0);
  LineEditorState().replaceLine = ACT(ACT_SET_BEHAVE, 0, ACT_ANY, ACT_ANY);
  Answer([](HWND dialog) {
    EXPECT_EQ(Fields(dialog, kFindVars), (std::vector<std::string>{"0", "0", "0"}));
    // A 1 in each of the first two find fields gives var1 1 + 2 = 3. On the replace side the first
    // field stays 0 and the second becomes 1, which gives var1 2.
    EXPECT_TRUE(TypeText(dialog, kFindVars[0], "1"));
    EXPECT_TRUE(TypeText(dialog, kFindVars[1], "1"));
    EXPECT_TRUE(TypeText(dialog, kReplaceVars[1], "1"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_TRUE(OpenByCommand(CMD_CONVERT_STACK_LINE));
  EXPECT_EQ(LineEditorState().findLine, ACT(ACT_SET_BEHAVE, 3, 0, 0));
  // The typed 1 went into a bit of var1, so var2 of the replace line is still ACT_ANY and keeps
  // what the converted line has there.
  EXPECT_EQ(LineEditorState().replaceLine, ACT(ACT_SET_BEHAVE, 2, ACT_ANY, ACT_ANY));
  // The line with var1 3 becomes 2 and keeps its zeros; the line with var1 1 stays.
  EXPECT_EQ(Lines(a, 0), (std::vector<ACT>{ACT(ACT_SET_BEHAVE, 2, 0, 0), ACT(ACT_SET_BEHAVE, 1, 0, 0)}));
}

}  // namespace
}  // namespace editortest
