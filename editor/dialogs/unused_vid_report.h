// The later edition's housekeeping report of unused sprite types ("Find
// unused vid", command 41141): the sprite-type files of the "vid" folder
// that no loaded type uses, the loaded types that no map of the "maps"
// folder places, and the type numbers that maps place but that are not
// loaded. It only reads; the dialog "UNUSED_VID" shows its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/text_string.h"

class MAP;
class VID;

// One placed mark per type number 0 ... MAX_VID - 1.
using VID_MARKS = std::vector<uint8_t>;
VID_MARKS NewVidMarks();

// Marks a type and, from it, its link type and its 17 child types, and
// theirs; a type already marked is not followed again. Nothing for no type.
void MarkVidUsed(const VID* vid, VID_MARKS& marks);

// What the scan of one map file came to.
enum class MAP_SCAN {
  READ,         // the sprite records were read to their end
  NO_SPRITES,   // the map has no "SPR " chunk: skipped
  INVALID,      // no readable map file: logged and skipped
  DAMAGED,      // the records end inside the chunk: what came before counts, logged
};

// Reads the sprite records of one map file with the record layout of its
// version: each placed type that the map has loaded is marked, each other
// number is added to `missing`, once per record.
MAP_SCAN ScanMapForVids(const MAP& map, const STRING& file, VID_MARKS& marks, std::vector<int>& missing);

// The files of one folder that match a pattern ("vid\*.vid", names matched
// without regard to case), bare names, sorted by name without regard to case.
std::vector<std::string> ListFilesSorted(const char* pattern);

// The whole report, as the dialog shows it.
STRING BuildUnusedVidReport(const MAP& map);
