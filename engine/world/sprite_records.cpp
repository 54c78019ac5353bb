// What a sprite shows and how it is kept: its record, side and team, the
// animation with its frame window and hooks, the colour shift, scale, extra
// type and sound, and the link chain with the child of the type's LinkVid.
#include <algorithm>
#include <bit>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/stream.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/world_host.h"

namespace {

// Sides run from 0 to 7.
constexpr int kSides = 8;

}  // namespace

// A stream that is itself a field buffer gets the record in place; another stream gets it through
// a local buffer.
void SPRITE::Save(STREAM& s) const {
  // Tested before Extend, which would otherwise add room for a record that StoreRecord then leaves
  // unwritten.
  if (flags & SF_HIDDEN) return;
  FIELD_BUFFER own;
  FIELD_BUFFER* target = s.AsFieldBuffer();
  FIELD_BUFFER& fields = target ? *target : own;
  StoreRecord(fields.Extend(kSpriteRecordSize));
  if (!target) own.WriteTo(s);
}

// Needs kSpriteRecordSize writable bytes at `at`. Returns false for a hidden sprite, with nothing
// written.
bool SPRITE::StoreRecord(unsigned char* at) const {
  // Each word is stored where it goes, the extra data read once: maps save
  // a hundred thousand records. Words gathered in an array first would go
  // through the stack in 4-byte pieces and be read back 16 bytes at a time,
  // which the processor cannot serve from the pending stores.
  if (flags & SF_HIDDEN) return false;
  const SPRITE_EXDATA* e = exData;
  // A sprite without extra data is stored with the default gamma and a scale of 1, so the record
  // has the same length for all.
  const GAMMA gamma = e ? e->gamma : GAMMA();
  const VECTOR3 scale = e ? e->scale : VECTOR3(1.0f, 1.0f, 1.0f);
  PutLittle32(at, uint32_t(id));
  PutLittle32(at, uint32_t(vid->Number));
  // Floats go out as their bit patterns, so no precision is lost.
  PutLittle32(at, std::bit_cast<uint32_t>(coor.x));
  PutLittle32(at, std::bit_cast<uint32_t>(coor.y));
  PutLittle32(at, std::bit_cast<uint32_t>(coor.z));
  PutLittle32(at, uint32_t(dir.GetValue()));
  PutLittle32(at, uint32_t(GetSide()));
  PutLittle32(at, gamma.GetSubWord());
  PutLittle32(at, gamma.GetAddWord());
  PutLittle32(at, std::bit_cast<uint32_t>(scale.x));
  PutLittle32(at, std::bit_cast<uint32_t>(scale.y));
  PutLittle32(at, std::bit_cast<uint32_t>(scale.z));
  static_assert(12 * 4 == kSpriteRecordSize, "a record is the twelve words above");
  return true;
}

// Changes the side of this sprite and of the links after it, keeping the share of hit points when
// the two sides have different maxima.
void SPRITE::SetSide(int side) {
  if (side < 0 || side >= kSides) {
    Error(ERR_INVALID, "side in SetSide", side);
    return;
  }
  int old = GetSide();
  // Called while GetSide still gives the old side; the bits change afterwards.
  if (GlobalSpriteCollector && vid != &EmptyVid) GlobalSpriteCollector->ChangeSide(this, side);
  SetSideBits(side);
  if (link) link->SetSide(side);
  int oldMax = vid->GetPlayerMaxHp(old);
  int newMax = vid->GetPlayerMaxHp(side);
  if (oldMax != newMax) {
    // The share in 256ths passes int for hit points far above the old
    // maximum; the new hit points are held to int.
    const int64_t h = int64_t(hp) * 256 / std::max(oldMax, 1);
    SetHp(MulDivToInt32(h, newMax, 256));
  }
  vid->RemoveSprite(old);
  vid->AddSprite(side);
  if (side == 4) SetTeam(-1);
}

void SPRITE::SetTeam(int team) {
  if (GlobalWorld) {
    // The old team must be read before the new one is stored below.
    GlobalWorld->DecTeamCount(GetTeam());
    GlobalWorld->IncTeamCount(team);
  }
  // No extra data is created just to hold a negative team.
  if (team >= 0 || exData) CreateExData()->team = team;
}

