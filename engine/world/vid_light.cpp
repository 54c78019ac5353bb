/*
 * Keeps a table of 32-bit colours, one per frame, and draws a sprite as a lit quad in the colour
 * of its current frame. Load reads the table, and clones share it through their ring until the
 * last type there frees it. Draw has GetLightQuad work out place, half size and colour, then sets
 * the shadow scissor, if needed, before the quad is drawn.
 */
#include "engine/world/vid_light.h"

#include <cstdlib>

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/resource.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"

// A shared table counts once: Load adds its bytes, Clone adds nothing, FreeTable subtracts them.
int64_t LightTableBytes = 0;

VID_LIGHT::~VID_LIGHT() {
  if (IsAloneInRing()) FreeTable();
}

void VID_LIGHT::FreeTable() {
  if (LightColors) {
    std::free(const_cast<uint32_t*>(LightColors));
    LightTableBytes -= LightColorBytes;
  }
  LightColors = nullptr;
  LightColorBytes = 0;
}

VID* VID_LIGHT::Clone() {
  auto* v = new VID_LIGHT;
  v->LightColors = LightColors;
  v->LightColorBytes = LightColorBytes;
  // The footprint grid belongs to the ring like the colour table: the last
  // type of the ring frees it, whichever of them goes first.
  v->GridPoints = GridPoints;
  v->GridPointCount = GridPointCount;
  v->GridFrameStart = GridFrameStart;
  v->GridMinX = GridMinX;
  v->GridMaxX = GridMaxX;
  v->GridMinY = GridMinY;
  v->GridMaxY = GridMaxY;
  FillClone(*v);
  return v;
}

// A failed read is reported but still returns true, and leaves any earlier table in place.
bool VID_LIGHT::Load(RESOURCE& file) {
  if (file.FindNext(FourCC("DATA")) != RES_FOUND) {
    Error(ERR_LOAD, "DATA", 0);
    return true;
  }
  FrameWidth = FrameSideFromSize(SizeXYZ.x);
  FrameHeight = FrameSideFromSize(SizeXYZ.y);
  FrameSize = VECTOR2(SizeXYZ.x, SizeXYZ.y);
  void* table = nullptr;
  const int bytes = file.SubLoad(&table);
  if (bytes <= 0 || !table) {
    std::free(table);
    Error(ERR_LOAD, "cadr", 0);
    return true;
  }
  // The old table goes only once the new one is read, and only if no other type in the ring still
  // points to it.
  if (IsAloneInRing()) FreeTable();
  LightColors = static_cast<const uint32_t*>(table);
  LightColorBytes = bytes;
  LightTableBytes += bytes;
  return true;
}

uint32_t VID_LIGHT::GetFrameColour(int frame) const {
  // With 8 bytes, frame 1 ends at 8 and is read; frame 2 would end at 12 and gives 0.
  if (!LightColors || frame < 0 || int64_t(frame) * 4 + 4 > LightColorBytes) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(LightColors) + frame * 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool VID_LIGHT::GetLightQuad(SPRITE* sprite, GAMMA screenGamma, LIGHT_QUAD& out) const {
  if (!sprite || IsHidden()) return false;
  GAMMA g = GAMMA::AddSaturate(sprite->GetExGamma(), Gamma);
  if (!IsGamma()) g = GAMMA::AddSaturate(g, screenGamma);
  const uint32_t c = GetFrameColour(sprite->GetFrame());
  // Black adds no light whatever its alpha; this also catches the 0 of a frame outside the table.
  if ((c & 0xFFFFFF) == 0) return false;

  const VECTOR3 scale = sprite->GetScale();
  VECTOR2 h(SizeXYZ.x / 2 * ScaleXYZ.x * scale.x, SizeXYZ.y / 2 * ScaleXYZ.y * scale.y);
  VECTOR3 p = sprite->GetCoor();
  const float phase = sprite->GetExData() ? sprite->GetExData()->phase : 0.0f;
  if (Weapon && (Flags & VF_WEAPON_SCALE)) {
    const VECTOR3 s = WEAPON::InterpolatePoint(Weapon->scale, phase);
    h = VECTOR2(h.x * s.x, h.y * s.y);
  }
  if (Weapon && (Flags & VF_WEAPON_OFFSET)) p = p + WEAPON::InterpolatePoint(Weapon->offset, phase);
  // The index wraps at 256: clock 2056 gives 257, so entry 1.
  if (IsWave()) p.z += TopZ * SinTable[uint32_t(GameClock / 8) & 0xFF];

  out.castsShadows = IsWind();
  out.shadowShift = VECTOR2();
  if (out.castsShadows && IsHardwareDirect()) {
    // Two ints on the sprite set the shift directly; otherwise it is 0.3 of the half height,
    // weapon scale included, turned to the sprite's direction.
    if (sprite->GetIntCount() == 2)
      out.shadowShift = VECTOR2(float(sprite->GetIntAt(0)), float(sprite->GetIntAt(1)));
    else
      out.shadowShift = sprite->GetDirection().RotateScreen(VECTOR2(0.0f, 0.3f * h.y));
  }
  out.position = p;
  out.halfSize = h;
  out.colour = COLOR(g.Apply(COLOR(c)).GetARGB() | 0xFF000000u);
  return true;
}

void VID_LIGHT::Draw(SPRITE* sprite) {
  if (!GlobalGraph) return;
  LIGHT_QUAD quad;
  if (!GetLightQuad(sprite, GlobalGraph->GetGamma(), quad)) return;
  if (quad.castsShadows) GlobalGraph->SetShadowScissor(quad.position, quad.halfSize, quad.shadowShift);
  GlobalGraph->DrawLit(quad.position, quad.halfSize, quad.colour);
}
