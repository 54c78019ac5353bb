// The check of a map or menu-screen file before it replaces the open one.
// The loader releases the running map before it reads the new file and
// reads on past what it cannot use; the check reads every chunk of the file
// first, in the loader's order and with the loader's readers, and tells of
// the first thing that would not load whole, so that a file cut short, with
// flipped bytes or with a chunk of the wrong kind is refused while the open
// map is still there. It changes nothing of the map.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/text_string.h"

class MAP;

// The first fault of a file: the chunk it lies in (its four characters, or
// empty for the file as a whole), its byte offset in the file and what is
// wrong there.
struct MAP_FILE_FAULT {
  std::string chunk;
  int64_t offset = 0;
  std::string what;
};

// Whether the map file (or the map a demo file names, as the loader takes
// it) can be read whole: every chunk fits the file; "GRPH", "HEAD" (a size
// the map can have), "SPR ", "SPRD", "PLAY" and "GROU" are found where the
// loader looks for them and hold what it reads; "GRID" has the size of the
// header's grid; every sprite record is whole, with a unique id, finite
// numbers and a sprite type the map has loaded; every id the players and
// the groups name is one of the records; every sprite's own data reads
// whole with the readers its class's loader uses (the extra data with its
// stacks and integer list, a unit's part, a region's record, a train car's
// places on the rails and its neighbours). What the load reads whole and
// mends is no fault: a car whose place names no rail, train links that do
// not mirror or close into a ring, sprite data whose id no record has
// (skipped). False, with the first fault, otherwise; a fault in a sprite's
// data names the sprite's id and type.
bool CheckMapFile(const MAP& map, const STRING& name, MAP_FILE_FAULT* fault);

// The same for a menu screen: its "HEAD" whole, and its sprite records
// ("SPR ", one per element with the item's extra data, or the older "SPRI"
// list) whole, of loaded types, up to the end mark.
bool CheckMenuFile(const MAP& map, const STRING& name, MAP_FILE_FAULT* fault);

// The fault in words: "chunk 'SPR ' at byte 1234: <what>", or the bare
// text for a fault of the file as a whole.
std::string DescribeFault(const MAP_FILE_FAULT& fault);
