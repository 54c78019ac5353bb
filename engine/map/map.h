// MAP: the map that owns the table of sprite types and the weapon table, and
// answers the questions sprite types ask of it (is a number loaded, is this a
// network game, the current frame's time stamp). The one map of the program
// is GlobalMap.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/map/height_grid.h"
#include "engine/map/player.h"
#include "engine/map/sprite_id_table.h"
#include "engine/map/weapon.h"
#include "engine/render/fast_load.h"
#include "platform/base/wintypes.h"

class VID;
class MENU;
class SPRITE;
class SPRITE_LIST;
class STREAM;
class RESOURCE;

// A node of the rail network at a map position (the rail network owns it).
struct R_DOT {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};

constexpr int MAX_VID = 4096;

class MAP {
 public:
  MAP();
  virtual ~MAP();
  MAP(const MAP&) = delete;
  MAP& operator=(const MAP&) = delete;

  // The type of a number, never null: EmptyVid for numbers without a type.
  VID* GetVid(int number) const;
  bool IsVidLoaded(int number) const;
  // Puts a type into the table under its number, which the map then owns; a
  // type already there is deleted. False (and the type deleted) for a number
  // outside 0 to MAX_VID - 1.
  bool SetVid(int number, VID* vid);
  // Deletes every type of the table.
  void DeleteAllVids();
  // One past the highest number in use.
  int GetVidCount() const { return vidCount_; }

  // Non-zero while a network game runs; a map alone plays no network game.
  virtual int IsNetworkGame() const { return 0; }

  // The real-time stamp of the current frame.
  uint32_t GetFrameTime() const { return frameTime_; }
  void SetFrameTime(uint32_t t) { frameTime_ = t; }
  // The stamp the sprite types' draws mark their frames with.
  virtual uint32_t FrameRealTime() const { return frameTime_; }

  // The map's flag word; while bit 0x100 is set opaque surface types keep
  // no height in the target's alpha channel.
  virtual int IsFlag100() const { return (mapFlags_ & 0x100) != 0; }
  uint32_t GetMapFlags() const { return mapFlags_; }
  void SetMapFlags(uint32_t flags) { mapFlags_ = flags; }

  // ---- Sprites: the factory and the saved-id table ----

  // Makes a sprite of the class the type names, entered into the spatial
  // index by its constructor, and runs the type's birth event outside
  // loading and editing; null for no type, the empty type, a class the map
  // does not build, or a region conversion that leaves no type.
  virtual SPRITE* CreateSprite(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent);
  // The sprite saved under an id in the map, menu screen or clipboard being
  // read; null for id 0, an id not read yet, or a sprite since deleted.
  SPRITE* GetSpriteById(int32_t savedId) const { return spriteIds_.Find(savedId); }
  SPRITE_ID_TABLE& GetSpriteIdTable() { return spriteIds_; }
  // Reads a saved sprite reference: the int32 -1 marks the end of a list and
  // sets *end (null then); any other value is resolved by GetSpriteById. A
  // stream that runs short also ends the list (reported).
  SPRITE* LoadSpriteRef(STREAM& stream, bool* end = nullptr);
  // Reads one sprite record of a format version and makes its sprite,
  // entering the saved id; null for a record skipped (unknown type, cut
  // short: reported). *end is set at the -1 that ends a list.
  SPRITE* LoadSprite(STREAM& stream, int version, bool* end = nullptr);
  // The same for the 14-byte record of the oldest maps.
  SPRITE* LoadSpriteOld(STREAM& stream, bool* end = nullptr);

  // The team counters 0 to 9; other numbers are ignored.
  void IncTeamCount(int team);
  void DecTeamCount(int team);
  int GetTeamCount(int team) const { return team >= 0 && team < kTeams ? teams_[team] : 0; }

  // The map's size in map units.
  VECTOR2 GetSize() const { return size_; }
  // The size, and a new height grid for it.
  void SetSize(const VECTOR2& size);

  // ---- What the sprite world asks of the map ----
  // The ground comes from the map's height grid. Until the players, the
  // script and the view have their own bodies these answer for a map
  // without them: neutral players, no script, the view at the origin, no
  // menu. A test world derives from MAP and answers them its own way.

