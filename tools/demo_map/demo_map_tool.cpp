/*
 * Turns a text description into a map file. RunDemoMap checks the arguments, makes both file names
 * absolute and parses the description before it enters the data folder and loads the sprite types,
 * so a mistake in the text is reported without loading anything. DemoMapWriter then places the
 * sprites on a MAP that stands as the global map for the writer's lifetime. The map is saved and
 * opened again to decide the result.
 */
#include "tools/demo_map/demo_map_tool.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/vectors.h"
#include "engine/map/group.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/base/paths.h"
#include "tools/demo_map/map_description.h"
#include "tools/tool_log.h"

namespace {

const char kUsage[] =
    "usage: demo-map [options] DESCRIPTION OUTPUT\n"
    "Writes the map file OUTPUT (\".map\") from the text DESCRIPTION. The sprite\n"
    "types come from \"objects.res\" and \"objects_load_list.txt\" of the data\n"
    "folder, loaded as the program loads them; the map is written by the map's\n"
    "own writer, and OUTPUT is replaced only when it was written whole.\n"
    "\n"
    "The description holds one statement a line (\";\" starts a comment):\n"
    "  size W H                      the map's size in map units (first)\n"
    "  view X Y                      the map point at the screen's top-left corner\n"
    "  tiles TYPE X0 Y0 X1 Y1 STEP   sprites of TYPE every STEP units over the\n"
    "                                rectangle, each at the centre of its cell\n"
    "  sprite TYPE X Y [Z] [dir=D] [side=S] [group=NAME] [size=WxH]\n"
    "                                one sprite; D is the direction 0-255, S the\n"
    "                                side 0-7; sprites that name one group form it;\n"
    "                                a region covers the rectangle W by H around X Y\n"
    "  patrol X,Y X,Y ... [wait=MS]  the last sprite walks from point to point\n"
    "                                and starts again, waiting MS at each point\n"
    "  act CODE V1 V2 V3             one more line on the last sprite's stack\n"
    "The stack lines of a sprite run in the order written and then again from\n"
    "the first.\n"
    "\n"
    "options:\n"
    "  -C FOLDER        the data folder (default: the current folder)\n"
    "  -h, --help       show this text\n";

// The tool changes its current folder while it runs, so a relative name is tied to the starting
// folder: "a.txt" from "/work" becomes "/work/a.txt". An empty name stays empty.
std::string Absolute(const std::string& path, const std::string& from) {
  return path.empty() || path[0] == '/' ? path : from + "/" + path;
}

// Places the description's sprites on a map whose types are loaded and
// writes it. Holds the global map and index while it lives.
class DemoMapWriter {
 public:
  // The initializer list keeps the old global map before the body replaces it. Both clocks start
  // at the same value, so no time has passed between them.
  DemoMapWriter(MAP& map, FILE* err) : map_(map), err_(err), oldMap_(GlobalMap) {
    InitSinCosTables();
    GlobalMap = &map_;
    GameClock = PreviousGameClock = 10;
  }
  // Tears down in order of use: the map's contents, then the sprite index, then the types.
  // GlobalMap names this map until the end, for code that looks it up during the deletions.
  ~DemoMapWriter() {
    map_.DeleteAll();
    delete GlobalSpriteCollector;
    GlobalSpriteCollector = nullptr;
    map_.DeleteAllVids();
    GlobalMap = oldMap_;
  }
  DemoMapWriter(const DemoMapWriter&) = delete;
  DemoMapWriter& operator=(const DemoMapWriter&) = delete;

