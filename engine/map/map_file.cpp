// Map files: MAP::Load replaces the running map by the one in a ".map" file
// (or plays back a demo file), MAP::Save writes the running map.
//
// A map is a resource file of type "MAP " whose chunks come in this order:
//   "WEAP", "OBJ "  copies of the sprite types stored in the map (optional)
//   "GRPH"          the renderer's environment state
//   "HEAD"          size x, y, origin x, y (f32; int32 up to version 9),
//                   clock (uint32), version (int32)
//   "GRID"          layer 0 of the height grid, int16 per cell (only when
//                   some cell is not 0)
//   "SPR "          one element: the sprite records, then the int32 -1
//   "SPRD"          per sprite: its id and its own data; then an element
//                   holding only -1
//   "PLAY"          the eight players' unit ids
//   "GROU"          the group ring
// The loader finds each chunk by searching forward from the last one read;
// only a missing "GRID" sends the search for "SPR " back to the start. Files
// without "GRPH" are of the oldest layout (see LoadOldest).
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/element_stream.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/large_allocator.h"
#include "engine/foundation/random.h"
#include "engine/foundation/resource.h"
#include "engine/map/demo.h"
#include "engine/map/map.h"
#include "engine/map/map_chunks.h"
#include "engine/map/sprite_record.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/render/texture.h"
#include "engine/script/script.h"
#include "engine/world/action_arg.h"
#include "engine/world/cadr_data.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/positioned_write.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

const char* const MapEventNames[kMapEventNames + 1] = {
    "main",         "TrainNotAmmo",  "TrainNotPower",     "TrainDamage",           "TrainCreated",
    "TrainSplit",   "TrainDestroy",  "TrainDestroyPower", "TrainArrive",           "???TrainNotArrive",
    "TrainAttacked", "DepoDestroy",  "DepoBirth",         "DepoAttacked",          "DepoFree",
    "BuildingCapture", "MasterDestroy", "???",            "???SuperWeaponWounded", "MineBlast",
    "MineRemove",   "EnemyLinked",   "TrainClash",        "UnitCreated",           "UnitDestroy",
    ""};

