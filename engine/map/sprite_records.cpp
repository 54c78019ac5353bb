// The map's readers of sprite records: the record of current maps, menu
// screens and the clipboard (48 bytes; 28 bytes before version 16, with an
// integer position before version 10) and the 14-byte record of the oldest
// maps, decoded here (see sprite_record.h). The map's readers make each
// sprite through the factory and enter the saved id.
#include <bit>

#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/map/sprite_record.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"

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
constexpr int kOldRecordSize = 14;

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

// Reads the id that starts a record: END at the -1, CUT_SHORT when the
// stream ran dry.
RECORD_READ ReadRecordId(STREAM& stream, int32_t& savedId) {
  if (!stream.ReadInt32(savedId)) return RECORD_READ::CUT_SHORT;
  return savedId == kRecordListEnd ? RECORD_READ::END : RECORD_READ::RECORD;
}

// Reports a record cut short; the list ends there, since nothing after it
// can be read in step.
SPRITE* EndOf(RECORD_READ read, bool* end) {
  if (read == RECORD_READ::CUT_SHORT && ErrorLog) ErrorLog->Error("MAP", ERR_LOAD, "sprite record cut short", 0);
  if (end) *end = true;
  return nullptr;
}

}  // namespace

RECORD_READ ReadSpriteRecord(STREAM& stream, int version, SPRITE_RECORD& record) {
  record = SPRITE_RECORD();
  const RECORD_READ id = ReadRecordId(stream, record.savedId);
  if (id != RECORD_READ::RECORD) return id;
  // The rest of the record is taken in one read and decoded: a map holds a
  // hundred thousand records and more.
  unsigned char bytes[kFullRecordSize];
  RECORD_FIELDS field{bytes};
  if (stream.Read(bytes, RecordSizeOf(version)) != 0) return RECORD_READ::CUT_SHORT;
  record.number = field.Int();
  if (version < kFloatPositionVersion) {
    const int32_t x = field.Int(), y = field.Int(), z = field.Int();
    record.at = VECTOR3(float(x), float(y), float(z));
  } else {
    const float x = field.Float(), y = field.Float(), z = field.Float();
    record.at = VECTOR3(x, y, z);
  }
  record.direction = field.Int();
  record.side = field.Int();
  if (version >= kFullRecordVersion) {
    const uint32_t sub = field.Word(), add = field.Word();
    record.gamma = GAMMA(COLOR(~sub), COLOR(add));
    const float x = field.Float(), y = field.Float(), z = field.Float();
    record.scale = VECTOR3(x, y, z);
  }
  return RECORD_READ::RECORD;
}

int SpriteRecordBytes(bool oldest, int version) {
  return 4 + (oldest ? kOldRecordSize : RecordSizeOf(version));
}

RECORD_READ ReadOldSpriteRecord(STREAM& stream, SPRITE_RECORD& record) {
  record = SPRITE_RECORD();
  const RECORD_READ id = ReadRecordId(stream, record.savedId);
  if (id != RECORD_READ::RECORD) return id;
  int16_t number = 0, x = 0, y = 0, z = 0;
  uint8_t direction = 0, ignored = 0;
  if (!(stream.ReadInt16(number) && stream.ReadInt16(x) && stream.ReadInt16(y) && stream.ReadInt16(z) &&
        stream.ReadUInt8(direction) && stream.ReadUInt8(ignored)))
    return RECORD_READ::CUT_SHORT;
  record.number = number;
  record.at = VECTOR3(float(x), float(y), float(z));
  record.direction = direction;
  return RECORD_READ::RECORD;
}

SPRITE* MAP::MakeRecordedSprite(const SPRITE_RECORD& record, SPRITE_CREATE_PARAMS* params, unsigned errorKind,
                                const char* text) {
  SPRITE* sprite = nullptr;
  if (!IsVidLoaded(record.number)) {
    if (ErrorLog) ErrorLog->Error("MAP", errorKind, text, record.number);
  } else {
    SpriteCreateParams = params;
    sprite = CreateSprite(GetVid(record.number), record.at, DIRECTION(record.direction), nullptr);
    SpriteCreateParams = nullptr;  // a sprite not made leaves the record unused
  }
  spriteIds_.Add(record.savedId, sprite);
  return sprite;
}

SPRITE* MAP::LoadSprite(STREAM& stream, int version, bool* end) {
  if (end) *end = false;
  SPRITE_RECORD record;
  const RECORD_READ read = ReadSpriteRecord(stream, version, record);
  if (read != RECORD_READ::RECORD) return EndOf(read, end);
  // A record before version 16 holds no look and keeps the defaults.
  SPRITE_CREATE_PARAMS& params = SpriteCreateRecord();
  params = SPRITE_CREATE_PARAMS();
  params.side = record.side & 7;
  params.gamma = record.gamma;
  params.scale = record.scale;
  return MakeRecordedSprite(record, &params, ERR_GENERAL, "can't load sprite, this vid not exist");
}

SPRITE* MAP::LoadSpriteOld(STREAM& stream, bool* end) {
  if (end) *end = false;
  SPRITE_RECORD record;
  const RECORD_READ read = ReadOldSpriteRecord(stream, record);
  if (read != RECORD_READ::RECORD) return EndOf(read, end);
  return MakeRecordedSprite(record, nullptr, ERR_CREATE, "sprite, this vid not exist");
}

void MAP::IncTeamCount(int team) {
  if (team >= 0 && team < kTeams) ++teams_[team];
}

void MAP::DecTeamCount(int team) {
  if (team >= 0 && team < kTeams) --teams_[team];
}
