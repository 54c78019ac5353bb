// REGION::PropertyDlg: the region's own dialog ("REGION_PROPERTY"). The
// behaviour switches act at once and Cancel gives the switch word back;
// type, environment, fog, place, size and the conversion pairs are applied
// by OK.
#include "engine/foundation/dlg_item.h"
#include "engine/units/region.h"
#include "engine/world/act.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kRegionTexture = 1057;
constexpr int kRegionEnvironment = 1058;
constexpr int kRegionFogTop = 1012;
constexpr int kRegionFogBottom = 1013;
constexpr int kRegionFogColour[3] = {1014, 1015, 1016};
constexpr int kRegionCoor[3] = {1007, 1009, 1011};
constexpr int kRegionSize[2] = {1008, 1010};
constexpr int kRegionAllMap = 2001;
// Slot i of this list and slot i of the next form one pair: slot 2 is the edits 1080 and 1081.
// Keep both in the same order.
constexpr int kRegionSources[REGION::kPairs] = {1076, 1078, 1080, 1082, 1084, 1086};
constexpr int kRegionConversions[REGION::kPairs] = {1077, 1079, 1081, 1083, 1085, 1087};

// The switches that only flip their bit.
struct REGION_SWITCH {
  int control;
  uint32_t bit;
};
// The table drives both the check marks at opening and the clicks. "All map" stays out of it
// because its click must also enable or disable edits.
constexpr REGION_SWITCH kRegionSwitches[] = {
    {1051, REGION::kInvert}, {1055, REGION::kSlowBorn}, {2002, REGION::kTwistWind}, {2003, REGION::kWave}};

// The switch word found at opening, given back by Cancel.
uint32_t& SavedRegionFlags() {
  // One word serves all regions, so it is good for one open dialog at a time.
  static uint32_t flags = 0;
  return flags;
}

// Place and size mean nothing for a region that covers the whole map.
void EnablePlaceAndSize(HWND dialog, bool allMap) {
  for (int id : kRegionCoor) DLG_ITEM(dialog, id).Enable(!allMap);
  for (int id : kRegionSize) DLG_ITEM(dialog, id).Enable(!allMap);
}

// Shows 0 for no type, whether that is null or EmptyVid. TypedRegionVid turns 0 back into null, so
// an unused pair survives opening and OK.
int VidNumberOf(const VID* vid) { return vid && vid != &EmptyVid ? vid->Number : 0; }

// The type of a number typed into a conversion edit; none below 1.
VID* TypedRegionVid(HWND dialog, int id) {
  const int number = DLG_EDIT_INT(dialog, id).GetValue();
  if (number < 1 || !GlobalWorld) return nullptr;
  VID* vid = GlobalWorld->GetVid(number);
  // A pair marks "none" with null, unlike environmentVid, which starts as EmptyVid.
  return vid && vid != &EmptyVid ? vid : nullptr;
}

}  // namespace

void REGION::ResetPropertyDlgState() { SavedRegionFlags() = 0; }

