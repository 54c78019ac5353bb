/*
 * Builds a throwaway world and fills it with sprites for a test frame. SCENE_WORLD's constructor
 * installs its own map and index as the globals, LoadType reads a type and registers it with the
 * map, Put creates sprites from it, and the destructor clears everything and restores the former
 * globals. Build must load types before placing them, and scenes must end in the reverse order of
 * their creation, because each one restores what it found.
 */
#include "tools/graph_check/map_scene.h"

#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "engine/world/vid_light.h"
#include "engine/world/vid_surface.h"

namespace {

const VECTOR2 kMapSize(1024.0f, 1024.0f);
// Banners laid flat as the ground, 32 x 48 each.
constexpr int kGroundColumns = 11;
// With 11 columns the ground covers 352 x 288 from the map's corner.
constexpr int kGroundRows = 6;
constexpr int kCursorLayer = 13;  // a layer the frame never draws

}  // namespace

SCENE_WORLD::SCENE_WORLD() {
  InitSinCosTables();
  // Saved before the new objects are installed, as the destructor needs the former values.
  oldMap_ = GlobalMap;
  oldIndex_ = GlobalSpriteCollector;
  oldCursor_ = MouseCursorSprite;
  map_ = std::make_unique<MAP>();
  map_->SetSize(kMapSize);
  GlobalMap = map_.get();
  index_ = std::make_unique<SPRITE_COLLECTOR>(kMapSize);
  GlobalSpriteCollector = index_.get();
  layers_.index = index_.get();
}

SCENE_WORLD::~SCENE_WORLD() {
  MouseCursorSprite = oldCursor_;
  // Sprites go before the types they point to, and both while this map and index are still the
  // global ones. The cursor pointer was reset first, so it never refers to a deleted sprite.
  index_->DeleteAll();
  map_->DeleteAllVids();
  index_.reset();
  map_.reset();
  GlobalSpriteCollector = oldIndex_;
  GlobalMap = oldMap_;
}

// The class depends on the format in HEAD, so those values are read before an object exists and
// handed over through SetFileHead ahead of Load, which continues on the same open resource.
VID* LoadVidFile(const std::string& file, int number, std::string& error) {
  RESOURCE r;
  uint16_t format = 0, speed = 0;
  int16_t frames = 0, w = 0, h = 0;
  if (r.OpenRead(STRING(file.c_str()), FourCC("VID ")) != 0 || r.FindFirst(FourCC("HEAD")) != RES_FOUND ||
      !r.ReadUInt16(format) || !r.ReadUInt16(speed) || !r.ReadInt16(frames) || !r.ReadInt16(w) ||
      !r.ReadInt16(h)) {
    error = "cannot read the sprite type " + file;
    return nullptr;
  }
  VID* v = CreateVidForFormat(format);
  if (!v) {
    error = "no class for the sprite type " + file;
    return nullptr;
  }
  v->Number = number;
  v->Name = file.c_str();
  v->FileName = file.c_str();
  v->SpriteClass = B_SPRITE;
  v->Flags = 0;
  v->Property = 0;
  v->SetFileHead(format, speed, frames, w, h);
  // The file has no separate height, so h serves for both depth and height: a 32 x 48 frame gives
  // (32, 48, 48).
  v->SizeXYZ = VECTOR3(float(w), float(h), float(h));
  v->NoFrame[ANI_STAND] = 1;
  v->AnimFrameCount[ANI_STAND] = 1;
  v->Load(r);
  return v;
}

VID* SCENE_WORLD::LoadType(const std::string& file, int number, std::string& error) {
  VID* v = LoadVidFile(file, number, error);
  // On a null result the map is left as it was and error holds the reason.
  if (v) map_->SetVid(number, v);
  return v;
}

SPRITE* SCENE_WORLD::Put(VID* vid, float x, float y, float z, int direction) {
  return map_->CreateSprite(vid, VECTOR3(x, y, z), DIRECTION(direction), nullptr);
}

