/*
 * Builds sprite types from a ".vid" file and a head record, and answers what the map asks of them:
 * direction views, speeds, death damage, hit points, counters and height-grid marks. LoadVidType
 * picks the class, stores the file's five values, reads the head and lets the class load its own
 * data; LinkVids later turns type numbers into pointers, which CalcSync and the totals follow.
 * Copies and clones share one set of frame data through a ring of NextSharer pointers, and the
 * last type left in the ring frees it. Links between types can form cycles, so each walk along
 * them has its own way to stop.
 */
#include "engine/world/vid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid_light.h"
#include "engine/world/vid_software.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"

VID EmptyVid;
int VidMemoryBytes = 0;
namespace {
VID* MakeSurfaceVid() { return new VID_SURFACE; }
VID* MakeLightVid() { return new VID_LIGHT; }
}  // namespace
VidMaker SurfaceVidMaker = MakeSurfaceVid;
VidMaker LightVidMaker = MakeLightVid;

namespace {

constexpr float kUnlimited = 999999.0f;
// Screen proportion of a P_Noise footprint: y = x * kNoiseRatio.
constexpr float kNoiseRatio = 0.7070602f;
// A footprint grid beyond this many points is taken for a broken head.
constexpr int64_t kMaxFootprintPoints = 1 << 20;
// Directions live on a circle of 256 steps, so a larger count would give views that
// GetDirectionIndex could not reach.
constexpr int kMaxDirections = 256;

// Gives null for a missing world as well as for a number not loaded, so callers need only one
// test.
VID* LoadedType(int number) {
  if (!GlobalWorld || !GlobalWorld->IsVidLoaded(number)) return nullptr;
  return GlobalWorld->GetVid(number)->Self;
}

// Without a sound system, or with no sounds loaded, every number passes; otherwise
// DeriveFrameTables would wipe the SFX of all types in a silent run.
bool IsSoundAccepted(int sfx) {
  if (!GlobalSound || GlobalSound->count == 0) return true;
  return GlobalSound->IsSfxValid(sfx);
}

// The fields of a head record held in memory, little-endian, in order.
struct HeadFields {
  const uint8_t* at;
  uint32_t U32() {
    uint32_t v = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    at += 4;
    return v;
  }
  int I32() { return int(int32_t(U32())); }
  float F32() {
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void Vec3(VECTOR3& v) {
    v.x = F32();
    v.y = F32();
    v.z = F32();
  }
  // A run of 32-bit values: copied as they are on a little-endian machine.
  template <typename T>
  void Each(T* v, int n) {
    // The copy below moves four bytes per element, so a type of another size would read the wrong
    // part of the record.
    static_assert(sizeof(T) == 4);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(v, at, size_t(n) * 4);
      at += size_t(n) * 4;
    } else {
      for (int i = 0; i < n; ++i) {
        const uint32_t bits = U32();
        std::memcpy(&v[i], &bits, 4);
      }
    }
  }
};

}  // namespace

// The member defaults are already in place here, so ResetMapData fills PlayerMaxHp from a MaxHp of
// 0. The frame speed matches the default of DefaultFrameSpeed.
VID::VID() { ResetMapData(); std::fill(FrameSpeed, FrameSpeed + ANI_COUNT, 71); }

// Pointers are copied as they are, so both types use the same frames, grid and weapon. Self must
// point at the new object and not at the source's, and VLF_OWNER is dropped. The GridReach cache
// is left empty and fills on first use.
VID::VID(const VID& o)
    : Number(o.Number), Name(o.Name), SpriteType(o.SpriteType), SpriteClass(o.SpriteClass), Property(o.Property),
      MoveMask(o.MoveMask), SizeXYZ(o.SizeXYZ), MaxHp(o.MaxHp), RotationPeriod(o.RotationPeriod), NWeapon(o.NWeapon),
      DeathRange(o.DeathRange), DeathPush(o.DeathPush), LinkXYZ(o.LinkXYZ), LinkVid(o.LinkVid),
      LinkVidPtr(o.LinkVidPtr), TopZ(o.TopZ), MoveUpZ(o.MoveUpZ), MoveDownZ(o.MoveDownZ), LifeTime(o.LifeTime),
      NoDir(o.NoDir), Gamma(o.Gamma), ScaleXYZ(o.ScaleXYZ), FileName(o.FileName), Format(o.Format),
      DefaultFrameSpeed(o.DefaultFrameSpeed), noCadr(o.noCadr), FrameWidth(o.FrameWidth), FrameHeight(o.FrameHeight),
      FrameSize(o.FrameSize), LinkDots(o.LinkDots), HalfSize(o.HalfSize), LoadedSize(o.LoadedSize), Layer(o.Layer),
      DirOffset(o.DirOffset), InstanceLimit(o.InstanceLimit), LastBirthTime(o.LastBirthTime),
      LastDrawTime(o.LastDrawTime), Weapon(o.Weapon), Self(this), CopiedFrom(o.CopiedFrom), GridMinX(o.GridMinX),
      GridMaxX(o.GridMaxX), GridMinY(o.GridMinY), GridMaxY(o.GridMaxY), GridPointCount(o.GridPointCount),
      GridPoints(o.GridPoints), GridFrameStart(o.GridFrameStart), Moves(o.Moves), NeedsStep(o.NeedsStep),
      Flags(o.Flags), ScriptValue(o.ScriptValue), LoadFlags(o.LoadFlags & ~VLF_OWNER), TreeItem(o.TreeItem),
      DestroyKind(o.DestroyKind), DestroyVid(o.DestroyVid), HeightOffset(o.HeightOffset) {
  auto copy = [](auto& to, const auto& from) { std::copy(std::begin(from), std::end(from), std::begin(to)); };
  copy(MaxSpeed, o.MaxSpeed);
  copy(MaxZSpeed, o.MaxZSpeed);
  copy(Acceleration, o.Acceleration);
  copy(DeathDamageMinMax, o.DeathDamageMinMax);
  copy(NoFrame, o.NoFrame);
  copy(SFX, o.SFX);
  copy(FrameSpeed, o.FrameSpeed);
  copy(ChildX, o.ChildX);
  copy(ChildY, o.ChildY);
  copy(ChildZ, o.ChildZ);
  copy(ChildVid, o.ChildVid);
  copy(ChildVidPtr, o.ChildVidPtr);
  copy(NoChild, o.NoChild);
  copy(AnimFirstFrame, o.AnimFirstFrame);
  copy(AnimFrameCount, o.AnimFrameCount);
  copy(SpriteCount, o.SpriteCount);
  copy(DeathCount, o.DeathCount);
  copy(CaptureCount, o.CaptureCount);
  copy(PlayerMaxHp, o.PlayerMaxHp);
  copy(PlayerGamma, o.PlayerGamma);
  copy(ScriptFunction, o.ScriptFunction);
  // Joining the ring rewrites the source's NextSharer, which the const reference would forbid.
  JoinRingBehind(const_cast<VID&>(o));
}

