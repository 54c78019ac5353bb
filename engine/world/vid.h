// VID: a sprite type, the shared description of one kind of map object - its
// size, hit points, speeds, death damage, linked and child types, its 17
// animations, colour shifts and the counters kept per type and side. The
// loader makes one of the subclasses (palette, surface, light and font
// types); the base class itself serves as EmptyVid and as a plain head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/render/color.h"

class STREAM;
class RESOURCE;
class SPRITE;
struct SPRITE_EXDATA;
class WEAPON;

// The sprite-type mask bits (U_), the sprite classes (B_) and the property
// bits (P_), each kept as one list of names and values. The constants below
// and the name tables after them (which the editor shows) are both made from
// these lists, so a name and its value are written down once.
#define GW_VID_KINDS(X) \
  X(U_TERRAIN, 2) X(U_OBJECT, 4) X(U_UNIT, 8) X(U_AVIA, 16) X(U_MENU, 32) X(U_RAILWAY, 64) X(U_REGION, 128) \
  X(U_CANNON, 512) X(U_SPRITE, 1024)
#define GW_VID_CLASSES(X) \
  X(B_TERRAIN, 0) X(B_OBJECT, 1) X(B_UNIT, 2) X(B_BUILDING, 3) X(B_AVIA, 4) X(B_CANNON, 5) X(B_PRIMITIVE, 6) \
  X(B_MAN, 7) X(B_BUILDED_TERRAIN, 8) X(B_SPRITE, 9) X(B_FRAME, 10) X(B_LINKER, 12) X(B_TEXT, 19) \
  X(B_CIV_ROBOT, 20) X(B_ENGINE, 21) X(B_RAIL, 22) X(B_REGION, 23) X(B_DEPO, 24) X(B_CREATURE, 25) \
  X(B_BALLOON, 26) X(B_MISSILE, 27)
#define GW_VID_PROPERTIES(X) \
  X(P_RandBirth, 0x1) X(P_Gravity, 0x2) X(P_Gravity2, 0x4) X(P_BuildSizeToGridZ, 0x8) X(P_Track, 0x10) \
  X(P_BuildVidZToGridZ, 0x20) X(P_Hash, 0x40) X(P_BirthAsSmoke, 0x80) X(P_Noise, 0x100) X(P_ZeroZ, 0x200) \
  X(P_RandSpeed, 0x400) X(P_Gamma, 0x800) X(P_Wind, 0x1000) X(P_SkipGridw, 0x2000) X(P_Crush, 0x4000) \
  X(P_AlwaysTop, 0x8000) X(P_Wave, 0x10000) X(P_InvisibleForEnemy, 0x20000) X(P_CreateChildEnd, 0x40000) \
  X(P_VertDir, 0x80000) X(P_MoveWithAnyDirection, 0x100000) X(P_Blur, 0x200000) X(P_RandZSpeed, 0x400000) \
  X(P_DblLight, 0x800000) X(P_OnePhase, 0x1000000) X(P_NotChangeLinkerCoor, 0x2000000) \
  X(P_RadialDamage, 0x4000000) X(P_SelfMoving, 0x8000000) X(P_Bounce, 0x10000000) \
  X(P_HardwareDirect, 0x20000000) X(P_Ground, 0x40000000) X(P_NotDamageForFriend, 0x80000000)

#define GW_VID_BIT_CONSTANT(name, value) constexpr uint32_t name = value;
#define GW_VID_CLASS_CONSTANT(name, value) constexpr int name = value;
GW_VID_KINDS(GW_VID_BIT_CONSTANT)
GW_VID_CLASSES(GW_VID_CLASS_CONSTANT)
GW_VID_PROPERTIES(GW_VID_BIT_CONSTANT)
#undef GW_VID_BIT_CONSTANT
#undef GW_VID_CLASS_CONSTANT

// A name of one of those values, as the program writes it ("U_TERRAIN").
struct VID_NAME {
  const char* name;
  uint32_t value;
};
#define GW_VID_NAME_ENTRY(name, value) VID_NAME{#name, uint32_t(value)},
inline constexpr VID_NAME VidKindNames[] = {GW_VID_KINDS(GW_VID_NAME_ENTRY)};
inline constexpr VID_NAME VidClassNames[] = {GW_VID_CLASSES(GW_VID_NAME_ENTRY)};
inline constexpr VID_NAME VidPropertyNames[] = {GW_VID_PROPERTIES(GW_VID_NAME_ENTRY)};
#undef GW_VID_NAME_ENTRY

