// The properties of a sprite type that map scripts read and change while the
// map runs (GetVid, SetVid), named by selector numbers. The selectors form
// one numbering for both directions: some are read-only, some write-only,
// several come in runs of eight (one per side) or seventeen (one per
// animation). A change acts on the type itself and so on every sprite of it.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"

class MAP;
class VID;

// The selector numbers. A run's first selector is named; the run's others
// follow it (side or animation = selector - first).
enum VidSelector : int32_t {
  VS_EXISTS = 0,                 // read: 1
  VS_WEAPON_FIRE_RANGE = 3,      // weapon float at byte 28 (the later edition writes it too)
  VS_NAME = 7,                   // read: the type's name, a text
  VS_GAMMA = 10,                 // write, 10-17: the side's gamma set from a packed value
  VS_COUNT2 = 29,                // second counter: read the sum of all sides, write sides 0-3
  VS_COUNT2_SIDE = 30,           // 30-37: second counter of one side
  VS_SPRITE_COUNT = 49,          // read: live sprites of all sides
  VS_SIDE_SPRITE_COUNT = 50,     // read, 50-57: live sprites of one side
  VS_MAX_HP = 69,
  VS_SIDE_MAX_HP = 70,           // 70-77; a write rescales the side's live sprites
  VS_SIDE_MAX_HP_PERCENT = 90,   // write, 90-97
  VS_TYPE_MASK = 110,            // read
  VS_CLASS = 111,                // read
  VS_SPEED = 112,                // x 1000; 999999 is unlimited
  VS_LIFE_TIME = 113,
  VS_ACCELERATION = 114,         // x 1000; 999999 is unlimited
  VS_EXCHANGE = 116,             // write: the two types exchange their places
  VS_DIRECTIONS = 117,           // read
  VS_MOVE_MASK = 118,
  VS_WEAPON_DEPOT_TIME = 119,    // weapon int at byte 52
  VS_HIDDEN = 120,
  VS_SCRIPT_VALUE = 121,
  VS_FRAME_SPEED = 122,
  VS_LINK_TYPE = 123,
  VS_DEATH_DAMAGE_MIN = 124,
  VS_DEATH_DAMAGE_MAX = 125,
  VS_WEAPON_SPREAD = 126,        // weapon float at byte 32
  VS_WEAPON_SEARCH_RANGE = 127,  // weapon float at byte 24
  VS_WEAPON_VALUE = 128,         // weapon int at byte 40, of the link type when that one is armed
  VS_WEAPON_RELOAD_TIME = 130,   // later edition: weapon int at byte 44
  VS_WEAPON_SHOT_PAUSE = 131,    // later edition: weapon int at byte 48
  VS_SYNC = 132,                 // read: 0 or 1
  VS_PRELOAD = 133,              // read: preloads the type, then 1
  VS_DEATH_RANGE = 134,          // later edition
  VS_CHILD_TYPE = 160,           // 160-176: the child type of an animation, by number
  VS_CHILD_COUNT = 192,          // 192-208: the child count of an animation
  VS_COUNT3 = 229,               // read: the third counter's sum; write: the recolouring for sides
  VS_COUNT3_SIDE = 230,          // read, 230-237: third counter of one side
  VS_COPY = 238,                 // read: the copy source's number; write: copies that type in
  VS_SIZE_X = 239,
  VS_SIZE_Y = 240,
  VS_SIZE_Z = 241,
};

// What GetVid gives: an int, a text (the name), or nothing for a selector it
// does not know (reported; the script then misses its value).
struct VID_VALUE {
  enum Kind { NONE, INT, TEXT };
  Kind kind = NONE;
  int32_t number = 0;
  STRING text;
};

// Reads a property of a loaded type in the running edition. Unknown
// selectors report "GetVid type" (kind 14) under "MAP". The weapon selectors
// on a type without weapon record give 0 and log one line.
VID_VALUE GetVidProperty(MAP& map, VID& vid, int32_t selector);

// Changes a property of a loaded type in the running edition. Unknown
// selectors report "SetVid type" (kind 14); a value that should name a
// loaded type and does not reports "SetVid exchangevid", "SetVid copy_vid"
// or "SetVid child" (kind 4) and changes nothing. The weapon selectors on a
// type without weapon record change nothing and log one line.
void SetVidProperty(MAP& map, VID& vid, int32_t selector, int32_t value);