// With a ring A, B and a new C joining behind A, the order becomes A, C, B and back to A. This
// type must be alone in its own ring beforehand, or its former neighbours would keep pointing at
// it while it no longer leads back to them.
void VID::JoinRingBehind(VID& source) {
  NextSharer = source.NextSharer;
  source.NextSharer = this;
}

void VID::FillClone(VID& clone) {
  clone.Layer = Layer;
  clone.Format = Format;
  clone.noCadr = noCadr;
  clone.DefaultFrameSpeed = DefaultFrameSpeed;
  clone.FrameWidth = FrameWidth;
  clone.FrameHeight = FrameHeight;
  clone.FrameSize = FrameSize;
  clone.LinkDots = LinkDots;
  clone.LastDrawTime = LastDrawTime;
  clone.JoinRingBehind(*this);
  clone.LoadFlags &= ~VLF_OWNER;
}

namespace {
uint64_t g_typesGone = 0;
}  // namespace

uint64_t VID::TypesGone() { return g_typesGone; }

// A type that still has sharers only unhooks itself; the arrays are deleted by the last one in the
// ring, judged by that one's own LoadFlags and Property. A FastLoad type does not delete LinkDots,
// and deletes its grid arrays only with P_BuildSizeToGridZ, the property under which LoadHead
// allocates a grid of its own.
VID::~VID() {
  ++g_typesGone;
  int live = GetSpriteCount();
  if (live) Error(ERR_GENERAL, "Not all sprites with this VID deleted", live);
  if (!IsAloneInRing()) {
    // The ring is linked one way, so the type before this one is found by going all the way round.
    // The ring must be closed, or this walk would not end.
    VID* before = NextSharer;
    while (before->NextSharer != this) before = before->NextSharer;
    before->NextSharer = NextSharer;
    return;
  }
  bool fast = LoadFlags & FastLoad;
  if (!fast) delete[] LinkDots;
  if (!fast || IsBuildSizeToGridZ()) {
    delete[] GridPoints;
    delete[] GridFrameStart;
  }
}

VID* VID::Clone() { return new VID; }
void VID::Draw(SPRITE*) {}
void VID::DrawShadow(SPRITE*, const VECTOR3&) {}
void VID::DrawGround(SPRITE*) {}
void VID::DrawPass5(SPRITE*) {}
void VID::DrawPass6(SPRITE*) {}
void VID::DrawPass7(SPRITE*) {}
void VID::ReleaseDeviceObjects() {}
void VID::RestoreDeviceObjects() {}
bool VID::Load(RESOURCE&) { return true; }
void VID::SetReColorForArmy(int) {}
void VID::Preload() {}
void VID::ChooseLayer() { Layer = 0; }

void VID::Error(unsigned kind, const char* text, int value) const {
  if (ErrorLog) ErrorLog->Error("VID [%i-%s]", kind, text, value, Number, Name.c_str());
}

void VID::SetFileHead(uint16_t format, uint16_t defaultFrameSpeed, int16_t frames, int16_t width, int16_t height) {
  Format = format;
  DefaultFrameSpeed = defaultFrameSpeed;
  noCadr = frames;
  FrameWidth = width;
  FrameHeight = height;
  FrameSize = VECTOR2(float(width), float(height));
}

// PlayerMaxHp takes MaxHp as it stands at the call. A MaxHp changed afterwards does not reach the
// eight sides until this runs again.
void VID::ResetMapData() {
  std::fill(ScriptFunction, ScriptFunction + SCRIPT_SLOTS, -1);
  std::fill(SpriteCount, SpriteCount + 8, 0);
  std::fill(DeathCount, DeathCount + 8, 0);
  std::fill(CaptureCount, CaptureCount + 8, 0);
  std::fill(PlayerMaxHp, PlayerMaxHp + 8, MaxHp);
  InstanceLimit = -1;
  LastBirthTime = 0;
  Flags &= ~VF_REGION_CONVERSION;
}