// Sets the frame window for animation n in the sprite's direction, after passing the change on to
// the link where that applies.
void SPRITE::ChangeAnimation(int n) {
  if (n < 0 || n >= ANI_COUNT) {
    Error(ERR_INVALID, "new_animation in ChangeAnimation", n);
    return;
  }
  bool death = n == ANI_DEATH || n == ANI_DEATH2;
  // A link whose type has NWeapon 0 follows unless it is fighting or dying; a death goes to any
  // link. This stands before the early return, so the link is reached even when this sprite
  // already shows n.
  if (link && ((link->vid->NWeapon == 0 && link->animation != ANI_FIGHT && !link->IsDying()) || death))
    link->ChangeAnimation(n);
  // ANI_FIGHT is let through, so a new shot starts it again from its first frame.
  if (n == animation && n != ANI_FIGHT) return;
  flags &= ~SF_SOUNDPLAYED;
  bool frames = HasAnimationFrames(vid, n);
  if (!death || frames) {
    int count = vid->AnimFrameCount[n];
    int views = vid->IsSkipGridw() ? (exData ? exData->variant : 0) : vid->GetDirectionFrame(dir);
    // The views of an animation lie one after another: first frame 40, 6 frames and view 3 give 58
    // to 63.
    firstFrame = vid->AnimFirstFrame[n] + views * count;
    lastFrame = frames || n < 13 ? firstFrame + count - 1 : firstFrame;
    frame = firstFrame;
    WEAPON* w = vid->Weapon;
    // `animation` still holds the one being left. A part with a window as long as its parent's
    // starts at the parent's phase, which keeps the two in step.
    if (parent && animation == 2 && w && w->IsFlag800() &&
        parent->lastFrame - parent->firstFrame == lastFrame - firstFrame)
      frame += parent->frame - parent->firstFrame;
  }
  if (death && !frames) {
    // Without death frames the picture of the moment stays.
    if (frame > lastFrame) frame = firstFrame;
    // A window of one frame, so AdvanceFrame stays on this picture.
    firstFrame = lastFrame = frame;
  }
  // The attachment point depends on the frame, so the link is moved after the new frame is set.
  if (link && vid->LinkDots) link->SetCoor(coor + GetFramePoint());
  stepTime = GameClock;
  animation = n;
}

// Moves on by one frame at most and counts anew from now: with a delay of 50, a gap of 130 gives
// one step, and the lost time is not made up.
void SPRITE::AdvanceFrame() {
  if (GameClock - stepTime < GetFrameDelay()) return;
  stepTime = GameClock;
  if (++frame > lastFrame) frame = firstFrame;
}

// Runs the hooks of animation n (child type, sound, script) without showing it. The number stands
// in `animation` during the calls and is put back with the hit source, so nested events find their
// own values. Returns the script's result, or 0 without one.
int SPRITE::FireAnimationEvent(int n, SPRITE* source) {
  if (n < 0 || n >= ANI_COUNT) return 0;
  int shown = animation;
  animation = n;
  SPRITE* oldSource = hitSource_;
  if (vid->ChildVidPtr[n]) {
    hitSource_ = source;
    Fire();
  }
  if (vid->SFX[n]) PlaySFX(vid->SFX[n]);
  int result = 0;
  int function = vid->ScriptFunction[n];
  if (function >= 0 && n != ANI_BIRTH && GlobalWorld)
    result = GlobalWorld->CallScriptEvent(function, this, source ? source->GetId() : 0, 0);
  hitSource_ = oldSource;
  animation = shown;
  return result;
}

// A frame outside the table falls back to the type's single point.
VECTOR3 SPRITE::GetFramePoint() const {
  if (vid->LinkDots && frame >= 0 && frame < vid->noCadr) return vid->LinkDots[frame];
  return vid->LinkXYZ;
}

// The sprite is taken out of the index and the grid with its old scale and put back with the new
// one.
void SPRITE::SetScale(const VECTOR3& v) {
  bool layered = (vid->Layer == 1 || vid->Layer == 2) && GlobalSpriteCollector && vid != &EmptyVid;
  bool grid = IsBuildsGridZ() && GlobalWorld;
  if (layered) GlobalSpriteCollector->Remove(this);
  if (grid) GlobalWorld->ClearSpriteGrid(this);
  CreateExData()->scale = v;
  if (grid) GlobalWorld->SetSpriteGrid(this);
  if (layered) GlobalSpriteCollector->Insert(this);
  // Every link gets the same product; the factor does not build up along the chain.
  if (vid->IsDblLight())
    for (SPRITE* s = link; s; s = s->link) s->CreateExData()->scale = v * vid->ScaleXYZ;
}