// A frame side from a head's float size: a size outside 16 bits (or not a
// number at all) is held at the nearest side a frame can have.
inline int16_t FrameSideFromSize(float size) {
  if (!(size > 0.0f)) return 0;
  return size >= 32767.0f ? int16_t(32767) : int16_t(size);
}

// Animations.
constexpr int ANI_STAND = 0;
constexpr int ANI_STOP_MOVE = 1;
constexpr int ANI_GO = 2;
constexpr int ANI_START_MOVE = 3;
constexpr int ANI_L_ROTATE = 4;
constexpr int ANI_R_ROTATE = 5;
constexpr int ANI_OPEN = 6;
constexpr int ANI_LAST_BUSY = 6;  // animations above it (but ANI_STAND_OPEN) end in standing
constexpr int ANI_HIT = 7;
constexpr int ANI_FIGHT = 8;
constexpr int ANI_SALUT = 9;
constexpr int ANI_STAND_OPEN = 10;
constexpr int ANI_CLASH_VERT = 11;  // a collision with a vertical wall
constexpr int ANI_LAZY = 12;
constexpr int ANI_WOUND = 13;
constexpr int ANI_BIRTH = 14;
constexpr int ANI_DEATH = 15;
constexpr int ANI_DEATH2 = 16;
constexpr int ANI_COUNT = 17;

// Script event slots after the 17 animations.
constexpr int SCRIPT_DESTROY = 17;
constexpr int SCRIPT_DAMAGE = 18;
constexpr int SCRIPT_COLLISION = 19;
constexpr int SCRIPT_DETECT = 20;
constexpr int SCRIPT_SLOTS = 21;

// Flags bits.
constexpr uint32_t VF_WEAPON_INTEGERS = 0x1;
constexpr uint32_t VF_WEAPON_SCALE = 0x2;
constexpr uint32_t VF_WEAPON_OFFSET = 0x4;
constexpr uint32_t VF_WEAPON_DIRECTIONS = 0x8;
constexpr uint32_t VF_WEAPON_CURVE = 0x10;
constexpr uint32_t VF_REGION_CONVERSION = 0x20;
constexpr uint32_t VF_EDITED = 0x40;
constexpr uint32_t optActive = 0x80;
constexpr uint32_t VF_HAS_WEAPON = 0x100;
constexpr uint32_t VF_EIGHT_VIEWS = 0x200;
constexpr uint32_t VF_HIDDEN = 0x800;
constexpr uint32_t VF_SYNC = 0x1000;  // takes part in the network synchronisation
constexpr uint32_t VF_SYNC_IN_WORK = 0x2000;

// LoadFlags bits.
constexpr uint32_t VLF_STORED_IN_MAP = 0x2;
constexpr uint32_t VLF_OWNER = 0x4;
constexpr uint32_t FastLoad = 0x8;

// Size of the head record in a sprite-type list entry.
constexpr int VID_HEAD_RECORD_SIZE = 704;
// Bytes of the five values at the start of a ".vid" file's "HEAD" element.
constexpr int VID_FILE_HEAD_SIZE = 10;

class VID {
 public:
  VID();
  // A copy that shares the source's frame data: it enters the source's ring
  // right behind it and owns nothing.
  VID(const VID& other);
  VID& operator=(const VID&) = delete;

  // Slot 0; a new VID in its default state (subclasses return copies).
  virtual VID* Clone();
  virtual ~VID();
  // How many types have gone since the program started: what keeps a type's
  // address to compare it later looks here first, as the address may hold
  // another type by then.
  static uint64_t TypesGone();
  virtual void Draw(SPRITE* sprite);
  // The sprite's ground shadow cast away from a light point (x and y used).
  virtual void DrawShadow(SPRITE* sprite, const VECTOR3& light);
  virtual void DrawGround(SPRITE* sprite);
  // The later edition's extra passes (slots 5 to 7): a plain pass, the
  // see-through pass of the player's unit chain and the wireframe pass. Only
  // surface types draw anything in them.
  virtual void DrawPass5(SPRITE* sprite);
  virtual void DrawPass6(SPRITE* sprite);
  virtual void DrawPass7(SPRITE* sprite);
  virtual void ReleaseDeviceObjects();
  virtual void RestoreDeviceObjects();
  // Reads what follows the five "HEAD" values; true when the type loaded.
  virtual bool Load(RESOURCE& file);
  virtual void SetReColorForArmy(int side);
  virtual void Preload();
  virtual void ChooseLayer();