// Number and the values of SetFileHead must be set before this call, as the frame count, the
// default frame speed and the checks on type numbers 0 and -1 depend on them. Raw values are read
// first, then converted, checked, and last turned into tables.
bool VID::LoadHead(STREAM& s) {
  // One read of the whole record, then the fields from memory: a list holds
  // thousands of records, and a stream call per field would cost more than
  // the record's own work.
  uint8_t bytes[VID_HEAD_RECORD_SIZE];
  if (s.Read(bytes, VID_HEAD_RECORD_SIZE) != 0) {
    Error(ERR_LOAD, "head record cut short", VID_HEAD_RECORD_SIZE);
    return false;
  }
  // The order of the reads below is the record's layout. They add up to 704 bytes: 132 up to and
  // including NoDir, eight tables of 17 four-byte values (544), 16 for the gamma and 12 for the
  // scale. A field added or moved here shifts all that follow.
  HeadFields in{bytes};
  SpriteType = in.U32();
  SpriteClass = in.I32();
  Property = in.U32();
  MoveMask = in.U32();
  if (Number == 0) Property |= P_OnePhase;
  in.Vec3(SizeXYZ);
  MaxHp = in.I32();
  in.Each(MaxSpeed, 2);
  in.Each(MaxZSpeed, 2);
  in.Each(Acceleration, 2);
  RotationPeriod = in.F32();
  NWeapon = in.I32();
  DeathRange = in.F32();
  in.Each(DeathDamageMinMax, 2);
  // A reversed range is repaired and not refused: 30 to 10 becomes 30 to 30.
  if (DeathDamageMinMax[1] < DeathDamageMinMax[0]) {
    DeathDamageMinMax[1] = DeathDamageMinMax[0];
    Error(ERR_INVALID, "deathDamageMax < deathDamageMin", 0);
  }
  DeathPush = in.F32() / 50.0f;
  in.Vec3(LinkXYZ);
  LinkXYZ.y = -LinkXYZ.y;
  LinkVid = in.I32();
  TopZ = in.F32();
  MoveUpZ = in.F32();
  MoveDownZ = in.F32();
  LifeTime = in.I32();
  in.at += 16;  // reserved
  NoDir = in.I32();
  in.Each(NoFrame, ANI_COUNT);
  in.Each(SFX, ANI_COUNT);
  in.Each(FrameSpeed, ANI_COUNT);
  in.Each(ChildX, ANI_COUNT);
  in.Each(ChildY, ANI_COUNT);
  in.Each(ChildZ, ANI_COUNT);
  in.Each(ChildVid, ANI_COUNT);
  in.Each(NoChild, ANI_COUNT);
  int gamma[4];
  in.Each(gamma, 4);
  in.Vec3(ScaleXYZ);
  // The record keeps the first GAMMA argument last, hence the index 3 in front. The -1 gives the
  // same gamma to the type and to all eight sides.
  SetGamma(GAMMA(gamma[3], gamma[0], gamma[1], gamma[2]), -1);

  // The two special values swap meaning: 999999 in the record becomes 0, and 0 becomes 999999.
  // Testing for 0 first also keeps it out of the division. Any other value is divided into the
  // circle of 256, so 2 becomes 128.
  if (RotationPeriod == kUnlimited)
    RotationPeriod = 0.0f;
  else if (RotationPeriod == 0.0f)
    RotationPeriod = kUnlimited;
  else
    RotationPeriod = 256.0f / RotationPeriod;
  // A speed of 120 becomes 0.12 and an acceleration of 50 becomes 0.00005. The unlimited mark must
  // stay exactly 999999, because SpeedFromAcceleration compares against it.
  for (int i = 0; i < 2; ++i) {
    if (MaxSpeed[i] != kUnlimited) MaxSpeed[i] /= 1000.0f;
    if (MaxZSpeed[i] != kUnlimited) MaxZSpeed[i] /= 1000.0f;
    if (Acceleration[i] != kUnlimited) Acceleration[i] /= 1000000.0f;
  }
  // An unlimited speed counts as moving too. LinkVids may still set this later because of the
  // weapon's mass.
  Moves = MaxSpeed[0] != 0.0f || MaxSpeed[1] != 0.0f || MaxZSpeed[0] != 0.0f || MaxZSpeed[1] != 0.0f ||
          IsGravityAny();

  // Must come before the division by NoDir below and before the tables are built from the counts.
  if (!CheckCounts()) return false;
  for (int& speed : FrameSpeed)
    if (speed == 0) speed = DefaultFrameSpeed;
  // Half a direction's share of the circle, so that each view is centred on its angle: 8
  // directions take 32 steps each and give an offset of 16.
  DirOffset = 128 / NoDir;
  // Keeps the size as the record gave it, before the noise proportion below changes SizeXYZ.
  LoadedSize = SizeXYZ;
  // Only the side that is too short grows. With y = 100, an x of 100 is raised to about 141.4;
  // with x = 200, y is raised to about 141.4.
  if (IsNoise()) {
    if (SizeXYZ.x <= SizeXYZ.y / kNoiseRatio)
      SizeXYZ.x = SizeXYZ.y / kNoiseRatio;
    else
      SizeXYZ.y = SizeXYZ.x * kNoiseRatio;
  }
  HalfSize = VECTOR2(SizeXYZ.x / 2.0f, SizeXYZ.y / 2.0f);
  // A still menu picture needs no per-frame work, unless an animation of
  // more than one frame sets it again below.
  if (SpriteType == U_MENU && MoveMask == 0 && NWeapon == 0) Flags &= ~optActive;
  DeriveFrameTables();
  // Runs after the size is final, since the grid covers the whole of SizeXYZ, and only when no
  // points have been stored yet.
  if (IsBuildSizeToGridZ() && GridPointCount == 0) BuildFootprintGrid();
  return true;
}

// The direction count and the frame counts of a head: a type whose counts
// cannot stand is refused rather than loaded with tables that index nothing.
bool VID::CheckCounts() {
  if (NoDir == 0) {
    Error(ERR_INVALID, "NoDir == 0", 0);
    return false;
  }
  if (NoDir < 0 || NoDir > kMaxDirections) {
    Error(ERR_INVALID, "NoDir", NoDir);
    return false;
  }
  // This count comes from the ".vid" file's own head, not from the record. Zero passes here and is
  // reported in DeriveFrameTables.
  if (noCadr < 0) {
    Error(ERR_INVALID, "noCadr", noCadr);
    return false;
  }
  for (int i = 0; i < ANI_COUNT; ++i)
    if (NoFrame[i] < 0) {
      Error(ERR_INVALID, "NoFrame", i);
      return false;
    }
  return true;
}