  // The larger of the height grid's two layers under a point.
  virtual float GetGridZ(const VECTOR2& point);
  // The ground height a sprite of the type stands on at the point.
  virtual float GetVidGroundZ(VID* vid, const VECTOR2& point, DIRECTION dir);
  // The ground test of a type's footprint at a point: 0 when it may stand
  // there, 1 when the ground is too high, 2 (P_ZeroZ types) too deep.
  virtual int MarkSpriteGridZ(VID* vid, const VECTOR3& point, DIRECTION dir);
  // The ground under the point lies above its z.
  virtual bool IsBelowGridZ(const VECTOR3& point);
  // 0 when the segment stays above the ground, else the distance from
  // `from` to its first point below it (at least 1).
  virtual int IsSegmentBlocked(const VECTOR3& from, const VECTOR3& to);
  // The eight neighbour points of the footprint whose ground admits the
  // type, one bit each; 255 for a type that is never blocked.
  virtual uint8_t BuildVidGridZ(VID* vid, const VECTOR3& point);
  // Raises or clears the height-grid marks of a sprite that builds the grid
  // (its type's SetGrid / ClearGrid).
  virtual void SetSpriteGrid(SPRITE* sprite);
  virtual void ClearSpriteGrid(SPRITE* sprite);
  // The player of a side (taken modulo 8), and the unit it controls.
  virtual PLAYER* GetPlayer(int side) { return &players_[side & 7]; }
  SPRITE* GetPlayerUnit(int side) { return GetPlayer(side)->GetUnit(); }
  void SetPlayerUnit(int side, SPRITE* unit) { GetPlayer(side)->SetUnit(unit); }
  // Runs the map script's event function for a sprite; the sprite values a
  // and b are sprite ids. 0 without a script.
  virtual int CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b);
  // The same for the event function that an action line names; a and b are
  // plain integers. 0 without a script.
  virtual int CallScriptEventInt(int function, SPRITE* sprite, int32_t a, int32_t b);
  // The map script's numbered action variables; 0 (and nothing kept)
  // without a script.
  virtual int GetScriptActionVar(int n);
  virtual void SetScriptActionVar(int n, int value);
  // Every map-wide holder (players, script, groups, mouse tips) forgets a
  // sprite that is being deleted.
  virtual void OnSpriteDelete(SPRITE* sprite);
  // The map point at the upper-left corner of the screen.
  virtual VECTOR2* GetViewOrigin() { return &viewOrigin_; }
  // Screen places of map points: the projection (x, y - z) of a point less
  // the view origin, and the same through the renderer's zoom when the view
  // is scaled.
  VECTOR2 MapToScreen(const VECTOR2& point) { return point - *GetViewOrigin(); }
  VECTOR2 MapToScreen3(const VECTOR3& point) { return point.Project() - *GetViewOrigin(); }
  VECTOR2 MapToScreenScaled(const VECTOR2& point);
  VECTOR2 MapToScreenScaled3(const VECTOR3& point) { return MapToScreenScaled(point.Project()); }
  // Centres the view on a point. Mode 2 only starts the renderer's camera
  // pan there. Otherwise the origin becomes the point less half the screen;
  // without LOOK_AT_FREE it is kept inside the map first, and the menu's
  // sprites and the cursor sprite move with it to keep their screen places.
  static constexpr int LOOK_AT_PAN = 2;
  static constexpr int LOOK_AT_FREE = 0x10000000;
  virtual void LookAt(const VECTOR2& point, int mode);
  // A map load is in progress.
  virtual bool IsLoading() const { return loading_; }
  void SetLoading(bool loading) { loading_ = loading; }
  // The running object is the map editor (which makes no birth events).
  virtual bool IsEditor() const { return false; }
  // The map's menu screen, null while it has none.
  virtual MENU* GetMenu() { return nullptr; }
  // The type a region turns a source type (Flags region conversion) into
  // at a point; the type itself while the map has no region for it. May be
  // null: the region names a source but no type to make.
  virtual VID* ConvertRegionVid(VID* vid, const VECTOR3& coor);

  // ---- What the input record asks of the running map ----
  // Non-zero while the game time is paused.
  virtual int IsTimePaused() const { return 0; }
  // The current side's player and that player's unit; none until the
  // players exist.
  virtual PLAYER* GetCurrentPlayer() { return nullptr; }
  virtual SPRITE* GetCurrentPlayerUnit() { return nullptr; }
  // A screen point as a map point: the point plus the view origin.
  virtual VECTOR2 ScreenToMapSimple(const VECTOR2& point) { return point + *GetViewOrigin(); }

  // ---- What the screen effects, text sprites and minimap ask of the map ----
  // The map script's string variable of that name; empty without a script.
  virtual STRING GetScriptString(const STRING& name) { (void)name; return STRING(); }
  // The entry of a key in a section of the game's text ini, or the default
  // when there is none (no text ini: always the default).
  virtual STRING GetGameText(const STRING& section, const STRING& key, const STRING& defaultText);
  // The dots of the rail network, null while the map has none.
  virtual const LIST<R_DOT*>* GetRailDots() { return nullptr; }

  // ---- What the mouse tips ask of the map ----
  // The tip text that the current side's player gives; empty without one.
  virtual STRING GetLocalPlayerUnits() { return STRING(); }
  // The screen size in pixels: the renderer's, (0, 0) without one. Menu
  // screens keep their items' places relative to the screen's centre.
  virtual VECTOR2 GetScreenSize() const;

  // ---- What drawing and the sprite types' grid marks ask of the map ----
  // The second layer of the height grid under a point: raised to z (kept
  // when higher), and cleared when it holds exactly z.
  virtual void RaiseGridZ1(const VECTOR3& point);
  virtual void ClearGridZ1(const VECTOR3& point);

  // The read-only views of the fast-load pair, null when it is not mapped.
  const FAST_LOAD_VIEW* GetFastLoadHead() const { return fastLoad_.GetHead(); }
  const FAST_LOAD_VIEW* GetFastLoadData() const { return fastLoad_.GetData(); }
  FAST_LOAD_PAIR& GetFastLoadPair() { return fastLoad_; }
  // "createfastload": writes the pair over every loaded type of the table.
  bool CreateFastLoad();

  // The weapon table.
  std::vector<WEAPON>& GetWeapons() { return weapons_; }
  int GetWeaponCount() const { return int(weapons_.size()); }
  // Points the type at its weapon: the entry NWeapon, or the first entry
  // (reported) when the number is not in the table; an all-zero record
  // while the table is empty.
  void AssignWeapon(VID& vid);
  // The weapon of number n, or null past the table.
  WEAPON* GetWeapon(int n);

  // ---- The sprite-type registry ----
  // Loads every type of the resource's "OBJ " chunk that the load list
  // "objects_load_list.txt" allows, after the weapons when the map has none.
  void LoadVid(RESOURCE& res);
  // Reads one "OBJ " element after its number and makes its type; null when
  // the element makes none.
  VID* LoadVidFile(RESOURCE& res, int number);
  // Replaces the weapon table by the resource's "WEAP" chunk.
  void LoadWeapon(RESOURCE& res);
  // Points every loaded type (and the empty type) at its weapon again.
  void RelinkWeapons();
  // Re-reads every type's name, head values and weapon from the resource
  // file (SetResourceFile names it).
  void ReloadVid();
  void SetResourceFile(const STRING& name) { resourceFile_ = name; }
  // A type saved by number: the loaded type or null; -1 for none.
  VID* LoadVidRef(STREAM& stream);
  void SaveVidRef(STREAM& stream, VID* vid);
  // The next and previous loaded type whose mask shares a bit with the kind,
  // wrapping around; -1 when no other one does.
  int NextVidOfKind(int start, uint32_t kind) const;
  int PrevVidOfKind(int start, uint32_t kind) const;
  // The editor's pickers: the types of a kind as "%04i %s" with the number
  // as item data, the given number selected.
  void FillVidCombo(HWND combo, uint32_t kind, int selected);
  void FillVidList(HWND list, uint32_t kind, int selected, bool sort);
  void FillVidTree(HWND tree, uint32_t kind, int selected, bool sort);
  // The target surface type takes the source's pictures and properties.
  void CopyVid(VID* target, VID* source);
  // Two types exchange their numbers, slots, references and event slots.
  void SwapVidRefs(VID* a, VID* b);
  // Deletes the types a map brought, and their sprites.
  void ReleaseMapVids();
  void ReleaseVidDevice();
  void RestoreVidDevice();

  // ---- The height grid ----
  // Frees both layers and makes them anew, all 0, for the current size.
  void CreateGridZ();
  HEIGHT_GRID& GetHeightGrid() { return gridZ_; }
  // The ground test of a type's footprint: 0 fits, 1 ground too high, 2
  // (P_ZeroZ types) too low; 0 for a type that never moves.
  int TestGridZ(VID* vid, const VECTOR3& point, DIRECTION dir);
  // The neighbour directions the grid leaves open to the type, one bit each.
  int GetFreeDirections(VID* vid, const VECTOR3& point);
  // How high tall cells in front of a point reach up on screen.
  float GetCoverHeight(float x, float y) const;
  // Raises the ground layer under a point inside the map to its z.
  void RaiseGridZ0(const VECTOR3& point);

 private:
  bool IsVidOfKind(int number, uint32_t kind) const;
  std::vector<VID*> VidsOfKind(uint32_t kind, bool sorted) const;

  HEIGHT_GRID gridZ_;
  // One past the highest number in use.
  int vidCount_ = 0;
  STRING resourceFile_ = "objects.res";

 private:
  static constexpr int kTeams = 10;
  std::vector<VID*> vids_;
  int teams_[kTeams] = {};
  VECTOR2 size_{4096.0f, 4096.0f};
  std::vector<WEAPON> weapons_;
  uint32_t frameTime_ = 0;
  SPRITE_ID_TABLE spriteIds_;
  PLAYER players_[8];
  VECTOR2 viewOrigin_;
  uint32_t mapFlags_ = 0;
  bool loading_ = false;

  // Declared last: destroyed after the types that point into its data view.
  FAST_LOAD_PAIR fastLoad_;
};

extern MAP* GlobalMap;

class INI_FILE;
// The game's text ini, when the start-up found one.
extern INI_FILE* TextIni;
// What the loading screen shows while the types load: its text and the
// picture of type 0.
extern STRING LoadingText;
extern VID* LoadingVid;