namespace {

using namespace map_chunks;

// Versions: integer size, origin and positions up to 9.
constexpr int kLastIntegerVersion = 9;
// The largest map side a file may give, in map units: 4,096 height-grid
// cells and 128 index cells along it.
constexpr float kMaxMapSize = 32768.0f;
// Every load starts the game clock here, the previous frame's clock at 1.
constexpr int32_t kLoadClock = 10;
constexpr int32_t kLoadPreviousClock = 1;
// The seed of a network game, the same on every machine.
constexpr uint32_t kNetworkSeed = 14364543;
// The loading screen needs this many built-terrain sprites and screen
// effect 3 running with at least this progress when the load began.
constexpr int kLoadingScreenSprites = 31;
constexpr int kLoadingScreenProgress = 1;
constexpr uint32_t kLoadingScreenHoldMs = 300;
constexpr int kLoadingFadeMs = 500;
// What a sprite's data take in a file, about: the first guess of a save's
// buffer, which grows when the sprites hold more.
constexpr int kExpectedDataSize = 96;
// The actions that carry a sprite's own data through a stream.
constexpr int kActSaveData = 80;
constexpr int kActLoadData = 81;
constexpr int kActLoadOldData = 200;

// The four characters of a tag as text, for reports.
std::string TagText(uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((tag >> (8 * i)) & 0xFF);
  return s;
}

void ShowLoadText(const char* text) {
  if (GameConstants.debugMode && GlobalGraph) GlobalGraph->ShowLoadText(text);
}

float BitsAsInt(float f) {
  int32_t i = 0;
  std::memcpy(&i, &f, sizeof(i));
  return float(i);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The script file of a map: its name up to the last "." with ".lgc" when
// that exists, else ".lgd" when that does, else ".lgc".
STRING ScriptFileOf(const STRING& mapName) {
  std::string base = mapName.c_str();
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  if (!plat::FileExists(base + ".lgc") && plat::FileExists(base + ".lgd")) return STRING((base + ".lgd").c_str());
  return STRING((base + ".lgc").c_str());
}

// The "HEAD" element.
struct MAP_HEAD {
  VECTOR2 size;
  VECTOR2 origin;
  uint32_t clock = 0;
  int32_t version = 0;
};

// Reads the header at the file's position: in the current layouts size and
// origin as f32 (int32 up to version 9); in the oldest, size as two int32 and
// origin as two int16. A header that ends early or gives a size outside
// 1..kMaxMapSize (which would make a grid and an index of any size) is
// reported and refused.
bool ReadMapHead(const MAP& map, RESOURCE& file, bool oldest, MAP_HEAD& head) {
  ELEMENT_STREAM res(file);
  bool ok = false;
  if (oldest) {
    int32_t sx = 0, sy = 0;
    int16_t ox = 0, oy = 0;
    ok = res.ReadInt32(sx) && res.ReadInt32(sy) && res.ReadInt16(ox) && res.ReadInt16(oy) &&
         res.ReadUInt32(head.clock) && res.ReadInt32(head.version);
    head.size = VECTOR2(float(sx), float(sy));
    head.origin = VECTOR2(float(ox), float(oy));
  } else {
    ok = res.ReadFloat(head.size.x) && res.ReadFloat(head.size.y) && res.ReadFloat(head.origin.x) &&
         res.ReadFloat(head.origin.y) && res.ReadUInt32(head.clock) && res.ReadInt32(head.version);
    if (head.version <= kLastIntegerVersion) {
      head.size = VECTOR2(BitsAsInt(head.size.x), BitsAsInt(head.size.y));
      head.origin = VECTOR2(BitsAsInt(head.origin.x), BitsAsInt(head.origin.y));
    }
  }
  if (!ok) {
    map.Error(ERR_LOAD, "HEAD", file.GetElementSize());
    return false;
  }
  for (float side : {head.size.x, head.size.y})
    if (!(side >= 1.0f && side <= kMaxMapSize)) {
      map.Error(ERR_INVALID, "map size", TruncToInt(side));
      return false;
    }
  return true;
}

// One load of a map file. The reader keeps the file, the layout and where
// the chunk search stands; the map only receives what is read.
class MAP_FILE_READER {
 public:
  MAP_FILE_READER(MAP& map, RESOURCE& res, const STRING& name) : map_(map), res_(res), name_(name) {}

  // Reads the file into the map; false when a chunk was missing (what was
  // read so far stays). The progress of screen effect 3 when the load began
  // decides on the loading screen.
  bool Read(uint32_t seed, int32_t oldClock, int dipProgress);
  bool IsLoadingScreen() const { return loadingScreen_; }

 private:
  bool Find(uint32_t tag);
  bool ReadHead(uint32_t seed, int32_t oldClock);
  bool ReadOldestHead(uint32_t seed, int32_t oldClock);
  void SetClock(uint32_t stored, bool keepStored, uint32_t seed, int32_t oldClock);
  void NewIndex(const VECTOR2& size, const VECTOR2& origin);
  void LogHead(const MAP_HEAD& head) const;
  void ReadGrid();
  bool ReadSprites(bool oldest);
  bool ReadSpriteData(int code);
  bool ReadPlayersAndGroups();
  void StartLoadingScreen(int dipProgress);

  MAP& map_;
  RESOURCE& res_;
  STRING name_;
  int version_ = 0;
  int builtTerrain_ = 0;
  bool loadingScreen_ = false;
  // The next search starts from the first chunk.
  bool fromStart_ = false;
};

bool MAP_FILE_READER::Find(uint32_t tag) {
  const int found = fromStart_ ? res_.FindFirst(tag) : res_.FindNext(tag);
  fromStart_ = false;
  if (found == RES_FOUND) return true;
  map_.Error(ERR_SECTION, TagText(tag).c_str(), 0);
  return false;
}

// The previous frame's clock for a clock a load starts with: as far behind it
// as 1 is behind 10, with the clock's 32-bit wrap.
int32_t PreviousClockOf(int32_t clock) { return int32_t(uint32_t(clock) - uint32_t(kLoadClock - kLoadPreviousClock)); }

void MAP_FILE_READER::SetClock(uint32_t stored, bool keepStored, uint32_t seed, int32_t oldClock) {
  GameClock = keepStored ? int32_t(stored) : kLoadClock;
  PreviousGameClock = keepStored ? PreviousClockOf(GameClock) : kLoadPreviousClock;
  RESOURCE& demo = map_.GetDemo();
  if (map_.IsDemoPlaying()) {
    int32_t clock = 0;
    if (ReadDemoClock(demo, clock)) {
      GameClock = clock;
      PreviousGameClock = PreviousClockOf(clock);
    }
    map_.GetInput().Reset();
  }
  if (GlobalGraph) GlobalGraph->ShiftEffectTimes(uint32_t(oldClock), uint32_t(GameClock));
  if (demo.IsOpen() && !map_.IsDemoPlaying()) map_.BeginDemoRecording(name_, seed);
  map_.SetStartClock(GameClock);
}

void MAP_FILE_READER::NewIndex(const VECTOR2& size, const VECTOR2& origin) {
  ShowLoadText("Create new hash table");
  map_.NewSpriteIndex(size);
  map_.SetSize(size);
  map_.SetBounds(VECTOR2(0.0f, 0.0f), size);
  const VECTOR2 screen = GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2();
  map_.LookAt(origin + screen * 0.5f, 0);
}

bool MAP_FILE_READER::ReadHead(uint32_t seed, int32_t oldClock) {
  ShowLoadText("Load graph parameters");
  if (GlobalGraph) {
    ELEMENT_STREAM state(res_);
    GlobalGraph->Load(state);
  }
  if (!Find(kTagHead)) return false;
  MAP_HEAD head;
  if (!ReadMapHead(map_, res_, false, head)) return false;
  version_ = head.version;
  SetClock(head.clock, false, seed, oldClock);
  LogHead(head);
  NewIndex(head.size, head.origin);
  return true;
}

bool MAP_FILE_READER::ReadOldestHead(uint32_t seed, int32_t oldClock) {
  if (!Find(kTagHead)) return false;
  MAP_HEAD head;
  if (!ReadMapHead(map_, res_, true, head)) return false;
  ELEMENT_STREAM state(res_);
  if (GlobalGraph) GlobalGraph->LoadOldState(state);
  version_ = head.version;
  SetClock(head.clock, true, seed, oldClock);
  LogHead(head);
  NewIndex(head.size, head.origin);
  return true;
}

void MAP_FILE_READER::LogHead(const MAP_HEAD& head) const {
  if (ErrorLog)
    ErrorLog->Log("CurrentTime   =%-15u   SizeXY = %i, %i Map version   =%-8i NoNetworkPlayer=%i", head.clock,
                  TruncToInt(head.size.x), TruncToInt(head.size.y), head.version, map_.IsNetworkGame());
}

void MAP_FILE_READER::ReadGrid() {
  ShowLoadText("Load gridZ");
  map_.CreateGridZ();
  if (res_.FindNext(kTagGrid) != RES_FOUND) {
    // Without a grid the following searches start again from the top.
    fromStart_ = true;
    return;
  }
  HEIGHT_GRID& grid = map_.GetHeightGrid();
  const int64_t cells = int64_t(grid.GetWidth()) * grid.GetHeight();
  // The element must hold exactly the grid: anything else is refused before
  // a byte of it is read.
  if (res_.GetElementSize() != cells * 2) {
    map_.Error(ERR_INVALID, "grid", res_.GetElementSize());
    return;
  }
  ELEMENT_STREAM ground(res_);
  if (!grid.ReadGround(ground)) {
    map_.Error(ERR_INVALID, "grid", res_.GetElementSize());
    return;
  }
  if (ErrorLog) ErrorLog->Log("Load GridZ from map");
}

bool MAP_FILE_READER::ReadSprites(bool oldest) {
  if (GlobalGraph) GlobalGraph->SetDefaultStates();
  if (!Find(kTagSpr)) return false;
  // The element holds the records one after the other: the ids of that many
  // sprites get their room at once, not by doubling the tables as they come.
  const int recordCount = res_.GetElementSize() / SpriteRecordBytes(oldest, version_);
  ReserveSpriteIds(recordCount);
  map_.GetSpriteIdTable().Reserve(recordCount);
  ShowLoadText("Load hardware terrain");
  int previousLayer = 0;
  ELEMENT_STREAM records(res_);
  for (;;) {
    bool end = false;
    SPRITE* s = oldest ? map_.LoadSpriteOld(records, &end) : map_.LoadSprite(records, version_, &end);
    if (end) break;
    if (!s) continue;
    if (s->IsClass(B_BUILDED_TERRAIN)) ++builtTerrain_;
    const int layer = s->GetVid()->Layer;
    if (layer != previousLayer) ShowLoadText(layer ? "Load sprites" : "Load hardware terrain");
    previousLayer = layer;
  }
  if (IsLaterEdition() && ErrorLog)
    ErrorLog->Log("Memory: vertex buffers %lld, index buffers %lld, textures %lld",
                  static_cast<long long>(MeshVertexBytes), static_cast<long long>(MeshIndexBytes),
                  static_cast<long long>(TEXTURE::GetTotalBytes()));
  map_.RailLoadStep(MAP::RAIL_LOAD_BUILD_GRID, {});
  return true;
}

bool MAP_FILE_READER::ReadSpriteData(int code) {
  ShowLoadText("Load data for sprite");
  if (!Find(kTagSprd)) return false;
  for (;;) {
    ELEMENT_STREAM element(res_);
    bool end = false;
    int32_t savedId = 0;
    SPRITE* s = map_.LoadSpriteRef(element, &end, &savedId);
    if (end) break;
    LoadProgress(kLoadProgressStep);
    if (s) {
      ACTION_ARG stream(&element);
      s->Action(code, stream.Handle(), version_, 0);
    } else {
      // Data of a sprite the file made none of are skipped whole.
      map_.Error(ERR_LOAD, "sprite data of no sprite", savedId);
      map_.ReportLoadRepair(nullptr, "the data of sprite id " + std::to_string(savedId) +
                                         ", which names no sprite of the map, are skipped");
    }
    if (res_.NextElement(kTagSprd) != RES_FOUND) break;
  }
  return true;
}

bool MAP_FILE_READER::ReadPlayersAndGroups() {
  ShowLoadText("Load players info");
  if (!Find(kTagPlay)) return false;
  ELEMENT_STREAM players(res_);
  for (int side = 0; side < 8; ++side)
    if (!map_.GetPlayer(side)->Load(players)) break;
  ShowLoadText("Load groups info");
  if (!Find(kTagGrou)) return false;
  ELEMENT_STREAM groups(res_);
  map_.GetGroups().LoadAll(groups);
  return true;
}

void MAP_FILE_READER::StartLoadingScreen(int dipProgress) {
  loadingScreen_ = builtTerrain_ >= kLoadingScreenSprites && dipProgress >= kLoadingScreenProgress;
  if (!loadingScreen_) {
    LoadingText = STRING();
    return;
  }
  LoadingText = map_.GetGameText("strings", "Loading", "LOADING...");
  if (!LoadingVid) LoadingVid = map_.GetVid(0);
  LoadProgress(kLoadProgressBegin);
}

bool MAP_FILE_READER::Read(uint32_t seed, int32_t oldClock, int dipProgress) {
  ShowLoadText("Load extra vid");
  if (res_.FindFirst(kTagGrph) != RES_FOUND) {
    // The oldest layout: its header is searched from the top.
    fromStart_ = true;
    if (!ReadOldestHead(seed, oldClock)) return false;
    ReadGrid();
    return ReadSprites(true) && ReadSpriteData(kActLoadOldData);
  }
  if (!ReadHead(seed, oldClock)) return false;
  ReadGrid();
  if (!ReadSprites(false)) return false;
  StartLoadingScreen(dipProgress);
  return ReadSpriteData(kActLoadData) && ReadPlayersAndGroups();
}

}  // namespace

bool OpenMapFile(const MAP& map, RESOURCE& res, const STRING& name, MAP_FILE_LAYOUT* layout) {
  if (res.OpenRead(name, kMapType) != 0) return false;
  const bool oldest = res.FindFirst(kTagGrph) != RES_FOUND;
  MAP_HEAD head;
  if (res.FindFirst(kTagHead) != RES_FOUND) {
    map.Error(ERR_SECTION, "HEAD", 0);
  } else if (ReadMapHead(map, res, oldest, head)) {
    if (layout) *layout = MAP_FILE_LAYOUT{oldest, head.version, head.size, head.origin};
    return true;
  }
  res.Close();
  return false;
}

// ---- Binding the script's functions -------------------------------------------

int MAP::BindEventFunction(SCRIPT& script, int entry) {
  const STRING name = script.GetName(entry);
  const char* n = name.c_str();
  const int length = name.Length();
  for (int slot = 0; MapEventNames[slot][0]; ++slot)
    if (std::strcmp(n, MapEventNames[slot]) == 0) MapEventFunctions[slot] = entry;
  if (length < 4 || !IsDigit(n[1]) || !IsDigit(n[2]) || !IsDigit(n[3])) return -1;
  int number = 0, at = 1;
  // A number of more digits than an int holds names no type: it is kept
  // below the table's size so that it is reported as not loaded.
  for (; at < length && IsDigit(n[at]); ++at) number = number < MAX_VID ? number * 10 + (n[at] - '0') : number;
  if (n[at] != '_') {
    Error(ERR_MISSING, "'_' and n_animation in event function", 0);
    return -1;
  }
  const char* word = n + at + 1;
  int slot = -1, parameters = 1;
  if (std::strncmp(word, "DAMAGE", 6) == 0) {
    slot = SCRIPT_DAMAGE, parameters = 3;
  } else if (std::strncmp(word, "DESTROY", 7) == 0) {
    slot = SCRIPT_DESTROY;
  } else if (std::strncmp(word, "COLLISION", 9) == 0) {
    slot = SCRIPT_COLLISION, parameters = 2;
  } else if (std::strncmp(word, "DETECT", 6) == 0) {
    slot = SCRIPT_DETECT;
  } else if (IsDigit(word[0])) {
    slot = word[1] ? (word[0] - '0') * 10 + (word[1] - '0') : word[0] - '0';
  } else {
    Error(ERR_MISSING, "n_animation in event function", 0);
    return -1;
  }
  const int count = script.NameData(entry).count;
  const bool twoAllowed = slot == ANI_HIT || slot == ANI_BIRTH;
  if (count != parameters && !(twoAllowed && parameters == 1 && count == 2)) {
    Error(ERR_INVALID, (STRING("no parameters in functions '") + name + "'").c_str(), count);
    return -1;
  }
  if (!IsVidLoaded(number)) {
    Error(ERR_INVALID, (STRING("n_vid in functions '") + name + "'").c_str(), number);
    return -1;
  }
  if (slot < 0 || slot >= SCRIPT_SLOTS) {
    Error(ERR_INVALID, (STRING("n_animation in functions '") + name + "'").c_str(), slot);
    return -1;
  }
  GetVid(number)->ScriptFunction[slot] = entry;
  return slot;
}

void MAP::BindScriptFunctions(SCRIPT& script) {
  for (int i = 0; i < script.NameCount(); ++i)
    if (script.NameData(i).kind == SV_FUNCTION) BindEventFunction(script, i);
}

// ---- Load -----------------------------------------------------------------------

void MAP::Load(STRING name) {
  const int32_t oldClock = GameClock;
  const int effectProgress = GlobalGraph ? GlobalGraph->GetEffectProgress(GRAPH::EFF_DIP) : -1;
  // The floating-point precision: x86-64 computes floats in single precision
  // already, so there is nothing to set.
  if (name.IsEmpty()) return;
  SetLoading(true);
  LoadingVid = nullptr;
  // The repairs of this load are taken until its checks of the trains end.
  loadRepairs_.clear();
  loadRepairCount_ = 0;
  takingRepairs_ = true;
  struct STOP_TAKING {
    bool& taking;
    ~STOP_TAKING() { taking = false; }
  } stopTaking{takingRepairs_};

  // The file is opened and checked before the running map goes: a file that
  // is no map (or a demo naming none) leaves it as it was. A demo armed for
  // recording stays open through the release; one being recorded or played
  // is closed by it.
  const bool demoStays = demo_.IsOpen() && !TestFlag(MAP_DEMO_PLAY | MAP_DEMO_RECORD);
  STRING demoFile;
  if (!demoStays && IsDemoFile(name)) {
    RESOURCE probe;
    STRING mapName;
    if (OpenDemoPlayback(probe, name, mapName)) {
      demoFile = name;
      name = mapName;
    }
  }
  RESOURCE res;
  if (!OpenMapFile(*this, res, name)) {
    if (ErrorLog) ErrorLog->Box("!!!ERROR!!!LOAD: Invalid map file %s", name.c_str());
    SetLoading(false);
    return;
  }

  ShowLoadText("Release previous map");
  DeleteAll();
  // Groups that lost no member to the release (the empty ones) go with it.
  groups_.DeleteRing();
  const bool playing = !demoFile.IsEmpty() && OpenDemoPlayback(demo_, demoFile, demoMapName_);
  SetFlag(MAP_DEMO_PLAY, playing);
  if (MapWorld.ReleaseCursors) MapWorld.ReleaseCursors();
  SetMapFileName(name);

  uint32_t seed = 0;
  if (!(playing && ReadDemoSeed(demo_, seed))) seed = IsNetworkGame() ? kNetworkSeed : plat::TimeGetTime();
  SeedCrtRandom(seed);

  MAP_FILE_READER reader(*this, res, name);
  const bool whole = reader.Read(seed, oldClock, effectProgress);
  SetLoading(false);
  res.Close();
  GetSpriteIdTable().Clear();
  if (!whole) return;
  const bool loadingScreen = reader.IsLoadingScreen();
  if (ErrorLog) ErrorLog->Log("Vid    release %i %i", int(TEXTURE::GetTotalBytes()), int(FrameTextureBytes));
  if (GlobalSound) GlobalSound->UpdateMusic();

  if (!IsLaterEdition()) {
    ShowLoadText("Load script file");
    GetScript().Load(ScriptFileOf(name));
    if (GlobalSound) GlobalSound->UpdateMusic();
    ShowLoadText("Connect script function with VID");
    BindScriptFunctions(GetScript());
  }

  LastTick = plat::TimeGetTime();
  for (int side = 0; side < 8; ++side) GetPlayer(side)->OnMapLoaded();

  ShowLoadText("Run scripts for create sprites");
  if (GlobalSpriteCollector) {
    DEFERRED_DELETION deferred;
    int cursor = 0;
    if (!IsEditor())
      for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s; s = GlobalSpriteCollector->NextFlagged(&cursor))
        if (!s->IsDead() && s->GetVid()->ScriptFunction[ANI_BIRTH] >= 0)
          CallScriptEvent(s->GetVid()->ScriptFunction[ANI_BIRTH], s, 0, 0);
    // Every car checks its links, also one of a type that does not act: a
    // ring left in its train would never let a walk along it end.
    std::vector<SPRITE*> cars;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (!s->IsDead() && s->IsClass(B_ENGINE)) cars.push_back(s);
    RailLoadStep(MAP::RAIL_LOAD_CHECK_LINKS, cars);
  }

