// Feeds arbitrary bytes to the sprite-type loader: the first 704 bytes are a
// head record (zeros where the input is shorter), the rest a ".vid" file.
// The file's type is loaded as the sprite-type list loads it, a plain type
// reads the same head, both are linked and synchronised in the map's table,
// copied and deleted: nothing may crash, loop for ever or read outside its
// buffers, and the frame memory counted must return to where it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "fuzz/foundation/fuzz_files.h"

namespace {

void HeadRecord(STRING_STREAM& s, const uint8_t* data, size_t size) {
  uint8_t head[VID_HEAD_RECORD_SIZE] = {};
  std::copy(data, data + std::min(size, sizeof head), head);
  s.Write(head, sizeof head);
}

void Exercise(VID& v) {
  v.LinkVids();
  v.CalcSync();
  v.GetDeathDamageMinTotal();
  v.GetDeathDamageMaxTotal();
  v.GetWeaponTime();
  for (int d : {0, 37, 128, 255}) {
    v.GetDirectionFrame(DIRECTION(uint8_t(d)), 3, 1);
    v.GetFrameForDirection(DIRECTION(uint8_t(d)));
  }
  v.SpeedFromAcceleration(10.0f, 100.0f);
  v.AddSprite(9);
  v.RemoveSprite(9);
  v.SetPlayerMaxHpPercent(-3, 50);
  STRING name;
  v.GetTreeName(name, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = [] {
    FuzzFolder();
    GlobalMap = new MAP;
    return GlobalMap;
  }();
  const int memoryBefore = VidMemoryBytes;
  const size_t rest = size > VID_HEAD_RECORD_SIZE ? size - VID_HEAD_RECORD_SIZE : 0;
  FuzzWriteFile("input.vid", data + (size - rest), rest);

  STRING_STREAM record;
  HeadRecord(record, data, size);
  RESOURCE file;
  if (file.OpenRead("input.vid", FourCC("VID ")) == 0) {
    if (VID* v = LoadVidType(file, record, 1, "fuzz:type")) map->SetVid(1, v);
  }
  record.Rewind();
  auto plain = std::make_unique<VID>();
  plain->Number = 2;
  plain->SetFileHead(1, 71, 8, 16, 16);
  if (plain->LoadHead(record)) map->SetVid(2, plain.release());

  for (int n : {1, 2})
    if (map->IsVidLoaded(n)) Exercise(*map->GetVid(n));
  if (map->IsVidLoaded(1)) {
    std::unique_ptr<VID> copy(map->GetVid(1)->Clone());
    map->SetVid(1, nullptr);  // the original goes first: the copy keeps the shared data
    copy->ChooseLayer();
  }
  map->DeleteAllVids();
  if (VidMemoryBytes != memoryBefore) std::abort();
  return 0;
}
