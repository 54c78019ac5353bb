// MAP: the running map and the application object at once. It owns the
// window, the game time's speed and frame counters, the camera, the map's
// input record, its script, its players, its menu screen, the table of sprite
// types and the weapon table, and every module reaches the world through it
// (GlobalMap). This file holds the object's fields and flag word, its window
// messages, the release of a map, the debug overlay, the camera with its view
// modes, the coordinate conversions and the file dialogs; the height grid,
// the sprite-type registry and the sprite factory have files of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/list.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/input/input.h"
#include "engine/map/group.h"
#include "engine/map/height_grid.h"
#include "engine/map/player.h"
#include "engine/map/sprite_id_table.h"
#include "engine/render/graph_params.h"
#include "engine/script/script.h"
#include "engine/script/script_host.h"
#include "engine/world/fast_load.h"
#include "engine/world/menu.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_ids.h"  // the built-ins' sprite pops
#include "engine/world/world_host.h"
#include "platform/base/wintypes.h"
#include "platform/gfx/d3d9_types.h"

namespace plat {
class InstanceLock;
}
class VID;
class SPRITE;
class SPRITE_LIST;
struct SPRITE_CREATE_PARAMS;
struct SPRITE_RECORD;
class STREAM;
class RESOURCE;
class INI_FILE;
struct STARTUP_CONFIG;

// The names of the engine's script callbacks in the order of their entries
// in MapEventFunctions; an empty name ends the list.
constexpr int kMapEventNames = 25;
extern const char* const MapEventNames[kMapEventNames + 1];
// The version a map file is written with.
constexpr int kMapVersion = 19;
constexpr int kMapVersionLater = 20;

// The map's flag word.
enum MapFlag : uint32_t {
  MAP_UNIQUE_LOG = 0x1,          // keep the dated log at exit
  MAP_EDITOR = 0x2,              // the running object is the map editor
  MAP_STARTED = 0x8,             // start-up completed
  MAP_ACTIVE = 0x10,             // the main window is active
  MAP_TIME_PAUSED = 0x20,        // game time paused
  MAP_LOADING = 0x40,            // a map is being loaded
  MAP_LOAD_REQUESTED = 0x80,     // the next frame step loads the requested map
  MAP_FLAG100 = 0x100,           // read by the texture-based types' drawing
  MAP_DEMO_RECORD = 0x200,       // a demo is being recorded
  MAP_DEMO_PLAY = 0x400,         // a demo is being played
  MAP_DEBUG_GRID = 0x1000,       // overlay: height-grid lines
  MAP_DEBUG_RAILS = 0x4000,      // overlay: the rail graph
  MAP_DEBUG_BOXES = 0x10000,     // overlay: boxes of the flagged sprites
  MAP_DEBUG_INFO = 0x20000,      // overlay: statistics
  MAP_DRAW_FPS = 0x40000,        // overlay: frames per second
  MAP_TIPS = 0x200000,           // mouse tips on
  MAP_DEMO_SYNC_LOST = 0x800000, // a played demo lost synchronisation
  MAP_QUIT = 0x1000000,          // quit (the boss key)
  MAP_RUN_PROGRAMS = 0x2000000,  // scripts may start programs
};

// The camera's view-mode bits.
enum ViewMode : int32_t {
  VIEW_EDGE_SCROLL = 0x1,   // scroll while the pointer is at a screen edge
  VIEW_FOLLOW = 0x4,        // follow the current player's unit
  VIEW_LOOK_AHEAD = 0x8,    // follow it, looking ahead toward the pointer
  VIEW_CENTRED = 0x10,      // keep it centred
  VIEW_ACTION_SCROLL = 0x20,  // scroll by the move actions (codes 1-4)
};

// The renderer's counters that the statistics overlay prints.
struct MAP_DEBUG_STATS {
  int frameCounter = 0;
  int vertexBuffers = 0;
  int frameTextureMillions = 0;
  int frameTextureRest = 0;
  int textureMillions = 0;
  uint32_t objects = 0;
  uint32_t vertices = 0;
  uint32_t triangles = 0;
  int draw[5][2] = {};  // per layer: drawn / tested (layer 0: later edition)
  int lights[2] = {};
  int cacheDraw01[2] = {};  // the later edition's cache line
};