void SPRITE::SetGamma(GAMMA g) {
  // Without extra data the gamma is already zero, so none is created for it.
  if (g.IsZero() && !exData) return;
  CreateExData()->gamma = g;
}

GAMMA SPRITE::GetGamma() const {
  // A zero gamma counts as unset and gives way to the colour of the side.
  GAMMA g = exData && !exData->gamma.IsZero() ? exData->gamma : vid->PlayerGamma[GetSide()];
  if ((vid->Flags & VF_WEAPON_INTEGERS) && vid->Weapon) {
    float phase = exData ? exData->phase : 0.0f;
    const WEAPON* w = vid->Weapon;
    GAMMA curves(WEAPON::InterpolateInt(w->GetColorCurve(3), phase), WEAPON::InterpolateInt(w->GetColorCurve(0), phase),
                 WEAPON::InterpolateInt(w->GetColorCurve(1), phase), WEAPON::InterpolateInt(w->GetColorCurve(2), phase));
    g = GAMMA::AddSaturate(g, curves);
  }
  return g;
}

void SPRITE::SetExVid(VID* v) { CreateExData()->exVid = v; }

float SPRITE::GetSfxFactor() const {
  if (!IsClass(B_UNIT) || !vid->IsDblLight()) return 1.0f;
  float y = GetScale().y;
  // Small sprites sound a little louder than their scale: 0.5 gives 0.55, while 1.5 stays 1.5.
  return y < 1.0f ? y * 1.1f : y;
}

int SPRITE::PlaySFX(int sfx) {
  if (vid == &EmptyVid) Error(ERR_GENERAL, "PlaySFX for EmptyVid", 0);
  if (!GlobalSound) return 1;
  // The sound is placed relative to the middle of the screen.
  VECTOR2 half = GlobalGraph ? GlobalGraph->GetScreenSize() * 0.5f : VECTOR2();
  return GlobalSound->PlaySfxAt(sfx, GetScreenCoor() - half, GetSfxFactor());
}

// ---- The link chain ----

void SPRITE::CreateLinkVid() {
  VID* type = vid->LinkVidPtr;
  // Does nothing when the child is already there, so repeated calls do not add a second one.
  if (!type || HasLinkVidChild() || type->GetScriptValue() != 0 || !GlobalWorld) return;
  VECTOR3 offset = GetFramePoint();
  // The offset is given for an unturned sprite and has to be rotated with it.
  if (!type->IsNotChangeLinkerCoor()) {
    VECTOR2 turned = dir.RotateScreen(VECTOR2(offset.x, offset.y));
    offset.x = turned.x;
    offset.y = turned.y;
  }
  SPRITE* child = GlobalWorld->CreateSprite(type, coor + offset, dir, nullptr);
  if (child) InsertLinkFirst(child);
  // Covers both a child that was not created and one that did not end up first in the chain.
  if (!child || link != child) {
    Error(ERR_CREATE, "link", type->Number);
    return;
  }
  child->SetSide(GetSide());
  WEAPON* w = type->Weapon;
  if (w && w->IsFlag4000() && vid->MaxHp != 0) {
    // The child's direction shows the hit points: 40 of 200 gives -51 less DirOffset. The clamp
    // keeps the value within one circle.
    int c = std::clamp(hp, 0, vid->MaxHp);
    child->SetDirection(DIRECTION(-MulDivToInt32(c, 255, vid->MaxHp) - type->DirOffset));
  }
  if (vid->IsDblLight()) child->CreateExData()->scale = GetScale() * vid->ScaleXYZ;
}

// Takes this sprite alone out and joins its neighbours to each other.
void SPRITE::Unlink() {
  if (parent) parent->link = link;
  if (link) link->parent = parent;
  parent = nullptr;
  link = nullptr;
}

// The search starts with this sprite, so it may delete itself; callers must not rely on it after a
// result of 1. Just the first match goes, and it is unlinked first so that the rest of the chain
// stays joined.
int SPRITE::DeleteLinkOfVid(VID* v) {
  for (SPRITE* s = this; s; s = s->link) {
    if (s->vid != v) continue;
    s->Unlink();
    s->Delete();
    return 1;
  }
  return 0;
}
