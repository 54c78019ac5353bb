/*
 * Loads the sprite types of a resource into a short-lived MAP and prints a tab-separated line for
 * each loaded number. The arguments give the folder for StartInFolder and the file for
 * LoadToolTypes, which fills the map; KindOf then names each type's format for the listing.
 * GlobalMap points at the local map during the load and the listing. The log gathered on the way
 * is copied to err at the end.
 */
#include "tools/objects_list/objects_list_tool.h"

#include <unistd.h>

#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "platform/base/paths.h"
#include "tools/tool_log.h"

namespace {

const char kUsage[] =
    "usage: objects-list [options] [RESOURCE]\n"
    "Loads the sprite types of RESOURCE (default \"objects.res\") as the program\n"
    "does at start-up, under the load list \"objects_load_list.txt\" of the data\n"
    "folder, and prints one line per loaded type:\n"
    "  number, name, file, class, weapon\n"
    "The loader's log lines (refused numbers, missing files, bad weapons) go to\n"
    "the error output.\n"
    "options:\n"
    "  -C FOLDER        the data folder (default: the current folder)\n"
    "  -h, --help       show this text\n";

// The kind of type the loader made, by its format word.
const char* KindOf(const VID& v) {
  // The first match wins, and a type that is none of the three counts as "palette".
  if (v.IsFont()) return "font";
  if (v.IsSurface()) return "surface";
  if (v.IsLight()) return "light";
  return "palette";
}

}  // namespace

int RunObjectsList(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  std::string folder, resource = "objects.res";
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, out);
      return 0;
    }
    // A "-C" without a folder after it falls through to the error below, as does a second resource
    // name.
    if (a == "-C" && i + 1 < argc) {
      folder = argv[++i];
    } else if (!a.empty() && a[0] != '-' && !named) {
      resource = a;
      named = true;
    } else {
      std::fprintf(err, "objects-list: unexpected argument '%s'\n%s", a.c_str(), kUsage);
      return 1;
    }
  }
  TOOL_LOG log;
  if (!StartInFolder("objects-list", folder, log, err)) return 1;
  MAP* oldMap = GlobalMap;
  int result = 0;
  {
    MAP map;
    GlobalMap = &map;
    if (!LoadToolTypes("objects-list", map, resource, err)) {
      result = 1;
    } else {
      for (int n = 0; n < map.GetVidCount(); ++n) {
        // Numbers can have gaps, so this check comes before GetVid's result is dereferenced.
        if (!map.IsVidLoaded(n)) continue;
        const VID& v = *map.GetVid(n);
        std::fprintf(out, "%04i\t%s\t%s\t%s class %i\tweapon %i\n", n, v.Name.c_str(), v.FileName.c_str(), KindOf(v),
                     v.SpriteClass, v.NWeapon);
      }
    }
    // Done on failure too, and while GlobalMap still points at this map; the old pointer returns
    // before the map is destroyed.
    map.DeleteAllVids();
    GlobalMap = oldMap;
  }
  log.CopyTo(err);
  return result;
}