bool MAP_SCENE::Build(const std::string& vidFolder, std::string& error) {
  const std::string rock = vidFolder + "/rock.vid", banner = vidFolder + "/banner.vid",
                    lamp = vidFolder + "/lamp.vid";
  // The surface types: the number, the file, the class, the blend, the
  // shape, what is set before the layer is chosen.
  auto surface = [&](int number, const std::string& file, int spriteClass, int fx, int mesh, uint32_t property,
                     GAMMA gamma) -> VID_SURFACE* {
    // The cast is null both when loading failed and when the file holds another class. An error
    // still empty tells the second case, which then gets its own message.
    auto* v = dynamic_cast<VID_SURFACE*>(LoadType(file, number, error));
    if (!v) {
      if (error.empty()) error = file + " is not a surface type";
      return nullptr;
    }
    v->SpriteClass = spriteClass;
    v->FxMode = fx;
    v->MeshMode = mesh;
    v->Property = property;
    v->Gamma = gamma;
    v->ChooseLayer();
    v->ResetMapData();
    return v;
  };
  VID_SURFACE* ground = surface(1, banner, B_BUILDED_TERRAIN, 0, 1, 0, GAMMA(-120, -40, -150));
  VID_SURFACE* boulder = surface(2, rock, B_SPRITE, 0, 0, P_Wind, GAMMA());
  VID_SURFACE* upright = surface(3, banner, B_SPRITE, 0, 0, P_Wind, GAMMA());
  VID_SURFACE* tent = surface(4, banner, B_SPRITE, 0, 2, 0, GAMMA(0, 30, 0, 0));
  VID_SURFACE* darkening = surface(5, banner, B_SPRITE, 1, 1, 0, GAMMA());
  VID_SURFACE* additive = surface(6, banner, B_SPRITE, 2, 0, 0, GAMMA(-100, -100, -100));
  VID_SURFACE* cursor = surface(7, banner, B_SPRITE, 0, 0, P_AlwaysTop, GAMMA(0, 60, 60, 60));
  // Checked before any sprite is placed, so Put never receives a null type.
  if (!ground || !boulder || !upright || !tent || !darkening || !additive || !cursor) return false;
  // Set after ChooseLayer, which would otherwise decide the layer, and before the cursor sprite is
  // created.
  cursor->Layer = kCursorLayer;

  // Two lamps; the second one's light is kept off what its casters shade.
  auto lampType = [&](int number, uint32_t property) -> VID_LIGHT* {
    auto* v = dynamic_cast<VID_LIGHT*>(LoadType(lamp, number, error));
    if (!v) {
      if (error.empty()) error = lamp + " is not a light type";
      return nullptr;
    }
    // Replaces the size taken from the lamp's frame.
    v->SizeXYZ = VECTOR3(160.0f, 160.0f, 20.0f);
    v->Property = property;
    v->ChooseLayer();
    v->ResetMapData();
    return v;
  };
  VID_LIGHT* light = lampType(8, 0);
  VID_LIGHT* shading = lampType(9, P_Wind);
  if (!light || !shading) return false;

  // Positions are tile centres: the first is (16, 24), the last (336, 264), so the tiles meet
  // without gaps.
  for (int row = 0; row < kGroundRows; ++row)
    for (int column = 0; column < kGroundColumns; ++column)
      Put(ground, 16.0f + 32.0f * float(column), 24.0f + 48.0f * float(row), 0.0f);
  Put(boulder, 90, 150, 0);
  Put(upright, 200, 140, 0);
  Put(tent, 270, 200, 0);
  Put(darkening, 60, 205, 0);
  Put(additive, 160, 215, 0);
  Put(light, 240, 160, 10);
  Put(shading, 140, 110, 10);
  cursor_ = Put(cursor, 290, 50, 0);
  // The destructor puts the former cursor back.
  MouseCursorSprite = cursor_;
  return cursor_ != nullptr;
}
