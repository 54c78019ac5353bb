#include "engine/map/builtins/vid_properties.h"

#include <cstdlib>

#include "engine/data/weapon.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/render/color.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

constexpr int kVidSides = 8;
// A speed or acceleration of this value is unlimited and kept as it is.
constexpr int32_t kUnlimited = 999999;
constexpr float kUnlimitedFloat = 999999.0f;

// The weapon record's values by their byte offset in the "WEAP" element.
constexpr int kWeaponSearchRange = 24 / 4;
constexpr int kWeaponFireRange = 28 / 4;
constexpr int kWeaponSpread = 32 / 4;
constexpr int kWeaponValue = 40 / 4;
constexpr int kWeaponReloadTime = 44 / 4;
constexpr int kWeaponShotPause = 48 / 4;
constexpr int kWeaponDepotTime = 52 / 4;

// Whether the selector lies in the run that starts at first; *index is its
// place in the run.
bool InRun(int32_t selector, int32_t first, int count, int* index) {
  if (selector < first || selector >= first + count) return false;
  *index = selector - first;
  return true;
}

// A script's speed or acceleration (thousandths) as the type holds it.
float FromThousandths(int32_t value) { return value == kUnlimited ? kUnlimitedFloat : float(value) / 1000.0f; }
// Multiplied in float, as the type's values always were.
int32_t ToThousandths(float value) { return value == kUnlimitedFloat ? kUnlimited : TruncToInt(value * 1000.0f); }

// The selectors that reach the weapon record: the value's index in it and
// whether it is a float. A selector of the later edition only counts there.
struct WEAPON_FIELD {
  int32_t selector;
  int index;
  bool isFloat;
  bool laterOnly;
};
constexpr WEAPON_FIELD kWeaponFields[] = {
    {VS_WEAPON_FIRE_RANGE, kWeaponFireRange, true, false},
    {VS_WEAPON_DEPOT_TIME, kWeaponDepotTime, false, false},
    {VS_WEAPON_SPREAD, kWeaponSpread, true, false},
    {VS_WEAPON_SEARCH_RANGE, kWeaponSearchRange, true, false},
    {VS_WEAPON_VALUE, kWeaponValue, false, false},
    {VS_WEAPON_RELOAD_TIME, kWeaponReloadTime, false, true},
    {VS_WEAPON_SHOT_PAUSE, kWeaponShotPause, false, true},
};

const WEAPON_FIELD* FindWeaponField(int32_t selector) {
  for (const WEAPON_FIELD& f : kWeaponFields)
    if (f.selector == selector && (!f.laterOnly || IsLaterEdition())) return &f;
  return nullptr;
}

// The record a weapon selector works on: the type's own, except for the
// weapon value, which is the link type's when that one is armed (as
// VID::GetWeaponValue reads it). Null, with one logged line, when there is
// none: no record at all, or the shared all-zero stand-in that types point
// to while the map has no weapon table (a write there would reach them all).
WEAPON* WeaponRecordFor(MAP& map, VID& vid, int32_t selector, const char* builtin) {
  WEAPON* weapon = map.GetWeaponCount() > 0 ? vid.Weapon : nullptr;
  if (selector == VS_WEAPON_VALUE && vid.LinkVidPtr && vid.LinkVidPtr->HasWeapon()) weapon = vid.LinkVidPtr->Weapon;
  if (!weapon)
    map.Error(ERR_MISSING, Format("weapon record of type %i '%s' for %s", vid.Number, vid.Name.c_str(), builtin).c_str(),
              selector);
  return weapon;
}

int32_t GetWeaponField(MAP& map, VID& vid, const WEAPON_FIELD& field) {
  const WEAPON* weapon = WeaponRecordFor(map, vid, field.selector, "GetVid");
  if (!weapon) return 0;
  return field.isFloat ? TruncToInt(weapon->GetFloat(field.index)) : weapon->GetInt(field.index);
}

void SetWeaponField(MAP& map, VID& vid, const WEAPON_FIELD& field, int32_t value) {
  WEAPON* weapon = WeaponRecordFor(map, vid, field.selector, "SetVid");
  if (!weapon) return;
  if (field.isFloat)
    weapon->SetFloat(field.index, float(value));
  else
    weapon->SetInt(field.index, value);
}

// The type a value names, when it is a loaded one; else null, reported
// under the text unless that is null.
VID* LoadedVid(MAP& map, int32_t number, const char* report) {
  if (map.IsVidLoaded(number)) return map.GetVid(number);
  if (report) map.Error(ERR_INVALID, report, number);
  return nullptr;
}

