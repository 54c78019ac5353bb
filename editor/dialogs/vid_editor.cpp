// "VID_EDITOR": the main header values of one sprite type, edited in memory.
// The edited type starts as the pointer's own; "Edit link Vid" walks on to
// its link type and "Previous Vid" back along the way taken. OK marks the
// type edited and "Export" takes that mark off again. Nothing in the editor
// opens this dialog; it is reached through the dialog table.
#include <cmath>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/error_log.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

// Controls. The grid of edits 1087 to 1210 under "NoFrame" ... "VidName"
// is neither filled nor read.
constexpr int kExport = 1098;
constexpr int kPreviousVid = 1104;
constexpr int kEditLinkVid = 1105;
constexpr int kName = 1007;
constexpr int kSpriteType = 1057;
constexpr int kSpriteClass = 1058;
constexpr int kProperty = 1059;
constexpr int kLinkVid = 1060;
constexpr int kMoveMask = 1008;
constexpr int kSize[3] = {1009, 1010, 1011};
constexpr int kMaxHp = 1012;
constexpr int kSpeed = 1013;
constexpr int kZSpeed = 1014;
constexpr int kAcceleration = 1015;
constexpr int kSlow = 1016;
constexpr int kRotationPeriod = 1071;
constexpr int kWeapons = 1076;
constexpr int kDeathRange = 1077;
constexpr int kDeathDamage = 1078;
constexpr int kLink[3] = {1079, 1080, 1081};
constexpr int kTopZ = 1082;
constexpr int kMoveUpZ = 1083;
constexpr int kMoveDownZ = 1084;
constexpr int kLifeTime = 1085;
constexpr int kDirections = 1086;

// The list texts are padded with blanks to these widths.
constexpr size_t kClassNameWidth = 17;
constexpr size_t kPropertyNameWidth = 21;
// The link list's row for no link type.
constexpr LPARAM kNoLink = -1;

// Speeds are shown in thousandths of a unit per millisecond, accelerations
// in millionths; the value 999999 (unlimited) is shown and kept as it is.
constexpr int kUnlimited = 999999;
constexpr float kUnlimitedFloat = 999999.0f;
constexpr double kSpeedScale = 1000.0;
constexpr double kAccelerationScale = 1000000.0;
// The rotation period is a turn of 256 steps: the field shows the steps per
// unit of the type's turning rate; 999999 stands for a rate of 0 (no
// turning limit) and 0 for an unlimited rate.
constexpr float kTurn = 256.0f;
// The direction counts a type can have, as the type loader accepts them.
constexpr int kMostDirections = 256;

// The working state: the type being edited and the numbers of the types
// left by "Edit link Vid", the last on top.
struct VID_EDITOR_STATE {
  int edited = -1;
  std::vector<int> history;
};
VID_EDITOR_STATE& EditorState() {
  static VID_EDITOR_STATE state;
  return state;
}

VID* EditedVid(const MAP_EDIT& edit) {
  const int n = EditorState().edited;
  return edit.FindLoadedVid(n);
}

STRING Padded(const char* name, size_t width) {
  std::string text(name);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return STRING(text.c_str());
}

int Shown(float value, double scale) {
  return value == kUnlimitedFloat ? kUnlimited : int(std::lround(double(value) * scale));
}
float Stored(int field, double scale) { return field == kUnlimited ? kUnlimitedFloat : float(double(field) / scale); }

int ShownRotation(float period) {
  if (period == 0.0f) return kUnlimited;
  if (period == kUnlimitedFloat) return 0;
  return int(std::lround(double(kTurn) / double(period)));
}
float StoredRotation(int field) {
  if (field == kUnlimited) return 0.0f;
  if (field == 0) return kUnlimitedFloat;
  return kTurn / float(field);
}

// Fills a list of names; the row whose value `choose` accepts first is
// selected.
template <size_t N, typename Choose>
void FillNames(HWND dialog, int id, const VID_NAME (&names)[N], size_t width, Choose choose) {
  DLG_COMBO list(dialog, id);
  list.Reset();
  int chosen = -1;
  for (const VID_NAME& n : names) {
    const int row = list.AddItem(Padded(n.name, width), LPARAM(n.value));
    if (chosen < 0 && choose(n.value)) chosen = row;
  }
  list.SetCurSel(chosen);
}

void FillLinkList(HWND dialog, const MAP_EDIT& edit, const VID& vid) {
  DLG_COMBO list(dialog, kLinkVid);
  list.Reset();
  list.AddItem("None", kNoLink);
  for (int n = 0; n < edit.GetVidCount(); ++n) {
    if (!edit.IsVidLoaded(n)) continue;
    STRING text;
    edit.GetVid(n)->GetListName(text);
    list.AddItem(text, LPARAM(n));
  }
  list.SetCurSel(list.FindData(vid.LinkVidPtr ? LPARAM(vid.LinkVidPtr->Number) : kNoLink));
}

// A float field; a negative zero (a loaded y turned round) shows as 0.
void ShowFloat(HWND dialog, int id, float value) { DLG_EDIT_FLOAT(dialog, id).SetValue(value + 0.0f); }

