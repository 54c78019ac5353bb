#include "engine/map/map.h"

#include <algorithm>

#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

RUNNING_MAP GlobalMap;
MAP_WORLD MapWorld;

namespace {

// The corner that asks SetViewport for the default look-ahead rectangle.
constexpr float kDefaultCorner = -1000.0f;
// The screen the look-ahead rectangle's default is centred for.
const VECTOR2 kBaseScreen(640.0f, 480.0f);

// The layers below the map reach it through their interfaces from the
// program's start.
[[maybe_unused]] const bool kInterfacesInstalled = [] {
  InstallMapInterfaces();
  return true;
}();

void ResetMapEvents() {
  for (int i = 0; i < kMapEvents; ++i) MapEventFunctions[i] = kNoMapEvent + i;
}

}  // namespace

MAP::MAP() {
  script_.SetHost(&scriptHost_);
  ResetMapEvents();
  SetSize(size_);
  SetViewport(VIEW_EDGE_SCROLL, VECTOR2(kDefaultCorner, kDefaultCorner), VECTOR2());
}

MAP::~MAP() {
  if (ownsProgram_) Shutdown();
  // The menu is empty by now: the release of the map emptied it, and a menu
  // frame leaves it when it is deleted.
  DeleteAllVids();
  // The empty type outlives every map: it must not keep a weapon of this one.
  if (!weapons_.empty() && EmptyVid.Weapon >= weapons_.data() && EmptyVid.Weapon < weapons_.data() + weapons_.size())
    EmptyVid.Weapon = nullptr;
}

bool MAP::SetVid(int number, VID* vid) {
  if (number < 0 || number >= MAX_VID) {
    delete vid;
    return false;
  }
  delete vids_[number];
  vids_[number] = vid;
  if (vid) vidCount_ = std::max(vidCount_, number + 1);
  return true;
}

void MAP::DeleteAllVids() {
  for (VID*& v : vids_) {
    delete v;
    v = nullptr;
  }
  vidCount_ = 0;
}

bool MAP::CreateFastLoad() {
  std::vector<VID*> types;
  for (VID* v : vids_)
    if (v) types.push_back(v);
  return WriteFastLoadPair(types);
}

WEAPON* MAP::GetWeapon(int n) {
  if (n < 0 || n >= int(weapons_.size())) return nullptr;
  return &weapons_[n];
}

void MAP::SetSize(const VECTOR2& size) {
  size_ = size;
  SetBounds(VECTOR2(0.0f, 0.0f), size);
  CreateGridZ();
}

void MAP::RequestLoad(const STRING& name) {
  requestedMap_ = name;
  SetFlag(MAP_LOAD_REQUESTED, true);
}

void MAP::SetViewport(int mode, const VECTOR2& first, const VECTOR2& second) {
  viewMode_ = mode;
  if (first.x == kDefaultCorner && first.y == kDefaultCorner) {
    // Centred on the screen centre whatever the screen's size.
    const VECTOR2 screen = GlobalGraph ? GlobalGraph->GetScreenSize() : kBaseScreen;
    lookAhead_[0] = screen - kBaseScreen;
    lookAhead_[1] = kBaseScreen;
    return;
  }
  lookAhead_[0] = first;
  lookAhead_[1] = second;
}

void MAP::SetBounds(const VECTOR2& first, const VECTOR2& second) {
  bounds_[0] = first.x;
  bounds_[1] = second.x;
  bounds_[2] = first.y;
  bounds_[3] = second.y;
}

STRING MAP::GetLocalPlayerUnits() {
  PLAYER* player = GetCurrentPlayer();
  return player ? player->GetUnitsText() : STRING();
}

// ---- What the sprite world asks of the map ----

int MAP::GetScriptActionVar(int n) { return script_.GetVariableActionInt(n); }

void MAP::SetScriptActionVar(int n, int value) { script_.SetVariableActionInt(n, value); }

void MAP::OnSpriteDelete(SPRITE* sprite) {
  if (MapWorld.TipsForget) MapWorld.TipsForget(sprite);
  if (MapWorld.PlayerForget)
    for (int side = 0; side < 8; ++side) MapWorld.PlayerForget(GetPlayer(side), sprite);
  if (MapWorld.GroupsForget) MapWorld.GroupsForget(sprite);
}