  // Reads the 704-byte head record and derives the frame tables: false (with
  // a report) when the record is cut short or its counts cannot stand.
  bool LoadHead(STREAM& s);
  // Stores the five values of a ".vid" file's "HEAD" element.
  void SetFileHead(uint16_t format, uint16_t defaultFrameSpeed, int16_t frames, int16_t width, int16_t height);
  void LinkVids();
  int CalcSync();
  void ResetMapData();
  void Error(unsigned kind, const char* text, int value) const;
  void SetGamma(GAMMA g, int n);

  int GetDirectionIndex(DIRECTION d) const;
  // The number of directions drawn: NoDir, at least 1.
  int DirectionCount() const { return NoDir > 0 ? NoDir : 1; }
  int GetDirectionFrame(DIRECTION d) const;
  // The same for a given detail level and game kind.
  int GetDirectionFrame(DIRECTION d, unsigned detail, int networkGame) const;
  DIRECTION GetFrameForDirection(DIRECTION d) const;
  float SpeedFromAcceleration(float dz, float distance) const;
  int GetDeathDamageMinTotal() const;
  int GetDeathDamageMaxTotal() const;
  int GetWeaponTime() const;
  int GetWeaponValue() const;
  void SetHide(int hide);
  void SetHideOnly(int hide);
  // Per-side hit points of this type and its link types; the map's sprites
  // of the side are rescaled to keep their share of the maximum.
  void SetPlayerMaxHpPercent(int side, int percent);
  void SetPlayerMaxHp(int side, int value);
  // Raises the map's height grid under a sprite of this type at the grid
  // points of its current frame (remembered in the sprite's extra data), and
  // takes back what was raised (nothing when its marks do not stand).
  void SetGrid(SPRITE* sprite);
  void ClearGrid(SPRITE* sprite);
  // Raises the marks that stand again, where a cleared cell took their
  // height with another sprite's.
  void RemarkGrid(SPRITE* sprite);
  // How far the grid points of any frame lie from the sprite's place along
  // x or y, at scale 1.
  float GridReach() const;
  void AddSprite(int side);
  void RemoveSprite(int side);
  int GetSpriteCount() const;
  void GetTreeName(STRING& out, int level) const;
  int GetTreeDepth() const;
  void GetListName(STRING& out) const;

  int GetPlayerCount(int side) const { return SpriteCount[side & 7]; }
  int GetPlayerCount2(int side) const { return DeathCount[side & 7]; }
  int GetCount2() const;
  int GetPlayerCount3(int side) const { return CaptureCount[side & 7]; }
  int GetCount3() const;
  int GetPlayerMaxHp(int side) const { return PlayerMaxHp[side & 7]; }
  int GetScriptValue() const { return ScriptValue; }
  void SetScriptValue(int v) { ScriptValue = v; }
  bool HasWeapon() const { return NWeapon != 0 && ChildVidPtr[ANI_FIGHT] != nullptr; }
  bool IsIndestructible() const { return MaxHp == 0; }
  bool IsEmpty() const { return Format == 0; }
  bool IsHidden() const { return Flags & VF_HIDDEN; }
  bool IsStoredInMap() const { return LoadFlags & VLF_STORED_IN_MAP; }
  void SetStoredInMap() { LoadFlags |= VLF_STORED_IN_MAP; }
  int ReturnsZero() const { return 0; }
  uint32_t TestSpriteType(uint32_t mask) const { return SpriteType & mask; }

