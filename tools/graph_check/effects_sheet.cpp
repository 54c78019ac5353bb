/*
 * Renders four sample pictures, a fade, weather, tagged text and a minimap, and saves each as a
 * BMP file. DrawEffectFrames puts its own map, sprite index and renderer into the globals, then
 * for each picture draws a backdrop and the effect and calls Save, which also opens the next
 * frame. Clocks and random states are set to fixed values so that runs can be compared. At the end
 * the sprites and types are deleted and the former globals and clocks put back.
 */
#include "tools/graph_check/effects_sheet.h"

#include <deque>
#include <memory>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/units/minimap.h"
#include "engine/units/rail_graph.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/stext.h"
#include "engine/world/vid_font.h"

namespace {

// The sample text's <Font=2> and <Font=3> tags use these two numbers, so they must change
// together.
constexpr int kFontType = 2;
constexpr int kTextType = 3;

// A map of its own for the frames: rails, trees and two sides' units.
class SheetMap : public MAP {
 public:
  // Points into rail, which therefore has to live as long as this list is used.
  LIST<R_DOT*> dots;
  std::deque<R_DOT> rail;  // dots stay where they are made
  const LIST<R_DOT*>* GetRailDots() override { return &dots; }
  int IsTimePaused() const override { return 0; }
};

// Coloured bands: something for the effects to work on.
void Backdrop(GRAPH& g) {
  // Eight bands, each 4 units narrower than its share to leave a gap. The colours stay within 255:
  // the last band is 228, 74, 130.
  const float w = g.GetScreenX(), h = g.GetScreenY();
  g.Clear(COLOR(60, 70, 80));
  for (int i = 0; i < 8; ++i)
    g.FillRect(VECTOR2(w * float(i) / 8, h * 0.2f), VECTOR2(w * float(i + 1) / 8 - 4, h * 0.8f),
               COLOR(60 + 24 * i, 200 - 18 * i, 120 + 10 * (i % 3)));
}

// The back buffer is read after PostTact has ended the frame and before PreTact starts another.
// True means that the picture was written and the next frame is open.
bool Save(GRAPH& g, const std::string& file, FILE* out, FILE* err) {
  g.PostTact(1);
  if (FAILED(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_BMP, g.GetBackBuffer(), nullptr, nullptr))) {
    std::fprintf(err, "graph-check: cannot write %s\n", file.c_str());
    return false;
  }
  std::fprintf(out, "wrote %s\n", file.c_str());
  return g.PreTact() == 0;
}

// The map holds the new type under its number until DeleteAllVids.
VID* MakeType(MAP& map, int number, uint32_t mask, int spriteClass, uint32_t property) {
  VID* v = new VID;
  v->Number = number;
  v->SpriteType = mask;
  v->SpriteClass = spriteClass;
  v->Property = property;
  map.SetVid(number, v);
  return v;
}

void FillMap(SheetMap& map) {
  const VECTOR2 size = map.GetSize();
  VID* tree = MakeType(map, 10, U_OBJECT, B_OBJECT, P_Hash);
  VID* building = MakeType(map, 11, U_UNIT, B_BUILDING, 0);
  VID* engine = MakeType(map, 12, U_UNIT, B_ENGINE, 0);
  VID* plane = MakeType(map, 13, U_AVIA, B_AVIA, 0);
  map.GetPlayer(0)->SetRelation(0, 2);
  map.GetPlayer(1)->SetRelation(1, 2);
  // A fixed state puts the trees at the same places in each run.
  SetRandomState(4242);
  for (int i = 0; i < 120; ++i)
    new SPRITE(tree, VECTOR3(RandomFloat(size.x), RandomFloat(size.y), 0.0f), 0, nullptr);
  const struct {
    VID* type;
    float x, y;
    int side;
  } units[] = {{building, 0.15f, 0.2f, 0}, {building, 0.8f, 0.75f, 1}, {building, 0.5f, 0.5f, 2},
               {engine, 0.3f, 0.35f, 0},   {engine, 0.62f, 0.6f, 1},   {engine, 0.45f, 0.8f, 3},
               {plane, 0.25f, 0.6f, 0},    {plane, 0.7f, 0.3f, 1}};
  // Positions are fractions of the map's size: 0.15 of 4096 is 614.4. No pointer is kept here; the
  // sprites are cleared through the index at the end.
  for (const auto& u : units)
    (new SPRITE(u.type, VECTOR3(size.x * u.x, size.y * u.y, 0.0f), 0, nullptr))->SetSide(u.side);
  // The dots climb from the lower left to the upper right: on a 4096 by 3072 map the first is at
  // 204,2764 and the last at 3872,319.
  for (int i = 0; i < 200; ++i)
    map.rail.emplace_back(int32_t(size.x * 0.05f + float(i) * size.x * 0.0045f),
                          int32_t(size.y * 0.9f - float(i) * size.y * 0.004f), 0);
  for (R_DOT& d : map.rail) map.dots.Add(&d);
}

}  // namespace

