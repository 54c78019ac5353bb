// REGION: a map object that marks a rectangle of the map. It covers the
// rectangle with tiles of its own type's picture, describes a coloured fog
// between two heights, and converts sprite types: a sprite of one of six
// source types made inside the rectangle, below the region, is made as the
// paired conversion type instead. Creatures keep to the region they live in.
//
// The region's part of a sprite's saved data, after the sprite's own part
// (80 bytes, little-endian):
//   0 uint32 flags    4 int32 fog top    8 int32 fog bottom   12 uint32 colour
//  16 float width    20 float height (two int32 up to format version 9)
//  24 reserved value 28 int32 environment type (-1 none)
//  32 six pairs of int32 source type, int32 conversion type (-1 none)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/color.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_data.h"
#include "platform/win/winuser_defs.h"

class REGION : public SPRITE {
 public:
  // Flag bits.
  static constexpr uint32_t kSlowBorn = 0x1;  // the fog grows in slowly
  static constexpr uint32_t kInvert = 0x2;    // handed to the fog drawing
  static constexpr uint32_t kTwistWind = 0x4;
  static constexpr uint32_t kAllMap = 0x8;    // counts as covering the whole map
  static constexpr uint32_t kWave = 0x10;
  static constexpr int kPairs = 6;
  // Bytes of the region's own part of the saved data.
  static constexpr int kRecordSize = 80;
  // Up to this format version the size was saved as two ints.
  static constexpr int kIntSizeVersion = 9;
  // The widest fog, in height units, that gets a fade table: the table has
  // eight entries per unit.
  static constexpr int64_t kMaxFogDepth = 65535;
  // The draw layer that holds the regions.
  static constexpr int kRegionLayer = 5;

  REGION(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* creator);
  ~REGION() override;

  int Action(int code, int var1, int var2, int var3) override;
  void Draw() override;
  void DebugText() override;
  VECTOR2 GetTargetPoint() const override { return GetSize(); }
  bool IsWholeMapRegion() const override { return regionFlags & kAllMap; }

  void SetSize(float width, float height) { size = VECTOR2(width, height); }
  // Stores the fog and builds its fade table when bottom < top.
  void SetFog(int bottom, int top, COLOR colour);
  // Whether fog between the heights gets a fade table (top - bottom at most
  // kMaxFogDepth); wider fog is reported and drawn as none.
  static bool FogDepthFits(int bottom, int top);
  // Edges included.
  bool Contains(const VECTOR2& point) const;
  // The size, or the map's with "All map".
  float GetSizeX() const { return GetSize().x; }
  float GetSizeY() const { return GetSize().y; }
  VECTOR2 GetSize() const;
  const VECTOR2& GetOwnSize() const { return size; }
  VECTOR2 GetScreenTopLeft() const;
  VECTOR2 GetScreenBottomRight() const;

  // A region's own part of its saved data (80 bytes): flags, fog top and
  // bottom, fog colour, size (two ints up to format 9), a reserved word, the
  // environment type and the six pairs of source and conversion types, by
  // number. False, with the fault, when the data hold fewer bytes.
  struct SAVED_REGION {
    uint32_t flags = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    uint32_t colour = 0;
    VECTOR2 size;
    uint32_t reserved = 0;
    int32_t types[1 + 2 * kPairs] = {};
  };
  static bool ReadSaved(STREAM& s, int version, SAVED_REGION& saved, SPRITE_DATA_FAULT* fault);

  // Every region that exists, in no order.
  static const std::vector<REGION*>& All() { return Regions(); }

  // The type to make in place of a source type at a point: the conversion
  // of the first region of draw layer 5 above the point that covers it and
  // lists the type with a conversion; else the type itself.
  static VID* ConvertVid(VID* vid, const VECTOR3& point);

  // ---- The region's dialog "REGION_PROPERTY" (region_property_dlg.cpp) ----
  // The editor's kind of region types, offered by the dialog's two lists.
  static constexpr uint32_t kRegionKind = 128;
  // The dialog procedure, run on the region: the switches act at once and
  // Cancel gives back the switch word found at opening; OK applies the rest.
  INT_PTR PropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Forgets the switch word the dialog remembered.
  static void ResetPropertyDlgState();

  // The fade table: 8 x (top - bottom) + 1 entries, none without fog.
  const uint16_t* GetFadeTable() const { return fadeTable.get(); }
  size_t GetFadeTableSize() const { return fadeTableSize; }
  int GetFogLevel() const { return fogLevel; }
  int GetFogTop() const { return fogTop; }
  int GetFogBottom() const { return fogBottom; }
  COLOR GetFogColour() const { return fogColour; }
  bool HasFog() const { return fadeTable != nullptr; }

  int32_t fogLevel = 0;  // the fog's current depth in eighths of a height unit
  int32_t fogPhase = 0;  // the game clock modulo 8 at the last fog step
  uint32_t regionFlags = 0;
  int32_t fogTop = 0;
  int32_t fogBottom = 0;
  COLOR fogColour{0xFF000000u};
  int32_t reserved = 0;
  VECTOR2 size;
  VID* environmentVid = &EmptyVid;  // kept and saved only
  uint32_t reservedValue = 0;       // carried through saving and loading
  VID* sourceVids[kPairs] = {};
  VID* convertVids[kPairs] = {};

 private:
  static std::vector<REGION*>& Regions();
  int Save(int stream);
  int Load(int stream, int version);
  void DrawTiles();
  void DrawFog();

  std::unique_ptr<uint16_t[]> fadeTable;
  size_t fadeTableSize = 0;
};
