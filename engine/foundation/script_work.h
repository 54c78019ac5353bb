// What a map script's run is charged, in steps of its budget (ScriptBudget),
// for work that grows with the world or the files it asks about rather than
// with its own statements. One step is about the time one pass of the
// tightest loop takes; each cost is about the time the work takes, so that a
// run that spends its budget on any of them stops within the same few
// seconds as the tightest loop. The built-ins' table says which of them each
// built-in is charged (BuiltinWork, engine/map/builtins/builtin_work.h).
#pragma once

#include <cstdint>

#include "engine/foundation/script_budget.h"

namespace script_work {

// A built-in called through the dispatcher: taking its arguments and giving
// its result.
constexpr int64_t kCallSteps = 16;
// A sprite, or a cell or empty place of the sprite index, that a search or a
// walk looks at.
constexpr int64_t kLookSteps = 4;
// A sprite given to the script as a value: its record is read, and when a
// walk hands out the sprites of a large map one by one that record is
// rarely in the cache.
constexpr int64_t kGiveSteps = 40;
// A sprite made or deleted, with its place in the index and the holders it
// tells.
constexpr int64_t kMakeSteps = 400;
// Bytes of a file read or written (through the system, with its checks).
constexpr int64_t kFileBytesPerStep = 4;
// A file or folder opened, searched or closed.
constexpr int64_t kFileSteps = 5000;
// A file written whole, synced to the disk and put in place of the old one.
constexpr int64_t kSyncSteps = 2000000;

// Charges the run going on for a call, n of the looks, makes or file bytes
// above.
inline void Called() { ScriptBudget::Steps(kCallSteps); }
inline void Looked(int64_t n) { ScriptBudget::Steps(n * kLookSteps); }
inline void Given() { ScriptBudget::Steps(kGiveSteps); }
inline void Made(int64_t n) { ScriptBudget::Steps(n * kMakeSteps); }
inline void FileBytes(int64_t bytes) { ScriptBudget::Steps(bytes > 0 ? bytes / kFileBytesPerStep : 0); }
inline void FileCalls(int64_t n) { ScriptBudget::Steps(n * kFileSteps); }
// A file of n bytes opened and read whole.
inline void FileRead(int64_t bytes) {
  FileCalls(1);
  FileBytes(bytes);
}
// A file of n bytes written whole and synced.
inline void FileSaved(int64_t bytes) {
  ScriptBudget::Steps(kSyncSteps);
  FileBytes(bytes);
}

}  // namespace script_work