// Expects an open frame. Once a save fails, ok stays false and later saves are skipped, but
// control still reaches the cleanup at the end.
bool DrawEffectFrames(GRAPH& g, const std::string& stem, FILE* out, FILE* err) {
  MAP* oldMap = GlobalMap;
  SPRITE_COLLECTOR* oldIndex = GlobalSpriteCollector;
  GRAPH* oldGraph = GlobalGraph;
  auto map = std::make_unique<SheetMap>();
  map->SetSize(VECTOR2(4096, 3072));
  auto index = std::make_unique<SPRITE_COLLECTOR>(map->GetSize());
  // Set before any sprite is made or effect drawn, since that code finds its map, index and
  // renderer through these globals.
  GlobalMap = map.get();
  GlobalSpriteCollector = index.get();
  GlobalGraph = &g;
  const int32_t clock = GameClock, previous = PreviousGameClock;
  bool ok = true;
  // The editor gives its viewport; here the whole screen is the view.
  g.SetViewPort(VECTOR2(0, 0), g.GetScreenSize());

  // A fade to black at half its time.
  Backdrop(g);
  // The effect starts at clock 1000 and lasts 1000, so drawing at 1500 shows it half done.
  GameClock = 1000;
  g.SetEffect(GRAPH::EFF_FADE_OUT, 0, 0, 1000);
  GameClock = 1500;
  g.DrawEffects(1);
  // Stopped here so that the fade does not darken the pictures that follow.
  g.SetEffect(GRAPH::EFF_STOP, 0, 0, -1);
  ok = ok && Save(g, stem + "-fade.bmp", out, err);

  // Rain and snow after a few frames in a light wind.
  g.SetWind(40, DIRECTION(80));
  g.SetEnvironment(0xC00);
  g.SetEnvironment(0xC000);
  SetRandomState(777);
  for (int frame = 0; frame < 4; ++frame) {
    // Each round starts where the last one ended: 2000 to 2030, then 2030 to 2060, up to 2120. The
    // backdrop is drawn anew each time, so the picture shows the last round alone.
    PreviousGameClock = 2000 + 30 * frame;
    GameClock = PreviousGameClock + 30;
    Backdrop(g);
    g.DrawRain();
    g.DrawSnow();
  }
  g.SetEnvironment(-1);
  ok = ok && Save(g, stem + "-weather.bmp", out, err);

  // A tagged text in a box with its cursor.
  VID head;
  // One head describes both fonts; its number, property and gamma are changed between the two
  // constructions.
  head.Number = kFontType;
  head.SpriteClass = B_TEXT;
  head.SpriteType = U_MENU;
  head.Property = P_Crush;
  head.SizeXYZ = VECTOR3(12.0f, 16.0f, 0.0f);
  map->SetVid(kFontType, new VID_FONT(head, "Courier"));
  head.Number = kTextType;
  head.Property = 0;
  head.Gamma = GAMMA(255, 200, 0);
  map->SetVid(kTextType, new VID_FONT(head, "Courier"));
  Backdrop(g);
  if (auto* text = static_cast<STEXT*>(map->CreateSprite(map->GetVid(kFontType),
                                                        VECTOR3(g.GetScreenX() / 2, g.GetScreenY() / 2, 0.0f), 0,
                                                        nullptr))) {
    text->Action(ACT_SET_BEHAVE, STEXT::TEXT_CENTRE | STEXT::TEXT_MIDDLE | STEXT::TEXT_CURSOR, 0, 0);
    STRING source("Gold: <Color=0xFFD000>1200<Color=0>\nWood: <Font=3>450<Font=2><Color=0>\nStone: <Color=0x80FF80>75");
    // Action takes integers, so the string travels as a handle; source and arg both stay in scope
    // through the call.
    ACTION_ARG arg(&source);
    text->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
    text->SetGamma(GAMMA(0, 200, 255));
    GameClock = 0x200;
    text->Draw();
  }
  ok = ok && Save(g, stem + "-text.bmp", out, err);

  // The minimap in the editor's place, over its map.
  FillMap(*map);
  *map->GetViewOrigin() = VECTOR2(1200, 900);
  Backdrop(g);
  MINIMAP minimap;
  // Fits the minimap into the view's lower right corner: a view ending at 640,480 puts it at
  // 400,300.
  const VECTOR2 vmax = g.GetViewportMax();
  minimap.Show(vmax.x - 240, vmax.y - 180, 240, 180);
  minimap.Draw();
  ok = ok && Save(g, stem + "-minimap.bmp", out, err);

  // Sprites go before the types they were made from, and both while the globals still name this
  // map and index.
  index->DeleteAll();
  map->DeleteAllVids();
  GameClock = clock;
  PreviousGameClock = previous;
  GlobalGraph = oldGraph;
  GlobalSpriteCollector = oldIndex;
  GlobalMap = oldMap;
  return ok;
}
