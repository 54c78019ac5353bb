// What each built-in's call is charged to the script's run, beside the
// dispatcher's table (builtin_table.h). A map's script is downloaded
// content: a built-in whose work grows with the world, a file or a text is
// charged in proportion to what it looks at, makes, reads or writes, so that
// an endless loop of any built-in stops within the same few seconds as the
// tightest loop (the step budget, ScriptBudget). The charges are made where
// the work is done (the sprite index's walks, the sprites' making and
// deletion, the text type, the built-ins' file work), at the costs of
// script_work.h; this table says which of them each built-in meets.
#pragma once

#include <cstdint>

// Every built-in called through the dispatcher costs script_work::kCallSteps
// (those the machine may run in place excepted: the reads of an int of a
// sprite and the plain built-ins on ints and texts), beside what its kind of
// work costs.
enum BuiltinWork : uint8_t {
  // Work that does not grow with what the script asks: the call alone.
  BW_FIXED,
  // The bytes of the texts it takes, makes, copies or searches: one step
  // per 16 bytes (the text type's charge).
  BW_TEXT,
  // Each sprite, cell of the sprite index, menu item, action line, train car,
  // rail dot or height-grid sample it looks at (script_work::kLookSteps).
  BW_LOOKS,
  // Each sprite it makes or deletes (script_work::kMakeSteps), with the
  // sprites it looks at on the way.
  BW_MAKES,
  // Each file or folder it opens, reads through or closes
  // (script_work::kFileSteps), and the bytes it reads or writes
  // (script_work::kFileBytesPerStep).
  BW_FILE,
  // A file it writes whole and syncs to the disk (the map, a demo, the input
  // map, the settings store: script_work::kSyncSteps), and its bytes.
  BW_SAVE,
};

struct BUILTIN_WORK {
  int code = 0;  // 0 ends the table
  const char* name = nullptr;
  BuiltinWork work = BW_FIXED;
};

// One row per built-in code of either edition, in code order.
extern const BUILTIN_WORK kBuiltinWork[];

// The row of a code; null for a code no built-in has.
const BUILTIN_WORK* FindBuiltinWork(int code);
