#include "engine/units/region.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/render/graph.h"
#include "engine/units/terrain.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"

namespace {

constexpr int kFogPhaseMask = 7;
constexpr int kFogGrowth = 2;
constexpr int kFogEighths = 8;
const COLOR kOutlineColour(255, 255, 255);

VECTOR2 OwnSizeOf(const SPRITE& s) {
  const auto* r = dynamic_cast<const REGION*>(&s);
  return r ? r->GetOwnSize() : VECTOR2();
}

// The fog level that fills the fog up to its top: eight steps per unit,
// held within an int.
int32_t FullFogLevel(int32_t top) {
  return int32_t(std::clamp<int64_t>(int64_t(top) * kFogEighths, INT32_MIN, INT32_MAX));
}

// The region's rectangle on the screen where its tiles are drawn, within the
// viewport. False when none of it lies on the screen; true with `clipped`
// false when no screen rectangle can hold it (a turned view).
bool TileClip(const VECTOR3& home, const VECTOR2& half, int layer, bool& clipped, RECT& clip) {
  clipped = false;
  if (!GlobalGraph || !GlobalGraph->GetDevice()) return true;
  VECTOR2 a, b;
  if (!VID_SURFACE::ScreenPoint(VECTOR3(home.x - half.x, home.y - half.y, home.z), layer, a) ||
      !VID_SURFACE::ScreenPoint(VECTOR3(home.x + half.x, home.y + half.y, home.z), layer, b))
    return true;
  const VECTOR2& low = GlobalGraph->GetViewportMin();
  const VECTOR2& high = GlobalGraph->GetViewportMax();
  clip.left = LONG(std::lround(std::max(std::min(a.x, b.x), low.x)));
  clip.top = LONG(std::lround(std::max(std::min(a.y, b.y), low.y)));
  clip.right = LONG(std::lround(std::min(std::max(a.x, b.x), high.x)));
  clip.bottom = LONG(std::lround(std::min(std::max(a.y, b.y), high.y)));
  clipped = true;
  return clip.left < clip.right && clip.top < clip.bottom;
}

// The device draws only inside a screen rectangle while this lives; the
// scissor state found is given back.
class SCISSOR_SCOPE {
 public:
  SCISSOR_SCOPE(IDirect3DDevice9* device, const RECT& rect) : device_(device) {
    device_->GetRenderState(D3DRS_SCISSORTESTENABLE, &enabled_);
    device_->GetScissorRect(&rect_);
    device_->SetScissorRect(&rect);
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  }
  ~SCISSOR_SCOPE() {
    device_->SetScissorRect(&rect_);
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, enabled_);
  }
  SCISSOR_SCOPE(const SCISSOR_SCOPE&) = delete;
  SCISSOR_SCOPE& operator=(const SCISSOR_SCOPE&) = delete;

 private:
  IDirect3DDevice9* device_;
  DWORD enabled_ = FALSE;
  RECT rect_{};
};

}  // namespace

REGION::REGION(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* creator) : SPRITE(vid, coor, dir, creator) {
  // The footprint test of the sprite world reads the rectangle through this.
  RegionSizeOf = &OwnSizeOf;
  Regions().push_back(this);
}

REGION::~REGION() {
  std::vector<REGION*>& all = Regions();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (GlobalWorld) GlobalWorld->OnSpriteDelete(this);
}

std::vector<REGION*>& REGION::Regions() {
  // Never destroyed: regions that statics own are deleted at exit, in no
  // order with this file's statics.
  static auto* regions = new std::vector<REGION*>();
  return *regions;
}

void REGION::SetFog(int bottom, int top, COLOR colour) {
  fogBottom = bottom;
  fogTop = top;
  fogColour = colour;
  fadeTable.reset();
  fadeTableSize = 0;
  if (bottom >= top) return;
  const int64_t n = int64_t(top) - int64_t(bottom);
  if (!FogDepthFits(bottom, top)) {
    // The heights come from map data: a table this wide is no fog anyone
    // could see, and its size could not be trusted.
    Error(ERR_INVALID, "fog heights too far apart for DrawFog", int(std::min<int64_t>(n, INT32_MAX)));
    return;
  }
  fadeTableSize = size_t(n) * kFogEighths + 1;
  fadeTable = std::make_unique<uint16_t[]>(fadeTableSize);
  for (size_t d = 0; d < fadeTableSize; ++d) fadeTable[d] = uint16_t(int64_t(d) * 255 / n / kFogEighths);
}

