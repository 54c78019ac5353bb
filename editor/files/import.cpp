// The sprite-type import: one ".vid" file shown in every direction. The
// import template "gridwright.ini" is rewritten for the file, compiled into
// a copy of the current map saved as "tmp.map", and that map is loaded with
// one sprite of the new type per direction laid out on it.
#include <string>
#include <vector>

#include "editor/files/import_template.h"
#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/resource.h"
#include "engine/world/vid.h"

namespace {

constexpr uint32_t kImportMapType = FourCC("MAP ");
// The imported type's sprites stand one per cell of this size.
constexpr int kImportCell = 256;

// The map load passes over the sprite types a map file carries ("OBJ "
// chunks); the import reads those of the temporary map itself, and the
// types that come with it are marked as stored in the map.
void LoadMapOwnTypes(MAP& map, const STRING& file) {
  RESOURCE res;
  if (res.OpenRead(file, kImportMapType) != 0) return;
  std::vector<VID*> before(size_t(MAX_VID), nullptr);
  for (int n = 0; n < map.GetVidCount(); ++n)
    if (map.IsVidLoaded(n)) before[size_t(n)] = map.GetVid(n);
  map.LoadVid(res);
  for (int n = 0; n < map.GetVidCount(); ++n)
    if (map.IsVidLoaded(n) && map.GetVid(n) != before[size_t(n)]) map.GetVid(n)->SetStoredInMap();
}

}  // namespace

void MAP_EDIT::ImportVid(STRING name) {
  // 1. The name relative to the game folder.
  std::string file = name.c_str();
  const std::string cwd = GetCurrentDir().c_str();
  if (!cwd.empty())
    for (size_t at = file.find(cwd); at != std::string::npos; at = file.find(cwd, at)) file.erase(at, cwd.size());
  file.erase(0, file.find_first_not_of("\\/"));
  if (!IsImportableName(file)) {
    if (ErrorLog) ErrorLog->Log("IMPORT: a file name with control characters is refused");
    return;
  }
  // 2.
  const int directions = ReadVidDirections(STRING(file.c_str()));
  if (directions < 0) return;
  // 3, 4.
  STRING text;
  if (text.LoadFile(kImportTemplate) <= 0) {
    if (ErrorLog) ErrorLog->Box("Can't load file %s", kImportTemplate);
    return;
  }
  if (!RewriteImportTemplate(text, directions, file)) {
    if (ErrorLog) ErrorLog->Log("IMPORT: %s lacks its \"NoDir = \" or \"VidName = \" line", kImportTemplate);
    return;
  }
  if (text.SaveFile(kImportTemplate) != text.Length()) {
    if (ErrorLog) ErrorLog->Log("IMPORT: can't write %s; nothing is imported", kImportTemplate);
    return;
  }
  // 5, 6. The undo history may hold sprites of the types that go: it goes
  // first.
  if (EditUndoHooks.Clear) EditUndoHooks.Clear(*this);
  ReleaseMapVids();
  MAP::Save(kImportMap);
  {
    RESOURCE res(1, kImportMap, kImportMapType);
    if (res.IsOpen()) {
      res.CompileIni(kImportTemplate);
      res.Close();
    }
  }
  // 7. The view is not the designer's map: Save asks for a name.
  const STRING kept = GetMapFileName();
  Load(kImportMap);
  LoadMapOwnTypes(*this, kImportMap);
  fileName_ = kept;
  SetEditFlag(EDIT_NEW_MAP, true);
  UpdateMapName();
  // 8.
  VID* imported = nullptr;
  for (int n = 0; n < GetVidCount() && !imported; ++n)
    if (IsVidLoaded(n) && GetVid(n)->IsStoredInMap()) imported = GetVid(n);
  if (!imported) {
    Error(ERR_MISSING, "terrain vid", 0);
    return;
  }
  // 9.
  if (directions < 2) {
    const VECTOR2 centre = GetSize() * 0.5f;
    CreateSprite(imported, VECTOR3(centre.x, centre.y, 0.0f), DIRECTION(uint8_t(0)), nullptr);
    return;
  }
  const int across = std::max(TruncToInt(GetSize().x) - 1, 0) / kImportCell + 1;
  for (int i = 0; i < directions; ++i) {
    const int c = i % across, r = i / across;
    const VECTOR3 at(float(c * kImportCell + kImportCell / 2), float(r * kImportCell + kImportCell / 2), 0.0f);
    CreateSprite(imported, at, DIRECTION(uint8_t(i * 256 / directions)), nullptr);
  }
}
