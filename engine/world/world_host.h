// WORLD_HOST: what sprites and units ask of the map they live in. The map
// object derives from it and is installed as GlobalWorld whenever it becomes
// the running map (GlobalWorld), so the sprite world and the units reach their
// map through this class alone and never include the map's headers. A test
// world answers the same operations its own way.
//
// The table of sprite types and the map's size are kept here, so that the
// type lookups and the inside test that every sprite step makes stay plain
// inline reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "platform/base/wintypes.h"

class VID;
class SPRITE;
class STREAM;
class MENU;
class INPUT;
struct FAST_LOAD_VIEW;
// A node of the rail network (engine/units/rail_graph.h).
class R_DOT;

constexpr int MAX_VID = 4096;

// The table of the engine's script callbacks: which script function answers
// each engine event. A release sets entry i to 1000000 + i (no function).
constexpr int kMapEvents = 64;
constexpr int32_t kNoMapEvent = 1000000;
extern int32_t MapEventFunctions[kMapEvents];

// The int32 that ends a saved list of sprite ids.
constexpr int32_t kSpriteListEnd = -1;

// The relations of one side to another.
constexpr int kRelationNeutral = 0;
constexpr int kRelationHostile = 1;
constexpr int kRelationFriendly = 2;

class WORLD_HOST {
 public:
  WORLD_HOST() : vids_(MAX_VID, nullptr) {}
  virtual ~WORLD_HOST() = default;
  WORLD_HOST(const WORLD_HOST&) = delete;
  WORLD_HOST& operator=(const WORLD_HOST&) = delete;

  // ---- Sprite types ----
  // The type of a number, never null: EmptyVid for numbers without a type.
  VID* GetVid(int number) const;
  bool IsVidLoaded(int number) const { return number >= 0 && number < MAX_VID && vids_[size_t(number)] != nullptr; }
  // The loaded type of a number; null for a number without one.
  VID* FindLoadedVid(int number) const { return IsVidLoaded(number) ? vids_[size_t(number)] : nullptr; }
  // The editor's picker: the types of a kind as "%04i %s" with the number
  // as item data, the given number selected.
  virtual void FillVidCombo(HWND combo, uint32_t kind, int selected) = 0;

  // ---- The map's extent ----
  // The map's size in map units.
  VECTOR2 GetSize() const { return size_; }
  // x >= 0, y >= 0, x < width and y < height.
  bool IsInside(const VECTOR2& point) const {
    return point.x >= 0.0f && point.y >= 0.0f && point.x < size_.x && point.y < size_.y;
  }

  // ---- The ground: the map's height grid ----
  // The larger of the height grid's two layers under a point.
  virtual float GetGridZ(const VECTOR2& point) = 0;
  // The ground height a sprite of the type stands on at the point.
  virtual float GetVidGroundZ(VID* vid, const VECTOR2& point, DIRECTION dir) = 0;
  // The ground test of a type's footprint at a point: 0 when it may stand
  // there, 1 when the ground is too high, 2 (P_ZeroZ types) too deep.
  virtual int MarkSpriteGridZ(VID* vid, const VECTOR3& point, DIRECTION dir) = 0;
  // The ground under the point lies above its z.
  virtual bool IsBelowGridZ(const VECTOR3& point) = 0;
  // 0 when the segment stays above the ground, else the distance from
  // `from` to its first point below it (at least 1).
  virtual int IsSegmentBlocked(const VECTOR3& from, const VECTOR3& to) = 0;
  // The eight neighbour points of the footprint whose ground admits the
  // type, one bit each; 255 for a type that is never blocked.
  virtual uint8_t BuildVidGridZ(VID* vid, const VECTOR3& point) = 0;
  // Asks for the ground a type's footprint and its neighbours cover at a
  // point to be fetched into the cache: the frame walk asks it a few sprites
  // ahead of their steps, which read it.
  virtual void FetchGround(const VID* vid, const VECTOR2& point) {
    (void)vid;
    (void)point;
  }
  // Raises or clears the height-grid marks of a sprite that builds the grid
  // (its type's SetGrid / ClearGrid).
  virtual void SetSpriteGrid(SPRITE* sprite) = 0;
  virtual void ClearSpriteGrid(SPRITE* sprite) = 0;
  // The second layer of the height grid under a point: raised to z (kept
  // when higher), and cleared when it holds exactly z; raised again for a
  // mark that stands already (its height taken by a clear of another's).
  virtual void RaiseGridZ1(const VECTOR3& point) = 0;
  virtual void ClearGridZ1(const VECTOR3& point) = 0;
  virtual void RemarkGridZ1(const VECTOR3& point) { RaiseGridZ1(point); }

  // ---- Sprites: the factory, saved ids, teams ----
  // Makes a sprite of the class the type names (see MAP::CreateSprite); null
  // when none is made.
  virtual SPRITE* CreateSprite(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) = 0;
  // Reads one sprite record of a format version and makes its sprite; null
  // for a record skipped. *end is set at the -1 that ends a list.
  virtual SPRITE* LoadSprite(STREAM& stream, int version, bool* end = nullptr) = 0;
  // The sprite saved under an id in the file being read; null for none.
  virtual SPRITE* GetSpriteById(int32_t savedId) const = 0;
  // Every map-wide holder forgets a sprite that is being deleted.
  virtual void OnSpriteDelete(SPRITE* sprite) = 0;
  // A sprite's id names nothing from now on (the sprite is being deleted):
  // what the map keeps by ids forgets it. Every deletion of a sprite with an
  // id comes here once.
  virtual void OnSpriteIdReleased(int32_t id) { (void)id; }
  // The team counters 0 to 9; other numbers are ignored.
  virtual void IncTeamCount(int team) = 0;
  virtual void DecTeamCount(int team) = 0;
  // The type a region turns a source type into at a point (see
  // MAP::ConvertRegionVid).
  virtual VID* ConvertRegionVid(VID* vid, const VECTOR3& coor) = 0;

