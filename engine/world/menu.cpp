/*
 * Moves menu items between ".men" files and the live sprite list, and turns mouse input into item
 * states and click flags. Loading and deleting both open the file through OpenMenuFile and apply
 * the same PlacementShift, so a file's items can be found again where loading put them. Update
 * picks the current item anew in each call with an input, and the click flags it leaves hold until
 * the next such call. The current item belongs to one MENU, while PressedItem is shared by all of
 * them; both are plain pointers and are cleared before their sprite leaves the list here.
 */
#include "engine/world/menu.h"

#include <cmath>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/script_work.h"
#include "engine/input/input.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/stext.h"
#include "engine/world/world_host.h"

namespace {

constexpr uint32_t kMenuType = FourCC("MENU");
constexpr uint32_t kHeadChunk = FourCC("HEAD");
constexpr uint32_t kSpriteChunk = FourCC("SPR ");
constexpr uint32_t kOldSpriteChunk = FourCC("SPRI");
// Before this version the "HEAD" sizes and origin are integers.
constexpr int kFloatHeadVersion = 15;
// Before this version a sprite record's position is three integers.
constexpr int kFloatPositionVersion = 10;
// Largest difference in screen position, on either axis, at which DeleteFromFile takes an item for
// the recorded one.
constexpr float kSamePlace = 0.001f;

// Input codes of the menu's mouse tracking.
constexpr int kLeftHeld = 35;
constexpr int kLeftUp = 55;
constexpr int kLeftDown = 56;
constexpr int kRightUp = 60;
constexpr int kRightDown = 61;

// Item states (animation numbers); bit 0 is the item's on/off state.
constexpr int kStateOver = 2;
constexpr int kStatePressed = 4;
// In the four side states bit 0 tells the two sides apart.
constexpr int kStateOverRight = 8, kStateOverLeft = 9;
constexpr int kStatePressedRight = 10, kStatePressedLeft = 11;

// Set in Update when a button goes down and kept over the following frames, so that the release
// can be compared with it. It holds no reference.
SPRITE* PressedItem = nullptr;

// Both forms end up as floats in out; a false result means that the element ran short and out must
// not be used.
bool ReadPair(RESOURCE& res, bool floats, VECTOR2& out) {
  if (floats) return res.ReadFloat(out.x) && res.ReadFloat(out.y);
  int32_t x = 0, y = 0;
  if (!(res.ReadInt32(x) && res.ReadInt32(y))) return false;
  out = VECTOR2(float(x), float(y));
  return true;
}

bool ReadHead(RESOURCE& res, MENU_HEAD& head) {
  if (!res.ReadInt32(head.version)) return false;
  const bool floats = head.version >= kFloatHeadVersion;
  return ReadPair(res, floats, head.screen) && ReadPair(res, floats, head.origin);
}

VECTOR2 CurrentViewOrigin() { return GlobalWorld ? *GlobalWorld->GetViewOrigin() : VECTOR2(); }
VECTOR2 CurrentScreenSize() { return GlobalWorld ? GlobalWorld->GetScreenSize() : VECTOR2(); }

// How far items move from where the file put them: the layout keeps its
// offset from the screen's centre when the screen size differs.
VECTOR2 PlacementShift(const MENU_HEAD& head) { return CurrentScreenSize() / 2.0f - head.origin - head.screen / 2.0f; }

// The item's extra data: a text sprite adds its text source to the record.
void SaveItemData(SPRITE* s, STREAM& stream) {
  // Action takes integers, so the stream travels as a handle of arg, which has to live until the
  // call returns. LoadItemData must mirror this choice, or the bytes after the record are read by
  // the wrong reader.
  if (STEXT* text = dynamic_cast<STEXT*>(s)) {
    ACTION_ARG arg(&stream);
    text->Action(STEXT::ACT_SAVE_DATA, arg.Handle(), 0, 0);
  } else {
    s->SaveExData(stream);
  }
}

void LoadItemData(SPRITE* s, STREAM& stream, int version) {
  if (STEXT* text = dynamic_cast<STEXT*>(s)) {
    ACTION_ARG arg(&stream);
    text->Action(STEXT::ACT_LOAD_DATA, arg.Handle(), version, 0);
  } else {
    s->LoadExData(stream, version, 0);
  }
}

void Place(SPRITE* s, const VECTOR2& shift) {
  const VECTOR3& c = s->GetCoor();
  s->SetCoor(VECTOR3(c.x + shift.x, c.y + shift.y, c.z));
}

// Keeps just bit 0 of the state: a pressed item in state 5 counts as on, and ShowNormal puts it
// back to 1.
int OnOff(const SPRITE* s) { return s->GetAnimation() & 1; }
void ShowNormal(SPRITE* s) { s->ChangeAnimation(OnOff(s)); }
bool HasFrames(const SPRITE* s, int a, int b) {
  return HasAnimationFrames(s->GetVid(), a) && HasAnimationFrames(s->GetVid(), b);
}
// Update passes over items in these states, so their animation is not cut short by a highlight and
// they cannot become the current item.
bool IsSkippedState(int a) { return a == ANI_BIRTH || a == ANI_HIT || a == ANI_OPEN; }

}  // namespace

