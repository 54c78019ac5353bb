// The map's readers of sprite records: the record of current maps, menu
// screens and the clipboard (48 bytes; 28 bytes before version 16, with an
// integer position before version 10) and the 14-byte record of the oldest
// maps. Each makes the sprite through the factory and enters the saved id.
#include <bit>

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
// The record after its id: type number, position, direction and side; from
// version 16 the colour shift (two words) and the scale as well.
constexpr int kShortRecordSize = 24;
constexpr int kFullRecordSize = 44;

int RecordSizeOf(int version) { return version >= kFullRecordVersion ? kFullRecordSize : kShortRecordSize; }

// The fields of a record read whole, taken in order, each a little-endian
// 32-bit word.
struct RECORD_FIELDS {
  const unsigned char* at;
  uint32_t Word() {
    at += 4;
    return LittleWordAt(at - 4);
  }
  int32_t Int() { return int32_t(Word()); }
  float Float() { return std::bit_cast<float>(Word()); }
};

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
  // The rest of the record is taken in one read and decoded: a map holds a
  // hundred thousand records and more.
  unsigned char record[kFullRecordSize];
  RECORD_FIELDS field{record};
  if (stream.Read(record, RecordSizeOf(version)) != 0) return EndShort(end);
  const int32_t number = field.Int();
  VECTOR3 at;
  if (version < kFloatPositionVersion) {
    const int32_t x = field.Int(), y = field.Int(), z = field.Int();
    at = VECTOR3(float(x), float(y), float(z));
  } else {
    const float x = field.Float(), y = field.Float(), z = field.Float();
    at = VECTOR3(x, y, z);
  }
  const int32_t direction = field.Int();
  const int32_t side = field.Int();
  SPRITE_CREATE_PARAMS& params = SpriteCreateRecord();
  params = SPRITE_CREATE_PARAMS();
  params.side = side & 7;
  if (version >= kFullRecordVersion) {
    const uint32_t sub = field.Word(), add = field.Word();
    params.gamma = GAMMA(COLOR(~sub), COLOR(add));
    const float x = field.Float(), y = field.Float(), z = field.Float();
    params.scale = VECTOR3(x, y, z);
  }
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