// What the map's window messages, release, overlay and camera need of the
// modules that sit beside it: the mouse cursor and its tips, the sprite
// groups, the players' own slots, men, the rail graph and the ground cache.
// Each module fills its entries; an entry left empty answers "none" (no
// mouse, no group, nothing to draw).
struct MAP_WORLD {
  // The mouse-cursor object exists; MOUSE::LoadCursors, MOUSE::ReleaseCursors.
  bool (*HasMouse)() = nullptr;
  void (*LoadCursors)() = nullptr;
  void (*ReleaseCursors)() = nullptr;
  // MOUSETIPS::OnSpriteDelete.
  void (*TipsForget)(SPRITE* sprite) = nullptr;
  // GROUP::OnSpriteDelete over the ring; whether the ring still holds a group.
  void (*GroupsForget)(SPRITE* sprite) = nullptr;
  bool (*GroupsRemain)() = nullptr;
  // The player's slot 2 (forget a sprite) and slot 5 (reset for a new map).
  void (*PlayerForget)(PLAYER* player, SPRITE* sprite) = nullptr;
  void (*PlayerReset)(PLAYER* player) = nullptr;
  // MAN::GetViewShift: true with the shift for a man, false for any other unit.
  bool (*GetViewShift)(SPRITE* unit, VECTOR2* shift) = nullptr;
  // R_MAP::Draw.
  void (*DrawRailGraph)() = nullptr;
  // SPRITE_COLLECTOR::DebugDrawCache and GetBuildState.
  int (*DebugDrawCache)() = nullptr;
  int (*GetBuildState)() = nullptr;
  // SPRITE::DrawEditorBox.
  void (*DrawEditorBox)(SPRITE* sprite) = nullptr;
};

extern MAP_WORLD MapWorld;

class MAP : public WORLD_HOST {
 public:
  MAP();
  ~MAP() override;
  MAP(const MAP&) = delete;
  MAP& operator=(const MAP&) = delete;

  // Puts a type into the table under its number, which the map then owns; a
  // type already there is deleted. False (and the type deleted) for a number
  // outside 0 to MAX_VID - 1.
  bool SetVid(int number, VID* vid);
  // Deletes every type of the table.
  void DeleteAllVids();
  // One past the highest number in use.
  int GetVidCount() const { return vidCount_; }

  // ---- The map object ----

  // Slot 1: the main window's messages; true when handled (the window then
  // returns 1 without the default handling).
  virtual bool WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Slot 3: the frame of a running map; true ends the program. The map alone
  // never ends; the editor runs the frame step here.
  virtual bool Tact() { return false; }
  // Slot 4: the debug overlay.
  virtual void DrawDebugInfo();
  // The renderer's counters of the last frame, as the overlay prints them.
  MAP_DEBUG_STATS ReadDebugStats() const;
  // Slot 5: the release of the map: sprites, players, menu, script, the types
  // the map brought, the camera and the event table go back to the state
  // before any map.
  virtual void DeleteAll();

  // Reports through the error log with the tag "MAP"; nothing without a log.
  void Error(unsigned kind, const char* text, int number) const;

  // The flag word's bits (MapFlag).
  bool TestFlag(uint32_t flag) const { return (mapFlags_ & flag) != 0; }
  void SetFlag(uint32_t flag, bool on) { mapFlags_ = on ? (mapFlags_ | flag) : (mapFlags_ & ~flag); }
  bool IsStarted() const { return TestFlag(MAP_STARTED); }
  // Why the start-up stopped on a fault (the main window, the renderer, the
  // objects file); empty when it completed or stopped on purpose (another
  // copy runs, the start dialog's Cancel, a tool run).
  const STRING& GetStartFault() const { return startFault_; }
  bool IsTipsEnabled() const { return TestFlag(MAP_TIPS); }
  bool IsActive() const { return TestFlag(MAP_ACTIVE); }

  // The requested map is loaded by the next frame step.
  void RequestLoad(const STRING& name);
  const STRING& GetRequestedMap() const { return requestedMap_; }
  STRING GetMapFileName() const { return mapFile_; }
  // The loaded map's file name; the one before it becomes the previous one.
  void SetMapFileName(const STRING& name) { previousMapFile_ = mapFile_; mapFile_ = name; }
  const STRING& GetPreviousMapFileName() const { return previousMapFile_; }
  const STRING& GetResourceFileName() const { return resourceFile_; }
  const STRING& GetTitle() const { return title_; }
  void SetTitle(const STRING& title) { title_ = title; }

  // Game speed, frames per second and the frame counters.
  float GetSpeed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  int GetFps() const { return fps_; }
  void SetFps(int fps) { fps_ = fps; }
  int GetFrameCounter() const { return frameCounter_; }
  void SetFrameCounter(int n) { frameCounter_ = n; }
  int GetDrawnFrames() const { return drawnFrames_; }
  void CountDrawnFrame() { ++drawnFrames_; }
  int32_t GetStartClock() const { return startClock_; }
  void SetStartClock(int32_t clock) { startClock_ = clock; }