SPRITE* GetMenuPressedItem() { return PressedItem; }

bool MENU::OpenMenuFile(RESOURCE& res, const STRING& name, MENU_HEAD& head) const {
  if (res.OpenRead(name, kMenuType) != 0) {
    Error(ERR_OPEN, name.c_str(), 0);
    return false;
  }
  if (res.FindFirst(kHeadChunk) != 0 || !ReadHead(res, head)) {
    Error(ERR_SECTION, "'HEAD'in menu", 0);
    return false;
  }
  return true;
}

void MENU::Error(unsigned kind, const char* text, int number) const {
  if (ErrorLog) ErrorLog->Error("MENU", kind, text, number);
}

// The pointers are dropped before Remove, because the list's reference may be the last one on the
// sprite.
int MENU::RemoveItem(SPRITE* s) {
  if (current_ == s) current_ = nullptr;
  if (PressedItem == s) PressedItem = nullptr;
  return Remove(s);
}

int MENU::GetSelectedVidNumber() const { return current_ ? current_->GetVid()->Number : 0; }

int MENU::GetSelectedDirection() const {
  return current_ ? current_->GetVid()->GetDirectionIndex(current_->GetDirection()) : 0;
}

SPRITE* MENU::FindNamed(const STRING& name) const {
  for (int i = 0; i < count; ++i)
    if (items[i] && items[i]->GetName() == name) return items[i];
  return nullptr;
}

int MENU::LoadFromFile(const STRING& name) {
  RESOURCE res;
  MENU_HEAD head;
  if (!OpenMenuFile(res, name, head)) return 1;
  if (!GlobalWorld) return 1;
  // With a saved screen of 800 x 600, a saved origin of (100, 50) and a current screen of 1024 x
  // 768, the shift is (512 - 100 - 400, 384 - 50 - 300) = (12, 34).
  const VECTOR2 shift = PlacementShift(head);
  if (res.FindFirst(kSpriteChunk) == 0) {
    for (int r = 0; r == 0; r = res.NextElement(kSpriteChunk)) {
      bool end = false;
      // LoadSprite sets end at the closing -1. A null sprite without end means just this record
      // gave nothing, and NextElement goes on to the next one.
      SPRITE* s = GlobalWorld->LoadSprite(res, head.version, &end);
      if (end) break;
      if (!s) continue;
      Place(s, shift);
      LoadItemData(s, res, head.version);
    }
  } else if (res.FindFirst(kOldSpriteChunk) == 0) {
    // Old records have no element borders, so the loop relies on LoadSprite to leave the stream at
    // the next record and to report the end.
    for (;;) {
      bool end = false;
      SPRITE* s = GlobalWorld->LoadSprite(res, head.version, &end);
      if (end) break;
      if (s) Place(s, shift);
    }
  } else {
    Error(ERR_SECTION, "'SPR ' or 'SPRI' in menu", 0);
    return 1;
  }
  res.Close();
  return 0;
}

