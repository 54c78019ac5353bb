/*
 * Loads textured sprite types, shares their frame data between types and reads single pixels back
 * from it. Load tries the world's fast-load data first and otherwise maps the type's own file,
 * with ReadFrames filling one record per frame; CreateFromImage builds a type from plain image
 * files instead. Types with the same data form a ring linked through NextSharer, and the frames,
 * link points and mapping belong to the ring, not to one member. A type must therefore leave the
 * ring, or get its own copies, before it changes or frees any of them. The FastLoad flag marks
 * pointers into the world's data, which must not be deleted here.
 */
#include "engine/world/vid_surface.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/resource.h"
#include "engine/render/format_names.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/world/fast_load.h"
#include "engine/world/world_host.h"
#include "platform/gfx/d3dx9.h"

namespace {

constexpr uint32_t kPalChunk = FourCC("PAL ");
constexpr uint32_t kCadrChunk = FourCC("CADR");
// A "CADR" element shorter than this holds the number of a frame it repeats.
constexpr int kRepeatElementLimit = 5;
constexpr int kPaletteBytes = 1024;
constexpr int16_t kMaxImageFrames = INT16_MAX;


// The type just before `v` in its sharing ring.
VID* RingPredecessor(VID* v) {
  // The ring is linked one way, so the walk goes all the way round until it meets the type that
  // points to v. A type alone in its ring is its own predecessor.
  VID* before = v->NextSharer;
  while (before->NextSharer != v) before = before->NextSharer;
  return before;
}

// Only the links change. The type's pointers still name the ring's data, so the caller has to
// clear them or replace them with copies.
void LeaveRing(VID* v) {
  if (v->IsAloneInRing()) return;
  RingPredecessor(v)->NextSharer = v->NextSharer;
  v->NextSharer = v;
}

bool IsTranslucentFormat(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_DXT3 ||
         f == D3DFMT_DXT5;
}

// Whether a file name continues a numbered series: a digit just before its
// last '.', and a digit opening the part after its last '_'.
bool IsNumberedName(const STRING& file) {
  // For example, "fire_01.png" passes, with '1' before the dot and '0' after the underscore, while
  // "fire_a1.png" and "fire1.png" do not.
  const std::string name(file.c_str());
  const size_t dot = name.rfind('.');
  const size_t underscore = name.rfind('_');
  if (dot == std::string::npos || dot == 0 || underscore == std::string::npos) return false;
  return std::isdigit(static_cast<unsigned char>(name[dot - 1])) && underscore + 1 < name.size() &&
         std::isdigit(static_cast<unsigned char>(name[underscore + 1]));
}

}  // namespace

VID_SURFACE::VID_SURFACE() = default;

VID_SURFACE::~VID_SURFACE() {
  // The army palette and the mesh belong to this type alone and go at once; the frames and the
  // mapping wait for the last type in the ring.
  delete[] ArmyPalette;
  ReleaseMesh();
  if (IsAloneInRing()) {
    DeleteFrames();
    ForgetFrameData();
  }
}

VID* VID_SURFACE::Clone() {
  // The clone gets the frame data and what ShareData takes with it. The sprite properties are
  // copied by CopyProperties, which is not called here.
  auto* v = new VID_SURFACE;
  v->ShareData(this);
  return v;
}

// The mesh object stays without its buffers: the next draw refills it.
void VID_SURFACE::ReleaseDeviceObjects() {
  delete ExtraTexture;
  ExtraTexture = nullptr;
  if (Mesh) Mesh->ReleaseBuffers();
  UnloadFrames();
}
void VID_SURFACE::RestoreDeviceObjects() {}

void VID_SURFACE::Preload() {
  // The later edition builds one mesh for the type, while the other path loads a mesh for each
  // frame.
  if (IsLaterEdition()) {
    BuildMesh();
    for (int f = 0; Frames && f < noCadr; ++f) Frames[f].GetTexture(this, 0);
    return;
  }
  for (int f = 0; Frames && f < noCadr; ++f) {
    Frames[f].GetTexture(this, 0);
    Frames[f].LoadMesh(this);
  }
}

