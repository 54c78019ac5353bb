#include "editor/dialogs/unused_vid_report.h"

#include <algorithm>
#include <unordered_set>

#include "engine/foundation/element_stream.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/map/sprite_record.h"
#include "engine/render/vid.h"
#include "platform/base/codepage.h"
#include "platform/base/find.h"

namespace {

constexpr uint32_t kTagSpr = FourCC("SPR ");
// The sprite-type files the report looks for, in the order it lists them.
constexpr const char* kVidPatterns[] = {"vid\\*.vid", "vid\\*.bmp", "vid\\*.tga", "vid\\*.jpg"};
constexpr const char* kMapPattern = "maps\\*.map";
constexpr const char* kVidFolder = "vid\\";
// The kinds whose types a map is expected to place: terrain, objects, units.
constexpr uint32_t kPlacedKinds = U_TERRAIN | U_OBJECT | U_UNIT;
constexpr int kChildTypes = ANI_COUNT;

// The loaded type of a number within the table's count; null for any other.
const VID* LoadedVid(const MAP& map, int number) {
  if (number >= map.GetVidCount()) return nullptr;
  return map.FindLoadedVid(number);
}

// Whether a file of the "vid" folder is some loaded type's file. File names
// compare without regard to case, as the file system finds them.
class FILE_USERS {
 public:
  explicit FILE_USERS(const MAP& map) {
    for (int n = 0; n < map.GetVidCount(); ++n)
      if (const VID* v = LoadedVid(map, n)) files_.insert(plat::LowerCp1251(v->FileName.c_str()));
  }
  bool IsUsed(const std::string& name) const {
    return files_.count(plat::LowerCp1251(std::string(kVidFolder) + name)) != 0;
  }

 private:
  std::unordered_set<std::string> files_;
};

// Logs where a map's records stopped making sense.
void LogDamaged(const STRING& file, int offset, int size) {
  if (ErrorLog)
    ErrorLog->Log("!!!ERROR!!!LOAD: Sprite records of map file %s cut short at byte %i of %i",
                  file.c_str(), offset, size);
}

}  // namespace

VID_MARKS NewVidMarks() { return VID_MARKS(size_t(MAX_VID), 0); }

void MarkVidUsed(const VID* vid, VID_MARKS& marks) {
  // A list of types still to follow instead of recursion: link chains may
  // be as long as the table.
  std::vector<const VID*> pending{vid};
  while (!pending.empty()) {
    const VID* v = pending.back();
    pending.pop_back();
    if (!v || v->Number < 0 || size_t(v->Number) >= marks.size() || marks[size_t(v->Number)]) continue;
    marks[size_t(v->Number)] = 1;
    // Pushed in reverse, so that the link type is followed first, then the
    // children in their order.
    for (int i = kChildTypes - 1; i >= 0; --i) pending.push_back(v->ChildVidPtr[i]);
    pending.push_back(v->LinkVidPtr);
  }
}

MAP_SCAN ScanMapForVids(const MAP& map, const STRING& file, VID_MARKS& marks, std::vector<int>& missing) {
  RESOURCE res;
  MAP_FILE_LAYOUT layout;
  if (!OpenMapFile(map, res, file, &layout)) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!LOAD: Invalid map file %s", file.c_str());
    return MAP_SCAN::INVALID;
  }
  if (res.FindFirst(kTagSpr) != RES_FOUND) return MAP_SCAN::NO_SPRITES;
  // The records are read within the chunk's one element.
  ELEMENT_STREAM records(res);
  const int size = res.GetElementSize();
  for (;;) {
    SPRITE_RECORD record;
    const RECORD_READ read =
        layout.oldest ? ReadOldSpriteRecord(records, record) : ReadSpriteRecord(records, layout.version, record);
    if (read == RECORD_READ::END) return MAP_SCAN::READ;
    if (read == RECORD_READ::CUT_SHORT) {
      LogDamaged(file, size - int(records.Remaining()), size);
      return MAP_SCAN::DAMAGED;
    }
    if (const VID* vid = LoadedVid(map, record.number))
      MarkVidUsed(vid, marks);
    else
      missing.push_back(record.number);
  }
}

std::vector<std::string> ListFilesSorted(const char* pattern) {
  std::vector<std::string> names;
  plat::FileSearch search(pattern);
  plat::FindEntry entry;
  while (search.Next(entry))
    if (!entry.isDirectory) names.push_back(entry.name);
  // The file system's order is no order: by name without regard to case,
  // names that differ only in case by their bytes.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int byCase = plat::CompareNoCase(a, b);
    return byCase != 0 ? byCase < 0 : a < b;
  });
  return names;
}

STRING BuildUnusedVidReport(const MAP& map) {
  std::string text = "Unused vids in vid folder: ";
  std::vector<std::string> files;
  for (const char* pattern : kVidPatterns) {
    std::vector<std::string> found = ListFilesSorted(pattern);
    files.insert(files.end(), found.begin(), found.end());
  }
  const FILE_USERS users(map);
  std::vector<std::string> unused;
  for (const std::string& name : files)
    if (!users.IsUsed(name)) unused.push_back(name);
  // The numbered variants ("12_3.vid") first, each group in listing order.
  for (bool withUnderscore : {true, false})
    for (const std::string& name : unused)
      if ((name.find('_') != std::string::npos) == withUnderscore) text += name + " ";

  text += "\r\nUnused in maps vid: ";
  VID_MARKS marks = NewVidMarks();
  std::vector<int> missing;
  const std::vector<std::string> maps = ListFilesSorted(kMapPattern);
  for (const std::string& name : maps) ScanMapForVids(map, STRING(("maps\\" + name).c_str()), marks, missing);
  // Without a single map there is nothing to find unplaced types in.
  for (int n = 0; n < MAX_VID && !maps.empty(); ++n)
    if (const VID* v = LoadedVid(map, n))
      if (!marks[size_t(n)] && v->TestSpriteType(kPlacedKinds)) text += std::to_string(n) + " ";

  text += "\r\nUsed in maps, but not exist: ";
  for (int n : missing) text += std::to_string(n) + " ";
  text += "\r\nUnused in men menu vid: ";
  return STRING(text.c_str());
}