  if (MouseCursorSprite) {
    const VECTOR2 at = ScreenToMapSimple(GetInput().GetMousePos());
    MouseCursorSprite->SetCoor(VECTOR3(at.x, at.y, MouseCursorSprite->GetZ()));
  }
  ShowLoadText("");

  if (loadingScreen) {
    EndLoadingScreen(kLoadingScreenHoldMs);
    if (GlobalGraph) GlobalGraph->SetEffect(GRAPH::EFF_FADE_IN, 0, 0, kLoadingFadeMs);
  }
}

void MAP::ReportLoadRepair(const SPRITE* sprite, const std::string& what) {
  if (!takingRepairs_) return;
  ++loadRepairCount_;
  if (loadRepairs_.size() >= kMaxLoadRepairs) return;
  std::string line;
  if (sprite) {
    const VID* type = sprite->GetVid();
    char where[80];
    std::snprintf(where, sizeof where, " (type %d) at %d, %d: ", type->Number, TruncToInt(sprite->GetX()),
                  TruncToInt(sprite->GetY()));
    line = std::string(type->Name.c_str()) + where;
  }
  loadRepairs_.push_back(line + what);
}

// ---- Save -----------------------------------------------------------------------

namespace {

// While a map is written: its menu's items, which it writes no record of,
// found without a walk of the menu for each sprite (a script may make a
// hundred thousand items).
const std::unordered_set<const SPRITE*>* menuBeingSaved = nullptr;

class MenuBeingSaved {
 public:
  explicit MenuBeingSaved(MENU* menu) {
    if (menu)
      for (int i = 0; i < menu->Count(); ++i) items_.insert((*menu)[i]);
    menuBeingSaved = &items_;
  }
  ~MenuBeingSaved() { menuBeingSaved = nullptr; }
  MenuBeingSaved(const MenuBeingSaved&) = delete;
  MenuBeingSaved& operator=(const MenuBeingSaved&) = delete;
  bool Holds(const SPRITE* s) const { return items_.count(s) != 0; }