void VID_SURFACE::ChooseLayer() {
  // The tests below run in order and the first match decides: the sprite class comes before the
  // effect mode. A type with FxMode 6 gets layer 3 without format bit 2; with that bit it falls
  // through to layer 4 if it is ground, else to layer 8.
  const bool opaque = !IsFormat2() && FxMode == 0;
  if (SpriteClass == B_BUILDED_TERRAIN) {
    Flags &= ~optActive;
    Layer = opaque ? 1 : 2;
  } else if (SpriteClass == B_REGION) {
    Layer = 5;
  } else if (SpriteClass == B_FRAME || SpriteClass == B_TEXT) {
    Layer = 9;
  } else if (FxMode == 4 || FxMode == 5) {
    Layer = 7;
    SetLightFlag();
  } else if (!IsFormat2() && (FxMode == 0 || FxMode == 6)) {
    Layer = 3;
  } else if (IsGround() || FxMode == 7) {
    Layer = 4;
  } else {
    Layer = 8;
  }
  // Grid points the fast-load data did not give are rasterised once.
  if (IsBuildVidZToGridZ() && Frames && noCadr > 0 && !GridPoints) RasteriseGridPoints();
}

// Turns a sharing type into one with its own copies. The new mapping is the one step that can
// return false, so it comes first, and a failure leaves the type in its ring with all its pointers
// unchanged.
bool VID_SURFACE::LeaveRingWithOwnData() {
  const uint8_t* view = nullptr;
  // Fast-load types have no mapping of their own and skip this: their data pointers go on naming
  // the world's data.
  if (VidMapping) {
    size_t size = 0;
    view = static_cast<const uint8_t*>(FFileMapping(FileName, &size));
    const auto* old = static_cast<const uint8_t*>(VidMapping);
    // Pointers are carried over by their distance from the old view: a palette 500 bytes into the
    // old one is 500 bytes into the new one. The size is tested again because the file is opened
    // anew and must still cover the frame data.
    const size_t offset = size_t(FrameData - old);
    if (!view || size < offset + FrameDataSize) {
      if (view) UnmapFile(view);
      Error(ERR_OPEN, FileName.c_str(), 0);
      return false;
    }
    FrameData = view + offset;
    if (BasePalette) BasePalette = view + (BasePalette - old);
    VidMapping = view;
  }
  LeaveRing(this);
  LoadFlags |= VLF_OWNER;
  // The records are copied, so that later changes to this type's frames do not reach the ring it
  // has left.
  if (Frames) {
    auto* own = new CADR_DATA[size_t(noCadr)];
    for (int f = 0; f < std::min(int(noCadr), FrameSlots); ++f) own[f] = Frames[f];
    Frames = own;
    FrameSlots = noCadr;
  }
  const bool fast = LoadFlags & FastLoad;
  // Link points of a fast-load type lie in the world's data and can stay where they are. Others
  // belong to the ring and may be freed with it.
  if (LinkDots && !fast) {
    auto* own = new VECTOR3[size_t(noCadr)];
    std::copy(LinkDots, LinkDots + noCadr, own);
    LinkDots = own;
  }
  // LoadFast does not take grid points for a type that builds its grid from its size, so such a
  // type's points are copied even when it is a fast-load type.
  if (GridPoints && (!fast || IsBuildSizeToGridZ())) {
    const VECTOR3* points = GridPoints;
    const int* starts = GridFrameStart;
    // The pointer is cleared first, so that storing the copy cannot touch the points the ring
    // still uses.
    GridPoints = nullptr;
    StoreGridPoints(points, GridPointCount);
    GridFrameStart = nullptr;
    if (starts && noCadr > 0) {
      GridFrameStart = new int[size_t(noCadr)];
      std::copy(starts, starts + noCadr, GridFrameStart);
    }
  }
  return true;
}