  // ---- The players ----
  // The unit the player of a side (taken modulo 8) controls, and the
  // current side's.
  virtual SPRITE* GetPlayerUnit(int side) = 0;
  virtual SPRITE* GetCurrentPlayerUnit() = 0;
  // The relation of the player of a side to another side (1 hostile, 2
  // friendly, 0 neutral).
  virtual int GetSideRelation(int side, int other) = 0;
  // The money of a side's player, and a change of it.
  virtual int GetSideMoney(int side) = 0;
  virtual void AddSideMoney(int side, int amount) = 0;
  // A side's player is told of one of its sprites, or forgets it.
  virtual void NotifySide(int side, SPRITE* sprite) = 0;
  virtual void SideForgetSprite(int side, SPRITE* sprite) = 0;
  // The quest state of the first player, and the setting of one (false when
  // refused).
  virtual int GetQuestState(int quest, int part) = 0;
  virtual bool SetQuest(int quest, int part, int state) = 0;
  // The text of the current player's units (the mouse tip's text).
  virtual STRING GetLocalPlayerUnits() = 0;

  // ---- The script ----
  // Runs the map script's event function for a sprite; the sprite values a
  // and b are sprite ids. 0 without a script.
  virtual int CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b) = 0;
  // The same for the event function that an action line names; a and b are
  // plain integers.
  virtual int CallScriptEventInt(int function, SPRITE* sprite, int32_t a, int32_t b) = 0;
  // The map script's numbered action variables ("Action<n>").
  virtual int GetScriptActionVar(int n) = 0;
  virtual void SetScriptActionVar(int n, int value) = 0;
  // The map script's string variable of that name; empty when there is none.
  virtual STRING GetScriptString(const STRING& name) = 0;
  // The entry of a key in a section of the game's text ini, or the default.
  virtual STRING GetGameText(const STRING& section, const STRING& key, const STRING& defaultText) = 0;

  // ---- The view ----
  // The map point at the upper-left corner of the screen.
  virtual VECTOR2* GetViewOrigin() = 0;
  // Screen places of map points: the projection (x, y - z) of a point less
  // the view origin, and the same through the renderer's zoom when the view
  // is scaled.
  VECTOR2 MapToScreen(const VECTOR2& point) { return point - *GetViewOrigin(); }
  VECTOR2 MapToScreen3(const VECTOR3& point) { return point.Project() - *GetViewOrigin(); }
  VECTOR2 MapToScreenScaled(const VECTOR2& point);
  VECTOR2 MapToScreenScaled3(const VECTOR3& point) { return MapToScreenScaled(point.Project()); }
  // A screen point as a map point.
  virtual VECTOR2 ScreenToMapSimple(const VECTOR2& point) = 0;
  // Centres the view on a point (see MAP::LookAt). Mode 2 only starts the
  // renderer's camera pan there.
  static constexpr int LOOK_AT_PAN = 2;
  static constexpr int LOOK_AT_FREE = 0x10000000;
  virtual void LookAt(const VECTOR2& point, int mode) = 0;
  // The screen size in pixels, (0, 0) without a renderer.
  virtual VECTOR2 GetScreenSize() const = 0;

  // ---- The map's state ----
  virtual bool IsLoading() const = 0;
  // A fault of the map file being opened that its load mended (a car whose
  // place names no rail, train links that do not mirror, sprite data that
  // name no sprite): told to the designer when the open is done. Nothing
  // outside a load.
  virtual void ReportLoadRepair(const SPRITE* sprite, const std::string& what) = 0;
  // The save writes a record of the sprite: one that is not, a sprite hidden
  // or deleted and kept for undo, may not be named by the records that are.
  virtual bool WritesRecordOf(const SPRITE* sprite) = 0;
  virtual bool IsEditor() const = 0;
  virtual int IsNetworkGame() const = 0;
  virtual int IsTimePaused() const = 0;
  // The map's flag word (MapFlag); bit 0x100 on its own.
  virtual uint32_t GetMapFlags() const = 0;
  virtual int IsFlag100() const = 0;
  // The real-time stamp of the current frame, and the one the sprite types'
  // draws mark their frames with.
  virtual uint32_t GetFrameTime() const = 0;
  virtual uint32_t FrameRealTime() const = 0;
  // The map's menu screen and input record.
  virtual MENU* GetMenu() = 0;
  virtual INPUT& GetInput() = 0;
  // The read-only views of the fast-load pair, null when it is not mapped.
  virtual const FAST_LOAD_VIEW* GetFastLoadHead() const = 0;
  virtual const FAST_LOAD_VIEW* GetFastLoadData() const = 0;
  // The dots of the rail network.
  virtual const LIST<R_DOT*>* GetRailDots() = 0;

 protected:
  // The table of sprite types by number, MAX_VID entries; the map owns them.
  std::vector<VID*> vids_;
  VECTOR2 size_{640.0f, 480.0f};
};

// The running map as the sprite world sees it; null without one.
extern WORLD_HOST* GlobalWorld;