 private:
  std::unordered_set<const SPRITE*> items_;
};

}  // namespace

bool MAP::WritesRecordOf(const SPRITE* sprite) {
  if (!sprite || sprite->IsDead() || (sprite->flags & SF_HIDDEN) || sprite->IsLinked()) return false;
  if (menuBeingSaved) return menuBeingSaved->count(sprite) == 0;
  return GetMenu()->Find(const_cast<SPRITE*>(sprite)) < 0;
}

namespace {

// Whether two names are one file: their real paths agree (or, for files that
// do not exist, the paths the names resolve to).
bool IsSameFile(const STRING& a, const STRING& b) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  auto canonical = [](const STRING& n) {
    std::string path = plat::ResolvePath(n.c_str());
    if (char* real = realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
    return path;
  };
  return canonical(a) == canonical(b);
}

bool AnyStoredVid(const MAP& map) {
  for (int n = 0; n < map.GetVidCount(); ++n)
    if (map.IsVidLoaded(n) && map.GetVid(n)->IsStoredInMap()) return true;
  return false;
}

template <typename T>
using SAVE_ARRAY = std::vector<T, LARGE_ALLOCATOR<T>>;

// The positions of the sprites in the order of the pages they lie in, into
// `order`: a stable radix sort of their addresses' pages, each packed with
// its position into one word (the page number's lowest bits dropped where
// both would not fit), a digit of 11 bits at a time, skipping the digits all
// share, so that sorting costs a few sequential passes (in `from` and `to`,
// the caller's kept arrays). Within a page the walk's order stays: the page
// is read whole either way. Arrays of the size they had in the last save
// are neither made nor filled anew.
void MemoryOrder(const SAVE_ARRAY<SPRITE*>& sprites, SAVE_ARRAY<uint64_t>& from, SAVE_ARRAY<uint64_t>& to,
                 SAVE_ARRAY<uint32_t>& order) {
  const size_t n = sprites.size();
  from.resize(n);
  to.resize(n);
  order.resize(n);
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (const SPRITE* s : sprites) {
    low = std::min(low, reinterpret_cast<uintptr_t>(s));
    high = std::max(high, reinterpret_cast<uintptr_t>(s));
  }
  // Sprites in one page of 4 KiB keep the walk's order among them.
  constexpr int kAlignBits = 12;
  const uint64_t top = n ? uint64_t(high - low) >> kAlignBits : 0;
  const int positionBits = int(std::bit_width(uint64_t(n)));
  const int dropped = std::max(0, int(std::bit_width(top)) + positionBits - 64);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t key = (uint64_t(reinterpret_cast<uintptr_t>(sprites[i]) - low) >> kAlignBits) >> dropped;
    from[i] = key << positionBits | i;
  }
  constexpr int kDigitBits = 11;
  constexpr size_t kBuckets = size_t(1) << kDigitBits;
  std::vector<size_t> count(kBuckets);
  for (int shift = positionBits; shift < 64 && (top >> dropped >> (shift - positionBits)) != 0; shift += kDigitBits) {
    auto digit = [shift](uint64_t v) { return size_t(v >> shift) & (kBuckets - 1); };
    std::fill(count.begin(), count.end(), 0);
    for (const uint64_t v : from) ++count[digit(v)];
    if (count[digit(from[0])] == n) continue;
    size_t place = 0;
    for (size_t& c : count) place += std::exchange(c, place);
    for (const uint64_t v : from) to[count[digit(v)]++] = v;
    from.swap(to);
  }
  const uint64_t positionMask = (uint64_t(1) << positionBits) - 1;
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(from[i] & positionMask);
}

}  // namespace