void VID_SURFACE::SetReColorForArmy(int armyColour) {
  if (!IsPaletted()) {
    Error(10, "SetReColorForArmy for non paletted vid", 0);
    return;
  }
  // Unloading comes before the split because LeaveRingWithOwnData copies the frame records as they
  // stand.
  UnloadFrames();
  if (!IsAloneInRing() && !LeaveRingWithOwnData()) return;
  if (!ArmyPalette) ArmyPalette = new COLOR[256];
  const COLOR army(static_cast<uint32_t>(armyColour));
  for (int i = 0; i < 256; ++i) {
    // Each call starts from the file's palette, not from the last army palette, so a second colour
    // replaces the first instead of mixing with it.
    const COLOR base(BasePalette ? FrameDataU32(BasePalette + i * 4) : 0u);
    const int r = base.GetR(), g = base.GetG(), b = base.GetB();
    const float k = float(r) / 148.0f;
    // Picks colours with strong red, little green and blue close to red, with limits that grow
    // with the red. At red 128, k is about 0.86, so green may reach 69 and blue may differ by 25.
    // Other colours are kept as they are.
    if (r <= 20 || g > int(80.0f * k) || std::abs(r - b) > int(30.0f * k)) {
      ArmyPalette[i] = base;
      continue;
    }
    // Red sets the brightness and green is added to all three channels. Base (128, 10, 120) has a
    // scale of 1.0, so army colour (200, 40, 40) becomes (210, 50, 50).
    const COLOR shade = army.Scale(float(r) / 128.0f);
    ArmyPalette[i] = COLOR(255, shade.GetR() + g, shade.GetG() + g, shade.GetB() + g);
  }
}

void VID_SURFACE::UnloadFrames() {
  if (IsResident() || !Frames) return;
  for (int f = 0; f < FrameSlots; ++f) Frames[f].Unload();
}

// Unlike UnloadFrames, this does not spare resident types. The array may be shared, so it is
// called only for a type alone in its ring.
void VID_SURFACE::DeleteFrames() {
  if (!Frames) return;
  for (int f = 0; f < FrameSlots; ++f) Frames[f].Unload();
  delete[] Frames;
  Frames = nullptr;
  FrameSlots = 0;
}

void VID_SURFACE::ForgetFrameData() {
  // Only a mapping made by the type's ring is undone. For fast-load types VidMapping is null and
  // the pointers are merely dropped.
  if (VidMapping) UnmapFile(VidMapping);
  VidMapping = nullptr;
  FrameData = nullptr;
  FrameDataSize = 0;
  BasePalette = nullptr;
}

// ---- frame data access ------------------------------------------------------------

uint32_t VID_SURFACE::PaletteColour(int index) const {
  // The army palette goes first when there is one. The mask keeps the index within the 256
  // entries.
  if (ArmyPalette) return ArmyPalette[index & 0xFF].GetARGB();
  return BasePalette ? FrameDataU32(BasePalette + (index & 0xFF) * 4) : 0;
}

int VID_SURFACE::ColourBytes() const { return IsPaletted() ? 1 : FormatBitsPerPixel(D3DFORMAT(SurfaceFormat)) / 8; }

// A stored pixel is its colour, then an optional alpha byte, then an optional 16-bit height. A
// paletted pixel with a height takes 3 bytes; a 32-bit one with both takes 4 + 1 + 2 = 7.
int VID_SURFACE::StoredPixelBytes() const { return ColourBytes() + (HasAlpha() ? 1 : 0) + (HasZ() ? 2 : 0); }

// Checks a range of the frame data before it is read. With 1000 bytes, offset 900 and length 100
// pass, and length 101 gives null. A zero length is allowed and only asks for the start.
const uint8_t* VID_SURFACE::FrameBytes(int64_t offset, int64_t length) const {
  if (!FrameData || offset < 0 || length < 0 || offset + length > int64_t(FrameDataSize)) return nullptr;
  return FrameData + offset;
}

// ---- loading ----------------------------------------------------------------------