bool REGION::FogDepthFits(int bottom, int top) { return int64_t(top) - int64_t(bottom) <= kMaxFogDepth; }

bool REGION::Contains(const VECTOR2& point) const { return IsPointInBox(point, GetCoor2(), size * 0.5f); }

VECTOR2 REGION::GetSize() const {
  if ((regionFlags & kAllMap) && GlobalWorld) return GlobalWorld->GetSize();
  return size;
}

// The corners of the rectangle in its drawn place on the ground, relative to
// the view.
VECTOR2 REGION::GetScreenTopLeft() const {
  const VECTOR2 corner = coor.Project() - size * 0.5f;
  return GlobalWorld ? GlobalWorld->MapToScreen(corner) : corner;
}

VECTOR2 REGION::GetScreenBottomRight() const {
  const VECTOR2 corner = coor.Project() + size * 0.5f;
  return GlobalWorld ? GlobalWorld->MapToScreen(corner) : corner;
}

VID* REGION::ConvertVid(VID* vid, const VECTOR3& point) {
  if (!GlobalSpriteCollector || !vid) return vid;
  const VECTOR2 p(point.x, point.y);
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstInLayer(&cursor, kRegionLayer); s;
       s = GlobalSpriteCollector->NextInLayer(&cursor, kRegionLayer)) {
    if (!s->IsClass(B_REGION) || !(s->GetZ() > point.z)) continue;
    const auto* r = dynamic_cast<const REGION*>(s);
    if (!r || (!(r->regionFlags & kAllMap) && !r->Contains(p))) continue;
    for (int i = 0; i < kPairs; ++i) {
      // A pair whose conversion type is not loaded converts nothing.
      VID* to = r->convertVids[i];
      if (r->sourceVids[i] == vid && to && to != &EmptyVid) return to;
    }
  }
  return vid;
}

int REGION::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case TERRAIN::ACT_SAVE_DATA:
      SPRITE::Action(code, var1, var2, var3);
      return Save(var1);
    case TERRAIN::ACT_LOAD_DATA:
    case TERRAIN::ACT_LOAD_OLD_RECORD:
      SPRITE::Action(code, var1, var2, var3);
      return Load(var1, var2);
    default:
      return SPRITE::Action(code, var1, var2, var3);
  }
}

int REGION::Save(int handle) {
  STREAM* s = ACTION_ARG::Stream(handle);
  if (!s) return 0;
  s->WriteUInt32(regionFlags);
  s->WriteInt32(fogTop);
  s->WriteInt32(fogBottom);
  s->WriteUInt32(fogColour.GetARGB());
  s->WriteFloat(size.x);
  s->WriteFloat(size.y);
  s->WriteUInt32(reservedValue);
  // A type is saved by its number, -1 for none.
  auto saveRef = [&](VID* v) { s->WriteInt32(v ? v->Number : -1); };
  saveRef(environmentVid);
  for (int i = 0; i < kPairs; ++i) {
    saveRef(sourceVids[i]);
    saveRef(convertVids[i]);
  }
  return 0;
}

bool REGION::ReadSaved(STREAM& s, int version, SAVED_REGION& saved, SPRITE_DATA_FAULT* fault) {
  const int64_t left = s.Remaining();
  if (left >= 0 && left < kRecordSize) return SpriteDataFault(fault, "region data cut short", int(left));
  bool ok = s.ReadUInt32(saved.flags) && s.ReadInt32(saved.top) && s.ReadInt32(saved.bottom) &&
            s.ReadUInt32(saved.colour);
  if (ok && version <= kIntSizeVersion) {
    int32_t w = 0, h = 0;
    ok = s.ReadInt32(w) && s.ReadInt32(h);
    saved.size = VECTOR2(float(w), float(h));
  } else if (ok) {
    ok = s.ReadFloat(saved.size.x) && s.ReadFloat(saved.size.y);
  }
  ok = ok && s.ReadUInt32(saved.reserved);
  for (int32_t& n : saved.types) ok = ok && s.ReadInt32(n);
  return ok || SpriteDataFault(fault, "region data cut short", version);
}