// A save's buffers: the sprites' records, their data elements one after the
// other, and where each sprite's element lies.
struct MAP::SAVE_BUFFERS {
  struct PIECE {
    int32_t at = 0;
    int32_t size = -1;    // -1: not saved
    bool record = false;  // a hidden sprite has data but no record
  };
  FIELD_BUFFER records;
  FIELD_BUFFER scratch;
  // The sprites in the walk's order, their positions in memory order, and
  // the sort's two arrays.
  SAVE_ARRAY<SPRITE*> sprites;
  SAVE_ARRAY<uint32_t> order;
  SAVE_ARRAY<uint64_t> sortFrom, sortTo;
  SAVE_ARRAY<PIECE> pieces;
  // The data elements' runs in the order they go to the file.
  SAVE_ARRAY<iovec> runs;
};

void MAP::SAVE_BUFFERS_DELETE::operator()(SAVE_BUFFERS* buffers) const { delete buffers; }

bool MAP::WriteMapFile(RESOURCE& res) {
  const MenuBeingSaved menuItems(GetMenu());
  bool ok = true;
  auto begin = [&](uint32_t tag) { ok = res.BeginElement(tag) == 0 && ok; };
  auto end = [&]() { ok = res.EndElement() == 0 && ok; };

  if (AnyStoredVid(*this)) {
    RESOURCE old;
    if (old.OpenRead(mapFile_, kMapType) == 0) {
      ok = res.CopyChunks(old, kTagWeap) == 0 && ok;
      ok = res.CopyChunks(old, kTagObj) == 0 && ok;
    } else if (ErrorLog) {
      ErrorLog->Box("Can't open file '%s', needed for save map", mapFile_.c_str());
    }
  }

  begin(kTagGrph);
  if (GlobalGraph) {
    ok = GlobalGraph->Save(res) && ok;
  } else {
    // Without a renderer the neutral state keeps the layout whole.
    GAMMA neutral;
    ok = res.WriteUInt32(0) && neutral.Write(res) && res.WriteUInt32(0) && res.WriteFloat(0.0f) && ok;
  }
  end();

  begin(kTagHead);
  const VECTOR2 origin = *GetViewOrigin();
  ok = res.WriteFloat(GetSize().x) && res.WriteFloat(GetSize().y) && res.WriteFloat(origin.x) &&
       res.WriteFloat(origin.y) && res.WriteUInt32(uint32_t(GameClock)) &&
       res.WriteInt32(IsLaterEdition() ? kMapVersionLater : kMapVersion) && ok;
  end();

  const HEIGHT_GRID& grid = GetHeightGrid();
  if (grid.HasGround()) {
    begin(kTagGrid);
    ok = grid.WriteGround(res) && ok;
    end();
  }

  // The saved sprites' records go into the one element of "SPR " (its size
  // word, the records, the end mark) and their "SPRD" elements (each a size
  // word, the id, then what message 80 writes; the last holds only the end
  // mark) follow, both in the order of the index's second walk. The sprites
  // are visited once, in the order they lie in memory, so that each is read
  // once and the reads stream: a record goes to its sprite's place at once
  // (records are of one size), the data elements to a scratch buffer one
  // after the other. Then both go to the file from where they lie, the data
  // element by element in the walk's order.
  // The save's buffers are the last save's (kept for the next), unless
  // they were made for a far larger map than this one (the last save's
  // sprites, one piece each).
  if (!saveBuffers_) saveBuffers_.reset(new SAVE_BUFFERS);
  if (const SPRITE_COLLECTOR* index = GlobalSpriteCollector) index->AllSprites2(saveBuffers_->sprites);
  else saveBuffers_->sprites.clear();
  const size_t n = saveBuffers_->sprites.size();
  // More than one chunk can hold: the save fails (and says so) here rather
  // than running out of room on the way.
  if (int64_t(n) * (kSpriteRecordSize + kExpectedDataSize) > INT32_MAX / 2) return false;
  if (saveBuffers_->pieces.size() / 4 > n) {
    std::unique_ptr<SAVE_BUFFERS, SAVE_BUFFERS_DELETE> fitting(new SAVE_BUFFERS);
    fitting->sprites.assign(saveBuffers_->sprites.begin(), saveBuffers_->sprites.end());
    saveBuffers_ = std::move(fitting);
  }
  SAVE_BUFFERS& buffers = *saveBuffers_;
  const SAVE_ARRAY<SPRITE*>& sprites = buffers.sprites;
  SAVE_ARRAY<uint32_t>& order = buffers.order;
  MemoryOrder(sprites, buffers.sortFrom, buffers.sortTo, order);
  // Each sprite's data element in the scratch buffer and whether it has a
  // record.
  using PIECE = SAVE_BUFFERS::PIECE;
  SAVE_ARRAY<PIECE>& pieces = buffers.pieces;
  pieces.assign(n, PIECE{});
  FIELD_BUFFER& records = buffers.records;
  records.Clear();
  records.Reserve(int(4 + n * kSpriteRecordSize + 4));
  unsigned char* slots = records.Extend(int(4 + n * kSpriteRecordSize)) + 4;
  FIELD_BUFFER& scratch = buffers.scratch;
  scratch.Clear();
  scratch.Reserve(int(n * kExpectedDataSize));
  {
    ACTION_ARG stream(&scratch);
    // A sprite is saved unless it is linked to a parent or belongs to the
    // map's menu screen.
    MENU* menu = GetMenu();
    for (size_t k = 0; k < n; ++k) {
      // The record's place, which lies in the walk's order, is fetched
      // ahead, to be written.
      if (k + 16 < n) {
        const unsigned char* slot = slots + size_t(order[k + 16]) * kSpriteRecordSize;
        __builtin_prefetch(slot, 1);
        __builtin_prefetch(slot + kSpriteRecordSize - 1, 1);
      }
      const size_t i = order[k];
      SPRITE* s = sprites[i];
      if (s->IsLinked() || (menu && menuItems.Holds(s))) continue;
      PIECE& piece = pieces[i];
      piece.record = s->StoreRecord(slots + i * kSpriteRecordSize);
      piece.at = scratch.Size();
      scratch.Put32(0);
      scratch.Put32(uint32_t(s->GetId()));
      s->Action(kActSaveData, stream.Handle(), 0, 0);
      piece.size = scratch.Size() - piece.at;
      scratch.Patch32(piece.at, uint32_t(piece.size - 4));
    }
  }
  // The records close up over the sprites without one; the data elements
  // are listed in the walk's order, those lying one after the other in the
  // scratch buffer as one run.
  static const unsigned char kEndElement[8] = {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  SAVE_ARRAY<iovec>& runs = buffers.runs;
  runs.clear();
  runs.reserve(n + 1);
  size_t recordCount = 0;
  int elements = 0;
  int64_t dataBytes = 0;
  for (size_t i = 0; i < n; ++i) {
    const PIECE& piece = pieces[i];
    if (piece.size < 0) continue;
    ++elements;
    dataBytes += piece.size;
    unsigned char* bytes = const_cast<unsigned char*>(scratch.Data()) + piece.at;
    if (!runs.empty() && static_cast<unsigned char*>(runs.back().iov_base) + runs.back().iov_len == bytes) {
      runs.back().iov_len += size_t(piece.size);
    } else {
      runs.push_back(iovec{bytes, size_t(piece.size)});
    }
    if (!piece.record) continue;
    if (recordCount != i)
      std::memmove(slots + recordCount * kSpriteRecordSize, slots + i * kSpriteRecordSize, kSpriteRecordSize);
    ++recordCount;
  }
  runs.push_back(iovec{const_cast<unsigned char*>(kEndElement), sizeof kEndElement});
  ++elements;
  dataBytes += int64_t(sizeof kEndElement);
  if (dataBytes > INT32_MAX / 2) return false;
  const int64_t recordBytes = 4 + int64_t(recordCount) * kSpriteRecordSize + 4;
  records.CutTo(int(recordBytes - 4));
  records.Patch32(0, uint32_t(recordBytes - 4));
  records.Put32(uint32_t(kSpriteListEnd));

  const int64_t recordsAt = res.AppendPosition(kTagSpr);
  const int64_t dataAt = RESOURCE::FirstElementAfter(recordsAt + recordBytes);
  bool written = recordsAt >= 0;
  if (written) {
    const int fd = res.Descriptor();
    written = plat::WriteAt(fd, recordsAt, records.Data(), size_t(records.Size())) &&
              plat::WriteGatheredAt(fd, dataAt, runs.data(), runs.size());
  }
  // Each is counted where it was written; what is not where it belongs (a
  // failed write) is cut off and written the usual way, the data too when
  // the records went so.
  const int recordsPlaced =
      res.AppendWrittenRun(kTagSpr, written ? recordsAt : -1, records.Size(), 1, records.Size() - 4);
  if (recordsPlaced == 1) ok = res.AppendElements(kTagSpr, records.Data(), records.Size(), 1) == 0 && ok;
  ok = recordsPlaced >= 0 && ok;
  const int dataPlaced =
      recordsPlaced == 0 ? res.AppendWrittenRun(kTagSprd, dataAt, int(dataBytes), elements, 4) : 1;
  if (dataPlaced == 1) {
    FIELD_BUFFER data;
    data.Reserve(int(dataBytes));
    for (const iovec& run : runs) data.Write(run.iov_base, int(run.iov_len));
    ok = res.AppendElements(kTagSprd, data.Data(), data.Size(), elements) == 0 && ok;
  }
  ok = dataPlaced >= 0 && ok;

  begin(kTagPlay);
  for (int side = 0; side < 8; ++side) ok = GetPlayer(side)->Save(res) && ok;
  end();
  begin(kTagGrou);
  ok = GetGroups().SaveAll(res) && ok;
  end();
  return ok;
}

bool MAP::Save(const STRING& name) {
  if (name.IsEmpty()) return false;
  // The map goes to a new file in the target's real folder in the data tree,
  // written through the one descriptor it was made with, which replaces the
  // target only when every byte reached it: a failed save leaves the old file
  // whole, and a folder or a link leading out of the tree is refused.
  lastSaveWrote_ = false;
  plat::AtomicFileWriter writer(name.c_str());
  RESOURCE res;
  if (!writer.ok() || res.CreateOn(writer.TakeFile(), name, kMapType) != 0) {
    if (ErrorLog) ErrorLog->Box("Can't open file %s", name.c_str());
    return false;
  }
  lastSaveWrote_ = true;
  bool ok = WriteMapFile(res);
  ok = res.Close() == 0 && ok;
  ok = ok && writer.Commit();
  if (!ok) {
    if (ErrorLog) ErrorLog->Box("Can't save map file %s", name.c_str());
    return false;
  }
  if (IsSameFile(name, mapFile_)) mapFile_ = name;
  return true;
}

void MAP::NewSpriteIndex(const VECTOR2& size) {
  delete GlobalSpriteCollector;
  GlobalSpriteCollector = new SPRITE_COLLECTOR(size);
}
