// The editor's readers of outside data at start-up: the item names of
// "weapon.cfg", the hidden sprite types stored as "HideVids", and the five
// values at the start of a drawing override's "HEAD" chunk. Each takes
// what it is given as untrusted bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"

class RESOURCE;

// The file of item names, in the data tree.
constexpr const char* kItemNamesFile = "weapon.cfg";
// The longest line the item-name reader takes at once; a longer line is read
// on as the next line.
constexpr size_t kItemLineBytes = 1023;

// Appends the item names of the text: each line cut at the first ";" and
// trimmed of " \n\r\t"; a line that begins with "Weapon=", "Ammo=", "Armor=",
// "Implant=", "Equip=" or "Objects=" gives the text after the prefix when
// that is not empty. Other lines are ignored.
void ReadItemNamesText(std::string_view text, LIST<STRING>& names);
// The same for a file; false (and nothing appended) when it cannot be read.
bool ReadItemNamesFile(const STRING& fileName, LIST<STRING>& names);

// The sprite-type numbers that can be hidden: 0 to 4095.
constexpr int kHiddenVidLimit = 4096;
// The numbers of a "HideVids" value: the stored count, clamped to what the
// value holds (4 bytes each) and to 4096 numbers; numbers outside 0 to 4095
// are left out.
std::vector<int> ReadHiddenVids(int storedCount, const void* bytes, size_t size);

// The five 16-bit values at the start of a sprite-type file's "HEAD" chunk:
// the format word and the four frame-table words that follow it.
struct DRAWING_HEAD {
  uint16_t format = 0;
  uint16_t frameSpeed = 0;
  int16_t frames = 0;
  int16_t width = 0;
  int16_t height = 0;
};
// Finds "HEAD" in an open sprite-type file and reads the five values; false
// (reported under "LOAD") when the chunk is missing or too short.
bool ReadDrawingHead(RESOURCE& file, DRAWING_HEAD* head);