bool VID_SURFACE::Load(RESOURCE& file) {
  if (IsAloneInRing()) {
    DeleteFrames();
    // The flag still tells where the old link points came from, so this has to run before FastLoad
    // is cleared below.
    if (!(LoadFlags & FastLoad)) delete[] LinkDots;
    LinkDots = nullptr;
    ForgetFrameData();
  } else {
    // A type that shared another's frames loads its own: what it shared
    // stays with the rest of the ring.
    LeaveRing(this);
    Frames = nullptr;
    FrameSlots = 0;
    LinkDots = nullptr;
    GridPoints = nullptr;
    GridFrameStart = nullptr;
    GridPointCount = 0;
    VidMapping = nullptr;
    FrameData = nullptr;
    FrameDataSize = 0;
    BasePalette = nullptr;
    LoadFlags |= VLF_OWNER;
  }
  LoadFlags &= ~FastLoad;
  int32_t format = 0, mesh = 0, fx = 0;
  if (file.ElementBytesLeft() < 8 || !file.ReadInt32(format) || !file.ReadInt32(mesh)) {
    Error(ERR_LOAD, "HEAD", file.ElementBytesLeft());
    return false;
  }
  SurfaceFormat = format;
  MeshMode = mesh;
  // The effect mode is optional: a shorter head leaves FxMode as it was.
  if (file.ElementBytesLeft() >= 4 && file.ReadInt32(fx)) FxMode = fx;
  // Format 0 means a type without pictures: it succeeds with no frame records and no mapping.
  if (SurfaceFormat == 0) return true;
  if (noCadr > 0) {
    Frames = new CADR_DATA[noCadr];
    FrameSlots = noCadr;
  }

  const int left = file.ElementBytesLeft();
  if (left >= SURFACE_HEAD_FULL - SURFACE_HEAD_FAST_OFFSET) {
    // The stamp in the type's file must equal the opening bytes of the world's entry file, so that
    // data made for another state of the file is not used. When any step fails, loading goes on
    // with the type's own file.
    int32_t offset = 0;
    uint8_t stamp[FAST_LOAD_STAMP_BYTES] = {};
    const FAST_LOAD_VIEW* head = GlobalWorld ? GlobalWorld->GetFastLoadHead() : nullptr;
    // A type without frames has no frame 0 to find its blocks from: it
    // always loads from its own file.
    if (head && noCadr > 0 && file.ReadInt32(offset) && file.Read(stamp, sizeof stamp) == 0 &&
        head->size >= sizeof stamp && std::memcmp(head->data, stamp, sizeof stamp) == 0 && LoadFast(offset))
      return true;
  } else {
    Error(ERR_GENERAL, "old format vid. Can't create fastLoad", 0);
  }

  size_t size = 0;
  VidMapping = FFileMapping(file.GetFileName(), &size);
  FrameData = static_cast<const uint8_t*>(VidMapping);
  // A failed mapping is reported and leaves a size of 0, so FrameBytes answers null for any range
  // asked of it.
  FrameDataSize = FrameData ? size : 0;
  if (!FrameData) Error(ERR_CREATE, "file mapping", 0);

  if (IsPaletted()) {
    if (file.FindNext(kPalChunk) != RES_FOUND || file.ElementBytesLeft() < kPaletteBytes ||
        !FrameBytes(file.Tell(), kPaletteBytes)) {
      Error(ERR_LOAD, "PAL ", 0);
      return true;
    }
    BasePalette = FrameBytes(file.Tell(), kPaletteBytes);
  }
  ReadFrames(file);
  FillFrameBases(Frames, noCadr);
  if (IsWind() && Frames) Frames[0].CalcZRange(this);
  return true;
}

void VID_SURFACE::ReadFrames(RESOURCE& file) {
  // The stream may stand before other chunks. The next chunk of any type is taken first, and the
  // search for "CADR" runs only if that was not already it.
  const bool found = file.FindNext(RES_ANY) == RES_FOUND;
  if (IsFormat200() && noCadr > 0) LinkDots = new VECTOR3[noCadr];
  if (!found || (file.GetChunkType() != kCadrChunk && file.FindNext(kCadrChunk) != RES_FOUND)) {
    Error(ERR_LOAD, "CADR", 0);
    return;
  }
  for (int f = 0; f < noCadr; ++f) {
    CADR_DATA& frame = Frames[f];
    // A repeat takes over the whole earlier record, including its data offset, so both frames draw
    // from the same bytes.
    if (file.ElementBytesLeft() < kRepeatElementLimit) {
      int32_t repeated = -1;
      // Only a frame read before this one can be repeated.
      if (file.ReadInt32(repeated) && repeated >= 0 && repeated < f)
        frame = Frames[repeated];
      else
        Error(ERR_INVALID, "CADR", repeated);
    } else {
      int16_t skipped = 0;
      VECTOR3 link;
      // The link point exists only with format bit 0x200 and the skipped value only with 0x800.
      // The reads are chained, so the first failure stops the rest and the fields keep their
      // order.
      bool ok = !IsFormat200() || (file.ReadFloat(link.x) && file.ReadFloat(link.y) && file.ReadFloat(link.z));
      if (ok && IsFormat200()) LinkDots[f] = link;
      ok = ok && file.ReadUInt16(frame.IndexCount) && (!IsFormat800() || file.ReadInt16(skipped)) &&
           file.ReadUInt16(frame.SampleCount) && file.ReadInt16(frame.Width) && file.ReadInt16(frame.Height) &&
           file.ReadInt16(frame.Left) && file.ReadInt16(frame.Top);
      if (!ok || file.ElementBytesLeft() < 0 || frame.Width < 0 || frame.Height < 0) {
        // A cut or impossible record stays an empty frame, never drawn.
        Error(ERR_INVALID, "CADR", f);
        frame = CADR_DATA();
      } else {
        // The pixels follow the record directly. The file position is also the offset in
        // FrameData, because the mapping starts at the file's first byte.
        frame.DataOffset = file.Tell();
      }
    }
    if (f + 1 < noCadr && file.NextElement(kCadrChunk) != RES_FOUND) {
      Error(ERR_LOAD, "CADR", f + 1);
      return;
    }
  }
}

