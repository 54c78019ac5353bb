// The check of a map or menu-screen file before it replaces the open one
// (see map_check.h). It walks the file with the resource reader the loader
// uses, looks for each chunk where the loader looks for it (the loader
// searches forward from the chunk it read last, from the top again only
// when "GRID" is missing), and reads the records and ids with the loader's
// own record readers.
#include "engine/map/map_check.h"

#include <cmath>
#include <set>
#include <unordered_map>

#include "engine/foundation/element_stream.h"
#include "engine/foundation/resource.h"
#include "engine/map/demo.h"
#include "engine/map/height_grid.h"
#include "engine/map/map.h"
#include "engine/map/map_chunks.h"
#include "engine/map/sprite_record.h"
#include "engine/units/engine.h"
#include "engine/units/region.h"
#include "engine/units/terrain.h"
#include "engine/units/unit.h"
#include "engine/world/sprite_data.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"

namespace {

using namespace map_chunks;
// A menu screen's type, and the older layout's list of its items.
constexpr uint32_t kMenuType = FourCC("MENU");
constexpr uint32_t kTagSpri = FourCC("SPRI");

// "GRPH": the environment, the colour shift and the wind (20 bytes); the
// later edition's sun light follows in 12 more, read only when all 12 are
// there.
constexpr int kGraphStateBytes = 20;
constexpr int kGraphSunBytes = 12;
// "HEAD": size, origin, clock and version (24 bytes); in the oldest layout
// 20 bytes and the renderer's old state (11 bytes).
constexpr int kHeadBytes = 24;
constexpr int kOldestHeadBytes = 31;
// A menu screen's "HEAD": its version, then the screen size and origin.
constexpr int kMenuHeadBytes = 20;
// Menu screens store their sizes as floats from this version on.
constexpr int kMenuFloatVersion = 15;
// "PLAY": one unit id per side.
constexpr int kSides = 8;
// Bytes of one int16 cell of "GRID".
constexpr int64_t kGridCellBytes = 2;
// A player's unit id that names no unit.
constexpr int32_t kNoUnit = 0;

// The four characters of a tag; a byte that is no printable character (a
// damaged tag) shows as "?".
std::string PrintableTag(uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = char((tag >> (8 * i)) & 0xFF);
    s[size_t(i)] = c >= ' ' && c <= '~' ? c : '?';
  }
  return s;
}

std::string Number(int64_t n) { return std::to_string(n); }

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where the chunk after the current one begins: chunks are padded to an
// even length.
int64_t NextChunkAt(const RESOURCE& res) {
  const int64_t size = res.GetChunkSize();
  return int64_t(res.GetChunkPosition()) + 8 + size + (size & 1);
}

// One check of one file. Each step answers false after the first fault,
// which it has recorded.
class FILE_CHECK {
 public:
  FILE_CHECK(const MAP& map, RESOURCE& res, MAP_FILE_FAULT* fault) : map_(map), res_(res), fault_(fault) {}

  bool Fail(uint32_t tag, int64_t offset, const std::string& what) {
    if (fault_) *fault_ = MAP_FILE_FAULT{tag ? PrintableTag(tag) : std::string(), offset, what};
    return false;
  }

  // Every chunk and every element, first to last, fits the file.
  bool WholeWalk() {
    int64_t elementAt = 0;
    for (int r = res_.FindFirst(RES_ANY); r == RES_FOUND; r = res_.NextElement(RES_ANY)) elementAt = res_.Tell();
    if (!res_.IsWalkStopped()) return true;
    // The walk stopped either at an element past its chunk's end or at the
    // chunk after the current one.
    const int64_t nextElement = elementAt + res_.GetElementSize();
    const int64_t chunkEnd = int64_t(res_.GetChunkPosition()) + 8 + res_.GetChunkSize();
    if (elementAt > 0 && nextElement < chunkEnd)
      return Fail(res_.GetChunkType(), nextElement, "an element runs past the end of its chunk");
    const int64_t at = NextChunkAt(res_);
    return Fail(TagAt(at), at, "the chunk runs past the end of the file (the file is cut short or damaged)");
  }

  // The tag stored at a place of the file; 0 when the file ends before it.
  uint32_t TagAt(int64_t at) {
    res_.Seek(int(at));
    int32_t tag = 0;
    return res_.ReadInt32(tag) ? uint32_t(tag) : 0;
  }

  // The next chunk the loader reads: the first of the file, or the next
  // after the current one.
  bool Find(uint32_t tag, bool fromStart) {
    const int64_t from = fromStart ? 12 : NextChunkAt(res_);
    if ((fromStart ? res_.FindFirst(tag) : res_.FindNext(tag)) == RES_FOUND) return true;
    return Fail(tag, from, "no '" + PrintableTag(tag) + "' chunk from here on, where the map needs one");
  }