// Every listed sprite of the type that has extended data takes the type's
// new speed at once.
void SpreadSpeed(const VID& vid) {
  if (!GlobalSpriteCollector) return;
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s; s = GlobalSpriteCollector->NextFlagged(&cursor))
    if (s->GetVid() == &vid)
      if (SPRITE_EXDATA* ex = s->GetExData()) ex->speed = vid.MaxSpeed[0];
}

void SetChildType(MAP& map, VID& vid, int animation, int32_t value) {
  if (value == 0) {
    vid.ChildVid[animation] = 0;
    vid.ChildVidPtr[animation] = nullptr;
    return;
  }
  // The sign is the child number's own (it says how the child is made); the
  // type is the one of the absolute value.
  const int64_t number = value < 0 ? -int64_t(value) : int64_t(value);
  VID* child = number < MAX_VID ? LoadedVid(map, int32_t(number), nullptr) : nullptr;
  if (!child) {
    map.Error(ERR_INVALID, "SetVid child", value);
    return;
  }
  vid.ChildVid[animation] = value;
  vid.ChildVidPtr[animation] = child;
  if (child->IsBirthAsSmoke()) vid.NeedsStep = 1;
}

// The selectors that read one field the same way in both directions.
bool GetCommon(VID& vid, int32_t selector, int32_t* out) {
  int i = 0;
  if (InRun(selector, VS_COUNT2_SIDE, kVidSides, &i)) {
    *out = vid.GetPlayerCount2(i);
  } else if (InRun(selector, VS_SIDE_MAX_HP, kVidSides, &i)) {
    *out = vid.GetPlayerMaxHp(i);
  } else if (InRun(selector, VS_CHILD_TYPE, ANI_COUNT, &i)) {
    *out = vid.ChildVidPtr[i] ? vid.ChildVid[i] : 0;
  } else if (InRun(selector, VS_CHILD_COUNT, ANI_COUNT, &i)) {
    *out = vid.NoChild[i];
  } else {
    switch (selector) {
      case VS_COUNT2: *out = vid.GetCount2(); break;
      case VS_MAX_HP: *out = vid.MaxHp; break;
      case VS_SPEED: *out = ToThousandths(vid.MaxSpeed[0]); break;
      case VS_LIFE_TIME: *out = vid.LifeTime; break;
      case VS_ACCELERATION: *out = ToThousandths(vid.Acceleration[0]); break;
      case VS_MOVE_MASK: *out = int32_t(vid.MoveMask); break;
      case VS_HIDDEN: *out = vid.IsHidden() ? 1 : 0; break;
      case VS_SCRIPT_VALUE: *out = vid.GetScriptValue(); break;
      case VS_FRAME_SPEED: *out = vid.DefaultFrameSpeed; break;
      case VS_LINK_TYPE: *out = vid.LinkVidPtr ? vid.LinkVidPtr->Number : 0; break;
      case VS_DEATH_DAMAGE_MIN: *out = vid.DeathDamageMinMax[0]; break;
      case VS_DEATH_DAMAGE_MAX: *out = vid.DeathDamageMinMax[1]; break;
      case VS_SIZE_X: *out = TruncToInt(vid.SizeXYZ.x); break;
      case VS_SIZE_Y: *out = TruncToInt(vid.SizeXYZ.y); break;
      case VS_SIZE_Z: *out = TruncToInt(vid.SizeXYZ.z); break;
      case VS_DEATH_RANGE:
        if (!IsLaterEdition()) return false;
        *out = TruncToInt(vid.DeathRange);
        break;
      default: return false;
    }
  }
  return true;
}