void VID::DeriveFrameTables() {
  // A type without frames is reported but kept. Taking this branch also keeps NoDir from being
  // lowered to 0 by the next one; the trimming below then empties all its animations.
  if (noCadr == 0) {
    Error(ERR_INVALID, "noCadr == 0", 0);
  } else if (noCadr < NoDir && SpriteClass != B_TEXT) {
    Error(ERR_INVALID, "noCadr < noDir", 0);
    NoDir = noCadr;
  }
  int64_t total = 0;
  // Summed in 64 bits, as a frame count from the record times up to 256 directions can exceed an
  // int.
  for (int n : NoFrame) total += int64_t(n) * NoDir;
  if (noCadr < total) {
    Error(ERR_MISSING, "noCadr for noAnimCadr and noDir", 0);
    // Frames are taken from the last animations first. Counts of 3, 2 and 2 in 4 directions need
    // 28 frames; a file with 16 loses the third animation and has the second cut to 1, which
    // leaves 12 + 4 = 16.
    for (int i = ANI_COUNT - 1; i >= 0; --i) {
      int64_t frames = int64_t(NoFrame[i]) * NoDir;
      if (total - frames <= noCadr) {
        NoFrame[i] -= int((total - noCadr) / NoDir);
        break;
      }
      total -= frames;
      NoFrame[i] = 0;
    }
  }

  int64_t running = 0;
  int first = -1;
  for (int i = 0; i < ANI_COUNT; ++i) {
    // A type whose Number is still -1 keeps its sound numbers unchecked.
    if (Number != -1 && SFX[i] != 0 && !IsSoundAccepted(SFX[i])) {
      Error(ERR_INVALID, "sfx", SFX[i]);
      SFX[i] = 0;
    }
    if (NoFrame[i] != 0) {
      if (NoFrame[i] > 1) Flags |= optActive;
      // An animation's frames for all directions lie together, so after 3 frames in 4 directions
      // the next animation starts at frame 12.
      AnimFirstFrame[i] = int(running);
      AnimFrameCount[i] = NoFrame[i];
      // The first animation with frames lends its count to the empty ones before it. Their start
      // of 0 is right as well, because nothing has been counted before this one.
      if (first < 0) {
        first = i;
        for (int j = 0; j < i; ++j)
          if (AnimFrameCount[j] == 0) AnimFrameCount[j] = AnimFrameCount[i];
      }
    } else if (SpriteClass == B_FRAME && (i & 1) && i < 8 && first >= 0 && first + 1 < ANI_COUNT &&
               NoFrame[first + 1] != 0) {
      // In a B_FRAME type the empty animations 1, 3, 5 and 7 borrow the one right after the first
      // filled one. That entry is already worked out, since it has frames and so lies before i.
      AnimFirstFrame[i] = AnimFirstFrame[first + 1];
      AnimFrameCount[i] = AnimFrameCount[first + 1];
    } else {
      // Any other empty animation plays the first filled one, which starts at frame 0.
      AnimFirstFrame[i] = 0;
      AnimFrameCount[i] = first >= 0 ? AnimFrameCount[first] : 0;
    }
    running += int64_t(NoFrame[i]) * NoDir;
    // The cut above divides by NoDir and drops the remainder, so the sum can still pass the file's
    // frames by less than one set of directions. Such an animation falls back to the first one.
    if (running > noCadr) {
      Error(ERR_GENERAL, "noCadr and noAnimCadr and noDir", i);
      AnimFirstFrame[i] = 0;
      AnimFrameCount[i] = first >= 0 ? AnimFrameCount[first] : 0;
    }
  }
}

void VID::BuildFootprintGrid() {
  const float sx = SizeXYZ.x, sy = SizeXYZ.y, sz = SizeXYZ.z;
  // Points every 8 units below the size, then one on the far edge.
  auto steps = [](float size) -> double {
    if (!(size > 0.0f)) return 1.0;
    // A side of 20 gives 4 points, at -10, -2, 6 and 10. A size that is zero, negative or not a
    // number gives the edge point alone.
    return std::ceil(double(size) / 8.0) + 1.0;
  };
  // Counted in double, so that a huge or infinite size is caught by the limit and neither
  // overflows an int nor reserves memory. The type then stays loaded without a grid.
  double count = steps(sx) * steps(sy);
  if (!(count <= double(kMaxFootprintPoints))) {
    Error(ERR_INVALID, "footprint grid too large", count < double(INT32_MAX) ? int(count) : INT32_MAX);
    return;
  }
  std::vector<VECTOR3> points;
  points.reserve(size_t(count));
  auto row = [&](float y) {
    for (int k = 0; float(k) * 8.0f < sx; ++k) points.emplace_back(float(k) * 8.0f - sx / 2.0f, y, sz);
    points.emplace_back(sx / 2.0f, y, sz);
  };
  for (int k = 0; float(k) * 8.0f < sy; ++k) row(float(k) * 8.0f - sy / 2.0f);
  row(sy / 2.0f);
  StoreGridPoints(points.data(), int(points.size()));
}

// The old GridPoints array is replaced without being deleted, so the type must not own one when
// this is called.
void VID::StoreGridPoints(const VECTOR3* points, int count) {
  GridPointCount = count;
  GridPoints = count > 0 ? new VECTOR3[size_t(count)] : nullptr;
  if (count > 0) std::copy(points, points + count, GridPoints);
  GridMinX = GridMaxX = GridMinY = GridMaxY = 0.0f;
  for (int i = 0; i < count; ++i) {
    GridMinX = std::min(GridMinX, points[i].x);
    GridMaxX = std::max(GridMaxX, points[i].x);
    GridMinY = std::min(GridMinY, points[i].y);
    GridMaxY = std::max(GridMaxY, points[i].y);
  }
}