  bool AtLeast(uint32_t tag, int bytes, const char* what) {
    if (res_.GetElementSize() >= bytes) return true;
    return Fail(tag, res_.Tell(), std::string(what) + " is cut short (" + Number(res_.GetElementSize()) + " bytes)");
  }

  bool Graph() {
    if (!AtLeast(kTagGrph, kGraphStateBytes, "the renderer's state")) return false;
    const int sun = res_.GetElementSize() - kGraphStateBytes;
    if (sun > 0 && sun < kGraphSunBytes)
      return Fail(kTagGrph, res_.Tell() + kGraphStateBytes, "the sun light is cut short (" + Number(sun) + " bytes)");
    return true;
  }

  bool Head(const MAP_FILE_LAYOUT& layout) {
    if (!AtLeast(kTagHead, layout.oldest ? kOldestHeadBytes : kHeadBytes, "the header")) return false;
    if (!std::isfinite(layout.origin.x) || !std::isfinite(layout.origin.y))
      return Fail(kTagHead, res_.Tell(), "the view's origin is no number");
    return true;
  }

  // "GRID" right after the header, of the header's grid; without it the
  // loader looks for the records from the top. True in `fromStart` then.
  bool Grid(const VECTOR2& size, bool& fromStart) {
    fromStart = res_.FindNext(kTagGrid) != RES_FOUND;
    if (fromStart) return true;
    const int64_t bytes =
        int64_t(HEIGHT_GRID::CellsAlong(size.x)) * HEIGHT_GRID::CellsAlong(size.y) * kGridCellBytes;
    if (res_.GetElementSize() == bytes) return true;
    return Fail(kTagGrid, res_.Tell(),
                "the height grid holds " + Number(res_.GetElementSize()) + " bytes, the map's size needs " +
                    Number(bytes));
  }

  // One sprite record, read as the loader reads it. True at a record or at
  // the end mark (`end`); a record must be of a type the load will have.
  bool Record(uint32_t tag, STREAM& stream, int version, bool oldest, bool& end, SPRITE_RECORD& record) {
    const int64_t at = res_.Tell();
    const RECORD_READ read =
        oldest ? ReadOldSpriteRecord(stream, record) : ReadSpriteRecord(stream, version, record);
    end = read == RECORD_READ::END;
    if (read == RECORD_READ::CUT_SHORT) return Fail(tag, at, "a sprite record is cut short (the list has no end)");
    if (end) return true;
    // The sprite types that came with the open map go with it before the
    // new one is read.
    if (!map_.IsVidLoaded(record.number) || map_.GetVid(record.number)->IsStoredInMap())
      return Fail(tag, at, "sprite type " + Number(record.number) + " is not loaded");
    if (!IsFinite(record.at) || !IsFinite(record.scale))
      return Fail(tag, at, "the place or the scale of sprite id " + Number(record.savedId) + " is no number");
    return true;
  }

  // The map's records, each with an id of its own that the sprite data, the
  // players and the groups can name.
  bool Records(int version, bool oldest) {
    ELEMENT_STREAM records(res_);
    for (;;) {
      const int64_t at = res_.Tell();
      SPRITE_RECORD record;
      bool end = false;
      if (!Record(kTagSpr, records, version, oldest, end, record)) return false;
      if (end) return true;
      if (record.savedId == 0) return Fail(kTagSpr, at, "a sprite has the id 0, which names none");
      const VID* type = map_.GetVid(record.number);
      if (!ids_.emplace(record.savedId, SPRITE_INFO{record.number, SpriteDataLayoutOf(type->SpriteClass)}).second)
        return Fail(kTagSpr, at, "sprite id " + Number(record.savedId) + " is given twice");
    }
  }

  bool KnownId(uint32_t tag, int64_t at, int32_t id, const std::string& whose) {
    if (ids_.count(id)) return true;
    return Fail(tag, at, whose + " names sprite id " + Number(id) + ", which no record has");
  }

  // Every sprite's data, each read by the readers its class's loader reads
  // it with: the extra data, then what the class adds.
  bool SpriteData(int version, bool oldest) {
    std::set<int32_t> seen;
    for (;;) {
      const int64_t at = res_.Tell();
      ELEMENT_STREAM element(res_);
      int32_t id = 0;
      if (!element.ReadInt32(id)) return Fail(kTagSprd, at, "a sprite's data holds no id");
      if (id == kSpriteListEnd) return true;
      // The load skips the data of an id no record has, whole.
      if (ids_.count(id)) {
        if (!seen.insert(id).second) return Fail(kTagSprd, at, "sprite id " + Number(id) + " has its data twice");
        if (!OwnData(element, id, version, oldest, at)) return false;
      }
      if (res_.NextElement(kTagSprd) != RES_FOUND) return true;
    }
  }