void FillFields(HWND dialog, const MAP_EDIT& edit, const VID& vid) {
  DLG_EDIT(dialog, kName).SetItemText(vid.Name);
  // A mask of several kinds shows its exact row when there is one, else its
  // first kind; the property list shows the type's first property.
  bool exactKind = false;
  for (const VID_NAME& n : VidKindNames) exactKind = exactKind || n.value == vid.SpriteType;
  FillNames(dialog, kSpriteType, VidKindNames, 0, [&](uint32_t bit) {
    return exactKind ? bit == vid.SpriteType : (vid.SpriteType & bit) != 0;
  });
  FillNames(dialog, kSpriteClass, VidClassNames, kClassNameWidth,
            [&](uint32_t spriteClass) { return int(spriteClass) == vid.SpriteClass; });
  FillNames(dialog, kProperty, VidPropertyNames, kPropertyNameWidth,
            [&](uint32_t bit) { return (vid.Property & bit) != 0; });
  FillLinkList(dialog, edit, vid);
  DLG_EDIT_UINT(dialog, kMoveMask).SetValue(vid.MoveMask);
  const float size[3] = {vid.SizeXYZ.x, vid.SizeXYZ.y, vid.SizeXYZ.z};
  const float link[3] = {vid.LinkXYZ.x, vid.LinkXYZ.y, vid.LinkXYZ.z};
  for (int i = 0; i < 3; ++i) {
    ShowFloat(dialog, kSize[i], size[i]);
    ShowFloat(dialog, kLink[i], link[i]);
  }
  DLG_EDIT_INT(dialog, kMaxHp).SetValue(vid.MaxHp);
  DLG_EDIT_INT(dialog, kSpeed).SetValue(Shown(vid.MaxSpeed[0], kSpeedScale));
  DLG_EDIT_INT(dialog, kZSpeed).SetValue(Shown(vid.MaxZSpeed[0], kSpeedScale));
  DLG_EDIT_INT(dialog, kAcceleration).SetValue(Shown(vid.Acceleration[0], kAccelerationScale));
  DLG_EDIT_INT(dialog, kSlow).SetValue(Shown(vid.Acceleration[1], kAccelerationScale));
  DLG_EDIT_INT(dialog, kRotationPeriod).SetValue(ShownRotation(vid.RotationPeriod));
  DLG_EDIT_INT(dialog, kWeapons).SetValue(vid.NWeapon);
  ShowFloat(dialog, kDeathRange, vid.DeathRange);
  DLG_EDIT_INT(dialog, kDeathDamage).SetValue(vid.DeathDamageMinMax[0]);
  ShowFloat(dialog, kTopZ, vid.TopZ);
  ShowFloat(dialog, kMoveUpZ, vid.MoveUpZ);
  ShowFloat(dialog, kMoveDownZ, vid.MoveDownZ);
  DLG_EDIT_INT(dialog, kLifeTime).SetValue(vid.LifeTime);
  DLG_EDIT_INT(dialog, kDirections).SetValue(vid.NoDir);
}

// The caption and the buttons that depend on the edited type and the way
// taken to it.
void ShowState(HWND dialog, const VID& vid) {
  const bool edited = (vid.Flags & VF_EDITED) != 0;
  DLG_ITEM(dialog, kExport).Enable(edited);
  plat::SetWindowText(dialog, Format(edited ? "Vid[%i] *EDITED*" : "Vid[%i]", vid.Number).c_str());
  DLG_ITEM(dialog, kPreviousVid).Enable(!EditorState().history.empty());
  DLG_ITEM(dialog, kEditLinkVid).Enable(vid.LinkVidPtr != nullptr);
}

// The selected row's value of a list; the fallback when none is selected.
LPARAM Chosen(HWND dialog, int id, LPARAM fallback) { return DLG_COMBO(dialog, id).GetCurDataOr(fallback); }

// Every sprite of the type (in its draw layer) that has its own speed takes
// the type's new one.
void SpreadSpeed(const VID& vid) {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return;
  int cursor = 0;
  for (SPRITE* s = index->FirstInLayer(&cursor, vid.Layer); s; s = index->NextInLayer(&cursor, vid.Layer))
    if (s->GetVid() == &vid)
      if (SPRITE_EXDATA* ex = s->GetExData()) ex->speed = vid.MaxSpeed[0];
}

