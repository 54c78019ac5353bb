// COPY_BUFFER: the editor's copy of placed sprites, kept for the whole run
// (map loads keep it: pasting reads the sprites back with fresh ids). Its
// stream holds, in order, the record of every copied sprite, the -1 that
// ends the records, and then each sprite's extra data (its action 80) as a
// 32-bit byte count followed by the bytes. A record that makes no sprite on
// paste (its type is gone, the factory refused it) still has its data
// skipped by the count, so every later sprite reads its own names, stacks
// and numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/foundation/vectors.h"

class MAP;
class SPRITE;

struct COPY_BUFFER {
  STRING_STREAM stream;
  int count = 0;       // records written (hidden sprites write none)
  VECTOR3 centre;      // the copied sprites' mean position
  VECTOR2 screenSize;  // the screen size when a menu sprite was copied
  VECTOR2 topLeft;     // the map point at the screen's top-left corner then

  // Copies the sprites that are not hidden (deleted and kept for undo); the
  // map's saved-id table starts afresh. False, with the buffer as it was,
  // when every sprite is hidden.
  bool Write(MAP& map, const std::vector<SPRITE*>& sprites);
  // Makes the copied sprites again, each with its own extra data: their ids,
  // 0 for a record that made no sprite. A buffer whose bytes are out of step
  // is reported; the sprites read before the fault are kept.
  std::vector<int32_t> Read(MAP& map);
};

// The point of a clipboard text "x,y" (more after the second number is
// ignored); false when the text does not start with two finite numbers.
bool ReadClipboardPoint(const char* text, VECTOR2& point);
