// MAP_EDIT: the map editor, the program's application object. It derives
// from the map and drives it: its constructor runs the map's start-up, then
// loads the start map; its frame runs the map's frame step, the sound, the
// acting sprites and the drawing. Of the editor's commands only "Run time"
// exists so far: it switches the map between standing still for editing and
// running.
#pragma once

#include "engine/map/map.h"

// The editor's flag word.
enum MapEditFlag : uint32_t {
  EDIT_HAS_RUN = 0x1000,   // the map has run: saving stays off until a map is opened
  EDIT_RUN_TIME = 0x2000,  // run time: the acting sprites take their full command step
};

// The editor's menu and toolbar commands.
constexpr UINT CMD_SAVE = 40002;
constexpr UINT CMD_SAVE_AS = 40075;
constexpr UINT CMD_RUN_TIME = 41113;

// The script the editor runs once after every map load.
constexpr const char* kEditorDefaultScript = "maps\\default.lgc";
// How far beyond the map the editor's camera may look, on every side.
constexpr float kEditorViewMargin = 450.0f;

class MAP_EDIT : public MAP {
 public:
  MAP_EDIT(HINSTANCE instance, HINSTANCE previous, const STRING& commandLine, int showCommand, GRAPH_PARAMS& params);
  ~MAP_EDIT() override;

  // Slot 1: the editor's commands, then the map's own handling.
  bool WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Slot 3: one pass of the main loop; true ends the program.
  bool Tact() override;
  // Slot 6: the map's load, then the editor's camera bounds, its default
  // script run once, and the map's name as the editor's file and title.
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

  // "Run time" on or off (command 41113).
  void ToggleRunTime();
  bool IsRunTime() const { return (editFlags_ & EDIT_RUN_TIME) != 0; }
  uint32_t GetEditFlags() const { return editFlags_; }
  const STRING& GetFileName() const { return fileName_; }

 protected:
  // The classes that only the editor builds (buildings, civil robots, rails,
  // depots, creatures, balloons); null when this build has no such class,
  // and the map's factory then decides.
  virtual SPRITE* CreateEditorClass(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent);

 private:
  uint32_t editFlags_ = 0;
  STRING fileName_;
};