  // Window, instance and accelerator table.
  HWND GetWindow() const { return window_; }
  void SetWindow(HWND window) { window_ = window; }
  HINSTANCE GetInstance() const { return instance_; }
  void SetInstance(HINSTANCE instance) { instance_ = instance; }
  HACCEL GetAccelerators() const { return accelerators_; }
  void SetAccelerators(HACCEL table) { accelerators_ = table; }

  // The map's input record and script; the demo file while one is recorded
  // or played.
  INPUT& GetInput() override { return input_; }
  SCRIPT& GetScript() { return script_; }
  RESOURCE& GetDemo() { return demo_; }

  // The text of the current player's units (the mouse tip's text); "" without
  // one.
  STRING GetLocalPlayerUnits() override;

  // The local player's side, 0 to 7.
  int GetCurrentSide() const { return currentSide_; }
  void SetCurrentSide(int side) { currentSide_ = side & 7; }

  // ---- The camera ----
  // View mode and the look-ahead rectangle's corners; the first corner
  // (-1000, -1000) gives the default, centred on the screen.
  void SetViewport(int mode, const VECTOR2& first, const VECTOR2& second);
  int GetViewMode() const { return viewMode_; }
  const VECTOR2& GetLookAheadFirst() const { return lookAhead_[0]; }
  const VECTOR2& GetLookAheadSecond() const { return lookAhead_[1]; }
  // The area the camera may show: minimum and maximum x and y.
  void SetBounds(const VECTOR2& first, const VECTOR2& second);
  float GetBoundsMinX() const { return bounds_[0]; }
  float GetBoundsMaxX() const { return bounds_[1]; }
  float GetBoundsMinY() const { return bounds_[2]; }
  float GetBoundsMaxY() const { return bounds_[3]; }
  float GetFollowFactor() const { return followFactor_; }
  void SetFollowFactor(float k) { followFactor_ = k; }
  // Pixels per ms of game time.
  const VECTOR2& GetScrollVelocity() const { return scrollVelocity_; }
  void SetScrollVelocity(const VECTOR2& v) { scrollVelocity_ = v; }
  // The camera's update of a frame step: edge or action scrolling, then the
  // follow modes, then the move.
  void ScrollByEdges();
  float ToScreenX(float x) { return x - GetViewOrigin()->x; }
  float ToScreenY(float y) { return y - GetViewOrigin()->y; }

  // ---- File dialogs ----
  // The chosen path, or "" when the dialog was cancelled. The filter is
  // pairs of "description\0pattern\0" ending with "\0".
  STRING FileDialog(bool save, const char* filter);
  STRING GetOpenFileName(const char* filter) { return FileDialog(false, filter); }
  STRING GetSaveFileName(const char* filter) { return FileDialog(true, filter); }

  // Non-zero while the network object runs a game.
  int IsNetworkGame() const override;

  // The real-time stamp of the current frame.
  uint32_t GetFrameTime() const override { return frameTime_; }
  void SetFrameTime(uint32_t t) { frameTime_ = t; }
  // The stamp the sprite types' draws mark their frames with.
  uint32_t FrameRealTime() const override { return frameTime_; }

  // The map's flag word; while bit 0x100 is set opaque surface types keep
  // no height in the target's alpha channel.
  int IsFlag100() const override { return TestFlag(MAP_FLAG100); }
  uint32_t GetMapFlags() const override { return mapFlags_; }
  void SetMapFlags(uint32_t flags) { mapFlags_ = flags; }

  // ---- Sprites: the factory and the saved-id table ----

  // Makes a sprite of the class the type names, entered into the spatial
  // index by its constructor, and runs the type's birth event outside
  // loading and editing; null for no type, the empty type, a class the map
  // does not build, or a region conversion that leaves no type.
  SPRITE* CreateSprite(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) override;
  // The sprite saved under an id in the map, menu screen or clipboard being
  // read; null for id 0, an id not read yet, or a sprite since deleted.
  SPRITE* GetSpriteById(int32_t savedId) const override { return spriteIds_.Find(savedId); }
  SPRITE_ID_TABLE& GetSpriteIdTable() { return spriteIds_; }
  // Reads a saved sprite reference: the int32 -1 marks the end of a list and
  // sets *end (null then); any other value is resolved by GetSpriteById. A
  // stream that runs short also ends the list (reported). *read receives
  // the id read.
  SPRITE* LoadSpriteRef(STREAM& stream, bool* end = nullptr, int32_t* read = nullptr);
  // Reads one sprite record of a format version and makes its sprite,
  // entering the saved id; null for a record skipped (unknown type, cut
  // short: reported). *end is set at the -1 that ends a list.
  SPRITE* LoadSprite(STREAM& stream, int version, bool* end = nullptr) override;
  // The same for the 14-byte record of the oldest maps.
  SPRITE* LoadSpriteOld(STREAM& stream, bool* end = nullptr);
  // The sprite of a record read, made with the creation parameters given
  // (none: the defaults); a type not loaded is reported with the kind and
  // text and makes nothing. The saved id is entered either way.
  SPRITE* MakeRecordedSprite(const SPRITE_RECORD& record, SPRITE_CREATE_PARAMS* params, unsigned errorKind,
                             const char* text);

