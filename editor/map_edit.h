// MAP_EDIT: the map editor, the program's application object. It derives
// from the map and drives it: its constructor runs the map's start-up, then
// the editor's own (settings, toolbar, start map, hidden types, item names,
// the first Object type); its frame runs the map's frame step, the sound,
// the acting sprites, the drawing and the editor's overlay; its window
// procedure runs the menu, accelerator and toolbar commands.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "editor/tools/copy_buffer.h"
#include "editor/undo.h"
#include "engine/units/minimap.h"

#include "engine/foundation/list.h"
#include "engine/foundation/polygon.h"
#include "engine/foundation/text_string.h"
#include "engine/map/map.h"
#include "engine/render/color.h"
#include "engine/world/act.h"
#include "engine/world/sprite_list.h"
#include "platform/win/winuser_defs.h"

class REGION;

// The editor's flag word. Bits not listed are unused.
enum MapEditFlag : uint32_t {
  EDIT_MAP_PANEL = 0x1,        // minimap and height-grid preview drawn ("DrawMap")
  EDIT_SORT_BY_NAME = 0x2,     // the type lists of the chooser and the control panel sorted by name
  EDIT_FLAG_4 = 0x4,           // cleared at start-up, otherwise unused
  EDIT_DELETE = 0x8,           // delete mode: the placing tools remove instead of place
  EDIT_GROUND0 = 0x10,         // placed heights are relative to the ground ("Ground0")
  EDIT_CELL_STEP = 0x20,       // the cursor snaps to its type's cell grid
  EDIT_ODD_ROWS = 0x40,        // odd rows of the cell grid shifted by half a cell
  EDIT_AIR_BRUSH = 0x80,       // the air brush places sprites
  EDIT_RANDOM_DIR = 0x100,     // the cursor takes a random direction after each placement
  EDIT_TACTIC = 0x200,         // tactic mode: placed sprites are selected and moved
  EDIT_CONTROL_PANEL = 0x400,  // the control panel is shown ("ControlPanel")
  EDIT_NEW_MAP = 0x800,        // the edited map is new and unnamed: Save asks for a name
  EDIT_HAS_RUN = 0x1000,       // the map has run: saving stays off until a map is opened
  EDIT_RUN_TIME = 0x2000,      // run time: the acting sprites take their full command step
  EDIT_DRAW_NAMES = 0x4000,    // sprite names drawn ("DrawName")
  EDIT_GAMMA_OFF = 0x8000,     // the screen shown without the map's gamma ("GammaOff")
  EDIT_SHIFT_STACKS = 0x10000, // moving or pasting also shifts the coordinates in the action stacks
};

// The editor's kinds: the current kind mask, matched against a sprite type's
// mask (U_ bits).
enum EditKind : int {
  KIND_DUMMY = 1,
  KIND_TERRAIN = 2,
  KIND_OBJECT = 4,
  KIND_UNIT = 8,
  KIND_AVIA = 16,
  KIND_MENU = 32,
  KIND_RAILWAY = 64,
  KIND_ALL = 95,  // every kind but Menu and Region (first edition)
  KIND_REGION = 128,
  KIND_OTHER = 1536,  // cannons and plain sprites (later edition, in place of KIND_ALL)
};

// The search word of every sprite of an editor kind.
inline int32_t KindSearchWord(int kind) { return int32_t(uint32_t(kind) << 20); }

// The slots of the last type used per kind: one per single-bit kind 1 << i,
// and one shared by the kinds that are not a single bit.
constexpr int kCustomVidSingleSlots = 12;
constexpr int kCustomVidSlots = kCustomVidSingleSlots + 1;
// The drawing overrides: sprite types drawn with the frames of another file.
constexpr int kDrawingOverrides = 5;

