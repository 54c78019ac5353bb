// The loaded map as the layers below it see it: the renderer's view
// (RENDER_VIEW) and the input record's side (INPUT_WORLD), each answering for
// GlobalMap, and both installed in one place when the program loads
// (InstallMapInterfaces, from map.cpp), together with the map's own hooks
// into the cursor sprite, the ground cache, the editor boxes and the rail
// graph. The sprite world's side (WORLD_HOST) is the map object itself.
#include "engine/input/input_world.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/map.h"
#include "engine/map/player.h"
#include "engine/render/render_view.h"
#include "engine/units/engine.h"
#include "engine/units/rail_graph.h"
#include "engine/world/menu.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "engine/world/vid_font.h"

namespace {

// The loading screen's text: the font type and its last line.
constexpr int kTextScreenFontType = 2;
constexpr int kTextLastLine = 5;

class MAP_RENDER_VIEW : public RENDER_VIEW {
 public:
  bool HasMap() override { return GlobalMap != nullptr; }
  VECTOR2 ViewOrigin() override { return GlobalMap ? *GlobalMap->GetViewOrigin() : VECTOR2(); }
  void LookAt(const VECTOR2& point, bool free) override {
    if (GlobalMap) GlobalMap->LookAt(point, free ? MAP::LOOK_AT_FREE : 0);
  }
  VECTOR2 MapToScreenScaled(const VECTOR2& point) override {
    return GlobalMap ? GlobalMap->MapToScreenScaled(point) : point;
  }
  VECTOR2 ScreenToMapSimple(const VECTOR2& point) override {
    return GlobalMap ? GlobalMap->ScreenToMapSimple(point) : point;
  }
  bool IsTimePaused() override { return GlobalMap && GlobalMap->IsTimePaused(); }

  void DrawTopCursor() override {
    SPRITE* cursor = MouseCursorSprite;
    if (!cursor || !cursor->GetVid() || !cursor->GetVid()->IsAlwaysTop()) return;
    for (SPRITE* s = cursor; s; s = s->GetLink())
      if (!s->IsChainFlag()) s->Draw();
  }

  uint32_t PictureFramePeriod(VID* picture) override { return uint32_t(picture->DefaultFrameSpeed); }
  void DrawPicture(VID* picture, const VECTOR2& at, DIRECTION dir, int& frame) override {
    SPRITE shown(picture, VECTOR3(at.x, at.y, 0.0f), dir, nullptr);
    if (frame >= picture->AnimFrameCount[ANI_STAND]) frame = 0;
    shown.frame = frame++;
    picture->Draw(&shown);
  }
  void DrawScreenText(const STRING& text, int x, int y) override {
    VID* font = GlobalMap ? GlobalMap->GetVid(kTextScreenFontType) : nullptr;
    if (!font || font->SpriteClass != B_TEXT || !font->IsFont()) return;
    auto* f = static_cast<VID_FONT*>(font);
    int width = 0, height = 0, lines = 0;
    LIST<int> offsets;
    f->CalcText(text, width, height, lines, offsets, VID_FONT::ALIGN_CENTRE | VID_FONT::ALIGN_MIDDLE);
    f->DrawText(x, y, text, text.Length(), 0, kTextLastLine, COLOR(f->Gamma.GetAddWord()), offsets);
  }
};

class MAP_INPUT_WORLD : public INPUT_WORLD {
 public:
  bool HasMap() override { return GlobalMap != nullptr; }
  bool IsTimePaused() override { return GlobalMap && GlobalMap->IsTimePaused(); }
  bool MenuHasCurrentItem() override {
    MENU* menu = GlobalMap ? GlobalMap->GetMenu() : nullptr;
    return menu && menu->GetCurrentItem() != nullptr;
  }
  bool IsCurrentPlayerPaused() override {
    PLAYER* player = GlobalMap ? GlobalMap->GetCurrentPlayer() : nullptr;
    return player && player->IsPaused() != 0;
  }
  VECTOR2 ScreenToMapSimple(const VECTOR2& point) override {
    return GlobalMap ? GlobalMap->ScreenToMapSimple(point) : point;
  }
  bool GetCurrentUnitScreenPosition(VECTOR2* at) override {
    SPRITE* unit = GlobalMap ? GlobalMap->GetCurrentPlayerUnit() : nullptr;
    if (!unit) return false;
    *at = unit->GetScreenPosition();
    return true;
  }
  void MoveMouseCursor(const VECTOR2& at) override {
    if (MouseCursorSprite) MouseCursorSprite->SetCoor(VECTOR3(at.x, at.y, MouseCursorSprite->GetZ()));
  }
};

MAP_RENDER_VIEW g_renderView;
MAP_INPUT_WORLD g_inputWorld;

// The map's activation and release load and free the cursors of the cursor
// sprite, when it is the mouse object.
MOUSE* CursorMouse() { return dynamic_cast<MOUSE*>(MouseCursorSprite); }

// The map's activation and release reach the cursors, and its debug overlay
// the editor boxes, the ground cache's state and the rail graph.
void InstallWorldHooks() {
  MapWorld.HasMouse = [] { return CursorMouse() != nullptr; };
  MapWorld.LoadCursors = [] {
    if (MOUSE* m = CursorMouse()) m->LoadCursors();
  };
  MapWorld.ReleaseCursors = [] {
    if (MOUSE* m = CursorMouse()) m->ReleaseCursors();
  };
  MapWorld.DrawEditorBox = [](SPRITE* sprite) { sprite->DrawEditorBox(); };
  MapWorld.DebugDrawCache = [] { return GlobalSpriteCollector ? GlobalSpriteCollector->DebugDrawCache() : 0; };
  MapWorld.GetBuildState = [] { return GlobalSpriteCollector ? GlobalSpriteCollector->GetBuildState() : 0; };
  MapWorld.DrawRailGraph = [] { RailMap.Draw(); };
}

}  // namespace

void InstallMapInterfaces() {
  SetRenderView(&g_renderView);
  SetInputWorld(&g_inputWorld);
  InstallWorldHooks();
  // What the engine keeps for a script beside it goes with the script.
  ScriptClearedHook = &ForgetScriptState;
}

// The map answers the minimap with the one rail graph.
const LIST<R_DOT*>* MAP::GetRailDots() { return &RailMap.dots; }

// The map load builds the graph's grid once its sprites are made, and then
// lets every train car mend the links its neighbours do not mirror.
void MAP::RailLoadStep(RailLoadStage stage, const std::vector<SPRITE*>& sprites) {
  if (stage == RAIL_LOAD_BUILD_GRID) {
    RailMap.BuildGrid();
    return;
  }
  std::vector<ENGINE*> cars;
  cars.reserve(sprites.size());
  for (SPRITE* s : sprites)
    if (ENGINE* car = ENGINE::AsEngine(s)) cars.push_back(car);
  ENGINE::CheckLinks(cars);
}
