#include "tools/graph_check/surface_scene.h"

#include "engine/map/map.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/stext.h"
#include "engine/world/vid.h"
#include "engine/world/vid_surface.h"
#include "tools/graph_check/map_scene.h"

namespace {

// The hero's type number: the layer drawing looks through 200 to 299.
constexpr int kSceneHeroType = 200;
constexpr int kGlyphTextType = 90;

}  // namespace

bool SURFACE_SCENE::Build(const std::string& vidFolder, std::string& error) {
  InitSinCosTables();
  MouseCursorSprite = nullptr;  // the system's cursor: no cursor sprite over the scene
  int next = 1;
  // A surface type of the file with its draw and blend kinds; layer -1
  // keeps the one the type chooses.
  auto surface = [&](const std::string& name, int drawKind, int blendKind, int layer = -1,
                     int number = 0) -> VID_SURFACE* {
    const std::string file = vidFolder + "/" + name;
    auto* v = dynamic_cast<VID_SURFACE*>(LoadType(file, number ? number : next++, error));
    if (!v) {
      if (error.empty()) error = file + " is not a surface type";
      return nullptr;
    }
    v->MeshMode = drawKind;
    v->FxMode = blendKind;
    v->ChooseLayer();
    if (layer >= 0) v->Layer = layer;
    v->ResetMapData();
    return v;
  };

  VID_SURFACE* stripes = surface("stripes.vid", 1, 0, 2);
  VID_SURFACE* field = surface("field.vid", 3, 0, 2);
  VID_SURFACE* hall = surface("hall.vid", 3, 0);
  VID_SURFACE* hero = surface("rock.vid", 3, 0, -1, kSceneHeroType);
  VID_SURFACE* ripple = surface("ripple.vid", 6, 0);
  VID_SURFACE* marker = surface("marker.vid", 1, 0);
  if (!stripes || !field || !hall || !hero || !ripple || !marker) return false;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 10; ++column)
      Put(stripes, 16.0f + 32.0f * float(column), 144.0f + 32.0f * float(row), 0.0f);
  Put(field, 64, 72, 0);
  Put(hall, 236, 96, 0);
  layers_.hero = Put(hero, 236, 78, 0);  // behind the house, its top showing over the roof
  Put(ripple, 208, 200, 0);  // inside 256 x 256: the low details copy into a target of that size

  // Banners of every blend kind: upright (draw kind 0), and the first two
  // laid flat (draw kind 1) at the left.
  for (int blend = 0; blend < 8; ++blend) {
    VID_SURFACE* banner = surface("banner.vid", 0, blend);
    if (!banner) return false;
    if (blend == 2 || blend == 4) banner->Gamma = GAMMA(-110, -110, -110);
    Put(banner, 30.0f + 36.0f * float(blend), 160.0f, 0.0f);
  }
  for (int blend = 0; blend < 2; ++blend) {
    VID_SURFACE* flat = surface("banner.vid", 1, blend);
    if (!flat) return false;
    Put(flat, 40.0f + 40.0f * float(blend), 214.0f, 0.0f);
  }

  // The glyph line: a text sprite of a glyph type (a view per character
  // code, 8 pixels a character), in layer 9.
  VID head;
  head.Number = kGlyphTextType;
  head.Name = "glyphs";
  head.SpriteClass = B_TEXT;
  VID_SURFACE* glyphs =
      VID_SURFACE::CreateFromImage(&head, nullptr, STRING((vidFolder + "/glyphs000.png").c_str()));
  if (!glyphs || !glyphs->Frames) {
    error = "cannot read the glyph sheet " + vidFolder + "/glyphs000.png";
    delete glyphs;
    return false;
  }
  glyphs->Flags = 0;
  glyphs->Property = 0;
  glyphs->NoDir = 256;
  glyphs->SizeXYZ = VECTOR3(8.0f, 10.0f, 0.0f);
  glyphs->NoFrame[ANI_STAND] = 1;
  glyphs->AnimFrameCount[ANI_STAND] = 1;
  glyphs->ChooseLayer();
  glyphs->ResetMapData();
  map_->SetVid(kGlyphTextType, glyphs);
  if (auto* text = static_cast<STEXT*>(Put(glyphs, 110.0f, 14.0f, 0.0f))) {
    STRING line(kText);
    ACTION_ARG arg(&line);
    text->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
  }

  // The markers, tinted from white.
  const MARKER marks[] = {{0xFF0000u, VECTOR3(24, 24, 0)},
                          {0x00FF00u, VECTOR3(300, 40, 0)},
                          {0x0000FFu, VECTOR3(150, 120, 0)},
                          {0xFFFF00u, VECTOR3(300, 226, 0)}};
  for (const MARKER& m : marks) {
    SPRITE* s = Put(marker, m.at.x, m.at.y, m.at.z);
    if (!s) continue;
    const int r = int(m.rgb >> 16 & 0xFF), g = int(m.rgb >> 8 & 0xFF), b = int(m.rgb & 0xFF);
    s->SetGamma(GAMMA(r - 255, g - 255, b - 255));
    markers_.push_back(m);
  }
  return layers_.hero != nullptr;
}