// The fast-load entry at `offset`: frame records from the entry file, frame
// data, palette, link points and grid points from the data file. Everything
// is checked before the type takes any of it; false leaves the type as it
// was, to load from its own file.
bool VID_SURFACE::LoadFast(int32_t offset) {
  // Load has checked that the head exists and that there is at least one frame, which entries[0]
  // below relies on.
  const FAST_LOAD_VIEW* head = GlobalWorld->GetFastLoadHead();
  const FAST_LOAD_VIEW* data = GlobalWorld->GetFastLoadData();
  // One record per frame and then the four grid bounds. The sum is made in 64 bits, so a large
  // offset cannot wrap round and pass the size test.
  const int64_t entryBytes = int64_t(noCadr) * FAST_LOAD_FRAME_ENTRY_BYTES + FAST_LOAD_GRID_BOUNDS_BYTES;
  if (!data || !data->data || offset < int32_t(FAST_LOAD_STAMP_BYTES) || int64_t(offset) + entryBytes > int64_t(head->size)) {
    Error(ERR_INVALID, "fast load entry", offset);
    return false;
  }
  std::vector<FAST_LOAD_FRAME> entries(static_cast<size_t>(noCadr));
  const uint8_t* at = head->data + offset;
  for (FAST_LOAD_FRAME& e : entries) {
    e = ReadFastLoadFrame(at);
    at += FAST_LOAD_FRAME_ENTRY_BYTES;
    if (e.width < 0 || e.height < 0 || e.dataOffset < 0 || int64_t(e.dataOffset) > int64_t(data->size)) {
      Error(ERR_INVALID, "fast load entry", e.dataOffset);
      return false;
    }
  }
  float bounds[4];
  for (float& b : bounds) {
    std::memcpy(&b, at, 4);
    at += 4;
  }
  FAST_LOAD_BLOCKS blocks;
  // The blocks are located from the data offset of frame 0, and the flags say which of them to
  // expect.
  if (!LocateFastLoadBlocks(*data, entries[0].dataOffset, noCadr, IsPaletted(), IsFormat200(), blocks)) {
    Error(ERR_INVALID, "fast load data", entries[0].dataOffset);
    return false;
  }

  // From here nothing can fail, so the type is changed only now. The two format bits go late for
  // the same reason: after a refusal, Load still needs the original format for the type's own
  // file.
  LoadFlags |= FastLoad;
  Format &= uint16_t(~(FORMAT_ALPHA_BYTE | FORMAT_HEIGHT_BYTES));
  FrameData = data->data;
  FrameDataSize = data->size;
  for (int f = 0; f < noCadr; ++f) {
    const FAST_LOAD_FRAME& e = entries[size_t(f)];
    CADR_DATA& frame = Frames[f];
    frame.IndexCount = e.indexCount;
    frame.SampleCount = e.sampleCount;
    frame.Width = e.width;
    frame.Height = e.height;
    frame.Left = e.left;
    frame.Top = e.top;
    frame.DataOffset = e.dataOffset;
    frame.HeightMin = e.heightMin;
    frame.HeightMax = e.heightMax;
  }
  FillFrameBases(Frames, noCadr);
  GridMinX = bounds[0];
  GridMaxX = bounds[1];
  GridMinY = bounds[2];
  GridMaxY = bounds[3];
  // The mapping stays while types point into it; it is read-only, and these
  // pointers are only ever read.
  if (blocks.palette) BasePalette = blocks.palette;
  if (blocks.linkDots) LinkDots = const_cast<VECTOR3*>(reinterpret_cast<const VECTOR3*>(blocks.linkDots));
  // Types that build their grid from their size leave these out, so their points are not in the
  // world's data. LeaveRingWithOwnData and ShareData test the same condition to tell whose the
  // points are.
  if (blocks.gridCount > 0 && !IsBuildSizeToGridZ()) {
    GridPointCount = blocks.gridCount;
    GridPoints = const_cast<VECTOR3*>(reinterpret_cast<const VECTOR3*>(blocks.gridPoints));
    GridFrameStart = const_cast<int*>(reinterpret_cast<const int*>(blocks.gridFrameStart));
  }
  return true;
}