int REGION::Load(int handle, int version) {
  STREAM* s = ACTION_ARG::Stream(handle);
  if (!s) return 0;
  SAVED_REGION saved;
  SPRITE_DATA_FAULT fault;
  if (!ReadSaved(*s, version, saved, &fault)) {
    Error(ERR_LOAD, fault.what, fault.value);
    return 1;
  }
  auto typeOf = [](int32_t n) -> VID* {
    return GlobalWorld ? GlobalWorld->FindLoadedVid(n) : nullptr;
  };
  regionFlags = saved.flags;
  size = saved.size;
  reservedValue = saved.reserved;
  VID* environment = typeOf(saved.types[0]);
  environmentVid = environment ? environment : &EmptyVid;
  for (int i = 0; i < kPairs; ++i) {
    sourceVids[i] = typeOf(saved.types[1 + 2 * i]);
    convertVids[i] = typeOf(saved.types[2 + 2 * i]);
    // The factory asks the regions only about types with this mark.
    if (sourceVids[i]) sourceVids[i]->Flags |= VF_REGION_CONVERSION;
  }
  SetFog(saved.bottom, saved.top, COLOR(saved.colour));
  return 0;
}

void REGION::Draw() {
  if (vid->IsHidden()) return;
  DrawTiles();
  DrawFog();
}

void REGION::DrawTiles() {
  if (vid == &EmptyVid || !vid->IsSurface()) return;
  const auto* surface = dynamic_cast<const VID_SURFACE*>(vid);
  if (!surface || !surface->Frames) return;
  const float stepX = float(vid->FrameWidth), stepY = float(vid->FrameHeight);
  // A type without a tile size would never leave the first tile.
  if (!(stepX > 0.0f) || !(stepY > 0.0f)) return;
  const int frames = vid->noCadr;
  const bool phased = !vid->IsOnePhase() && frames > 0;
  const VECTOR3 home = coor;
  const int32_t homeFrame = frame;
  const VECTOR2 half = size * 0.5f;
  const VECTOR2 picture = vid->FrameSize * 0.5f;
  // The tiles are whole pictures laid from the rectangle's corner, so the
  // last of a row or column reaches past the rectangle unless the size is a
  // whole number of tiles: the drawing is held to the rectangle.
  bool clipped = false;
  RECT clip{};
  if (!TileClip(home, half, vid->Layer, clipped, clip)) return;
  std::optional<SCISSOR_SCOPE> scissor;
  if (clipped) scissor.emplace(GlobalGraph->GetDevice(), clip);
  int tile = 0;
  for (float y = home.y - half.y; y < home.y + half.y; y += stepY) {
    for (float x = home.x - half.x; x < home.x + half.x; x += stepX) {
      if (phased) frame = int32_t((int64_t(frame) + 2 * int64_t(tile)) % frames);
      ++tile;
      // Placed for the type's draw alone: the index keeps the home place.
      coor = VECTOR3(x + picture.x, y + picture.y, home.z);
      vid->Draw(this);
      if (x + stepX == x) break;  // too far out for the step to count
    }
    if (y + stepY == y) break;
  }
  coor = home;
  frame = homeFrame;
}

void REGION::DrawFog() {
  if (!HasFog()) {
    fogLevel = 0;
    return;
  }
  const int32_t full = FullFogLevel(fogTop);
  if (regionFlags & kSlowBorn) {
    const int32_t phase = GameClock & kFogPhaseMask;
    if (phase < fogPhase) {
      if (fogLevel < full)
        fogLevel += kFogGrowth;
      else if (fogLevel > full)
        fogLevel = 0;
    }
    fogPhase = phase;
  } else {
    fogLevel = full;
  }
  if (!GlobalGraph) return;
  const bool whole = regionFlags & kAllMap;
  const VECTOR2 a = whole ? GlobalGraph->GetViewportMin() : GetScreenTopLeft();
  const VECTOR2 b = whole ? GlobalGraph->GetViewportMax() : GetScreenBottomRight();
  // The call carries plain numbers; the fade table stays with the region.
  GlobalGraph->DrawFogQuad(a, b, fogBottom, fogTop, int(fogColour.GetARGB()), 0, fogLevel, regionFlags & kInvert);
}

void REGION::DebugText() {
  if (!GlobalGraph) return;
  GlobalGraph->DrawRect(GetScreenTopLeft() - VECTOR2(1.0f, 1.0f), GetScreenBottomRight() + VECTOR2(1.0f, 1.0f),
                        kOutlineColour);
}