  bool IsRandBirth() const { return Property & P_RandBirth; }
  bool IsGravity() const { return Property & P_Gravity; }
  bool IsGravity2() const { return Property & P_Gravity2; }
  bool IsGravityAny() const { return Property & (P_Gravity | P_Gravity2); }
  bool IsBuildSizeToGridZ() const { return Property & P_BuildSizeToGridZ; }
  bool IsTrack() const { return Property & P_Track; }
  bool IsBuildVidZToGridZ() const { return Property & P_BuildVidZToGridZ; }
  bool IsHash() const { return Property & P_Hash; }
  bool IsBirthAsSmoke() const { return Property & P_BirthAsSmoke; }
  bool IsNoise() const { return Property & P_Noise; }
  bool IsZeroZ() const { return Property & P_ZeroZ; }
  bool IsGamma() const { return Property & P_Gamma; }
  bool IsWind() const { return Property & P_Wind; }
  bool IsSkipGridw() const { return Property & P_SkipGridw; }
  bool IsCrush() const { return Property & P_Crush; }
  bool IsAlwaysTop() const { return Property & P_AlwaysTop; }
  bool IsWave() const { return Property & P_Wave; }
  bool IsInvisibleForEnemy() const { return Property & P_InvisibleForEnemy; }
  bool IsCreateChildEnd() const { return Property & P_CreateChildEnd; }
  bool IsVertDir() const { return Property & P_VertDir; }
  bool IsMoveWithAnyDirection() const { return Property & P_MoveWithAnyDirection; }
  bool IsBlur() const { return Property & P_Blur; }
  bool IsDblLight() const { return Property & P_DblLight; }
  bool IsOnePhase() const { return Property & P_OnePhase; }
  bool IsNotChangeLinkerCoor() const { return Property & P_NotChangeLinkerCoor; }
  bool IsRadialDamage() const { return Property & P_RadialDamage; }
  bool IsSelfMoving() const { return Property & P_SelfMoving; }
  bool IsBounce() const { return Property & P_Bounce; }
  bool IsHardwareDirect() const { return Property & P_HardwareDirect; }
  bool IsGround() const { return Property & P_Ground; }
  bool IsNotDamageForFriend() const { return Property & P_NotDamageForFriend; }

  bool IsFormat1() const { return Format & 0x1; }
  bool IsFormat2() const { return Format & 0x2; }
  bool HasZ() const { return Format & 0x4; }
  bool IsPaletted() const { return Format & 0x8; }
  bool IsFormat10() const { return Format & 0x10; }
  bool IsSurface() const { return Format & 0x40; }
  bool IsLight() const { return Format & 0x80; }
  bool IsFormat100() const { return Format & 0x100; }
  bool IsFormat200() const { return Format & 0x200; }
  bool IsFormat800() const { return Format & 0x800; }
  bool HasAlpha() const { return Format & 0x2000; }
  bool IsFont() const { return Format & 0x4000; }
  void SetLightFlag() { Format |= 0x80; }
  // The byte size of a palette of 256 four-byte colours.
  int GetPaletteBytes() const { return 1024; }

  bool IsAloneInRing() const { return NextSharer == this; }

  static constexpr int GRID_CELLS = 256;
  static constexpr int GRID_PIXELS = GRID_CELLS * 8;
  static constexpr int16_t GRID_CELL_EMPTY = -32000;
  static constexpr size_t GRID_POINT_LIMIT = 4194304;

  int Number = -1;
  STRING Name;
  uint32_t SpriteType = 0;
  int SpriteClass = B_PRIMITIVE;
  uint32_t Property = P_OnePhase;
  uint32_t MoveMask = 0;
  VECTOR3 SizeXYZ{24.0f, 16.0f, 20.0f};
  int MaxHp = 0;
  float MaxSpeed[2] = {};
  float MaxZSpeed[2] = {};
  float Acceleration[2] = {};
  float RotationPeriod = 0.0f;
  int NWeapon = 0;
  float DeathRange = 0.0f;
  int DeathDamageMinMax[2] = {};
  float DeathPush = 0.0f;
  VECTOR3 LinkXYZ;
  int LinkVid = 0;
  VID* LinkVidPtr = nullptr;
  float TopZ = 0.0f;
  float MoveUpZ = 0.0f;
  float MoveDownZ = 0.0f;
  int LifeTime = 0;
  int NoDir = 1;
  int NoFrame[ANI_COUNT] = {};
  int SFX[ANI_COUNT] = {};
  int FrameSpeed[ANI_COUNT] = {};
  float ChildX[ANI_COUNT] = {};
  float ChildY[ANI_COUNT] = {};
  float ChildZ[ANI_COUNT] = {};
  int ChildVid[ANI_COUNT] = {};
  VID* ChildVidPtr[ANI_COUNT] = {};
  int NoChild[ANI_COUNT] = {};
  GAMMA Gamma;
  VECTOR3 ScaleXYZ{1.0f, 1.0f, 1.0f};
  STRING FileName;
  uint16_t Format = 0;
  uint16_t DefaultFrameSpeed = 71;
  int16_t noCadr = 0;
  int16_t FrameWidth = 0;
  int16_t FrameHeight = 0;
  VECTOR2 FrameSize;
  VECTOR3* LinkDots = nullptr;
  int AnimFirstFrame[ANI_COUNT] = {};
  int AnimFrameCount[ANI_COUNT] = {};
  VECTOR2 HalfSize{12.0f, 8.0f};
  VECTOR3 LoadedSize;
  int Layer = 13;
  int DirOffset = 0;
  int InstanceLimit = -1;
  int SpriteCount[8] = {};
  int DeathCount[8] = {};
  int CaptureCount[8] = {};
  int PlayerMaxHp[8] = {};
  GAMMA PlayerGamma[8];
  int ScriptFunction[SCRIPT_SLOTS] = {};
  uint32_t LastBirthTime = 0;
  uint32_t LastDrawTime = 0;
  WEAPON* Weapon = nullptr;
  VID* NextSharer = this;
  VID* Self = this;
  VID* CopiedFrom = nullptr;
  float GridMinX = 0.0f, GridMaxX = 0.0f, GridMinY = 0.0f, GridMaxY = 0.0f;
  int GridPointCount = 0;
  VECTOR3* GridPoints = nullptr;
  int* GridFrameStart = nullptr;
  int Moves = 0;
  int NeedsStep = 0;
  uint32_t Flags = optActive;
  int ScriptValue = 0;
  uint32_t LoadFlags = VLF_OWNER;
  uintptr_t TreeItem = 0;
  // Units: when not 0, a standing unit's body turns after its turret.
  int HullFollow = 0;