// ---- image types --------------------------------------------------------------------

VID_SURFACE* VID_SURFACE::CreateFromImage(VID* head, STREAM* list, const STRING& file) {
  auto* v = new VID_SURFACE;
  v->SurfaceFlags = SF_IMAGE_FRAMES;
  v->FileName = file;
  v->Format = IMAGE_VID_FORMAT;
  if (head) {
    v->Number = head->Number;
    v->Name = head->Name;
    v->SpriteClass = head->SpriteClass;
  }
  const bool sheet = head && head->SpriteClass == B_TEXT;
  // A text type's image is a square sheet of glyphs, one frame per cell. Any other image starts as
  // one frame.
  v->noCadr = sheet ? GLYPH_SHEET_SIDE * GLYPH_SHEET_SIDE : 1;
  // Files of a numbered series are counted until the first gap, so an image behind a missing
  // number is not found.
  if (v->noCadr == 1 && IsNumberedName(file))
    while (v->noCadr < kMaxImageFrames && FileExists(file.IncrementNumber(v->noCadr))) ++v->noCadr;
  // A head that cannot be read gives null, while an image that cannot be opened is just reported
  // and still gives a type.
  if (list && !v->LoadHead(*list)) {
    delete v;
    return nullptr;
  }
  // Mode 1 is for a type no taller than it is deep: size y 20 and z 10 gives 1, y 10 and z 20
  // gives 0.
  v->MeshMode = v->SizeXYZ.z <= v->SizeXYZ.y ? 1 : 0;
  v->FxMode = 0;
  D3DXIMAGE_INFO info{};
  if (SUCCEEDED(D3DXGetImageInfoFromFileA(file.c_str(), &info))) {
    v->SurfaceFormat = int(info.Format);
    const int w = int(info.Width), h = int(info.Height);
    v->FrameWidth = int16_t(sheet ? w / GLYPH_SHEET_SIDE - 1 : w);
    v->FrameHeight = int16_t(sheet ? h / GLYPH_SHEET_SIDE - 1 : h);
    v->FrameSize = VECTOR2(float(v->FrameWidth), float(v->FrameHeight));
    if (IsTranslucentFormat(info.Format)) v->Format |= 0x2;
  } else {
    v->Error(ERR_OPEN, file.c_str(), 0);
  }
  v->Frames = new CADR_DATA[v->noCadr];
  v->FrameSlots = v->noCadr;
  for (int f = 0; f < v->noCadr; ++f) v->Frames[f].Height = 1;
  return v;
}

// ---- sharing and copying --------------------------------------------------------------

