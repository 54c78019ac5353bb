// What a map script's run is charged, in steps of its budget (ScriptBudget),
// for work that grows with the world or the files it asks about rather than
// with its own statements. One step is about the time one pass of the
// tightest loop takes; each cost is about the time the work takes, so that a
// run that spends its budget on any of them stops within the same few
// seconds as the tightest loop. Each built-in charges where it does its work;
// the endless loop of each built-in's costliest calls is run against the
// tightest loop (tests/builtins/builtin_loops.h), which is what holds the
// charges to the work.
#pragma once

#include <cstdint>

#include "engine/foundation/script_budget.h"

namespace script_work {

// A built-in called, through the dispatcher or in place by the machine:
// taking its arguments and giving its result.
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

// Bytes a built-in reads one by one beyond copying them, in steps per 64
// bytes (a copy costs 64 / ScriptBudget::kBytesPerStep = 4): each kind at
// what its work takes against a copy's, so that it stops as soon as a copy
// would.
//  - a case conversion of each byte through the code page's table;
constexpr int64_t kConvertStepsPer64 = 64;
//  - a search for a separator (a linear search: each byte of the text is
//    compared a few times at most, and each of the separator's is read once);
constexpr int64_t kSearchStepsPer64 = 128;
//  - a checksum or an encoding (Crc, ToBase64), a byte at a time;
constexpr int64_t kHashStepsPer64 = 64;
//  - a number read from a text (a text taken as an int): each byte up to
//    the number's end, a digit at a time, each step of the value waiting
//    for the one before;
constexpr int64_t kParseStepsPer64 = 64;
//  - an ini file read and parsed: its lines parted, trimmed and classed,
//    and its sections and keys indexed by their names in lower case.
constexpr int64_t kIniParseStepsPer64 = 512;
//  - formatting through the C library (Format, a log line's texts), which
//    reads and writes each byte through its stream.
constexpr int64_t kFormatStepsPer64 = 128;
// A line logged in a run, written or held back: its formatting, its
// escapes, its check against the lines before and the bound of the log, and
// its write.
constexpr int64_t kLogLineSteps = 256;
// A line of an action stack or a number of a sprite's list written as text
// (GetStack), each through the C library's formatting.
constexpr int64_t kStackLineSteps = 48;
// A line of an action stack read from text and added to the stack (its
// three numbers read, and the line's goal noted), and a number of the list.
constexpr int64_t kStackReadLineSteps = 64;
constexpr int64_t kStackReadNumberSteps = 16;
// A text the script machine makes or converts, beside the bytes it copies:
// a join of two texts (a buffer taken and given back), a number written as
// a text, a text converted to a text.
constexpr int64_t kTextSteps = 8;
// A level of a settings key's path: parted, turned to lower case and looked
// up, by the check of the path and again by the store.
constexpr int64_t kKeyLevelSteps = 32;
// A call into the system that is no file's (the local time with its zone,
// the user's folder, the pointer's place on the screen).
constexpr int64_t kSystemSteps = 512;

// Charges the run going on for n of the looks, makes or file bytes above.
inline void Steps(int64_t n) { ScriptBudget::Steps(n); }
inline void Looked(int64_t n) { ScriptBudget::Steps(n * kLookSteps); }
inline void Given() { ScriptBudget::Steps(kGiveSteps); }
inline void Made(int64_t n) { ScriptBudget::Steps(n * kMakeSteps); }
inline void FileBytes(int64_t bytes) { ScriptBudget::Steps(bytes > 0 ? bytes / kFileBytesPerStep : 0); }
// n bytes of the kind whose cost per 64 bytes is given (above).
inline void Bytes(int64_t n, int64_t stepsPer64) { ScriptBudget::Steps(n > 0 ? n * stepsPer64 / 64 : 0); }
// The same, charged before the work: false when the charge spent the run's
// budget, so that the work it would pay for is not done (the run stops at
// its next step, and the call gives its empty result).
inline bool PaidBytes(int64_t n, int64_t stepsPer64) {
  Bytes(n, stepsPer64);
  return !ScriptBudget::Spent();
}
inline void FileCalls(int64_t n) { ScriptBudget::Steps(n * kFileSteps); }
// A file of n bytes opened and read whole.
inline void FileRead(int64_t bytes) {
  FileCalls(1);
  FileBytes(bytes);
}
// A file of n bytes written whole and synced: each byte gathered (a map's
// sprites and their lines are laid out record by record), written and
// synced at one step.
inline void FileSaved(int64_t bytes) {
  ScriptBudget::Steps(kSyncSteps);
  ScriptBudget::Steps(bytes > 0 ? bytes : 0);
}

}  // namespace script_work