  // The fault of a sprite's data in words: the sprite, its type and what
  // its loader would report.
  bool DataFail(int64_t at, int32_t id, const std::string& what) {
    return Fail(kTagSprd, at,
                "sprite id " + Number(id) + " (type " + Number(ids_.at(id).number) + "): " + what);
  }
  bool DataFail(int64_t at, int32_t id, const SPRITE_DATA_FAULT& fault) {
    return DataFail(at, id, std::string(fault.what) + " (" + Number(fault.value) + ")");
  }

  bool OwnData(STREAM& data, int32_t id, int version, bool oldest, int64_t at) {
    const SPRITE_DATA_LAYOUT layout = ids_.at(id).layout;
    SPRITE_DATA_FAULT fault;
    if (layout == SPRITE_DATA_LAYOUT::NONE) return DataFail(at, id, "the map makes no sprite of its type's class");
    if (oldest) {
      // The rest of a record of the oldest layout: spare bytes, a unit's
      // side and behave bytes, then a car's or a region's own part.
      if (layout == SPRITE_DATA_LAYOUT::TERRAIN || layout == SPRITE_DATA_LAYOUT::UNIT ||
          layout == SPRITE_DATA_LAYOUT::CAR)
        TERRAIN::ReadOldSpareBytes(data, version);
      if (layout == SPRITE_DATA_LAYOUT::UNIT || layout == SPRITE_DATA_LAYOUT::CAR) UNIT::ReadOldRecordPart(data, version);
    } else {
      EXDATA_RECORD exData;
      if (!ReadExDataRecord(data, version, exData, &fault)) return DataFail(at, id, fault);
      UNIT::SAVED_PART unitPart;
      if ((layout == SPRITE_DATA_LAYOUT::UNIT || layout == SPRITE_DATA_LAYOUT::CAR) &&
          !UNIT::ReadSavedPart(data, version, unitPart, &fault))
        return DataFail(at, id, fault);
    }
    if (layout == SPRITE_DATA_LAYOUT::REGION) {
      REGION::SAVED_REGION region;
      if (!REGION::ReadSaved(data, version, region, &fault)) return DataFail(at, id, fault);
      if (!REGION::FogDepthFits(region.bottom, region.top))
        return DataFail(at, id, "its fog's heights " + Number(region.bottom) + " and " + Number(region.top) +
                                    " lie too far apart");
    }
    if (layout != SPRITE_DATA_LAYOUT::CAR) return true;
    // A car's places on the rails and its neighbours: what names no rail or
    // no car the load mends, and tells.
    ENGINE::SAVED_CAR car;
    if (!ENGINE::ReadSavedCar(data, version, car, &fault)) return DataFail(at, id, fault);
    return true;
  }

  bool Players() {
    if (!AtLeast(kTagPlay, kSides * 4, "the players' records")) return false;
    ELEMENT_STREAM players(res_);
    for (int side = 0; side < kSides; ++side) {
      const int64_t at = res_.Tell();
      int32_t id = 0;
      players.ReadInt32(id);
      if (id != kNoUnit && id != kSpriteListEnd && !KnownId(kTagPlay, at, id, "player " + Number(side)))
        return false;
    }
    return true;
  }

  // The groups: lists of members, each ended by -1, and one more -1. A
  // sprite is a member of one group at most, once: a group holds its
  // members by reference and lets go of a sprite once when it goes.
  bool Groups() {
    ELEMENT_STREAM groups(res_);
    std::set<int32_t> members;
    bool member = false;
    for (;;) {
      const int64_t at = res_.Tell();
      int32_t id = 0;
      if (!groups.ReadInt32(id)) return Fail(kTagGrou, at, "the groups end before their last -1");
      if (id == kSpriteListEnd) {
        // The end of a group, or after the last group the end of them all.
        if (!member) return true;
        member = false;
        continue;
      }
      if (!KnownId(kTagGrou, at, id, "a group")) return false;
      if (!members.insert(id).second) return Fail(kTagGrou, at, "sprite id " + Number(id) + " is in the groups twice");
      member = true;
    }
  }

  bool MenuHead(int& version) {
    if (!Find(kTagHead, true)) return false;
    if (!AtLeast(kTagHead, kMenuHeadBytes, "the header")) return false;
    const int64_t at = res_.Tell();
    ELEMENT_STREAM head(res_);
    head.ReadInt32(version);
    if (version < kMenuFloatVersion) return true;
    for (int i = 0; i < 4; ++i) {
      float f = 0.0f;
      head.ReadFloat(f);
      if (!std::isfinite(f)) return Fail(kTagHead, at, "the screen's size or origin is no number");
    }
    return true;
  }