  // ---- What rails read of their type ----
  // The destruction record: its kind (DESTROY_CHANGE_VID: the sprite
  // changes into the type DestroyVid; 0: no record) and the type number.
  static constexpr int DESTROY_CHANGE_VID = 22;
  int DestroyKind = 0;
  int DestroyVid = 0;
  // The height of a sprite's base above its position.
  float HeightOffset = 0.0f;

 protected:
  // Enters the source's sharing ring right behind it.
  void JoinRingBehind(VID& source);
  // What every clone takes from this type: its layer, format, frame counts
  // and sizes, link dots and last draw time; then it enters the ring behind
  // this type and owns nothing.
  void FillClone(VID& clone);
  // Takes a copy of the points as GridPoints (none for a count of 0) and
  // their x and y bounds, which always include 0.
  void StoreGridPoints(const VECTOR3* points, int count);
  // Height-grid rasterising: frames fall on a table of 256 x 256 cells of
  // 8 x 8 pixels; each cell holds the largest height put on it, or
  // GRID_CELL_EMPTY. The cells of one frame become points, from the bottom
  // row upward, relative to the frame's centre; past GRID_POINT_LIMIT
  // points in all further ones are dropped.
  void AppendCellPoints(const int16_t* cells, std::vector<VECTOR3>& points) const;

 private:
  // Applies the operation to this type and down its chain of link types.
  template <typename F>
  void ForLinkChain(F apply);
  template <typename F>
  void ForGridPoints(SPRITE* sprite, int frame, F mark) const;
  // The extra data a grid mark works on; null (reported when the sprite has
  // none) when nothing is to be marked.
  SPRITE_EXDATA* GetGridMarkData(SPRITE* sprite) const;
  // GridReach, kept for the points it was found over.
  mutable const VECTOR3* reachPoints_ = nullptr;
  mutable int reachCount_ = 0;
  mutable float reach_ = 0.0f;
  void BuildFootprintGrid();
  bool CheckCounts();
  void DeriveFrameTables();
};

// The type that numbers without a type stand for.
extern VID EmptyVid;

// Bytes of frame data held by the palette and light types; the map logs it
// when it loads and releases maps.
extern int VidMemoryBytes;

// Makers of the classes that a ".vid" file's format word chooses besides the
// palette type: the surface class (0x40, VID_SURFACE by default) and the
// light class (0x80, null until that class is part of the program). Tests
// may swap them.
using VidMaker = VID* (*)();
extern VidMaker SurfaceVidMaker;
extern VidMaker LightVidMaker;

// The class of a ".vid" file's type, from its format word: a surface type for
// 0x40, else a light type for 0x80, else a palette type (VID_SOFTWARE). Null,
// with a report, when the chosen class has no maker.
VID* CreateVidForFormat(uint16_t format);

// Loads the type of one ".vid" file as the sprite-type list does: "HEAD" must
// be the file's first chunk, its five values choose the class and are stored,
// then the type reads its head record from the list stream, loads the rest of
// its file and chooses its layer. The file is open as a resource of type
// "VID "; the stream stands at the head record. Null, with a report, when the
// file or the record is refused.
VID* LoadVidType(RESOURCE& file, STREAM& headRecord, int number, const STRING& name);