// Every sprite's deletion, held or not: the script's values that hold it
// become the integer 0.
void MAP::OnSpriteIdReleased(int32_t id) {
  ScriptSprites().Gone(id);
  script_.ForgetSprite(id);
}

// ---- The release of a map ----

void MAP::LogLiveVids() const {
  if (!ErrorLog) return;
  for (int n = 0; n < vidCount_; ++n) {
    const VID* v = vids_[size_t(n)];
    if (!v) continue;
    bool live = false;
    for (int side = 0; side < 8; ++side) live = live || v->SpriteCount[side] != 0;
    if (!live) continue;
    ErrorLog->Log("    NoVid[%3i]=%i %i %i %i %s Layer=%i %s VidType=%x", n, v->SpriteCount[0], v->SpriteCount[1],
                  v->SpriteCount[2], v->SpriteCount[3], static_cast<const char*>(v->Name), v->Layer,
                  static_cast<const char*>(v->FileName), unsigned(v->SpriteClass));
  }
}

void MAP::ReleaseMenu() {
  MENU* menu = GetMenu();
  if (!menu || menu->Count() == 0) return;
  if (SPRITE* first = (*menu)[0]) first->Error(10, "Menu sprite exist after delete", 0);
  menu->DeleteSprites();
}

void MAP::DeleteAll() {
  LogLiveVids();
  spriteIds_.Clear();

  speed_ = 1.0f;
  fps_ = 0;
  frameCounter_ = 0;
  SetFlag(MAP_DEMO_SYNC_LOST, false);
  scrollVelocity_ = VECTOR2(0.0f, 0.0f);

  if (GlobalGraph) {
    GlobalGraph->StopMovie();
    GlobalGraph->SetWind(25, DIRECTION(200));
    GlobalGraph->SetEnvironment(-1);
    GlobalGraph->SetEffect(GRAPH::EFF_GAMMA, 0, 0, 0);
  }

  if (TestFlag(MAP_DEMO_PLAY)) {
    if (MapWorld.LoadCursors) MapWorld.LoadCursors();
    demo_.Close();
  }
  if (TestFlag(MAP_DEMO_RECORD)) {
    const int32_t endMark = -1;
    demo_.Write(&endMark, sizeof endMark);
    demo_.EndElement();
    demo_.Close();
  }
  SetFlag(MAP_DEMO_PLAY | MAP_DEMO_RECORD, false);

  SetViewport(VIEW_EDGE_SCROLL, VECTOR2(kDefaultCorner, kDefaultCorner), VECTOR2());

  if (ErrorLog) ErrorLog->Log("Player release");
  if (MapWorld.PlayerReset)
    for (int side = 0; side < 8; ++side) MapWorld.PlayerReset(GetPlayer(side));

  if (ErrorLog) ErrorLog->Log("Sprite release");
  if (GlobalSpriteCollector) GlobalSpriteCollector->DeleteAll();

  if (MapWorld.GroupsRemain && MapWorld.GroupsRemain()) Error(10, "Incorrect delete groups in DeleteAll()", 0);

  if (ErrorLog) ErrorLog->Log("Menu   release");
  ReleaseMenu();

  // Unsigned, as the frame counters are: a clock that has not moved since
  // the load gives 0.
  const uint32_t elapsed = uint32_t(GameClock) - uint32_t(startClock_);
  const uint32_t average = elapsed ? uint32_t(drawnFrames_) * 1000u / elapsed : 0u;
  if (ErrorLog) ErrorLog->Log("Average fps=%i", int(average));

  if (ErrorLog) ErrorLog->Log("Script release");
  script_.Clear();
  drawnFrames_ = 0;

  ReleaseMapVids();
  for (int n = 0; n < vidCount_; ++n)
    if (vids_[size_t(n)]) vids_[size_t(n)]->ResetMapData();

  ResetMapEvents();
  std::fill(std::begin(teams_), std::end(teams_), 0);

  int empty = 0;
  for (int side = 0; side < 8; ++side) empty += EmptyVid.SpriteCount[side];
  if (ErrorLog) ErrorLog->Log("No EmptyVid=%i", empty);
}

void MAP::Error(unsigned kind, const char* text, int number) const {
  if (ErrorLog) ErrorLog->Error("MAP", kind, text, number);
}