void VID_SURFACE::ShareData(VID_SURFACE* source) {
  if (!source || source == this) return;
  UnloadFrames();
  // Both facts are noted before the ring and the flags change, since the grid clean-up near the
  // end still depends on the old state.
  const bool wasAlone = IsAloneInRing();
  const bool wasFast = LoadFlags & FastLoad;
  // A lone type releases what it held. A type from another ring just leaves, since the remaining
  // members still use that data.
  if (wasAlone) {
    if (!wasFast) delete[] LinkDots;
    LinkDots = nullptr;
    DeleteFrames();
    ForgetFrameData();
  } else {
    LeaveRing(this);
  }
  JoinRingBehind(*source);

  Layer = source->Layer;
  Format = source->Format;
  noCadr = source->noCadr;
  DefaultFrameSpeed = source->DefaultFrameSpeed;
  FrameWidth = source->FrameWidth;
  FrameHeight = source->FrameHeight;
  FrameSize = source->FrameSize;
  FileName = source->FileName;
  FrameData = source->FrameData;
  FrameDataSize = source->FrameDataSize;
  VidMapping = source->VidMapping;
  LinkDots = source->LinkDots;
  Frames = source->Frames;
  FrameSlots = source->FrameSlots;
  BasePalette = source->BasePalette;
  SurfaceFormat = source->SurfaceFormat;
  MeshMode = source->MeshMode;
  FxMode = source->FxMode;
  LastDrawTime = source->LastDrawTime;
  SurfaceFlags = source->SurfaceFlags & (SF_RESIDENT | SF_IMAGE_FRAMES);
  // The type gives up ownership and takes the source's FastLoad flag, which has to match where the
  // shared pointers lead.
  LoadFlags = (LoadFlags & ~(FastLoad | VLF_OWNER)) | (source->LoadFlags & FastLoad);

  // The army palette is copied, not shared, because each type deletes its own. The buffer is
  // reused when there is one.
  if (!source->ArmyPalette) {
    delete[] ArmyPalette;
    ArmyPalette = nullptr;
  } else {
    if (!ArmyPalette) ArmyPalette = new COLOR[256];
    std::copy(source->ArmyPalette, source->ArmyPalette + 256, ArmyPalette);
  }

  // Points are freed only if the type was alone and does not already hold the source's points,
  // which would otherwise be deleted under it.
  const bool ownGrid = wasAlone && GridPoints != source->GridPoints;
  // Grid points taken from the fast-load data point into its mapping.
  const bool fromFastData = wasFast && !IsBuildSizeToGridZ();
  if (ownGrid && !fromFastData) {
    delete[] GridPoints;
    delete[] GridFrameStart;
  }
  GridPointCount = source->GridPointCount;
  GridPoints = source->GridPoints;
  GridFrameStart = source->GridFrameStart;
  GridMinX = source->GridMinX;
  GridMaxX = source->GridMaxX;
  GridMinY = source->GridMinY;
  GridMaxY = source->GridMaxY;
}

void VID_SURFACE::CopyProperties(VID_SURFACE* source) {
  if (!source || source == this) return;
  CopiedFrom = source;
  // Brings the frames, the grid and the layer; the lines below add the sprite properties. Number
  // and Name are not copied, so the type keeps its identity.
  ShareData(source);
  auto copy = [](auto& to, const auto& from) { std::copy(std::begin(from), std::end(from), std::begin(to)); };
  SpriteType = source->SpriteType;
  SpriteClass = source->SpriteClass;
  Property = source->Property;
  MoveMask = source->MoveMask;
  SizeXYZ = source->SizeXYZ;
  MaxHp = source->MaxHp;
  copy(MaxSpeed, source->MaxSpeed);
  copy(MaxZSpeed, source->MaxZSpeed);
  copy(Acceleration, source->Acceleration);
  RotationPeriod = source->RotationPeriod;
  DeathRange = source->DeathRange;
  copy(DeathDamageMinMax, source->DeathDamageMinMax);
  DeathPush = source->DeathPush;
  LinkXYZ = source->LinkXYZ;
  LinkVid = source->LinkVid;
  LinkVidPtr = source->LinkVidPtr;
  TopZ = source->TopZ;
  MoveUpZ = source->MoveUpZ;
  MoveDownZ = source->MoveDownZ;
  LifeTime = source->LifeTime;
  NoDir = source->NoDir;
  DirOffset = source->DirOffset;
  copy(NoFrame, source->NoFrame);
  copy(SFX, source->SFX);
  copy(FrameSpeed, source->FrameSpeed);
  copy(ChildX, source->ChildX);
  copy(ChildY, source->ChildY);
  copy(ChildZ, source->ChildZ);
  copy(ChildVid, source->ChildVid);
  // Only the pointers are copied, so both types refer to the same child types.
  copy(ChildVidPtr, source->ChildVidPtr);
  copy(NoChild, source->NoChild);
  copy(AnimFirstFrame, source->AnimFirstFrame);
  copy(AnimFrameCount, source->AnimFrameCount);
  Gamma = source->Gamma;
  ScaleXYZ = source->ScaleXYZ;
  HalfSize = source->HalfSize;
  LoadedSize = source->LoadedSize;
  copy(PlayerMaxHp, source->PlayerMaxHp);
  copy(PlayerGamma, source->PlayerGamma);
  NeedsStep = source->NeedsStep;
  Moves = source->Moves;
  // These four flags follow the source, set or clear; the other bits of Flags stay as they were.
  const uint32_t copied = optActive | VF_HAS_WEAPON | VF_SYNC | VF_EIGHT_VIEWS;
  Flags = (Flags & ~copied) | (source->Flags & copied);
}