  // The menu items, one record and its item's data per element, up to the
  // end mark or the last element.
  bool MenuItems(int version) {
    for (;;) {
      const int64_t at = res_.Tell();
      ELEMENT_STREAM item(res_);
      SPRITE_RECORD record;
      bool end = false;
      if (!Record(kTagSpr, item, version, false, end, record)) return false;
      if (end) return true;
      // A menu item's data is its extra data (a text sprite's own part can
      // always be read).
      EXDATA_RECORD exData;
      SPRITE_DATA_FAULT fault;
      if (!ReadExDataRecord(item, version, exData, &fault))
        return Fail(kTagSpr, at,
                    "menu item " + Number(record.savedId) + " (type " + Number(record.number) + "): " + fault.what +
                        " (" + Number(fault.value) + ")");
      if (res_.NextElement(kTagSpr) != RES_FOUND) return true;
    }
  }

  bool OldMenuItems(int version) {
    ELEMENT_STREAM items(res_);
    SPRITE_RECORD record;
    for (bool end = false; !end;)
      if (!Record(kTagSpri, items, version, false, end, record)) return false;
    return true;
  }

 private:
  // What the check keeps of a record: its type and how its data are laid
  // out.
  struct SPRITE_INFO {
    int32_t number;
    SPRITE_DATA_LAYOUT layout;
  };

  const MAP& map_;
  RESOURCE& res_;
  MAP_FILE_FAULT* fault_;
  std::unordered_map<int32_t, SPRITE_INFO> ids_;
};

// The reason a file does not open as a resource of the type.
bool OpenFault(const STRING& name, uint32_t type, const char* kind, MAP_FILE_FAULT* fault) {
  RESOURCE probe;
  const int opened = probe.OpenRead(name, type);
  std::string what;
  switch (opened) {
    case 0: return true;
    case RES_ATTACH_SIGNATURE: what = "it is no resource file"; break;
    case RES_ATTACH_TYPE: what = std::string("it is no ") + kind; break;
    case RES_ATTACH_EMPTY: what = "it is empty or ends inside its header"; break;
    default:
      what = plat::FileExists(name.c_str()) ? "it cannot be read" : "there is no such file";
      break;
  }
  if (fault) *fault = MAP_FILE_FAULT{std::string(), 0, what};
  return false;
}

}  // namespace

bool CheckMapFile(const MAP& map, const STRING& name, MAP_FILE_FAULT* fault) {
  // A demo file names the map the loader then reads.
  STRING file = name;
  if (IsDemoFile(name)) {
    RESOURCE demo;
    STRING mapName;
    if (OpenDemoPlayback(demo, name, mapName)) file = mapName;
  }
  if (!OpenFault(file, kMapType, "map file", fault)) return false;
  RESOURCE res;
  MAP_FILE_LAYOUT layout;
  FILE_CHECK check(map, res, fault);
  if (!OpenMapFile(map, res, file, &layout)) {
    // The header is missing, cut short or gives a size no map can have.
    RESOURCE probe;
    probe.OpenRead(file, kMapType);
    if (probe.FindFirst(kTagHead) != RES_FOUND) return check.Fail(kTagHead, 12, "the map has no header");
    return check.Fail(kTagHead, probe.Tell(), "the header is cut short or gives a size no map can have");
  }
  if (!check.WholeWalk()) return false;
  bool fromStart = res.FindFirst(kTagGrph) != RES_FOUND;
  if (!fromStart && !check.Graph()) return false;
  if (!check.Find(kTagHead, fromStart) || !check.Head(layout)) return false;
  if (!check.Grid(layout.size, fromStart)) return false;
  if (!check.Find(kTagSpr, fromStart) || !check.Records(layout.version, layout.oldest)) return false;
  if (!check.Find(kTagSprd, false) || !check.SpriteData(layout.version, layout.oldest)) return false;
  if (layout.oldest) return true;
  return check.Find(kTagPlay, false) && check.Players() && check.Find(kTagGrou, false) && check.Groups();
}

bool CheckMenuFile(const MAP& map, const STRING& name, MAP_FILE_FAULT* fault) {
  if (!OpenFault(name, kMenuType, "menu screen", fault)) return false;
  RESOURCE res;
  res.OpenRead(name, kMenuType);
  FILE_CHECK check(map, res, fault);
  int version = 0;
  if (!check.WholeWalk() || !check.MenuHead(version)) return false;
  if (res.FindFirst(kTagSpr) == RES_FOUND) return check.MenuItems(version);
  if (res.FindFirst(kTagSpri) == RES_FOUND) return check.OldMenuItems(version);
  return check.Fail(0, 12, "the menu screen has neither 'SPR ' nor 'SPRI' items");
}

std::string DescribeFault(const MAP_FILE_FAULT& fault) {
  if (fault.chunk.empty() && fault.offset == 0) return fault.what;
  std::string where = fault.chunk.empty() ? std::string() : "chunk '" + fault.chunk + "' ";
  return where + "at byte " + std::to_string(fault.offset) + ": " + fault.what;
}
