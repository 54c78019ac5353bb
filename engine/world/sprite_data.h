// A sprite's own data as a file holds it (a map's "SPRD" element, a menu
// item, the clipboard), read whole before any of it is applied. The loaders
// of the sprite classes read through these readers and then apply what was
// read; the map check reads a file's sprite data through the same readers
// without a sprite, so that what the check passes the loaders take whole.
#pragma once

#include <cstdint>

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"

class STREAM;

// What is wrong with a sprite's data: the loader's report (a text the
// sprite's error report takes) and its number. No text: nothing is wrong.
struct SPRITE_DATA_FAULT {
  const char* what = nullptr;
  int value = 0;
};

// Records the fault (when asked for) and answers false.
inline bool SpriteDataFault(SPRITE_DATA_FAULT* fault, const char* what, int value) {
  if (fault) *fault = SPRITE_DATA_FAULT{what, value};
  return false;
}

// The extra-data record: behave word, stack count, stacks, integer list and
// name, each present as the format version has it. A read that fails keeps
// what came before the fault: `stacksRead` stacks whole, the rest empty.
struct EXDATA_RECORD {
  bool hasBehave = false;
  int32_t behave = 0;
  int32_t stackCount = 0;
  int stacksRead = 0;
  LIST<ACT> stacks[kSpriteStackCount];
  bool hasInts = false;
  LIST<int> ints;
  bool hasName = false;
  STRING name;
};

// Reads the extra-data record of the format version. False, with the fault,
// when it cannot be read whole: the behave word or the stack count cut off,
// a stack count other than 0 to 4, a stack or the integer list whose count
// does not fit what is left.
bool ReadExDataRecord(STREAM& s, int version, EXDATA_RECORD& record, SPRITE_DATA_FAULT* fault);