// ---- frame inspection -------------------------------------------------------------------

// Walks the frame's pixel stream; `visit` gets each stored pixel's place in
// the stream's rows and its bytes and returns false to stop the walk.
// Returns the stream's bytes with its closing zero, or 0 when it breaks out
// of the frame data.
template <typename F>
static int WalkPixels(const VID_SURFACE& v, const CADR_DATA& frame, F visit) {
  // The zero length only checks that the stream starts inside the data. The walk itself is given
  // the end of the data as its limit.
  const uint8_t* start = v.FrameBytes(frame.PixelOffset(), 0);
  if (!start) return 0;
  const int stored = v.StoredPixelBytes();
  const int64_t used = WalkPixelStream(start, v.FrameData + v.FrameDataSize, stored,
                                       [&](int64_t at, int, int count, const uint8_t* p) {
                                         // The stream comes in runs, so the place and the byte
                                         // pointer are worked out for each pixel of the run.
                                         for (int i = 0; i < count; ++i)
                                           if (!visit(at + i, p + int64_t(i) * stored)) return false;
                                         return true;
                                       });
  return used < 0 ? 0 : int(used);
}

int VID_SURFACE::GetFrameDataSize(int frame) const {
  if (!Frames || frame < 0 || frame >= noCadr) return 0;
  // The records hold no byte size, so the stream is walked to its end to find it.
  return WalkPixels(*this, Frames[frame], [](int64_t, const uint8_t*) { return true; });
}

// Gives the raw 16-bit height sample of one pixel, or -1 for a bad frame, a type without heights,
// a place outside the image or a pixel the stream does not store. The colour is written only when
// the pixel is found.
int VID_SURFACE::GetZAt(int frame, int x, int y, uint32_t* colour) const {
  if (!Frames || frame < 0 || frame >= noCadr || !HasZ()) return -1;
  const CADR_DATA& f = Frames[frame];
  // From the frame's centre to the texture image's rows.
  const int64_t px = int64_t(x) + FrameWidth / 2 - f.Left, py = int64_t(y) + FrameHeight / 2 - f.Top;
  // Rows in the stream are padded to a multiple of four. A width of 13 makes rows of 16, so px 10
  // in row 2 is place 2 * 16 + 10 = 42.
  const int rowLength = (f.Width + 3) & ~3;
  if (px < 0 || py < 0 || px >= f.Width || py >= f.Height) return -1;
  const int64_t wanted = py * rowLength + px;
  const int colourBytes = ColourBytes(), zAt = colourBytes + (HasAlpha() ? 1 : 0);
  int z = -1;
  WalkPixels(*this, f, [&](int64_t at, const uint8_t* pixel) {
    // Places come in rising order, so the walk can stop at the wanted one. If it reaches a later
    // place first, the pixel was skipped as empty and z stays -1.
    if (at < wanted) return true;
    if (at == wanted) {
      z = pixel[zAt] | pixel[zAt + 1] << 8;
      if (colour) {
        uint32_t c = 0;
        // A paletted pixel gives its palette colour, army colours included. Other formats give
        // their raw stored bytes, at most four, with the unused upper bytes zero.
        if (IsPaletted())
          c = PaletteColour(pixel[0]);
        else
          std::memcpy(&c, pixel, size_t(std::min(colourBytes, 4)));
        *colour = c;
      }
    }
    return false;
  });
  return z;
}
