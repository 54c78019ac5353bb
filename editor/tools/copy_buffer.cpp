#include "editor/tools/copy_buffer.h"

#include <cmath>
#include <cstdio>

#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

namespace {

// The extra data's actions and the record format the copy buffer uses.
constexpr int kActionSaveData = 80;
constexpr int kActionLoadData = 81;
constexpr int kCopyVersion = 19;
// Goal ids that the map's id table does not hold name the live sprite of
// that id: a copy keeps pointing at the goals of the original.
constexpr int kKeepLiveGoals = 999;
constexpr int32_t kRecordsEnd = -1;

void CopyError(const char* text, int number) {
  if (ErrorLog) ErrorLog->Error("MAP_EDIT", ERR_LOAD, text, number);
}

// The sprite's extra data, gathered as bytes (not as the copy's hex text,
// which would be written and read back for its length).
void GatherExtraData(SPRITE* sprite, FIELD_BUFFER& data) {
  data.Clear();
  ACTION_ARG arg(&data);
  sprite->Action(kActionSaveData, arg.Handle(), 0, 0);
}

// Reads one length-prefixed block of extra data; false when the stream does
// not hold it whole.
bool ReadExtraData(STREAM& stream, std::vector<unsigned char>& bytes) {
  int32_t length = 0;
  if (!stream.ReadInt32(length) || length < 0 || length > stream.Remaining()) return false;
  bytes.resize(size_t(length));
  return length == 0 || stream.Read(bytes.data(), length) == 0;
}

}  // namespace

bool COPY_BUFFER::Write(MAP& map, const std::vector<SPRITE*>& sprites) {
  // Hidden sprites write no record: they are left out of the copy.
  std::vector<SPRITE*> copied;
  for (SPRITE* s : sprites)
    if (s && !s->IsNoSave()) copied.push_back(s);
  if (copied.empty()) return false;
  map.GetSpriteIdTable().Clear();
  count = int(copied.size());
  stream.Clear();
  centre = VECTOR3();
  for (SPRITE* s : copied) s->Save(stream);
  stream.WriteInt32(kRecordsEnd);
  FIELD_BUFFER data;
  for (SPRITE* s : copied) {
    GatherExtraData(s, data);
    stream.WriteInt32(int32_t(data.Size()));
    if (data.Size() > 0) stream.Write(data.Data(), data.Size());
    centre = centre + s->GetCoor();
    if (s->GetVid()->TestSpriteType(U_MENU)) {
      screenSize = map.GetScreenSize();
      topLeft = map.ScreenToMapSimple(VECTOR2(0.0f, 0.0f));
    }
  }
  centre = centre * (1.0f / float(count));
  return true;
}

std::vector<int32_t> COPY_BUFFER::Read(MAP& map) {
  // The records, up to their end. Ids, not pointers: a sprite made later
  // may take an earlier one with it.
  std::vector<int32_t> made;
  stream.Rewind();
  bool end = false;
  while (int(made.size()) < count) {
    SPRITE* s = map.LoadSprite(stream, kCopyVersion, &end);
    if (end) break;
    made.push_back(s ? s->GetId() : 0);
  }
  // The -1 after the last record; without it the data after it cannot be
  // matched to the records.
  bool inStep = end;
  if (!end) {
    int32_t marker = 0;
    inStep = stream.ReadInt32(marker) && marker == kRecordsEnd;
  }
  if (!inStep || int(made.size()) != count) CopyError("copy buffer out of step", int(made.size()));
  std::vector<unsigned char> data;
  for (int32_t id : made) {
    if (!inStep) break;
    if (!ReadExtraData(stream, data)) {
      CopyError("copy buffer's extra data cut short", id);
      break;
    }
    SPRITE* s = SpriteFromId(id);
    if (!s) continue;
    STRING_STREAM block;
    if (!data.empty()) block.Write(data.data(), int(data.size()));
    ACTION_ARG arg(&block);
    s->Action(kActionLoadData, arg.Handle(), kCopyVersion, kKeepLiveGoals);
  }
  return made;
}

bool ReadClipboardPoint(const char* text, VECTOR2& point) {
  float x = 0.0f, y = 0.0f;
  if (!text || std::sscanf(text, "%f,%f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y)) return false;
  point = VECTOR2(x, y);
  return true;
}