int MENU::SaveToFile(const STRING& name) {
  const STRING temp = name + ".tmp";
  RESOURCE res;
  if (res.CreateUserFile(temp, kMenuType) != 0) {
    Error(ERR_CREATE, name.c_str(), 0);
    return 1;
  }
  const VECTOR2 screen = CurrentScreenSize();
  // The map point under the screen's top left corner; PlacementShift subtracts it again at
  // loading.
  const VECTOR2 origin = GlobalWorld ? GlobalWorld->ScreenToMapSimple(VECTOR2()) : VECTOR2();
  bool ok = res.BeginElement(kHeadChunk) == 0;
  if (ok) {
    res.WriteInt32(kFileVersion);
    res.WriteFloat(screen.x);
    res.WriteFloat(screen.y);
    res.WriteFloat(origin.x);
    res.WriteFloat(origin.y);
    ok = res.EndElement() == 0;
  }
  for (int i = 0; ok && i < count; ++i) {
    SPRITE* s = items[i];
    // Skips empty slots, sprites that have a parent, the mouse cursor and sprites marked as not
    // saved.
    if (!s || s->GetParent() || s == MouseCursorSprite || s->IsNoSave()) continue;
    ok = res.BeginElement(kSpriteChunk) == 0;
    if (!ok) break;
    s->Save(res);
    SaveItemData(s, res);
    ok = res.EndElement() == 0;
  }
  // The -1 stands where a record's id would be, which is how the loader and DeleteFromFile
  // recognise the end.
  if (ok && res.BeginElement(kSpriteChunk) == 0) {
    res.WriteInt32(-1);
    ok = res.EndElement() == 0;
  } else {
    ok = false;
  }
  // Close stands first in the condition so that it also runs after a failed write. The file must
  // be closed before it is renamed or removed, and a failure up to here leaves the old file
  // untouched.
  ok = res.Close() == 0 && ok;
  if (!ok || RenameFile(temp, name) != 0) {
    RemoveFile(temp);
    Error(ERR_SAVE, name.c_str(), 0);
    return 1;
  }
  return 0;
}

// Reads just the id, type number and position of each "SPR " record; NextElement skips the rest.
// Files in the old "SPRI" form are reported and refused.
int MENU::DeleteFromFile(const STRING& name) {
  RESOURCE res;
  MENU_HEAD head;
  if (!OpenMenuFile(res, name, head)) return 1;
  if (res.FindFirst(kSpriteChunk) != 0) {
    Error(ERR_SECTION, "'SPR ' in MENU::DeleteFromFile", 0);
    return 1;
  }
  if (!GlobalWorld) return 1;
  const VECTOR2 shift = PlacementShift(head);
  const VECTOR2 origin = CurrentViewOrigin();
  for (int r = 0; r == 0; r = res.NextElement(kSpriteChunk)) {
    int32_t id = 0, number = 0;
    if (!res.ReadInt32(id) || id == -1 || !res.ReadInt32(number)) break;
    // The position as the loader reads it for the file's version.
    VECTOR3 p;
    if (head.version < kFloatPositionVersion) {
      int32_t x = 0, y = 0, z = 0;
      if (!(res.ReadInt32(x) && res.ReadInt32(y) && res.ReadInt32(z))) break;
      p = VECTOR3(float(x), float(y), float(z));
    } else if (!(res.ReadFloat(p.x) && res.ReadFloat(p.y) && res.ReadFloat(p.z))) {
      break;
    }
    const VECTOR3 placed(p.x + origin.x + shift.x, p.y + origin.y + shift.y, p.z);
    const VECTOR2 wanted = GlobalWorld->MapToScreen3(placed);
    // Each record looks at every item: a script's run is charged for them,
    // and one that spent its steps stops the file there.
    script_work::Looked(1 + count);
    // Items deleted so far stay deleted, and the result is still 0.
    if (ScriptBudget::Spent()) break;
    for (int i = 0; i < count;) {
      SPRITE* s = items[i];
      if (s && s->GetVid()->Number == number) {
        // Both positions go through MapToScreen3, so the comparison is made on the screen. Every
        // item with the same type and place is deleted, duplicates included.
        const VECTOR2 d = GlobalWorld->MapToScreen3(s->GetCoor()) - wanted;
        if (VECTOR2(std::fabs(d.x), std::fabs(d.y)).IsBelow(kSamePlace)) {
          // Cleared before DeleteAt destroys the sprite. The index then stays, since the next item
          // is expected to have moved into this slot.
          if (current_ == s) current_ = nullptr;
          if (PressedItem == s) PressedItem = nullptr;
          DeleteAt(i);
          continue;
        }
      }
      ++i;
    }
  }
  res.Close();
  return 0;
}