INT_PTR REGION::PropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // Must be taken before the first click, since clicks write straight into regionFlags.
      SavedRegionFlags() = regionFlags;
      if (GlobalWorld) {
        GlobalWorld->FillVidCombo(plat::GetDlgItem(dialog, kRegionTexture), kRegionKind, VidNumberOf(vid));
        GlobalWorld->FillVidCombo(plat::GetDlgItem(dialog, kRegionEnvironment), kRegionKind, VidNumberOf(environmentVid));
      }
      DLG_EDIT_INT(dialog, kRegionCoor[0]).SetValue(TruncToInt(coor.x));
      DLG_EDIT_INT(dialog, kRegionCoor[1]).SetValue(TruncToInt(coor.y));
      DLG_EDIT_INT(dialog, kRegionCoor[2]).SetValue(TruncToInt(coor.z));
      // The region's own size, not GetSize(), which gives the map's under "All map"; OK would
      // otherwise store the map's size as the region's.
      DLG_EDIT_INT(dialog, kRegionSize[0]).SetValue(TruncToInt(size.x));
      DLG_EDIT_INT(dialog, kRegionSize[1]).SetValue(TruncToInt(size.y));
      DLG_EDIT_INT(dialog, kRegionFogTop).SetValue(fogTop);
      DLG_EDIT_INT(dialog, kRegionFogBottom).SetValue(fogBottom);
      const int channels[3] = {fogColour.GetR(), fogColour.GetG(), fogColour.GetB()};
      for (int i = 0; i < 3; ++i) DLG_EDIT_INT(dialog, kRegionFogColour[i]).SetValue(channels[i]);
      for (const REGION_SWITCH& s : kRegionSwitches) DLG_CHECK(dialog, s.control).SetCheck((regionFlags & s.bit) != 0);
      DLG_CHECK(dialog, kRegionAllMap).SetCheck((regionFlags & kAllMap) != 0);
      for (int i = 0; i < kPairs; ++i) {
        DLG_EDIT_INT(dialog, kRegionSources[i]).SetValue(VidNumberOf(sourceVids[i]));
        DLG_EDIT_INT(dialog, kRegionConversions[i]).SetValue(VidNumberOf(convertVids[i]));
      }
      EnablePlaceAndSize(dialog, (regionFlags & kAllMap) != 0);
      // Nonzero lets Windows give the focus to the first control.
      return 1;
    }
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  const int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    // Undoing the switches is enough, as the other fields stay untouched until OK.
    regionFlags = SavedRegionFlags();
    plat::EndDialog(dialog, 0);
    return 1;
  }
  if (id == IDOK) {
    const DLG_COMBO texture(dialog, kRegionTexture);
    // A negative index means nothing is selected, and the region then keeps its type.
    if (texture.GetCurSel() >= 0) Action(ACT_CHANGE_VID, int(texture.GetCurData()), 0, 0);
    const DLG_COMBO environment(dialog, kRegionEnvironment);
    if (environment.GetCurSel() >= 0 && GlobalWorld) environmentVid = GlobalWorld->GetVid(int(environment.GetCurData()));
    const COLOR colour(255, DLG_EDIT_INT(dialog, kRegionFogColour[0]).GetValue(), DLG_EDIT_INT(dialog, kRegionFogColour[1]).GetValue(),
                       DLG_EDIT_INT(dialog, kRegionFogColour[2]).GetValue());
    // SetFog takes the bottom first, while the edits are numbered top first (1012, then 1013).
    SetFog(DLG_EDIT_INT(dialog, kRegionFogBottom).GetValue(), DLG_EDIT_INT(dialog, kRegionFogTop).GetValue(), colour);
    // Runs under "All map" too: the disabled edits still hold the values from opening. Edits hold
    // whole numbers, so a coordinate of 12.7 comes back as 12.
    SetCoor(VECTOR3(float(DLG_EDIT_INT(dialog, kRegionCoor[0]).GetValue()), float(DLG_EDIT_INT(dialog, kRegionCoor[1]).GetValue()),
                    float(DLG_EDIT_INT(dialog, kRegionCoor[2]).GetValue())));
    SetSize(float(DLG_EDIT_INT(dialog, kRegionSize[0]).GetValue()), float(DLG_EDIT_INT(dialog, kRegionSize[1]).GetValue()));
    // All six slots are rewritten; a number below 1 or without a type empties its slot.
    for (int i = 0; i < kPairs; ++i) {
      sourceVids[i] = TypedRegionVid(dialog, kRegionSources[i]);
      convertVids[i] = TypedRegionVid(dialog, kRegionConversions[i]);
      // The factory asks the regions only about types with this mark, as
      // when the region is read from a map.
      if (sourceVids[i]) sourceVids[i]->Flags |= VF_REGION_CONVERSION;
    }
    plat::EndDialog(dialog, 1);
    return 1;
  }
  // Edits and lists send their notifications here as well; only a click may flip a bit.
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  for (const REGION_SWITCH& s : kRegionSwitches)
    if (id == s.control) {
      // Flips the bit without asking the check box, so both must agree from opening on. With flags
      // 0x9, a click on 1055 (bit 0x1) leaves 0x8.
      regionFlags ^= s.bit;
      return 1;
    }
  if (id == kRegionAllMap) {
    regionFlags ^= kAllMap;
    EnablePlaceAndSize(dialog, (regionFlags & kAllMap) != 0);
    return 1;
  }
  return 0;
}