// The editor's commands: menu items, accelerators, toolbar buttons and
// tool-tip strings share these numbers.
constexpr UINT CMD_QUEST_NOTIFY = 666;  // the quest library's notification (high word 666 too)
constexpr UINT CMD_OPEN = 40001;
constexpr UINT CMD_SAVE = 40002;
constexpr UINT CMD_ABOUT = 40003;
constexpr UINT CMD_EXIT = 40004;
constexpr UINT CMD_FILL = 40014;
constexpr UINT CMD_CELL_STEP = 40025;
constexpr UINT CMD_TACTIC_MODE = 40032;
constexpr UINT CMD_ODD_ROWS = 40034;
constexpr UINT CMD_CONVERT_SPRITE = 40036;
constexpr UINT CMD_KIND_TERRAIN = 40047;
constexpr UINT CMD_KIND_OBJECT = 40048;
constexpr UINT CMD_KIND_UNIT = 40049;
constexpr UINT CMD_KIND_AVIA = 40050;
constexpr UINT CMD_KIND_MENU = 40051;
constexpr UINT CMD_DELETE_MODE = 40053;
constexpr UINT CMD_PREV_VID = 40061;
constexpr UINT CMD_NEXT_VID = 40062;
constexpr UINT CMD_GROUP = 40067;
constexpr UINT CMD_DELETE_GROUPS = 40069;
constexpr UINT CMD_DELETE_CURRENT = 40070;
constexpr UINT CMD_PROPERTIES = 40073;
constexpr UINT CMD_SAVE_AS = 40075;
constexpr UINT CMD_DELETE_MENU = 40077;
constexpr UINT CMD_UNDO = 40078;
constexpr UINT CMD_VIEW_NEXT_OF_TYPE = 40082;
constexpr UINT CMD_SELECT_VID = 40083;  // also the menu-bar item that shows the mode or type
constexpr UINT CMD_NEW_GRID_Z = 41103;
constexpr UINT CMD_CENTRE_MAP = 41105;
constexpr UINT CMD_CENTRE_SCREEN = 41106;
constexpr UINT CMD_CONTROL_PANEL = 41107;
constexpr UINT CMD_PASTE = 41109;
constexpr UINT CMD_COPY = 41111;
constexpr UINT CMD_NEW_MAP = 41112;
constexpr UINT CMD_RUN_TIME = 41113;
constexpr UINT CMD_KIND_DUMMY = 41114;
constexpr UINT CMD_QUEST_EDITOR = 41115;
constexpr UINT CMD_SELECT_SAME_ON_SCREEN = 41117;
constexpr UINT CMD_SELECT_ALL = 41118;
constexpr UINT CMD_SELECT_ALL_ON_SCREEN = 41119;
constexpr UINT CMD_SELECT_ALL_SAME = 41120;
constexpr UINT CMD_NEXT_SELECTED = 41121;
constexpr UINT CMD_HIDE_SELECTED = 41122;
constexpr UINT CMD_GAMMA_OFF = 41123;
constexpr UINT CMD_DELETE_MENU_OFF_SCREEN = 41124;
constexpr UINT CMD_ALIGN_X = 41126;
constexpr UINT CMD_ALIGN_Y = 41127;
constexpr UINT CMD_ALIGN_Z = 41128;
constexpr UINT CMD_KIND_ALL = 41129;
constexpr UINT CMD_FIND_AT_STACK = 41131;
constexpr UINT CMD_FIND_NEXT = 41132;
constexpr UINT CMD_MAP_INFO = 41133;
constexpr UINT CMD_CUT = 41134;
constexpr UINT CMD_CONVERT_STACK_LINE = 41135;
constexpr UINT CMD_FIND_INVALID = 41136;
constexpr UINT CMD_FIND_BY_NAME = 41137;
constexpr UINT CMD_SCREENSHOT = 41138;   // later edition
constexpr UINT CMD_MAP_PANEL = 41140;    // later edition
constexpr UINT CMD_UNUSED_VIDS = 41141;  // later edition
constexpr UINT CMD_MAP_NAME = 45084;     // the menu-bar item that shows the file name
constexpr UINT CMD_GROUND0 = 45085;
constexpr UINT CMD_DELETE_STORED_VIDS = 45086;
constexpr UINT CMD_MAP_PROPERTY = 45087;
constexpr UINT CMD_HELP = 45088;
constexpr UINT CMD_KIND_REGION = 45090;
constexpr UINT CMD_KIND_RAILWAY = 45091;
constexpr UINT CMD_REDO = 45092;
constexpr UINT CMD_RECALC_GRID_Z = 45094;
constexpr UINT CMD_INVISIBLE_OBJECT = 45095;
constexpr UINT CMD_REBUILD_GROUND = 45096;
constexpr UINT CMD_AIR_BRUSH = 45097;
constexpr UINT CMD_OPTIONS = 45098;
constexpr UINT CMD_RANDOM_DIRECTION = 45099;

// The toolbar's control id and its bitmap resource (27 button images).
constexpr UINT kToolbarId = 115;
constexpr int kToolbarBitmap = 115;
constexpr int kToolbarImages = 27;
// Menu-bar item 7 (by position) shows the current mode or sprite type.
constexpr UINT kModeMenuPosition = 7;
// The control panel's private messages: the current kind changed, the
// current type changed within the kind.
constexpr UINT kPanelKindChanged = 0x6000;
constexpr UINT kPanelVidChanged = 0x6001;

// The script the editor runs once after every map load.
constexpr const char* kEditorDefaultScript = "maps\\default.lgc";
// The start map that counts as a new unnamed map.
constexpr const char* kLogoMap = "maps\\logo.map";
// How far beyond the map the editor's camera may look, on every side.
constexpr float kEditorViewMargin = 450.0f;

class MAP_EDIT;

// The later edition's screenshot file for a local time: "Screens\" under
// the data tree, the date and the time, with the time's colons turned into
// "h" and "m" ("Screens\2026-12-15 12h05m33.bmp").
STRING ScreenShotName(const std::tm& local);

// The undo history's part in the editor's own operations: a load and a
// release clear it, and commands 40078 and 45092 step it back and on. The
// undo history fills these; an entry left empty does nothing.
struct MAP_EDIT_UNDO_HOOKS {
  void (*Clear)(MAP_EDIT& edit) = nullptr;
  void (*Undo)(MAP_EDIT& edit) = nullptr;
  void (*Redo)(MAP_EDIT& edit) = nullptr;
};
extern MAP_EDIT_UNDO_HOOKS EditUndoHooks;