  // Size, grid and index are set up before the first sprite is made. The first sprite that fails
  // ends the work; those placed by then stay on the map until the destructor clears them.
  bool Build(const MapDescription& d) {
    const VECTOR2 size(d.width, d.height);
    map_.SetSize(size);
    map_.CreateGridZ();
    map_.NewSpriteIndex(size);
    *map_.GetViewOrigin() = VECTOR2(d.viewX, d.viewY);
    std::map<std::string, GROUP*> groups;
    for (const DescribedSprite& s : d.sprites) {
      if (!map_.IsVidLoaded(s.type)) {
        std::fprintf(err_, "demo-map: line %d: sprite type %d is not loaded\n", s.line, s.type);
        return false;
      }
      SPRITE* sprite = map_.CreateSprite(map_.GetVid(s.type), VECTOR3(s.x, s.y, s.z), DIRECTION(s.dir), nullptr);
      if (!sprite) {
        std::fprintf(err_, "demo-map: line %d: the map makes no sprite of type %d\n", s.line, s.type);
        return false;
      }
      // The width stays 0 when no size was given; a given one is above 0.
      if (s.width > 0.0f) {
        auto* region = dynamic_cast<REGION*>(sprite);
        if (!region) {
          std::fprintf(err_, "demo-map: line %d: a size is given to a region only, not to type %d\n", s.line, s.type);
          return false;
        }
        region->SetSize(s.width, s.height);
      }
      if (s.side >= 0) sprite->SetSide(s.side);
      // The description keeps its lines from the top down; LoopedStack reverses them and adds the
      // closing jump before they go to stack 0.
      if (!s.stack.empty()) {
        LIST<ACT> stack;
        for (const ACT& a : LoopedStack(s.stack)) stack.Add(a);
        sprite->SetStack(0, stack);
      }
      if (!s.group.empty()) {
        // A new name puts a null pointer into the table. The reference lets the new group be
        // stored in that same slot, so the next sprite with the name joins it.
        GROUP*& g = groups[s.group];
        if (g)
          g->AddSprite(sprite);
        else
          g = GROUP::Create(&map_.GetGroups(), sprite);
      }
    }
    return true;
  }

 private:
  MAP& map_;
  FILE* err_;
  MAP* oldMap_;
};

}  // namespace

int RunDemoMap(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  std::string folder, files[2];
  int fileCount = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, out);
      return 0;
    }
    // A "-C" at the end has no folder after it and falls through to the error below, as does a
    // third file name.
    if (a == "-C" && i + 1 < argc) {
      folder = argv[++i];
    } else if (!a.empty() && a[0] != '-' && fileCount < 2) {
      files[fileCount++] = a;
    } else {
      std::fprintf(err, "demo-map: unexpected argument '%s'\n%s", a.c_str(), kUsage);
      return 1;
    }
  }
  if (fileCount != 2) {
    std::fprintf(err, "demo-map: a description and an output file are needed\n%s", kUsage);
    return 1;
  }
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) {
    std::fputs("demo-map: no current folder\n", err);
    return 1;
  }
  const std::string description = Absolute(files[0], cwd), output = Absolute(files[1], cwd);

  std::ifstream in(description, std::ios::binary);
  if (!in) {
    std::fprintf(err, "demo-map: cannot read '%s'\n", description.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  MapDescription d;
  std::string error;
  if (!ReadMapDescription(text.str(), d, error)) {
    std::fprintf(err, "demo-map: %s: %s\n", files[0].c_str(), error.c_str());
    return 1;
  }
  TOOL_LOG log;
  if (!StartInFolder("demo-map", folder, log, err)) return 1;
  int result = 1;
  {
    // Leaving this block destroys the writer first and the map after it, both before the log is
    // copied and the folder is changed back.
    MAP map;
    DemoMapWriter writer(map, err);
    if (LoadToolTypes("demo-map", map, "objects.res", err)) {
      if (writer.Build(d)) {
        map.Save(STRING(output.c_str()));
        RESOURCE written;
        if (written.OpenUserFile(STRING(output.c_str()), FourCC("MAP ")) == 0)
          result = 0;
        else
          std::fprintf(err, "demo-map: the map '%s' was not written\n", output.c_str());
      }
    }
  }
  // The loader's and the writer's log only matters when something failed.
  if (result != 0) log.CopyTo(err);
  // A failed return prints a message but leaves the result alone, since the map's fate is already
  // settled.
  if (chdir(cwd) != 0) std::fputs("demo-map: cannot return to the first folder\n", err);
  return result;
}