// Looks types up by number, so the types named here must be loaded before it runs. A number that
// finds nothing is reported and leaves a null pointer.
void VID::LinkVids() {
  if (LinkVid != 0) {
    LinkVidPtr = LoadedType(LinkVid);
    if (!LinkVidPtr) Error(ERR_INVALID, "LinkVid", LinkVid);
  }
  if (Weapon) {
    // A flag is raised as soon as one point of a curve differs from its neutral value, 1 for scale
    // and 0 for the others.
    const WEAPON& w = *Weapon;
    for (int i = 0; i < WEAPON::kCurveSize; ++i) {
      for (int c = 0; c < 4; ++c)
        if (w.GetColorCurve(c)[i] != 0) Flags |= VF_WEAPON_INTEGERS;
      if (w.scale[i].x != 1.0f || w.scale[i].y != 1.0f || w.scale[i].z != 1.0f) Flags |= VF_WEAPON_SCALE;
      if (w.offset[i].x != 0.0f || w.offset[i].y != 0.0f || w.offset[i].z != 0.0f) Flags |= VF_WEAPON_OFFSET;
      if (w.speed[i] != 0.0f) Flags |= VF_WEAPON_CURVE;
      for (int t = 0; t < 3; ++t)
        if (w.direction[t][i].GetValue() != 0) Flags |= VF_WEAPON_DIRECTIONS;
    }
  }
  const uint32_t stepProperties =
      P_Blur | P_VertDir | P_SkipGridw | P_MoveWithAnyDirection | P_BuildSizeToGridZ | P_BuildVidZToGridZ;
  // The mask 0x1F covers the five VF_WEAPON bits set just above, so this test must follow the
  // weapon loop.
  if (LifeTime != 999999 || (Property & stepProperties) || MaxSpeed[0] != MaxSpeed[1] || GridPointCount > 0 ||
      (Flags & 0x1F) || HasWeapon())
    NeedsStep = 1;
  if (SpriteClass == B_UNIT || SpriteClass == B_MAN) {
    // Marks types with 16 or 32 directions, which GetDirectionFrame may then show in only eight.
    auto eightViews = [](VID* v) {
      if (v && (v->NoDir == 16 || v->NoDir == 32)) v->Flags |= VF_EIGHT_VIEWS;
    };
    eightViews(this);
    eightViews(LinkVidPtr);
    eightViews(ChildVidPtr[ANI_DEATH]);
    eightViews(ChildVidPtr[ANI_DEATH2]);
  }
  if (Weapon && Weapon->GetMass() != kUnlimited) Moves = 1;
  for (int i = 0; i < ANI_COUNT; ++i) {
    if (ChildVid[i] == 0) continue;
    // The magnitude in 64 bits: the most negative number has no 32-bit one,
    // and names no type either way.
    const int64_t number = ChildVid[i] < 0 ? -int64_t(ChildVid[i]) : int64_t(ChildVid[i]);
    // A negative child number names the type of its magnitude; ChildVid itself keeps the sign.
    ChildVidPtr[i] = number < MAX_VID ? LoadedType(int(number)) : nullptr;
    if (!ChildVidPtr[i]) {
      Error(ERR_INVALID, "child", ChildVid[i]);
      continue;
    }
    if (ChildVidPtr[i]->Property & (P_BirthAsSmoke | P_VertDir)) NeedsStep = 1;
  }
  // HasWeapon looks at the fight child's pointer, so the flag is settled only after the loop has
  // resolved the children.
  if (HasWeapon())
    Flags |= VF_HAS_WEAPON;
  else
    Flags &= ~VF_HAS_WEAPON;
}

// A type takes part when it has a reason of its own or when a type it links to or carries does. A
// yes is remembered in VF_SYNC; a no is not, since the 0 given to a type met again inside a cycle
// is only provisional.
int VID::CalcSync() {
  if (Flags & VF_SYNC) return 1;
  // Comes before the walk, so menu and text types stay out whatever they carry.
  if ((SpriteType & U_MENU) || SpriteClass == B_TEXT) {
    Flags &= ~VF_SYNC;
    return 0;
  }
  if (SpriteClass == B_UNIT || SpriteClass == B_MAN || SpriteClass == B_BUILDING || (SpriteType & (U_UNIT | U_AVIA)) ||
      DeathDamageMinMax[0] != 0 || DeathDamageMinMax[1] != 0 ||
      (Property & (P_Hash | P_BuildSizeToGridZ | P_BuildVidZToGridZ))) {
    Flags |= VF_SYNC;
    return 1;
  }
  // The type is already being worked out further up the calls; answering 0 ends the cycle and
  // leaves the decision to that outer call.
  if (Flags & VF_SYNC_IN_WORK) return 0;
  Flags |= VF_SYNC_IN_WORK;
  bool any = LinkVidPtr && LinkVidPtr->CalcSync();
  for (int i = 0; i < ANI_COUNT && !any; ++i) any = ChildVidPtr[i] && ChildVidPtr[i]->CalcSync();
  Flags &= ~VF_SYNC_IN_WORK;
  if (!any) return 0;
  Flags |= VF_SYNC;
  return 1;
}

// A negative number sets the type's own gamma and that of all eight sides, 0 to 7 sets one side,
// and anything higher is reported and changes nothing.
void VID::SetGamma(GAMMA g, int n) {
  if (n < 0) {
    Gamma = g;
    std::fill(PlayerGamma, PlayerGamma + 8, g);
  } else if (n < 8) {
    PlayerGamma[n] = g;
  } else {
    Error(ERR_INVALID, "n_gamma in VID::SetGamma", n);
  }
}