class MAP_EDIT : public MAP {
 public:
  // The map's start-up with the same arguments, then the editor's own.
  MAP_EDIT(HINSTANCE instance, HINSTANCE previous, const STRING& commandLine, int showCommand, GRAPH_PARAMS& params);
  // Writes the settings back while the map is started, then the map's
  // shutdown.
  ~MAP_EDIT() override;

  // Slot 1: the editor's commands, tool-tips, the control panel's hit test
  // and tactic mode's Ctrl+[ and ], then the map's own handling.
  bool WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Slot 2: the sprite leaves the selection and the held region.
  void OnSpriteDelete(SPRITE* sprite) override;
  // A sprite the undo history hid leaves the selection and the held region
  // at once: nothing of it is drawn or acted on until it is shown again.
  void ForgetHiddenSprite(SPRITE* sprite);
  // Slot 3: one pass of the main loop; true ends the program.
  bool Tact() override;
  // Slot 5: the undo history and the selection go, then the map's release.
  void DeleteAll() override;
  // Slot 6: the map's load, then the editor's camera bounds, its default
  // script run once, and the map's name as the editor's file name.
  void Load(STRING name) override;
  // Slot 8: the editor's own classes first, the map's factory for the rest.
  SPRITE* CreateSprite(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) override;

  // The parts of a frame of the active window, in the order Tact runs them:
  // the scene begins (false: no device to draw on, the frame ends), the
  // world is drawn, the acting sprites step (their command step in run time,
  // else their animation), the overlay is drawn, the sound is updated and
  // the frame is shown.
  bool BeginFrame();
  void DrawWorld();
  void StepSprites();
  void EndFrame();

  // ---- The current sprite type and kind ----
  // Makes a type current for a kind (every change of the current type or
  // kind goes through here).
  void SetCurrentVid(VID* vid, int kind);
  // The last type used for a kind: slot i for the kind 1 << i (i < 12), the
  // shared slot for any other kind.
  VID* GetCustomVid(int kind) const;
  void SetCustomVid(int kind, VID* vid);
  int GetKind() const { return kind_; }
  // The type of the pointer's preview sprite; null without a pointer.
  VID* GetPointerVid() const;