  // The team counters 0 to 9; other numbers are ignored.
  void IncTeamCount(int team) override;
  void DecTeamCount(int team) override;
  int GetTeamCount(int team) const { return team >= 0 && team < kTeams ? teams_[team] : 0; }

  // The size, the camera bounds (0, 0) to the size, and a new height grid.
  void SetSize(const VECTOR2& size);

  // ---- What the sprite world asks of the map ----
  // The ground comes from the map's height grid, the players, the script,
  // the view and the menu are the map's own. A test world derives from MAP
  // and answers them its own way.

  // The larger of the height grid's two layers under a point.
  float GetGridZ(const VECTOR2& point) override;
  // The ground height a sprite of the type stands on at the point.
  float GetVidGroundZ(VID* vid, const VECTOR2& point, DIRECTION dir) override;
  // The ground test of a type's footprint at a point: 0 when it may stand
  // there, 1 when the ground is too high, 2 (P_ZeroZ types) too deep.
  int MarkSpriteGridZ(VID* vid, const VECTOR3& point, DIRECTION dir) override;
  // The ground under the point lies above its z.
  bool IsBelowGridZ(const VECTOR3& point) override;
  // 0 when the segment stays above the ground, else the distance from
  // `from` to its first point below it (at least 1).
  int IsSegmentBlocked(const VECTOR3& from, const VECTOR3& to) override;
  // The eight neighbour points of the footprint whose ground admits the
  // type, one bit each; 255 for a type that is never blocked.
  void FetchGround(const VID* vid, const VECTOR2& point) override;
  uint8_t BuildVidGridZ(VID* vid, const VECTOR3& point) override;
  // Raises or clears the height-grid marks of a sprite that builds the grid
  // (its type's SetGrid / ClearGrid).
  void SetSpriteGrid(SPRITE* sprite) override;
  void ClearSpriteGrid(SPRITE* sprite) override;
  // The player of a side (taken modulo 8), and the unit it controls.
  virtual PLAYER* GetPlayer(int side) { return &players_[side & 7]; }
  SPRITE* GetPlayerUnit(int side) override { return GetPlayer(side)->GetUnit(); }
  int GetSideRelation(int side, int other) override { return GetPlayer(side)->GetRelation(other); }
  int GetSideMoney(int side) override { return GetPlayer(side)->GetMoney(); }
  void AddSideMoney(int side, int amount) override { GetPlayer(side)->AddMoney(amount); }
  void NotifySide(int side, SPRITE* sprite) override { GetPlayer(side)->NotifySprite(sprite); }
  void SideForgetSprite(int side, SPRITE* sprite) override { GetPlayer(side)->OnSpriteDelete(sprite); }
  int GetQuestState(int quest, int part) override { return GetPlayer(0)->GetQuestState(quest, part); }
  bool SetQuest(int quest, int part, int state) override { return GetPlayer(0)->SetQuest(quest, part, state); }
  void SetPlayerUnit(int side, SPRITE* unit) { GetPlayer(side)->SetUnit(unit); }
  // Runs the map script's event function for a sprite; the sprite values a
  // and b are sprite ids. 0 without a script.
  int CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b) override;
  // The same for the event function that an action line names; a and b are
  // plain integers. 0 without a script.
  int CallScriptEventInt(int function, SPRITE* sprite, int32_t a, int32_t b) override;
  // The map script's numbered action variables ("Action<n>"); 0 (and nothing
  // kept, reported by the script) when the script has no such variable.
  int GetScriptActionVar(int n) override;
  void SetScriptActionVar(int n, int value) override;
  // Slot 2: every map-wide holder (mouse tips, players, groups) forgets a
  // sprite that is being deleted.
  void OnSpriteDelete(SPRITE* sprite) override;
  // The ledger of the sprites the script made forgets the sprite, and the
  // script's values that hold it become the integer 0.
  void OnSpriteIdReleased(int32_t id) override;
  // The map point at the upper-left corner of the screen.
  VECTOR2* GetViewOrigin() override { return &viewOrigin_; }
  // Screen places of map points: the projection (x, y - z) of a point less
  // the view origin, and the same through the renderer's zoom when the view
  // is scaled.
  // Centres the view on a point. Mode 2 only starts the renderer's camera
  // pan there. Otherwise the origin becomes the point less half the screen;
  // without LOOK_AT_FREE it is kept inside the map first, and the menu's
  // sprites and the cursor sprite move with it to keep their screen places.
  void LookAt(const VECTOR2& point, int mode) override;
  // The renderer's view transform for a view origin: the origin through the
  // 3-D scale, truncated, back to map units, less the viewport's centre; a
  // point's height lifts it up the screen by the same amount.
  static D3DMATRIX ViewMatrix(const VECTOR2& origin, const VECTOR3& scale, const VECTOR2& viewportMin,
                              const VECTOR2& viewportMax);
  // A map load is in progress (flag 0x40).
  bool IsLoading() const override { return TestFlag(MAP_LOADING); }
  void SetLoading(bool loading) { SetFlag(MAP_LOADING, loading); }
  // What the last load mended, one line per fault naming the sprite by its
  // type and place: the first kMaxLoadRepairs lines, and how many there
  // were in all.
  void ReportLoadRepair(const SPRITE* sprite, const std::string& what) override;
  static constexpr size_t kMaxLoadRepairs = 40;
  const std::vector<std::string>& GetLoadRepairs() const { return loadRepairs_; }
  int GetLoadRepairCount() const { return loadRepairCount_; }
  // The running object is the map editor (flag 0x2; it makes no birth events).
  bool IsEditor() const override { return TestFlag(MAP_EDITOR); }
  // The map's menu screen.
  MENU* GetMenu() override { return &menu_; }
  // The type a region turns a source type (Flags region conversion) into
  // at a point; the type itself while the map has no region for it. May be
  // null: the region names a source but no type to make.
  VID* ConvertRegionVid(VID* vid, const VECTOR3& coor) override;

  // ---- What the input record asks of the running map ----
  // Non-zero while the game time is paused (flag 0x20).
  int IsTimePaused() const override { return TestFlag(MAP_TIME_PAUSED); }
  // The current side's player and that player's unit.
  virtual PLAYER* GetCurrentPlayer() { return GetPlayer(currentSide_); }
  SPRITE* GetCurrentPlayerUnit() override { return GetPlayerUnit(currentSide_); }
  // A screen point as a map point: the point plus the view origin.
  VECTOR2 ScreenToMapSimple(const VECTOR2& point) override { return point + *GetViewOrigin(); }

  // ---- What the screen effects, text sprites and minimap ask of the map ----
  // The map script's string variable of that name ("name[i]" for an
  // element); empty when the script has none.
  STRING GetScriptString(const STRING& name) override { return script_.GetVariableString(name); }
  // The entry of a key in a section of the game's text ini, or the default
  // when there is none (no text ini: always the default).
  STRING GetGameText(const STRING& section, const STRING& key, const STRING& defaultText) override;
  // The dots of the rail network (RailMap's list; the body lives with the
  // rail graph).
  const LIST<R_DOT*>* GetRailDots() override;

  // ---- What the mouse tips ask of the map ----
  // The screen size in pixels: the renderer's, (0, 0) without one. Menu
  // screens keep their items' places relative to the screen's centre.
  VECTOR2 GetScreenSize() const override;

  // ---- What drawing and the sprite types' grid marks ask of the map ----
  // The second layer of the height grid under a point: raised to z (kept
  // when higher), and cleared when it holds exactly z.
  void RaiseGridZ1(const VECTOR3& point) override;
  void ClearGridZ1(const VECTOR3& point) override;

  // The read-only views of the fast-load pair, null when it is not mapped.
  const FAST_LOAD_VIEW* GetFastLoadHead() const override { return fastLoad_.GetHead(); }
  const FAST_LOAD_VIEW* GetFastLoadData() const override { return fastLoad_.GetData(); }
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
  void FillVidCombo(HWND combo, uint32_t kind, int selected) override;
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
  // Places every player's message panel for the renderer's screen size: once
  // the renderer exists, and again after each change of the display mode.
  void PlaceMessagePanels();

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

  // ---- Map files, players, sprite groups and demos ----
  // Slot 6: replaces the running map by the map in the file, or plays back
  // the demo file (loading the map it names). The file is checked before the
  // running map goes: a file that is no map (type "MAP " with a "HEAD")
  // leaves the running map as it was. An empty name does nothing.
  virtual void Load(STRING name);
  // Slot 7: writes the running map to the file, through a temporary file
  // beside it that replaces it only when written whole: a failed save
  // reports and leaves the old file as it was. An empty name does nothing.
  // True when the file was written.
  virtual bool Save(const STRING& name);
  // Whether the last Save opened its file and went on to write it (it
  // failed later, or did not fail): what a script's run is charged for it.
  bool LastSaveWrote() const { return lastSaveWrote_; }
  // The chunks Save writes, appended to an open resource file of type
  // "MAP ": false when a write failed.
  bool WriteMapFile(RESOURCE& res);
  // Whether a save writes the sprite's record: it stands on the map
  // (neither hidden, as a deletion kept for undo is, nor deleted), is no
  // part of another sprite and no item of the map's menu. The players and
  // the groups name only such sprites in the file.
  bool WritesRecordOf(const SPRITE* sprite) override;
  // Binds every function of the script named after an engine callback
  // (MapEventNames) or a sprite-type event ("F<type number>_<event>").
  void BindScriptFunctions(SCRIPT& script);
  // Binds one name-table entry: the type's event slot it took, or -1.
  int BindEventFunction(SCRIPT& script, int entry);
  // The head of the ring of sprite groups.
  GROUP& GetGroups() { return groups_; }
  // Makes the sprite index for a map being loaded, the old one (empty by
  // then) deleted; a test world keeps an index of its own.
  virtual void NewSpriteIndex(const VECTOR2& size);
  // The rail network's calls in a map load: its grid once the sprites are
  // made, and the check of the train cars' links after the birth events,
  // given every sprite of the map that is a car.
  // The rail network answers them (its grid; the links once trains exist).
  enum RailLoadStage { RAIL_LOAD_BUILD_GRID, RAIL_LOAD_CHECK_LINKS };
  virtual void RailLoadStep(RailLoadStage stage, const std::vector<SPRITE*>& cars);

  // The script's request to record a demo: creates the file when no demo is
  // open; the next map load begins the recording. False when refused.
  bool RecordDemo(const STRING& fileName);
  // One frame of the demo being recorded or played: 999999 when the playback
  // has just ended, else 1. No frame step calls it.
  int DemoTact();
  bool IsDemoPlaying() const { return TestFlag(MAP_DEMO_PLAY); }
  bool IsDemoRecording() const { return TestFlag(MAP_DEMO_RECORD); }
  // The map load's start of a recording: the "DEMO" element with the map's
  // name, the seed and the clock.
  void BeginDemoRecording(const STRING& mapName, uint32_t seed);

  // ---- The program: start-up, frame step, game time, script calls, shutdown ----
  // The program's whole start-up (the map's part): the error log, the
  // configuration, the global engine objects, the single-instance check, the
  // renderer, the optional start dialog, the main window, the sprite types,
  // the key bindings and the start map's name (GetRequestedMap). IsStarted()
  // tells whether it completed; whatever it made the destructor releases,
  // in the shutdown's order, either way.
  MAP(HINSTANCE instance, HINSTANCE previous, const STRING& commandLine, int showCommand, GRAPH_PARAMS& params);
  // One frame step of the main loop: the flagged list, a requested load, the
  // game clock, frames per second, the camera, input and the message pump.
  // True ends the program (the window closed or the boss key).
  bool Step();
  // Game time stops (the clock goes on and is taken back on resumption).
  void PauseTime();
  void ResumeTime();
  int32_t GetPausedAt() const { return pausedAt_; }
  // Script calls: a function by index or by name with a given pattern of
  // three arguments ('p' a sprite id, 'i' an int); what the script returns.
  int CallScriptEventFmt(int function, const char* pattern, int32_t a, int32_t b, int32_t c);
  int CallScriptFunction(const STRING& name, const char* pattern, int32_t a, int32_t b, int32_t c);
  // The script's built-in functions (engine/map/builtins): runs the row of
  // the code on the script's stack; an unknown code is reported and leaves
  // the stack as it is. Always 0.
  int ExternFunction(SCRIPT& script, int code);
  // Activates keyboard layouts in turn until the named one is current (at
  // most 16 tries).
  void SetLanguage(const STRING& name);
  // The tip under the resting mouse.
  MOUSETIPS& GetMouseTips() { return mouseTips_; }
  // The program's base name and the configuration file start-up read.
  const STRING& GetProgramName() const { return programName_; }
  const STRING& GetConfigFile() const { return configFile_; }
  // The command line asked for the fast-load files only.
  bool IsCreateFastLoad() const { return createFastLoad_; }
  // The start-up ran and the shutdown releases the program's objects.
  bool OwnsProgram() const { return ownsProgram_; }

 protected:
  // The shutdown of the program, run by the destructor of an object that
  // ran the start-up.
  void Shutdown();

 private:
  // The start-up's steps after the error log and the configuration.
  void StartUp(const STRING& commandLine, HINSTANCE previous, int showCommand, GRAPH_PARAMS& params);
  void StartServices(const STARTUP_CONFIG& config, const STRING& currentDir);
  bool ClaimOnlyCopy();
  bool StartRenderer(const STARTUP_CONFIG& config, HINSTANCE previous, int showCommand, GRAPH_PARAMS& params);
  bool LoadObjects(const STARTUP_CONFIG& config, INI_FILE& configFile);
  void StartMouseAndInput();
  bool CreateMainWindow(HINSTANCE previous, int showCommand, bool noSysMenu);
  // The pump of step 9: true at WM_QUIT.
  bool PumpMessages();
  class MAP_SCRIPT_HOST : public ScriptHost {
   public:
    explicit MAP_SCRIPT_HOST(MAP& map) : map_(map) {}
    int ExternFunction(SCRIPT& script, int code) override;
    bool IsLiveSprite(SpriteHandle handle) override;
    SpriteReader ReaderOf(int code) override;
    const PlainBuiltin* PlainOf(int code) override;

   private:
    MAP& map_;
  };
  MAP_SCRIPT_HOST scriptHost_{*this};
  MOUSETIPS mouseTips_;
  int32_t pausedAt_ = 0;
  uint32_t fpsTick_ = 0;
  STRING programName_;
  STRING configFile_;
  bool createFastLoad_ = false;
  bool ownsProgram_ = false;
  bool classRegistered_ = false;
  STRING startFault_;
  // The other copy of the program is asked to come to the front through it.
  plat::InstanceLock* instanceLock_ = nullptr;
  // The data tree this copy works in, held against every other copy of
  // either edition (the same way asked to come to the front).
  plat::InstanceLock* treeLock_ = nullptr;

 private:
  bool IsVidOfKind(int number, uint32_t kind) const;
  std::vector<VID*> VidsOfKind(uint32_t kind, bool sorted) const;

  // The buffers the last save gathered the sprites in, kept for the next
  // one: a save of a large map would otherwise take fresh pages of that size
  // each time, which the system zeroes first (map_file.cpp).
  struct SAVE_BUFFERS;
  struct SAVE_BUFFERS_DELETE {
    void operator()(SAVE_BUFFERS* buffers) const;
  };
  std::unique_ptr<SAVE_BUFFERS, SAVE_BUFFERS_DELETE> saveBuffers_;

  HEIGHT_GRID gridZ_;
  // One past the highest number in use.
  int vidCount_ = 0;
  STRING resourceFile_ = "objects.res";

  // ---- The map object's own state ----
  // Releases the menu's sprites that are still listed (reported).
  void ReleaseMenu();
  // Logs the types whose sprites outlived the release.
  void LogLiveVids() const;
  void DrawGridLines();
  // One axis of the edge and action scroll: the new velocity.
  float ScrollAxis(float velocity, float pointer, float screen, bool lowCode, bool highCode, float step,
                   float limit) const;

  int32_t fps_ = 0;
  int32_t frameCounter_ = 0;
  float speed_ = 1.0f;
  STRING title_;
  STRING mapFile_;
  bool lastSaveWrote_ = false;
  STRING requestedMap_;
  STRING previousMapFile_;
  int32_t drawnFrames_ = 0;
  int32_t startClock_ = 0;
  int32_t viewMode_ = VIEW_EDGE_SCROLL;
  VECTOR2 lookAhead_[2]{VECTOR2(0.0f, 0.0f), VECTOR2(640.0f, 480.0f)};
  float followFactor_ = 1.0f;
  float bounds_[4] = {0.0f, 640.0f, 0.0f, 480.0f};  // min x, max x, min y, max y
  VECTOR2 scrollVelocity_;
  INPUT input_;
  SCRIPT script_;
  RESOURCE demo_;
  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  HACCEL accelerators_ = nullptr;
  int32_t currentSide_ = 0;
  MENU menu_;

  // ---- Map files and demos ----
  void EndDemoPlayback();
  // The map a played demo names, loaded again when the playback ends.
  STRING demoMapName_;

 private:
  static constexpr int kTeams = 10;
  int teams_[kTeams] = {};
  std::vector<WEAPON> weapons_;
  uint32_t frameTime_ = 0;
  SPRITE_ID_TABLE spriteIds_;
  PLAYER_ARCADE players_[8] = {PLAYER_ARCADE(0), PLAYER_ARCADE(1), PLAYER_ARCADE(2), PLAYER_ARCADE(3),
                               PLAYER_ARCADE(4), PLAYER_ARCADE(5), PLAYER_ARCADE(6), PLAYER_ARCADE(7)};
  GROUP groups_{GROUP::HEAD};
  VECTOR2 viewOrigin_;
  uint32_t mapFlags_ = 0;
  // The load's repairs (ReportLoadRepair), taken while a load runs.
  bool takingRepairs_ = false;
  std::vector<std::string> loadRepairs_;
  int loadRepairCount_ = 0;

  // Declared last: destroyed after the types that point into its data view.
  FAST_LOAD_PAIR fastLoad_;

  // ---- The stack operations of the script's built-ins (engine/map/builtins) ----
 public:
  // They work on the script whose built-in runs (the map's own script
  // outside a call). Pops below the values the call was given read 0 or the
  // empty text (reported by the script).
  // Ints and sprites, which nearly every built-in pops or pushes, go inline.
  int32_t PopInt() { return builtinScript_->PopInt(); }
  // An int popped as text is its decimal text.
  STRING PopString();
  // The popped sprite, or null for int 0, a value that is no sprite
  // ("this variable is not unit", reported by the script) or a sprite that no
  // longer lives. A live sprite value of the map's own script is taken with
  // one lookup of its id; anything else is checked and reported by the
  // script.
  SPRITE* PopSprite() {
    SCRIPT& script = *builtinScript_;
    if (script.Host() == &scriptHost_) {
      if (SPRITE* sprite = SpriteFromId(script.TopSpriteHandle())) {
        script.DropTop();
        return sprite;
      }
    }
    return PopCheckedSprite();
  }
  // The type of a popped number; EmptyVid for a number without a type,
  // reported as "Invalid nvid" with the context unless that is empty.
  VID* PopVid(const char* context);
  void PushInt(int32_t v) { builtinScript_->PushInt(v); }
  void PushString(const STRING& text);
  // A sprite value under a name for the script's messages; null pushes int 0.
  void PushSprite(SPRITE* sprite, const char* name);
  // Whether the top value is a text.
  bool IsTopString() const;
  // What the script asked of a network game's pause: 0 nothing yet, 1
  // resume, 2 pause.
  int GetNetworkPauseRequest() const { return networkPauseRequest_; }
  void SetNetworkPauseRequest(int request) { networkPauseRequest_ = request; }

 private:
  SPRITE* PopCheckedSprite();

  SCRIPT* builtinScript_ = &script_;
  int networkPauseRequest_ = 0;
  // The sprite that the script's last check of a sprite value found: a pop
  // checks the value and then resolves it, and takes it from here instead of
  // looking the id up a second time.
  SpriteHandle checkedHandle_ = 0;
  SPRITE* checkedSprite_ = nullptr;

  // ---- What the file built-ins ask of the dispatcher (engine/map/builtins) ----
 public:
  // The script whose built-in runs (the map's own outside a call): the
  // owner of the text files a built-in opens.
  SCRIPT& GetBuiltinScript() { return *builtinScript_; }
};