// With 8 directions and an offset of 16, angle 40 gives 56 * 8 / 256 = view 1. The mask wraps the
// circle, so angle 240 gives view 0 while 239 still gives view 7.
int VID::GetDirectionIndex(DIRECTION d) const { return ((d.GetValue() + DirOffset) & 0xFF) * NoDir / 256; }

int VID::GetDirectionFrame(DIRECTION d) const {
  // Without a graph the full detail of 5 is assumed, so the views are not thinned.
  unsigned detail = GlobalGraph ? GlobalGraph->GetGraphDetail() : 5u;
  return GetDirectionFrame(d, detail, GlobalWorld ? GlobalWorld->IsNetworkGame() : 0);
}

int VID::GetDirectionFrame(DIRECTION d, unsigned detail, int networkGame) const {
  int view = GetDirectionIndex(d);
  // Clearing the low bits leaves eight views: view 15 becomes 12 with 32 directions and 14 with
  // 16.
  if ((Flags & VF_EIGHT_VIEWS) && (detail < 5 || networkGame)) view &= NoDir == 32 ? ~3 : ~1;
  return view;
}

DIRECTION VID::GetFrameForDirection(DIRECTION d) const {
  // Turns the angle to the one its view stands for: with 8 directions, 40 becomes 32. Types with
  // P_HardwareDirect or a single direction keep the exact angle.
  if (NoDir > 1 && !IsHardwareDirect()) return DIRECTION(GetDirectionIndex(d) * 256 / NoDir);
  return d;
}

// The vertical speed that covers the height dz while the sprite travels the distance at its
// horizontal speed, held within MaxZSpeed[0] either way. A horizontal speed without limit gives 0.
float VID::SpeedFromAcceleration(float dz, float distance) const {
  const float s = MaxSpeed[0];
  if (s == kUnlimited) return 0.0f;
  float v;
  if (IsGravity() || IsGravity2()) {
    float g = IsGravity() ? GameConstants.gravity : GameConstants.gravity2;
    // The flight takes distance / s, so this is the climb per unit of time plus half of what
    // gravity takes away in that time. The factors on the next line both shift the result upward:
    // a rise gets a tenth faster, a fall a tenth slower.
    v = dz * s / distance + distance * g / s / 2.0f;
    v *= v > 0.0f ? 1.1f : 0.9f;
  } else if (IsSelfMoving()) {
    v = MaxZSpeed[0];
  } else if (TopZ != 0.0f && SpriteClass != B_CANNON) {
    return 0.0f;
  } else if (Acceleration[0] == kUnlimited) {
    v = dz * s / distance;
  } else {
    // Starting from rest costs as much time as s * s / 2a of extra distance at full speed. With s
    // = 2, a = 0.01, distance 200 and dz 20, the trip counts as 400 long, takes 200 and gives 0.1.
    v = dz * s / (s * s / 2.0f / Acceleration[0] + distance);
  }
  const float limit = MaxZSpeed[0];
  if (v > limit) v = limit;
  if (v < -limit) v = -limit;
  return v;
}

namespace {

// Death damage of a type and what it carries, summed with the 32-bit wrap.
// A type met again on its own chain (a type that carries itself, directly or
// through its children) adds nothing, so that a cycle in the data ends.
uint32_t DeathDamageTotal(const VID* v, int which, const VID** path, int depth) {
  constexpr int kMaxDepth = 64;
  if (!v || depth >= kMaxDepth || std::find(path, path + depth, v) != path + depth) return 0;
  // The path holds only the types above this one, so a type reached by two separate branches is
  // counted in both.
  path[depth] = v;
  uint32_t total = uint32_t(v->DeathDamageMinMax[which]) + DeathDamageTotal(v->LinkVidPtr, which, path, depth + 1);
  // A type with damage 10 and 3 death children of 5 each comes to 25. The linked type above is
  // counted once, children as many times as NoChild says.
  for (int ani : {ANI_DEATH, ANI_BIRTH, ANI_FIGHT})
    if (v->ChildVidPtr[ani])
      total += DeathDamageTotal(v->ChildVidPtr[ani], which, path, depth + 1) * uint32_t(v->NoChild[ani]);
  return total;
}

int DeathDamageTotal(const VID* v, int which) {
  // Must have at least kMaxDepth entries, as the recursion writes one for each level.
  const VID* path[64];
  return int(DeathDamageTotal(v, which, path, 0));
}

}  // namespace

int VID::GetDeathDamageMinTotal() const { return DeathDamageTotal(this, 0); }
int VID::GetDeathDamageMaxTotal() const { return DeathDamageTotal(this, 1); }

int VID::GetWeaponTime() const {
  const VID* from = LinkVidPtr && LinkVidPtr->NWeapon ? LinkVidPtr : this;
  return from->Weapon ? from->Weapon->GetDepotTime() / 1000 : 0;
}

// The linked type's weapon goes first, as in GetWeaponTime, but here the link must also have a
// fight child, since HasWeapon is asked and not just NWeapon.
int VID::GetWeaponValue() const {
  const VID* from = LinkVidPtr && LinkVidPtr->HasWeapon() ? LinkVidPtr : this;
  return from->Weapon ? from->Weapon->GetMaxAmmo() : 0;
}

template <typename F>
void VID::ForLinkChain(F apply) {
  // Down the chain of link types; a type met again ends it, so that link
  // types that carry each other cannot make it endless.
  constexpr int kMaxChain = 64;
  VID* seen[kMaxChain];
  int count = 0;
  for (VID* v = this; v && count < kMaxChain && std::find(seen, seen + count, v) == seen + count;
       v = v->LinkVidPtr) {
    seen[count++] = v;
    apply(*v);
  }
}

void VID::SetHide(int hide) {
  ForLinkChain([hide](VID& v) { v.SetHideOnly(hide); });
}

