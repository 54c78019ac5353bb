// VID_SURFACE: the sprite type that draws through device textures. Each
// frame is a CADR_DATA record whose texture and height mesh are made when the
// frame is first drawn. The frames come from a ".vid" file with the surface
// bit 0x40 in its format word (HEAD, "PAL ", "CADR"), from the fast-load
// pair, or from image files: one file per frame, or one glyph sheet of 16 x
// 16 frames for a text type.
//
// The surface continuation of a ".vid" file's first "HEAD" element, after
// the five values every type has:
//   10 int32 SurfaceFormat    14 int32 MeshMode    18 int32 FxMode (optional)
//   22 int32 offset of the type's entry in the fast-load entry file (optional)
//   26 8 bytes: stamp of the fast-load pair the entry belongs to (optional)
// A "CADR" element per frame:
//   [3 floats link point, format word 0x200] uint16 IndexCount
//   [2 skipped bytes, format word 0x800] uint16 SampleCount
//   int16 Width, Height, Left, Top, then the frame data (cadr_data.h);
// or, when shorter than 5 bytes, one int32: an earlier frame it repeats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/cadr_data.h"
#include "engine/render/color.h"
#include "engine/render/vid.h"

class MESH;
class STREAM;
class SPRITE;
class TEXTURE;

// The visible rectangle of the layer being drawn, in projected map units
// (x, y - z); the layer drawing sets it before it draws the sprites.
extern VECTOR2 DrawWindowMin;
extern VECTOR2 DrawWindowMax;
// 1 while the layer drawing draws the current player's unit chain first:
// those sprites are drawn faint through whatever stands in front of them.
extern int PlayerUnitPass;

// Draw statistics of the frame: requests and draws per layer, and totals.
extern int DrawRequests[16];
extern int DrawnPerLayer[16];
extern int DrawnTotal;
extern int VerticesDrawn;
extern int TrianglesDrawn;
extern int BuiltTerrainDrawn;
extern int ShadowsDrawn;
// Sets every draw statistic to 0; the frame does it first.
void ResetDrawStatistics();

// SurfaceFlags bits.
constexpr uint32_t SF_RESIDENT = 0x1;      // frames never enter the texture ring
constexpr uint32_t SF_IMAGE_FRAMES = 0x2;  // each frame is an image file

// Sprites are culled against a box of their frame size times this.
inline constexpr float kSurfaceCullMargin = 1.3f;

// Bytes of the surface HEAD: old forms end after MeshMode or FxMode; only a
// full one can hold a fast-load entry.
constexpr int SURFACE_HEAD_NO_FX = 18;
constexpr int SURFACE_HEAD_OLD = 22;
constexpr int SURFACE_HEAD_FULL = 34;
constexpr int SURFACE_HEAD_FAST_OFFSET = 22;
constexpr int SURFACE_HEAD_FAST_STAMP = 26;

// Format word bits of the stored pixels: an alpha byte, two height bytes.
constexpr uint16_t FORMAT_ALPHA_BYTE = 0x2000;
constexpr uint16_t FORMAT_HEIGHT_BYTES = 0x4;

// The format word of image types: the surface bit and bit 0x1.
constexpr uint16_t IMAGE_VID_FORMAT = 0x41;
// Glyphs per side of a text type's sheet.
constexpr int GLYPH_SHEET_SIDE = 16;

class VID_SURFACE : public VID {
 public:
  VID_SURFACE();
  // A type of image frames: `head` is the head the list loader read (may be
  // null), `list` the list stream positioned at the head record (may be
  // null), `file` the first image.
  static VID_SURFACE* CreateFromImage(VID* head, STREAM* list, const STRING& file);
  ~VID_SURFACE() override;

  VID* Clone() override;
  // Draws the sprite's current frame with the type's blend and shape.
  void Draw(SPRITE* sprite) override;
  // The frame as a ground shadow pointing away from the light point.
  void DrawShadow(SPRITE* sprite, const VECTOR3& light) override;
  // The frame's geometry for the ground layers, with the render states the
  // caller set.
  void DrawGround(SPRITE* sprite) override;
  // The direction the sprite's frame is turned by when drawn: none without
  // P_HardwareDirect; else what is left of the sprite's direction after its
  // view, or its direction itself (P_SkipGridw), or the way it moves on the
  // screen (P_VertDir).
  DIRECTION GetDrawDirection(SPRITE* sprite) const;
  // The later edition's plain, see-through and wireframe passes.
  void DrawPass5(SPRITE* sprite) override;
  void DrawPass6(SPRITE* sprite) override;
  void DrawPass7(SPRITE* sprite) override;
  void ReleaseDeviceObjects() override;
  void RestoreDeviceObjects() override;
  bool Load(RESOURCE& file) override;
  void Preload() override;
  // The draw layer from the class, the blend mode and the ground property:
  // built terrain 1 (opaque) or 2 and never active, regions 5, frames and
  // texts 9, light blends 7 (and the light bit), other opaque types 3,
  // ground types 4, the rest 8.
  void ChooseLayer() override;
  // Builds the army palette of a paletted type from the army colour (ARGB):
  // the reddish, grey-free entries take the army colour shaded by their red,
  // plus their green as grey. A type that shares its frames gets its own
  // first, so that the others keep their colours.
  void SetReColorForArmy(int armyColour) override;