  // ---- Small operations the editor's commands and dialogs share ----
  // Shows the file name on the menu bar.
  void UpdateMapName();
  // A modal dialog with the renderer in GDI mode, owned by the main window.
  INT_PTR DoModal(LPCSTR templateName, DLGPROC proc);
  // Moves the map coordinates held in the sprite's four action stacks.
  void ShiftStackCoordinates(SPRITE* sprite, const VECTOR3& offset);
  // Creates or destroys the control panel; bit 0x400 and toolbar button
  // 41107 follow the show flag either way.
  void ShowControlPanel(int show);
  // The panel's procedure called directly with its window (0x6000, 0x6001);
  // it works in editor/dialogs/control_panel.cpp.
  INT_PTR ControlPanelDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Applies drawing override slot i (see the options dialog: an empty file
  // name there means the type's own file, and its device objects go first).
  void ApplyDrawingOverride(int slot, bool reload);
  HMODULE GetLorewrightModule() const { return questLibrary_; }

  // "Run time" on or off (command 41113).
  void ToggleRunTime();
  bool IsRunTime() const { return (editFlags_ & EDIT_RUN_TIME) != 0; }
  uint32_t GetEditFlags() const { return editFlags_; }
  bool TestEditFlag(uint32_t flag) const { return (editFlags_ & flag) != 0; }
  void SetEditFlag(uint32_t flag, bool on) { editFlags_ = on ? (editFlags_ | flag) : (editFlags_ & ~flag); }
  const STRING& GetFileName() const { return fileName_; }
  void SetFileName(const STRING& name) { fileName_ = name; }

  // ---- The editor's settings and state (see the constructor) ----
  int GetGridStepX() const { return gridStepX_; }
  int GetGridStepY() const { return gridStepY_; }
  void SetGridSteps(int x, int y) { gridStepX_ = x; gridStepY_ = y; }
  int GetAirBrushRadius() const { return airBrushRadius_; }
  int GetAirBrushRate() const { return airBrushRate_; }
  void SetAirBrush(int radius, int rate) { airBrushRadius_ = radius; airBrushRate_ = rate; }
  int GetBigStepZ() const { return bigStepZ_; }
  void SetBigStepZ(int step) { bigStepZ_ = step; }
  int GetAutoSavePeriod() const { return autoSavePeriod_; }
  void SetAutoSavePeriod(int ms) { autoSavePeriod_ = ms; }
  int GetCellOffsetX() const { return cellOffsetX_; }
  int GetCellOffsetY() const { return cellOffsetY_; }
  void SetCellOffset(int x, int y) { cellOffsetX_ = x; cellOffsetY_ = y; }
  int GetLastAutoSave() const { return lastAutoSave_; }
  void SetLastAutoSave(int ms) { lastAutoSave_ = ms; }
  SPRITE_LIST& GetSelection() { return selection_; }
  float GetZOffset() const { return zOffset_; }
  void SetZOffset(float z) { zOffset_ = z; }
  REGION* GetHeldRegion() const { return heldRegion_; }
  void SetHeldRegion(REGION* region) { heldRegion_ = region; }
  HWND GetToolbar() const { return toolbar_; }
  HWND GetControlPanel() const { return controlPanel_; }
  // The control panel's dialog gives the editor its window when it is made
  // outside ShowControlPanel.
  void SetControlPanel(HWND panel) { controlPanel_ = panel; }
  const LIST<STRING>& GetItemNames() const { return itemNames_; }
  GAMMA GetStoredGamma() const { return storedGamma_; }
  void SetStoredGamma(const GAMMA& gamma) { storedGamma_ = gamma; }
  int GetOverrideVid(int slot) const { return overrideVids_[slot]; }
  const STRING& GetOverrideFile(int slot) const { return overrideFiles_[slot]; }
  void SetOverride(int slot, int number, const STRING& file) {
    overrideVids_[slot] = number;
    overrideFiles_[slot] = file;
  }

 protected:
  // The classes that only the editor builds (buildings, civil robots, rails,
  // depots, creatures, balloons); null when this build has no such class,
  // and the map's factory then decides.
  virtual SPRITE* CreateEditorClass(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent);

 private:
  // The start-up's steps after the map's (the constructor's order).
  void StartUp(const STRING& commandLine);
  void ReadSettings();
  // Writes the editor's settings to the store: all of them, or (changedOnly)
  // only when one of them differs from what this run wrote last.
  void WriteSettings(bool changedOnly = false);
  // The settings changed since the last pass of the main loop go to the
  // store and its file (at once while the editor waits for the user).
  void KeepSettings(bool waiting);
  void CreateToolbar();
  void HideStoredVids();
  void ReadItemNames();
  // The toolbar's buttons: enabled, checked.
  void EnableButton(UINT command, bool on);
  void CheckButton(UINT command, bool on);
  // One command of the menu, accelerators or toolbar.
  void OnCommand(UINT command, WPARAM wParam);
  void OnNotify(LPARAM lParam);
  void OnHitTest(LPARAM lParam);
  void OnKeyDown(WPARAM key);
  // The later edition's screenshot of the whole screen (command 41138).
  void SaveScreen();

  uint32_t editFlags_ = 0;
  int gridStepX_ = 0;
  int gridStepY_ = 0;
  int airBrushRadius_ = 10;
  int airBrushRate_ = 20;
  int bigStepZ_ = 90;
  int autoSavePeriod_ = 60000;
  int cellOffsetX_ = 0;
  int cellOffsetY_ = 0;
  int lastAutoSave_ = 0;
  SPRITE_LIST selection_;
  int kind_ = KIND_OBJECT;
  VID* customVids_[kCustomVidSlots] = {};
  float zOffset_ = 0.0f;
  // The undo history: see EditUndoHooks.
  REGION* heldRegion_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND controlPanel_ = nullptr;
  STRING fileName_;
  VID* tacticSavedVid_ = nullptr;
  int tacticSavedGround0_ = 0;
  float tacticSavedZOffset_ = 0.0f;
  LIST<STRING> itemNames_;
  HMODULE questLibrary_ = nullptr;
  GAMMA storedGamma_;
  int overrideVids_[kDrawingOverrides] = {};
  STRING overrideFiles_[kDrawingOverrides];
  // The settings the editor keeps in the store, as this run wrote them last.
  struct KEPT_SETTINGS {
    int graphDetail = -1;  // -1: no renderer
    int gammaOff = 0, drawName = 0, drawMap = 0, ground0 = 0, controlPanel = 0;
    int gridLineX = 0, gridLineY = 0;
    std::vector<int32_t> hiddenVids;
    std::array<int, kDrawingOverrides> overrideVids{};
    std::array<STRING, kDrawingOverrides> overrideFiles;
    bool operator==(const KEPT_SETTINGS&) const = default;
  };
  KEPT_SETTINGS KeptSettings();
  std::optional<KEPT_SETTINGS> writtenSettings_;
  // The viewport's maximum corner while the control panel is shown.
  VECTOR2 panelViewportMax_;
  // What keeps the designer's work (files/keep_work.cpp). The digests
  // are those of EditedPrint; 0 is none.
  struct WORK_STATE {
    uint64_t savedPrint = 0;       // the map as last loaded or saved
    uint64_t autosavedPrint = 0;   // as last loaded, saved or autosaved
    bool changed = false;          // the mark: differs from savedPrint
    bool markDue = false;          // input came since the mark was made
    uint32_t markMadeAt = 0;       // the frame clock then
    STRING preRunCopy;             // where the map as edited was kept as it first ran (empty: nowhere)
    bool autoSaveFailTold = false; // a failed autosave was told: not again until one works
    bool openChecked = false;      // the file Load receives was checked just now
    bool startedUp = false;        // the start map's load is behind
    STRING recoveryCopy;           // the autosave copy this run wrote or took its work from (empty: none)
    STRING foundCopy;              // the copy of unsaved work the start named (empty: none)
  };
  WORK_STATE work_;

  // ---- Opening, saving and autosaving (files/), stepping through types,
  // regions and groups (stepping.cpp) and the sprite-type import
  // (files/import.cpp) ----
 public:
  // Open (40001, 45084): the file dialog, then by the chosen file's
  // extension a map, a menu screen or the import of a sprite-type file;
  // image files are passed over.
  void OpenCommand();
  // Save (40002): Save as for a new unnamed map; otherwise the edited file
  // written under its name, the previous file kept as its ".bak". Refused
  // while the map has run. True when the file was written.
  bool SaveCommand();
  // Save as (40075): the file dialog, then the map or menu screen written
  // under the chosen name, which becomes the edited file. True when written.
  bool SaveAsCommand();
  // New map (41112): the map becomes new and unnamed, then Map property.
  void NewMapCommand();
  // Map property (45087): the map property dialog, seeing the real gamma.
  void MapPropertyCommand();
  // Gamma off (41123): the screen shown without the map's gamma, which the
  // editor keeps aside, or with it again.
  void ToggleGammaOff();
  // Writes the edited map (the menu screen while the edited file is a
  // ".men") to `name` through a temporary file; the undo history and the
  // names are not touched. False (logged) when the file was not replaced;
  // `reason` then says why.
  bool WriteEditedFile(const STRING& name, std::string* reason = nullptr);
  // Whether the map (or menu screen) differs from the file it was last
  // loaded from or saved to, as the file name's mark on the menu bar shows
  // (a trailing "*"); made anew from the map now. After a run: whether it
  // had edits, not saved, when it first ran.
  bool HasUnsavedWork();
  // Before the map is replaced or the editor ends (Open, New map, Exit):
  // with unsaved work, asks "Save changes to <name>?" (after a run, whether
  // to save the copy made before it). True to go on: nothing to save, No,
  // or Yes and the work saved; false for Cancel or a save that failed.
  bool AskToKeepWork();
  // Whether a map (or, with `menu`, a menu screen) file can be read whole;
  // when not, a message box names the file and its first fault, and
  // nothing of the open map changes.
  bool CheckBeforeOpen(const STRING& name, bool menu);
  // At start-up, after the start map: the map as it is counts as saved
  // (also when the start map could not be read). An autosave copy beside it
  // whose record still stands holds work that no save wrote (a crash, a
  // kill): unless the file it was made from holds the same, a message box
  // names that file and offers to open the copy, which then takes the start
  // map's place as that file, marked as not saved.
  void KeepWorkAtStart();
  // The previous or next thing of the kind (see the keys "-" and "+"): in
  // tactic mode the group ring turned and its first group selected, for the
  // Region kind the held region stepped over the regions, otherwise the
  // previous or next loaded type of the kind. The result is a type number
  // for SetCurrentVid (the cursor's own when nothing changed; -1: none).
  int SelectPrev(int kind);
  int SelectNext(int kind);
  // Whether "-" and "+" (40061, 40062) are enabled.
  bool CanSelectPrev();
  bool CanSelectNext();
  // Shows every direction of a sprite-type file: the import template
  // "gridwright.ini" is rewritten for it and compiled into the temporary map
  // "tmp.map", which is loaded, and one sprite per direction is laid out.
  void ImportVid(STRING name);

 private:
  // The renderer shows the real gamma (on) or the neutral one again (off)
  // while gamma is off, around writes and the map property dialog.
  void ShowRealGamma(bool on);
  // Writes the edited map or menu screen straight into the file, with the
  // real gamma on the renderer. False when a write failed.
  bool WriteInto(const STRING& file);
  // A digest of what a save would write now (0 when it cannot be made),
  // leaving out what changes without an edit (see files/map_print.h).
  uint64_t EditedPrint();
  // The map is as the file just loaded or saved: no mark, and the autosave
  // has nothing new.
  void TakeSavedState(uint64_t print);
  // The mark made anew from a digest of the map.
  void MarkChanged(uint64_t print);
  // The autosave copy written now; false (told once) when it failed.
  bool WriteAutoSave();
  // Writes the edited file into the autosave copy and then its record (the
  // file it was made from); false, with the reason, when either failed.
  bool WriteRecoveryCopy(const STRING& copy, std::string* reason);
  // The work is safe (saved, or left unchanged or discarded on purpose):
  // the records of the copy this run wrote and of the one the start named
  // are taken away, so that no later start offers them.
  void RetireRecoveryCopy();
  // The copy's work in place of the open map, under the name of the file
  // it was made from (a new map stays new), marked as not saved.
  void OpenRecoveryCopy(const STRING& copy, const std::string& file, bool newMap);
  // Before the map first runs: the map as edited goes to the autosave
  // file, which keeps it while the map has run. False when it could not be
  // kept and the designer chose not to run the map.
  bool KeepWorkBeforeRun();
  // The copy made before the run saved as the map (Save as for a new map).
  bool SavePreRunCopy();
  // Writes the edited file under `name`, the file there kept as its ".bak";
  // a failure is told. `print` receives the digest of what was written.
  bool SaveWork(const STRING& name, uint64_t& print);
  // The map's script copied beside a map saved under a new name, when the
  // new name has none.
  void CopyScriptTo(const STRING& target);
  // A message box over the main window, also logged; the answer.
  int Tell(const std::string& text, UINT type);
  // The same for a box that comes right after a load: a close the load's
  // scripts asked for (their Quit) is carried out once the box is answered.
  int TellAfterLoad(const std::string& text, UINT type);
  // One message box with what the load of the file mended.
  void TellLoadRepairs(const STRING& name);
  // "Can't save <file>: <reason>", told by a message box.
  void TellSaveFailed(const STRING& file, const std::string& reason);
  // The Save and Save as menu items and the Save button, enabled or not.
  void EnableSaving(bool on);
  // The region before or after the held one in the region layer (null:
  // none); the held region and the view follow it.
  REGION* StepRegion(bool next);

  // ---- The frame step, the overlay and the undo history
  // (frame_step.cpp) ----
 public:
  // Slot 4: the editor's overlay (names, the map's own overlay, the status
  // texts, the regions, the map's border, the selection's boxes and stacks).
  void DrawDebugInfo() override;
  // Snaps the pointer's preview sprite to its type's cell grid.
  void SnapCursor();
  // Where the pointer's preview sprite of the type snaps to at the map
  // point: the middle of the cell of the type's grid that holds it.
  VECTOR2 CellMiddle(const VECTOR2& at, const VID* vid) const;
  // The undo history (commands 40078 and 45092 step it back and on).
  UNDO& GetUndo() { return undo_; }
  // Points EditUndoHooks at the undo history (done once at program start).
  static void InstallUndoHooks();

  // The editor's own steps of Tact, in its order (around BeginFrame,
  // DrawWorld, StepSprites and EndFrame): the typed keys; in the later
  // edition the view turned by the pointer while Shift and Ctrl are held;
  // the cursor snapped and raised; the tints of tactic mode put on for the
  // drawing and taken off after it; the grid lines, the map panel; the
  // height keys; the keyboard moves of tactic mode, or the keys outside it;
  // delete mode ended with Ctrl; and, in EndFrame, the toolbar's states.
  void TypedKeys();
  void TurnViewByPointer();
  void PlaceCursor();
  void TintSelection();
  void RestoreTints();
  void DrawGridLines();
  void DrawMapPanel();
  void HeightKeys();
  void MoveSelectionByKeys();
  void EditKeys();
  void EndCtrlDeleteMode();
  void UpdateToolbarStates();

 private:
  void DrawRegionOverlay();
  // The move of one selected sprite by the frame's key or wheel.
  VECTOR3 KeyMoveOf(const SPRITE* sprite, const SPRITE* first);
  // The control panel is shown and the pointer lies right of the viewport.
  bool IsPointerOverPanel();
  // The part of the frame step that comes with its tool, keeping the work
  // (files/autosave.cpp): the changed mark made anew after input, at most
  // twice a second while it is off, and the autosave. The mouse tool is
  // below.
  void AutoSaveWhenDue();
  // Input that may have changed the map: the mark is made anew soon.
  void NoteInput(UINT message);

  // The keyboard moves of tactic mode: the speed factor, and the real-time
  // clock (ms) of the last move and of the start of the run (0: none).
  struct MOVE_RUN {
    float speed = 1.0f;
    uint32_t lastMove = 0;
    uint32_t start = 0;
  };
  // A sprite's own colour shift while tactic mode tints it for a frame.
  struct KEPT_TINT {
    int32_t spriteId;
    GAMMA gamma;
  };
  // What the frame step keeps from one frame to the next.
  struct FRAME_STATE {
    MOVE_RUN moves;
    // Ctrl switched delete mode on: letting go of Ctrl switches it off.
    bool ctrlDeleteMode = false;
    // The later edition's view turn: the pointer's last position, (-1, -1)
    // while Shift and Ctrl are not both held.
    VECTOR2 lastPointer{-1.0f, -1.0f};
    std::vector<KEPT_TINT> tints;
    MINIMAP minimap;
  };
  FRAME_STATE frame_;
  UNDO undo_;

  // ---- The editor's dialogs (editor/dialogs/): the procedures of their
  // templates hand every message to these ----
 public:
  INT_PTR SelectVidDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR FindSpriteDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR MapPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR ConvertSpriteDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Ends the dialog with 0 without a held region, else hands the message to
  // the held region's own dialog procedure.
  INT_PTR RegionPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // The selected units and text sprites (Enter in tactic mode): the first
  // one shown, what was changed written to every selected one on OK.
  INT_PTR UnitPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR TextPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // The options dialog ("OPTIONS", command 45098).
  INT_PTR OptionsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Every sprite of the source type becomes one of the destination type at
  // its place plus the shift, with its direction; the old one goes unless
  // kept. A sprite the destination type refuses keeps its old one.
  void ConvertSprites(int sourceNumber, int destinationNumber, bool keepSource, const VECTOR3& shift);
  // ---- The sprite-type editor "VID_EDITOR" (dialogs/vid_editor.cpp), which
  // nothing in the editor opens ----
  INT_PTR VidEditorDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The later edition's "Delete empty top" of the map property dialog: the
  // map's top strip down to the topmost sprite is cut off.
  void DeleteEmptyTop();

  // ---- Tactic mode and its edit commands (tools/tactic.cpp) ----
 public:
  // The command's own handling when it is one of tactic mode's; false for
  // any other command.
  bool TacticCommand(UINT command);
  // Tactic mode on or off (40032): the placing state is kept aside on the
  // way in and comes back on the way out.
  void ToggleTacticMode();
  bool IsTacticMode() const { return TestEditFlag(EDIT_TACTIC); }
  // 41111 and 41134: the selection into the copy buffer (a cut also deletes
  // it undoably); outside tactic mode or without a selection, the cursor's
  // position as "%i,%i,%i" on the clipboard.
  void CopySelection(bool cut);
  // 41109: the copy buffer's sprites around the cursor, selected; outside
  // tactic mode or with nothing copied, the view moves to the clipboard's
  // "%f,%f".
  void PasteCopy();
  const COPY_BUFFER& GetCopyBuffer() const { return copy_; }
  COPY_BUFFER& GetCopyBuffer() { return copy_; }
  // The sprite a search found: tactic mode on, the sprite alone selected,
  // the view panned to it.
  void SelectFound(SPRITE* sprite);
  // The search line of "find at stack" (41131): the line editor's remembered
  // line (LINE_EDITOR_STATE::line), which it edits; ACT_ANY in a value
  // matches any value.
  ACT& GetStackSearchLine();
  // The text "find sprite by name" (41137) looks for, edited by its dialog.
  STRING& GetFindSpriteText() { return tactic_.findText; }

 private:
  void SelectInArea(bool wholeMap, bool sameType);
  void GoToNextSelected();
  void AlignSelection(UINT command);
  void HideSelected();
  void GroupSelection();
  void DeleteCurrentType();
  void DeleteMenuOffScreen();
  void DeleteStoredVids();
  void ViewNextOfType();
  void FindAtStack();
  void FindInvalid();
  void FindByName();
  void OpenProperties();

  // The searches' cursors (each the walk position of the sprite found
  // last, -1 before the first search), the index of "next selected", and
  // what the two search dialogs edit.
  struct TACTIC_STATE {
    int nextOfType = -1;
    int atStack = -1;
    int invalidActing = -1;
    int invalidUnit = -1;
    int byName = -1;
    int nextSelected = 0;
    STRING findText;
  };
  TACTIC_STATE tactic_;
  COPY_BUFFER copy_;

  // ---- The mouse tool: placing, filling, deleting, selecting and giving
  // orders with the mouse (tools/mouse.cpp, tools/place.cpp); the rail
  // and region tools (tools/rail.cpp, tools/region.cpp) share its state ----
  //
  // MouseTool runs once per frame (step 15 of Tact). It draws the drag
  // outline, then: in tactic mode the selection and the orders; otherwise,
  // for the kind Railway (64), MouseToolRail every frame, delete mode
  // included (in delete mode MouseToolRail only switches between the system
  // and the sprite cursor: the delete click is MouseTool's own), and for the
  // kind Region (128) MouseToolRegion, except in delete mode; in delete mode
  // a left click on either of the two kinds is one undo step around DeleteAt
  // (pointer point, kind), done by MouseTool; every other kind places.
  //
  // The state the tools keep from frame to frame (ResetMouseTool puts it
  // back as the program starts):
  // - the drag start: the map point and height where the left button went
  //   down (IsDragging, GetDragStart, SetDragStart; EndDrag sets x to
  //   kNoDrag);
  // - the drag outline, map points drawn every frame as green lines
  //   (GetDragOutline);
  // - the game time (ms) of the last air-brush placement;
  // - the rotation anchor, where the right button went down while placing;
  // - the rail stroke.
 public:
  static constexpr float kNoDrag = -999.0f;

  void MouseTool(INPUT& input);
  // The rail and region kinds' parts of the mouse tool (see above).
  void MouseToolRail(INPUT& input);
  void MouseToolRegion(INPUT& input);
  // Places a sprite of the type: null when refused. Every placing tool goes
  // through here; the new sprite is recorded in the open undo step (and a
  // sprite it replaces in the first edition as deleted).
  SPRITE* PlaceSprite(VID* vid, const VECTOR3& pos, int dir);
  // Fills the rectangle, or the diamond between two corners on a grid turned
  // by 45 degrees, with the pointer's type on its cell grid; in delete mode
  // clears it instead. Nothing for the kinds Railway and Region; a type
  // without a cell size is refused with a logged line.
  void FillRect(float x1, float y1, float x2, float y2);
  void FillDiamond(const VECTOR2& start, const VECTOR2& end);
  // Fill (40014): the whole map filled as one undo step.
  void FillCommand();
  // Deletes undoably the sprite near the point: of the pointer's type within
  // the air-brush radius while the air brush is on, else of the kind within
  // 100 map units. 1 when a sprite was deleted, else 0.
  int DeleteAt(const VECTOR2& point, int kind);

  bool IsDragging() const { return mouse_.dragStart.x != kNoDrag; }
  const VECTOR3& GetDragStart() const { return mouse_.dragStart; }
  void SetDragStart(const VECTOR3& at) { mouse_.dragStart = at; }
  void EndDrag() { mouse_.dragStart.x = kNoDrag; }
  POLYGON& GetDragOutline() { return mouse_.outline; }
  void ResetMouseTool();

 private:
  struct MOUSE_TOOL_STATE {
    VECTOR3 dragStart{kNoDrag, 0.0f, 0.0f};
    POLYGON outline;
    int32_t lastAirBrush = 0;
    VECTOR2 rotationAnchor;
  };
  // The parts of MouseTool.
  void DrawDragOutline();
  void TacticMouse(INPUT& input);
  void PlacingMouse(INPUT& input);
  void TurnCursorByDrag(INPUT& input);
  // A drag started at the map point, at the height of the pointer's sprite
  // (0 without one).
  void StartDragAt(const VECTOR2& at);
  // The live fill's undo: the open step closed and, when it holds records,
  // undone; then the whole history cleared.
  void TakeBackOpenStep();
  int TacticCursorShape(INPUT& input, SPRITE* hovered);
  void TacticKeys(INPUT& input);
  void TacticRelease(INPUT& input, SPRITE* hovered);
  void TacticOrders(INPUT& input, SPRITE* hovered);
  // The fills' placement or deletion at one point of the cell grid.
  void FillPoint(const VECTOR2& at);
  // The first edition's and the later edition's rules for sprites already
  // standing at the very place of a new one: false when the placement is
  // refused; the sprites the new one replaces are added to `replaced`.
  bool MayPlaceAmong(VID* vid, const VECTOR3& pos, int dir, std::vector<SPRITE*>& replaced);
  MOUSE_TOOL_STATE mouse_;

  // ---- The rail and region tools (tools/rail.cpp, tools/region.cpp):
  // MouseToolRail, the Railway kind's part of the mouse tool, lays a railway by
  // a left drag (one undo step), throws the stroke away with the right button
  // and lays one piece by a click; MouseToolRegion makes a region of a dragged
  // rectangle, edited in "REGION_PROPERTY" (Cancel takes it away again). The
  // drag start holds the press point of either ----
 public:
  // The rail stroke brought up to the pointer, every frame while the left
  // button is held away from the press point and once more at its release
  // (`release`): the pieces toward the pointer, one cell apart, turning at
  // most 45 degrees a piece and climbing or falling one height step per
  // piece; the last piece runs straight on.
  void LayRail(bool release = false);
  // Gives the rail the picture of the piece entered in octant a and left in
  // octant b (-1: an end of the track), sloped when the track climbs toward
  // the cursor's height or falls from the previous height. 1 when the
  // directions give no piece (the rail keeps its picture), else 0.
  int FitRail(SPRITE* rail, int a, int b, float previousHeight, float cursorHeight);
  // z rounded away from zero to a whole multiple of a rail type's height
  // (where a Railway cursor stands); a type without height leaves z as it is.
  static float RoundToRailHeight(float z, float height);

  // The rail stroke between the left press and its release. The selection
  // holds the stroke's pieces in order.
  struct RAIL_STROKE {
    // The octant of the stroke's last step; -1 before the first.
    int q = -1;
    // The height of the piece before the last one.
    float previousHeight = 0.0f;
    // The right button threw the stroke away: nothing more until the next press.
    bool ended = false;
    // Where the first piece goes: the middle of the cell pressed, at the
    // cursor's height then.
    VECTOR3 start;
    // From the press point to that middle. The stroke turns toward the
    // pointer moved by it, as if the press had been at the middle of its
    // cell, so that a straight drag lays a straight track wherever in its
    // cell it began; how far it goes is the pointer's own cell.
    VECTOR2 shift;
    // For each laid piece in order: q once it was laid, and how many records
    // the open undo step held before it, so that the last pieces can be
    // taken back.
    std::vector<int> octants;
    std::vector<int> undoMarks;
  };

 private:
  // Takes back everything the open step of a rail stroke did: its laid
  // pieces deleted, the sprites they replaced shown again.
  void CancelRailStroke();
  // One step of the stroke turned toward the (shifted) pointer, laid when
  // it brings the track nearer to the cell of `reach`, the pointer itself:
  // true when it laid a piece.
  bool StepRail(VID* vid, const VECTOR2& pointer, const VECTOR2& reach, bool release);
  // Where a step from a piece at `from`, entered in octant q, toward the
  // pointer goes (`next`, `octant`); false when no step brings the track
  // nearer to the cell of `reach`, or the turn has to wait.
  struct RAIL_STEP {
    VECTOR2 next;
    int octant = -1;
  };
  bool NextRailStep(const VID* vid, const VECTOR2& from, int q, const VECTOR2& pointer, const VECTOR2& reach,
                    bool release, RAIL_STEP& step) const;
  // At the release the track is brought into the release point's own cell,
  // taking back its last piece or two where it ran past the place to turn.
  void EndRailInCell(VID* vid, const VECTOR2& reach);
  // The stroke's last `count` pieces taken back with their undo records.
  void TakeBackRail(int count);
  RAIL_STROKE railStroke_;
};

// Both components low plus a draw of the runtime generator below high - low
// (y drawn first): the air brush's scatter.
VECTOR2 RandomOffset(float low, float high);

// The snapped place of a point on a grid of cells: x and y truncated; the
// column's and the row's middle for a cell size that is not 0 (truncated),
// a row shifted half a cell to the left when odd rows are shifted and the
// row is odd; then the cell offsets added. Integer divisions throughout.
VECTOR2 SnapToCell(const VECTOR2& at, const VECTOR2& cellSize, bool oddRowShift, int offsetX, int offsetY);
