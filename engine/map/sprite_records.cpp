// The map's readers of sprite records: the record of current maps, menu
// screens and the clipboard (48 bytes; 28 bytes before version 16, with an
// integer position before version 10) and the 14-byte record of the oldest
// maps. Each makes the sprite through the factory and enters the saved id.
#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"

namespace {

constexpr int32_t kRecordListEnd = -1;
// Format versions: floats for the position from 10, colour shift and scale
// from 16.
constexpr int kFloatPositionVersion = 10;
constexpr int kFullRecordVersion = 16;

// Reports a record cut short; the list ends there, since nothing after it
// can be read in step.
SPRITE* EndShort(bool* end) {
  if (ErrorLog) ErrorLog->Error("MAP", ERR_LOAD, "sprite record cut short", 0);
  if (end) *end = true;
  return nullptr;
}

// Reads the id that starts a record; false at the end of the list (the -1
// or a stream that ran dry), with *end set.
bool ReadRecordId(STREAM& stream, int32_t& savedId, bool* end) {
  if (end) *end = false;
  if (!stream.ReadInt32(savedId)) {
    EndShort(end);
    return false;
  }
  if (savedId != kRecordListEnd) return true;
  if (end) *end = true;
  return false;
}

}  // namespace

SPRITE* MAP::LoadSprite(STREAM& stream, int version, bool* end) {
  int32_t savedId = 0;
  if (!ReadRecordId(stream, savedId, end)) return nullptr;
  int32_t number = 0, direction = 0, side = 0;
  VECTOR3 at;
  bool ok = stream.ReadInt32(number);
  if (version < kFloatPositionVersion) {
    int32_t x = 0, y = 0, z = 0;
    ok = ok && stream.ReadInt32(x) && stream.ReadInt32(y) && stream.ReadInt32(z);
    at = VECTOR3(float(x), float(y), float(z));
  } else {
    ok = ok && stream.ReadFloat(at.x) && stream.ReadFloat(at.y) && stream.ReadFloat(at.z);
  }
  ok = ok && stream.ReadInt32(direction) && stream.ReadInt32(side);
  SPRITE_CREATE_PARAMS& params = SpriteCreateRecord();
  params = SPRITE_CREATE_PARAMS();
  params.side = side & 7;
  if (ok && version >= kFullRecordVersion)
    ok = params.gamma.Read(stream) && stream.ReadFloat(params.scale.x) && stream.ReadFloat(params.scale.y) &&
         stream.ReadFloat(params.scale.z);
  if (!ok) return EndShort(end);
  SPRITE* sprite = nullptr;
  if (!IsVidLoaded(number)) {
    if (ErrorLog) ErrorLog->Error("MAP", ERR_GENERAL, "can't load sprite, this vid not exist", number);
  } else {
    SpriteCreateParams = &params;
    sprite = CreateSprite(GetVid(number), at, DIRECTION(direction), nullptr);
    SpriteCreateParams = nullptr;  // a sprite not made leaves the record unused
  }
  spriteIds_.Add(savedId, sprite);
  return sprite;
}

SPRITE* MAP::LoadSpriteOld(STREAM& stream, bool* end) {
  int32_t savedId = 0;
  if (!ReadRecordId(stream, savedId, end)) return nullptr;
  int16_t number = 0, x = 0, y = 0, z = 0;
  uint8_t direction = 0, ignored = 0;
  if (!(stream.ReadInt16(number) && stream.ReadInt16(x) && stream.ReadInt16(y) && stream.ReadInt16(z) &&
        stream.ReadUInt8(direction) && stream.ReadUInt8(ignored)))
    return EndShort(end);
  SPRITE* sprite = nullptr;
  if (!IsVidLoaded(number)) {
    if (ErrorLog) ErrorLog->Error("MAP", ERR_CREATE, "sprite, this vid not exist", number);
  } else {
    sprite = CreateSprite(GetVid(number), VECTOR3(float(x), float(y), float(z)), DIRECTION(direction), nullptr);
  }
  spriteIds_.Add(savedId, sprite);
  return sprite;
}

void MAP::IncTeamCount(int team) {
  if (team >= 0 && team < kTeams) ++teams_[team];
}

void MAP::DecTeamCount(int team) {
  if (team >= 0 && team < kTeams) --teams_[team];
}