  void ShareData(VID_SURFACE* source);
  void CopyProperties(VID_SURFACE* source);
  void UnloadFrames();
  // The raw 16-bit height stored with the pixel at (x, y), counted from the
  // frame's centre, and that pixel's colour; -1 when the pixel is not
  // stored or the frame has no heights.
  int GetZAt(int frame, int x, int y, uint32_t* colour = nullptr) const;
  // Bytes of the frame's pixel stream, up to and with its closing zero; 0
  // when the stream cannot be walked.
  int GetFrameDataSize(int frame) const;

  int FrameIndex(const CADR_DATA* frame) const { return Frames ? int(frame - Frames) : -1; }
  bool IsResident() const { return SurfaceFlags & SF_RESIDENT; }
  bool HasImageFrames() const { return SurfaceFlags & SF_IMAGE_FRAMES; }
  // The colour of a palette index: the army palette when set, else the base one.
  uint32_t PaletteColour(int index) const;
  // Bytes of one stored pixel of the pixel stream, and of its colour.
  int StoredPixelBytes() const;
  int ColourBytes() const;
  // The frame's bytes from `offset` on, or null when fewer than `length`
  // bytes of frame data are left there.
  const uint8_t* FrameBytes(int64_t offset, int64_t length) const;

  // The later edition: makes sure the type's mesh exists and has a vertex
  // buffer - built from the frames' samples for draw kind 3 when the first
  // frame has indices, else the shared unit quad.
  void BuildMesh();
  // The preparation every later pass shares: checks and picks the frame,
  // places and culls the sprite, builds the mesh and the texture, sets the
  // world transform and the filters. With `distortion` (a type of draw kind
  // 6) it receives the screen rectangle behind the sprite. Null: nothing
  // to draw.
  CADR_DATA* PrepareFrame(SPRITE* sprite, RECT* distortion = nullptr);
  // ScreenPoint of the later edition's drawing.
  static bool ScreenPointLater(const VECTOR3& point, int layer, VECTOR2& screen);
  // The colour shift a sprite of this type is drawn with: its own and the
  // type's, the screen's above layer 6 (without P_Gamma), and a tint while
  // something blocks a unit where it stands.
  GAMMA DrawGamma(SPRITE* sprite) const;
  // Where a sprite of a type of the layer standing at the point puts that
  // point on the screen, in the edition's own drawing. False when the later
  // edition's view is turned: no screen point stands for a map point alone
  // then.
  static bool ScreenPoint(const VECTOR3& point, int layer, VECTOR2& screen);
  // Whether draw kind -1 lies flat: its first z-range value (the type's y
  // size) is at least its second (the z size).
  bool IsFlatByShape() const { return SizeXYZ.y >= SizeXYZ.z; }
  MESH* GetMesh() const { return Mesh; }

  int SurfaceFormat = 0;
  // The draw kind: 3 meshes, 6 distortion, 1 and -1 flat ground kinds, 0 plain.
  int MeshMode = -1;
  // The blend kind: 0 normal, 1 multiply, 2 and 4 additive, 5 brighten, 6
  // normal without depth writes, 7 normal over everything; 3 sets no blend.
  int FxMode = 0;
  // The later edition's mesh of all frames (owned, made on demand) and an
  // extra texture slot (owned).
  MESH* Mesh = nullptr;
  TEXTURE* ExtraTexture = nullptr;
  const uint8_t* FrameData = nullptr;
  size_t FrameDataSize = 0;            // bytes of FrameData that may be read
  const uint8_t* BasePalette = nullptr;  // 256 colours of 4 bytes, little-endian
  COLOR* ArmyPalette = nullptr;          // 256 colours, owned; null when none
  uint32_t SurfaceFlags = 0;
  CADR_DATA* Frames = nullptr;
  // The entries of Frames as made: a drawing override may change the frame
  // count in the head before the frames are made anew.
  int FrameSlots = 0;

 private:
  struct Reader;
  struct PLACE {
    VECTOR3 scale;
    VECTOR3 position;
  };
  // The later edition's main and ground draws.
  void DrawLater(SPRITE* sprite);
  void DrawGroundLater(SPRITE* sprite);
  // The shader values or the shaderless set-up of the colour shift, with
  // the technique: "Diffuse" and "Specular", or the texture factor.
  void SetColours(const GAMMA& gamma, int technique) const;
  // "TexShift" and "TexSize" of the frame (the glyph grid for text types);
  // `extraY` moves the shift down (the lower half of a double texture).
  void SetTexturePlacement(const CADR_DATA& frame, float extraY) const;
  void ReleaseMesh();
  // Scale, position and culling of a draw; false when the sprite is culled.
  bool PlaceSprite(SPRITE* sprite, const CADR_DATA& frame, bool blur, float margin, PLACE& place) const;
  // The frame's geometry: the mesh through the effect, or the quad or tent.
  // False when a draw call failed.
  bool DrawGeometry(SPRITE* sprite, CADR_DATA& frame, int frameIndex, const PLACE& place, DIRECTION dir,
                    const GAMMA& gamma, bool heightInAlpha);
  // The height-grid points rasterised from the frames' pixels and meshes.
  void RasteriseGridPoints();
  void DeleteFrames();
  bool LoadFast(int32_t offset);
  void ReadFrames(RESOURCE& file);
  void ForgetFrameData();
  // Leaves the sharing ring with copies of everything the last type of a
  // ring frees: frame records, link points, grid points and a view of the
  // file of its own. False (and still sharing) when the file cannot be
  // mapped again as it was.
  bool LeaveRingWithOwnData();

  // The mapped ".vid" that FrameData lies in (null for the fast-load data,
  // which the map owns); shared along the sharing ring, unmapped by the
  // last type of the ring.
  const void* VidMapping = nullptr;
};