void MENU::Update(INPUT* input) {
  if (!input) return;
  // Items stand in map coordinates, so the view origin is added to the pointer's screen position.
  const VECTOR2 m = input->GetMousePos() + CurrentViewOrigin();
  current_ = nullptr;
  flags_ &= ~(MENU_LEFT_CLICK | MENU_RIGHT_CLICK);
  for (int i = 0; i < count; ++i) {
    SPRITE* s = items[i];
    if (!s || s->GetVid()->MoveMask == 0 || s->IsDying() || IsSkippedState(s->GetAnimation())) continue;
    if (!s->IsPointInside(m)) {
      ShowNormal(s);
    } else if (current_ && current_->GetZ() >= s->GetZ()) {
      ShowNormal(s);
    } else {
      if (current_) ShowNormal(current_);
      current_ = s;
    }
  }
  // A press beside the items sets this to null, so a later release over an item is no left click.
  if (input->Get(kLeftDown) || input->Get(kRightDown)) PressedItem = current_;
  // With no item under the pointer the button events stay unconsumed.
  if (!current_) return;
  SPRITE* item = current_;
  // The state before this frame's changes; the tests below compare with it even after
  // ChangeAnimation.
  const int a = item->GetAnimation();
  // True when the pointer is left of the item's x; true selects the states 8 and 10, false 9 and
  // 11.
  const bool rightHalf = item->GetX() > m.x;
  if (item == PressedItem && a <= ANI_HIT) {
    if (input->Get(kLeftUp)) {
      if (HasFrames(item, ANI_STAND, ANI_STOP_MOVE)) {
        // Flips the on/off bit while lighting the item: pressed state 4 gives 2 + 1 - 0 = 3, and 5
        // gives 2.
        item->ChangeAnimation(kStateOver + 1 - (a & 1));
        if (a == kStatePressed || a == kStatePressed + 1) item->flags |= SF_SOUNDPLAYED;
      }
    } else if (input->Get(kLeftDown)) {
      if (HasFrames(item, kStatePressedRight, kStatePressedLeft))
        item->ChangeAnimation(rightHalf ? kStatePressedRight : kStatePressedLeft);
      else
        item->ChangeAnimation(kStatePressed + OnOff(item));
    }
  }
  // On the frame of the release the state chosen above is left alone. Later frames light the item
  // without changing bit 0, so 5 becomes 3.
  if (!input->Get(kLeftHeld) && !input->Get(kLeftUp)) {
    // A press shows to its last frame before the item lights up again.
    const bool pressedPlaying =
        (a == kStatePressed || a == kStatePressed + 1) && item->GetFrame() != item->GetLastFrame();
    if (!pressedPlaying) {
      if (HasFrames(item, kStateOverRight, kStateOverLeft)) {
        item->ChangeAnimation(rightHalf ? kStateOverRight : kStateOverLeft);
        if (a == kStatePressedRight || a == kStatePressedLeft) item->flags |= SF_SOUNDPLAYED;
      } else {
        item->ChangeAnimation(kStateOver + OnOff(item));
        if (a == kStatePressed || a == kStatePressed + 1) item->flags |= SF_SOUNDPLAYED;
      }
    }
  }
  // Done after PressedItem was set from the same codes; anything that asks for them later in the
  // frame no longer sees the press.
  input->Consume(kLeftDown);
  input->Consume(kRightDown);
  // The left flag needs the press and the release on the same item, while the right flag needs
  // just a release over a current item.
  if (input->Get(kLeftUp) && PressedItem == item) flags_ |= MENU_LEFT_CLICK;
  if (input->Get(kRightUp)) flags_ |= MENU_RIGHT_CLICK;
}