// The running map, null without one. Assigning it installs the map as the
// sprite world's host (GlobalWorld) too, so the two never differ.
class RUNNING_MAP {
 public:
  RUNNING_MAP& operator=(MAP* map) {
    map_ = map;
    GlobalWorld = map;
    return *this;
  }
  operator MAP*() const { return map_; }
  MAP* operator->() const { return map_; }
  MAP* Get() const { return map_; }

 private:
  MAP* map_ = nullptr;
};
extern RUNNING_MAP GlobalMap;

class INI_FILE;
// The game's text ini, when the start-up found one.
extern INI_FILE* TextIni;
// What the loading screen shows while the types load: its text and the
// picture of type 0.
extern STRING LoadingText;
extern VID* LoadingVid;

// ---- The program's start-up ----
// The renderer's start-up record that the entry point hands to the map.
extern GRAPH_PARAMS GraphParams;
// The direction the loading screen's picture is shown in.
extern DIRECTION LoadingDirection;
// The loaders' progress hook of a started program: the loading screen with
// LoadingText, LoadingVid and LoadingDirection, and the music kept going.
void LoadProgressCallback(int step);
// The interfaces and hooks that the engine's lower layers reach the map and
// the modules beside it through, which no module has installed, by name: the
// program's start-up refuses to run with any, since each one stands for a
// behaviour the running program would silently lack.
std::vector<std::string> MissingWorldHooks();
// Installs the loaded map as the interfaces of the layers below it (the
// renderer's view, the input record's side); done when the program loads.
void InstallMapInterfaces();

// The program's base name that start-up uses for its configuration file,
// window class and settings path: the running program's file name without
// its extension, unless set here (empty: back to that).
void SetProgramBaseName(const STRING& name);
STRING GetProgramBaseName();