// OK: the fields into the type. The name and the weapon count are only
// shown, and so is the property word: the list has no way to edit it, so
// the word stays as it is.
void ApplyFields(HWND dialog, const MAP_EDIT& edit, VID& vid) {
  vid.Flags |= VF_EDITED;
  vid.SpriteType = uint32_t(Chosen(dialog, kSpriteType, LPARAM(vid.SpriteType)));
  vid.SpriteClass = int(Chosen(dialog, kSpriteClass, LPARAM(vid.SpriteClass)));
  vid.MoveMask = DLG_EDIT_UINT(dialog, kMoveMask).GetValue();
  vid.SizeXYZ = VECTOR3(DLG_EDIT_FLOAT(dialog, kSize[0]).GetValue(), DLG_EDIT_FLOAT(dialog, kSize[1]).GetValue(),
                        DLG_EDIT_FLOAT(dialog, kSize[2]).GetValue());
  vid.MaxHp = DLG_EDIT_INT(dialog, kMaxHp).GetValue();
  vid.MaxSpeed[0] = Stored(DLG_EDIT_INT(dialog, kSpeed).GetValue(), kSpeedScale);
  vid.MaxZSpeed[0] = Stored(DLG_EDIT_INT(dialog, kZSpeed).GetValue(), kSpeedScale);
  vid.Acceleration[0] = Stored(DLG_EDIT_INT(dialog, kAcceleration).GetValue(), kAccelerationScale);
  vid.Acceleration[1] = Stored(DLG_EDIT_INT(dialog, kSlow).GetValue(), kAccelerationScale);
  vid.RotationPeriod = StoredRotation(DLG_EDIT_INT(dialog, kRotationPeriod).GetValue());
  vid.DeathRange = DLG_EDIT_FLOAT(dialog, kDeathRange).GetValue();
  // The damage field is the lowest damage; the highest is kept at least as
  // high, as the type loader keeps it.
  vid.DeathDamageMinMax[0] = DLG_EDIT_INT(dialog, kDeathDamage).GetValue();
  if (vid.DeathDamageMinMax[1] < vid.DeathDamageMinMax[0]) vid.DeathDamageMinMax[1] = vid.DeathDamageMinMax[0];
  vid.LinkXYZ = VECTOR3(DLG_EDIT_FLOAT(dialog, kLink[0]).GetValue(), DLG_EDIT_FLOAT(dialog, kLink[1]).GetValue(),
                        DLG_EDIT_FLOAT(dialog, kLink[2]).GetValue());
  vid.TopZ = DLG_EDIT_FLOAT(dialog, kTopZ).GetValue();
  vid.MoveUpZ = DLG_EDIT_FLOAT(dialog, kMoveUpZ).GetValue();
  vid.MoveDownZ = DLG_EDIT_FLOAT(dialog, kMoveDownZ).GetValue();
  vid.LifeTime = DLG_EDIT_INT(dialog, kLifeTime).GetValue();
  // A direction count the type loader would refuse is refused here too: the
  // frame tables of every sprite of the type are built on it.
  const int directions = DLG_EDIT_INT(dialog, kDirections).GetValue();
  if (directions >= 1 && directions <= kMostDirections)
    vid.NoDir = directions;
  else if (ErrorLog)
    ErrorLog->Log("VID_EDITOR: vid[%i] keeps NoDir %i, %i is no direction count", vid.Number, vid.NoDir, directions);
  const LPARAM link = Chosen(dialog, kLinkVid, vid.LinkVidPtr ? LPARAM(vid.LinkVidPtr->Number) : kNoLink);
  vid.LinkVidPtr = edit.FindLoadedVid(int(link));
  vid.LinkVid = vid.LinkVidPtr ? int(link) : 0;
  SpreadSpeed(vid);
}

}  // namespace

void ResetVidEditorState() { EditorState() = VID_EDITOR_STATE(); }

INT_PTR VidEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->VidEditorDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::VidEditorDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  VID_EDITOR_STATE& state = EditorState();
  if (message == WM_INITDIALOG) {
    state.history.clear();
    const VID* pointer = GetPointerVid();
    state.edited = pointer ? pointer->Number : -1;
  }
  if (message != WM_INITDIALOG && message != WM_COMMAND) return 0;
  VID* vid = EditedVid(*this);
  if (!vid) {
    // No type to edit (no pointer, or its type is gone).
    plat::EndDialog(dialog, 0);
    return 0;
  }
  bool refill = message == WM_INITDIALOG;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kEditLinkVid:
        if (vid->LinkVidPtr && IsVidLoaded(vid->LinkVidPtr->Number)) {
          state.history.push_back(vid->Number);
          state.edited = vid->LinkVidPtr->Number;
          refill = true;
        }
        break;
      case kPreviousVid:
        // A type left behind that is gone since stays out of the way back.
        while (!state.history.empty()) {
          const int previous = state.history.back();
          state.history.pop_back();
          if (!IsVidLoaded(previous)) continue;
          state.edited = previous;
          refill = true;
          break;
        }
        break;
      case kExport:
        vid->Flags &= ~VF_EDITED;
        break;
      case IDOK:
        ApplyFields(dialog, *this, *vid);
        plat::EndDialog(dialog, 1);
        return 1;
      case IDCANCEL:
        plat::EndDialog(dialog, 0);
        return 1;
      default:
        break;
    }
    vid = EditedVid(*this);
  }
  // The fields are filled when the edited type changes, not on every edit
  // notice, so that what is typed stays.
  if (refill) FillFields(dialog, *this, *vid);
  ShowState(dialog, *vid);
  return message == WM_INITDIALOG ? 1 : 0;
}