void VID::SetHideOnly(int hide) {
  if (hide)
    Flags |= VF_HIDDEN;
  else
    Flags &= ~VF_HIDDEN;
}

namespace {

// Gives every sprite of the map of the type and side new hit points.
template <typename F>
void RescaleSpriteHp(const VID* vid, int side, F rescale) {
  if (!GlobalSpriteCollector) return;
  // Compares the type's address, so sprites of a copy or clone are not touched.
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite2(); s; s = GlobalSpriteCollector->NextSprite2())
    if (s->GetVid() == vid && s->GetSide() == side) s->hp = rescale(s->hp);
}

// Clamps a rescaled value into the int range.
int ClampHp(double v) { return TruncToInt(v); }

}  // namespace

// The percentage is of MaxHp, not of the side's present maximum, so repeated calls do not build
// up. With MaxHp 200, 150 percent gives 300, and a sprite at 50 of 200 goes to 75. A negative
// percentage leaves the maximum as it is.
void VID::SetPlayerMaxHpPercent(int side, int percent) {
  const int s = side & 7;
  ForLinkChain([s, percent](VID& v) {
    const int64_t old = std::max(v.PlayerMaxHp[s], 1);
    if (percent >= 0) v.PlayerMaxHp[s] = std::max(MulDivToInt32(percent, v.MaxHp, 100), 1);
    // Types with MaxHp 0 are indestructible, so their sprites' hit points are left alone.
    if (v.MaxHp == 0) return;
    const int64_t now = v.PlayerMaxHp[s];
    RescaleSpriteHp(&v, s, [old, now](int hp) {
      const int scaled = now <= 5000 ? ClampHp(double(hp * now / old)) : ClampHp(std::trunc(double(hp) * double(now) / double(old)));
      // The floor of 1 keeps a change of maximum from bringing a sprite down to no hit points.
      return std::max(scaled, 1);
    });
  });
}

// Sets the maximum outright and, unlike the percentage form, has no floor of 1: when 200 drops to
// 100, a sprite at 50 gets 25 and a sprite at 1 gets 0.
void VID::SetPlayerMaxHp(int side, int value) {
  const int s = side & 7;
  ForLinkChain([s, value](VID& v) {
    const int64_t old = std::max(v.PlayerMaxHp[s], 1);
    if (value >= 0) v.PlayerMaxHp[s] = value;
    if (v.MaxHp == 0) return;
    const int64_t now = v.PlayerMaxHp[s];
    RescaleSpriteHp(&v, s, [old, now](int hp) {
      if (now <= 5000) return ClampHp(double(int64_t(hp) * now * 256 / old / 256));
      return ClampHp(std::trunc(double(hp) * double(now) / double(old)));
    });
  });
}

template <typename F>
void VID::ForGridPoints(SPRITE* sprite, int frame, F mark) const {
  int first = 0;
  int end = GridPointCount;
  // The table holds the first point of each frame, and a frame ends where the next begins. Starts
  // of 0, 5 and 9 with 12 points give frame 1 the points 5 to 8 and frame 2 the points 9 to 11. A
  // frame out of range takes all points, as does a type without the table.
  if (GridFrameStart) {
    first = frame >= 0 && frame < noCadr ? GridFrameStart[frame] : 0;
    end = frame >= 0 && frame < noCadr - 1 ? GridFrameStart[frame + 1] : GridPointCount;
  }
  first = std::clamp(first, 0, GridPointCount);
  end = std::clamp(end, first, GridPointCount);
  const VECTOR3 scale = sprite->GetScale();
  // Place and scale are read at the time of the call and only the frame is remembered. Marks must
  // therefore be cleared before the sprite is moved or rescaled, or other cells would be cleared
  // than were raised.
  for (int i = first; i < end; ++i) mark(GridPoints[i] * scale + sprite->GetCoor());
}

SPRITE_EXDATA* VID::GetGridMarkData(SPRITE* sprite) const {
  if (!sprite || sprite == MouseCursorSprite || !GridPoints || GridPointCount <= 0 || !GlobalWorld) return nullptr;
  SPRITE_EXDATA* ex = sprite->GetExData();
  if (!ex) sprite->Error(10, "not exData for SetGrid", 0);
  return ex;
}

void VID::SetGrid(SPRITE* sprite) {
  SPRITE_EXDATA* ex = GetGridMarkData(sprite);
  if (!ex) return;
  // Kept so that ClearGrid and RemarkGrid work on the points that were raised, even when the
  // sprite shows another frame by then.
  ex->gridFrame = sprite->GetFrame();
  ForGridPoints(sprite, ex->gridFrame, [](const VECTOR3& p) { GlobalWorld->RaiseGridZ1(p); });
  ex->gridMarked = true;
}

void VID::ClearGrid(SPRITE* sprite) {
  SPRITE_EXDATA* ex = GetGridMarkData(sprite);
  // Marks taken back twice would take those of other sprites of the same
  // height.
  if (!ex || ex->gridFrame < 0 || !ex->gridMarked) return;
  ForGridPoints(sprite, ex->gridFrame, [](const VECTOR3& p) { GlobalWorld->ClearGridZ1(p); });
  ex->gridMarked = false;
}

void VID::RemarkGrid(SPRITE* sprite) {
  SPRITE_EXDATA* ex = GetGridMarkData(sprite);
  if (!ex || ex->gridFrame < 0 || !ex->gridMarked) return;
  ForGridPoints(sprite, ex->gridFrame, [](const VECTOR3& p) { GlobalWorld->RemarkGridZ1(p); });
}