bool SetCommon(MAP& map, VID& vid, int32_t selector, int32_t value) {
  int i = 0;
  if (InRun(selector, VS_COUNT2_SIDE, kVidSides, &i)) {
    vid.DeathCount[i] = value;
  } else if (InRun(selector, VS_SIDE_MAX_HP, kVidSides, &i)) {
    vid.SetPlayerMaxHp(i, value);
  } else if (InRun(selector, VS_CHILD_TYPE, ANI_COUNT, &i)) {
    SetChildType(map, vid, i, value);
  } else if (InRun(selector, VS_CHILD_COUNT, ANI_COUNT, &i)) {
    vid.NoChild[i] = value;
  } else {
    switch (selector) {
      case VS_COUNT2:
        // Only the first four sides, although a read sums all eight.
        for (int side = 0; side < 4; ++side) vid.DeathCount[side] = value;
        break;
      case VS_MAX_HP: vid.MaxHp = value; break;
      case VS_SPEED:
        vid.MaxSpeed[0] = FromThousandths(value);
        SpreadSpeed(vid);
        break;
      case VS_LIFE_TIME:
        if (vid.Number == 0) break;
        vid.LifeTime = value;
        vid.NeedsStep = 1;
        break;
      case VS_ACCELERATION: vid.Acceleration[0] = FromThousandths(value); break;
      case VS_MOVE_MASK: vid.MoveMask = uint32_t(value); break;
      case VS_HIDDEN: vid.SetHideOnly(value); break;
      case VS_SCRIPT_VALUE: vid.SetScriptValue(value); break;
      case VS_FRAME_SPEED:
        vid.DefaultFrameSpeed = uint16_t(value);
        for (int& speed : vid.FrameSpeed) speed = value;
        break;
      case VS_LINK_TYPE: {
        // A number that is no loaded type clears the link, quietly.
        VID* link = LoadedVid(map, value, nullptr);
        vid.LinkVidPtr = link;
        vid.LinkVid = link ? value : 0;
        break;
      }
      case VS_DEATH_DAMAGE_MIN: vid.DeathDamageMinMax[0] = value; break;
      case VS_DEATH_DAMAGE_MAX: vid.DeathDamageMinMax[1] = value; break;
      case VS_SIZE_X: vid.SizeXYZ.x = float(value); break;
      case VS_SIZE_Y: vid.SizeXYZ.y = float(value); break;
      case VS_SIZE_Z: vid.SizeXYZ.z = float(value); break;
      case VS_DEATH_RANGE:
        if (!IsLaterEdition()) return false;
        vid.DeathRange = float(value);
        break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

VID_VALUE GetVidProperty(MAP& map, VID& vid, int32_t selector) {
  VID_VALUE v;
  v.kind = VID_VALUE::INT;
  int i = 0;
  if (GetCommon(vid, selector, &v.number)) return v;
  if (const WEAPON_FIELD* field = FindWeaponField(selector)) {
    v.number = GetWeaponField(map, vid, *field);
  } else if (InRun(selector, VS_SIDE_SPRITE_COUNT, kVidSides, &i)) {
    v.number = vid.GetPlayerCount(i);
  } else if (InRun(selector, VS_COUNT3_SIDE, kVidSides, &i)) {
    v.number = vid.GetPlayerCount3(i);
  } else {
    switch (selector) {
      case VS_EXISTS: v.number = 1; break;
      case VS_NAME:
        v.kind = VID_VALUE::TEXT;
        v.text = vid.Name;
        break;
      case VS_SPRITE_COUNT: v.number = vid.GetSpriteCount(); break;
      case VS_TYPE_MASK: v.number = int32_t(vid.SpriteType); break;
      case VS_CLASS: v.number = vid.SpriteClass; break;
      case VS_DIRECTIONS: v.number = vid.NoDir; break;
      case VS_SYNC: v.number = (vid.Flags & VF_SYNC) ? 1 : 0; break;
      case VS_PRELOAD:
        vid.Preload();
        v.number = 1;
        break;
      case VS_COUNT3: v.number = vid.GetCount3(); break;
      case VS_COPY: v.number = vid.CopiedFrom ? vid.CopiedFrom->Number : 0; break;
      default:
        map.Error(ERR_UNKNOWN, "GetVid type", selector);
        v.kind = VID_VALUE::NONE;
        break;
    }
  }
  return v;
}

void SetVidProperty(MAP& map, VID& vid, int32_t selector, int32_t value) {
  if (SetCommon(map, vid, selector, value)) return;
  const WEAPON_FIELD* field = FindWeaponField(selector);
  // The fire range is read-only in the first edition.
  if (field && (selector != VS_WEAPON_FIRE_RANGE || IsLaterEdition())) {
    SetWeaponField(map, vid, *field, value);
    return;
  }
  int i = 0;
  if (InRun(selector, VS_GAMMA, kVidSides, &i)) {
    vid.SetGamma(GAMMA::FromPacked(uint32_t(value)), i);
  } else if (InRun(selector, VS_SIDE_MAX_HP_PERCENT, kVidSides, &i)) {
    vid.SetPlayerMaxHpPercent(i, value);
  } else if (selector == VS_EXCHANGE) {
    if (VID* other = LoadedVid(map, value, "SetVid exchangevid")) map.SwapVidRefs(&vid, other);
  } else if (selector == VS_COUNT3) {
    vid.SetReColorForArmy(value);
  } else if (selector == VS_COPY) {
    if (VID* source = LoadedVid(map, value, "SetVid copy_vid")) map.CopyVid(&vid, source);
  } else {
    map.Error(ERR_UNKNOWN, "SetVid type", selector);
  }
}
