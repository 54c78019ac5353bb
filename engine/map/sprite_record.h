// The sprite records of a map file as they are stored, before any sprite is
// made of them: the map's loader makes sprites of them, and the editor's
// report of unused sprite types reads only their type numbers. Both read
// them here, with the record layout of the file's version.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/render/color.h"

class MAP;
class RESOURCE;
class STREAM;

// One record. The oldest layout holds only id, type, position and direction.
struct SPRITE_RECORD {
  int32_t savedId = 0;
  int32_t number = 0;
  VECTOR3 at;
  int32_t direction = 0;
  int32_t side = 0;
  // From version 16: the colour shift and the scale (before it, these
  // defaults).
  GAMMA gamma;
  VECTOR3 scale{1.0f, 1.0f, 1.0f};
};

// What a record read gave: a record, the end of the list (the id -1), or a
// list cut short (the stream ran dry inside or before a record).
enum class RECORD_READ { RECORD, END, CUT_SHORT };

// The record of current maps, menu screens and the clipboard: 48 bytes (28
// before version 16, with an integer position before version 10).
RECORD_READ ReadSpriteRecord(STREAM& stream, int version, SPRITE_RECORD& record);
// The 14-byte record of the oldest maps.
RECORD_READ ReadOldSpriteRecord(STREAM& stream, SPRITE_RECORD& record);
// The bytes a record takes with its id, in the oldest layout or a version's.
int SpriteRecordBytes(bool oldest, int version);

// What a sprite's own data holds after its id, by the class its type makes
// (each class's message 81 reads it; the oldest layout's message 200 reads
// the rest of the record): the extra data alone (sprites, frames, text,
// shells: a text sprite's own part can always be read); the extra data and,
// in the oldest layout, a terrain's spare bytes; a unit's part after that;
// a train car's rail places and neighbours after the unit's; a region's
// record after the extra data. NONE: the map makes no sprite of the class.
enum class SPRITE_DATA_LAYOUT { NONE, SPRITE, TERRAIN, UNIT, CAR, REGION };
SPRITE_DATA_LAYOUT SpriteDataLayoutOf(int spriteClass);

// How a map file stores its sprite records: the oldest layout (no "GRPH"
// chunk) or the format version of its "HEAD".
struct MAP_FILE_LAYOUT {
  bool oldest = false;
  int version = 0;
  // The header's map size and view origin, in map units.
  VECTOR2 size;
  VECTOR2 origin;
};
// Opens a file as a map ("MAP ") and reads its header as the loader does; false
// (reported, the file closed) when it is no map or its header is refused.
bool OpenMapFile(const MAP& map, RESOURCE& file, const STRING& name, MAP_FILE_LAYOUT* layout = nullptr);