float VID::GridReach() const {
  // The kept value is known by the array's address and count alone, so points changed in place
  // would not be noticed.
  if (reachPoints_ != GridPoints || reachCount_ != GridPointCount) {
    float reach = 0.0f;
    for (int i = 0; i < GridPointCount; ++i)
      reach = std::max({reach, std::fabs(GridPoints[i].x), std::fabs(GridPoints[i].y)});
    reachPoints_ = GridPoints;
    reachCount_ = GridPointCount;
    reach_ = reach;
  }
  return reach_;
}

void VID::AddSprite(int side) {
  ++SpriteCount[side & 7];
  LastBirthTime = GlobalWorld ? GlobalWorld->GetFrameTime() : 0;
}

void VID::RemoveSprite(int side) {
  // The count stops at 0, so a removal with no matching AddSprite cannot hide live sprites of
  // other sides from the sum the destructor checks.
  if (SpriteCount[side & 7] > 0) --SpriteCount[side & 7];
}

int VID::GetSpriteCount() const {
  int n = 0;
  for (int c : SpriteCount) n += c;
  return n;
}

int VID::GetCount2() const {
  int n = 0;
  for (int c : DeathCount) n += c;
  return n;
}

int VID::GetCount3() const {
  int n = 0;
  for (int c : CaptureCount) n += c;
  return n;
}

namespace {

// Splits at colons and keeps empty parts: "a:b" gives two parts and "a:" gives "a" and an empty
// one. An empty name gives none.
std::vector<std::string> Segments(const char* name) {
  std::vector<std::string> parts;
  std::string text(name);
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(':', start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace

// Level 0 is the last part of the name with the number before it, and negative levels climb from
// there. For type 12 named "Units:Tanks:Heavy", 0 gives "0012 Heavy", -1 gives "Tanks" and -3
// gives an empty text. A positive level gives the last part without the number.
void VID::GetTreeName(STRING& out, int level) const {
  std::vector<std::string> parts = Segments(Name.c_str());
  if (level == 0) {
    // The leading colons are needed because the member Format hides the function of the same name.
    out = ::Format("%04i %s", Number, parts.empty() ? "" : parts.back().c_str());
    return;
  }
  size_t drop = level < 0 ? size_t(-int64_t(level)) : 0;
  if (drop >= parts.size()) {
    out = "";
    return;
  }
  out = parts[parts.size() - 1 - drop].c_str();
}

int VID::GetTreeDepth() const { return int(Segments(Name.c_str()).size()); }

void VID::GetListName(STRING& out) const { out = ::Format("%04i %s", Number, Name.c_str()); }

namespace {

VID* MadeBy(VidMaker maker, const char* kind, uint16_t format) {
  if (maker) return maker();
  if (ErrorLog) ErrorLog->Log("!!!ERROR!!!VID: no %s sprite-type class for format 0x%X", kind, format);
  return nullptr;
}

}  // namespace

VID* CreateVidForFormat(uint16_t format) {
  // The surface bit is tested first, so a format with both bits makes a surface type.
  if (format & 0x40) return MadeBy(SurfaceVidMaker, "surface", format);
  if (format & 0x80) return MadeBy(LightVidMaker, "light", format);
  return new VID_SOFTWARE;
}

VID* LoadVidType(RESOURCE& file, STREAM& headRecord, int number, const STRING& name) {
  // A file refused here or at its five values leaves the head record unread in the list stream, so
  // the caller must not count on the stream having moved.
  if (file.FindFirst(RES_ANY) != RES_FOUND || file.GetChunkType() != FourCC("HEAD")) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!VID '%s': Load() not HEAD ", file.GetFileName().c_str());
    return nullptr;
  }
  uint16_t format = 0, frameSpeed = 0;
  int16_t frames = 0, width = 0, height = 0;
  if (file.ElementBytesLeft() < VID_FILE_HEAD_SIZE || !file.ReadUInt16(format) || !file.ReadUInt16(frameSpeed) ||
      !file.ReadInt16(frames) || !file.ReadInt16(width) || !file.ReadInt16(height)) {
    file.Error(ERR_LOAD, "HEAD", file.GetElementSize());
    return nullptr;
  }
  VID* vid = CreateVidForFormat(format);
  if (!vid) return nullptr;
  vid->Number = number;
  vid->Name = name;
  vid->SetFileHead(format, frameSpeed, frames, width, height);
  // The order matters: LoadHead uses the number and file values set above, and the class's Load
  // runs only on an accepted head. On failure the half-loaded type is deleted here, so the caller
  // has nothing to free.
  if (!vid->LoadHead(headRecord) || !vid->Load(file)) {
    delete vid;
    return nullptr;
  }
  vid->ChooseLayer();
  return vid;
}

void VID::AppendCellPoints(const int16_t* cells, std::vector<VECTOR3>& points) const {
  // The cell table ends at 256 cells whatever size the frame claims.
  const int columns = FrameWidth / 8 < 0 ? 0 : FrameWidth / 8 > GRID_CELLS ? GRID_CELLS : FrameWidth / 8;
  // Only whole cells count: a frame 60 pixels high has 7 rows, and its last 4 pixels give no
  // points.
  const int rows = FrameHeight / 8 < 0 ? 0 : FrameHeight / 8 > GRID_CELLS ? GRID_CELLS : FrameHeight / 8;
  const int halfWidth = FrameWidth / 2, halfHeight = FrameHeight / 2;
  for (int row = rows - 1; row >= 0; --row)
    for (int column = 0; column < columns; ++column) {
      // Rows are GRID_CELLS apart in the table however narrow the frame is.
      const int16_t z = cells[size_t(row) * GRID_CELLS + size_t(column)];
      if (z == GRID_CELL_EMPTY || points.size() >= GRID_POINT_LIMIT) continue;
      // In a frame of 64 by 48 the first point comes from row 5, column 0, and lies at x = -32, y
      // = 40 - 24 = 16.
      points.emplace_back(float(column * 8 - halfWidth), float(row * 8 - halfHeight), float(z));
    }
}
