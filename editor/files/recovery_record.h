// The record that goes with the autosave copy ("autosave.map" or
// "autosave.men"): which file the copy was made from, and whether that was a
// new map without a name of its own. The copy itself stays a plain map (or
// menu screen) that Open takes like any other; the record lies beside it,
// written after every copy, and is retired once the work in the copy is safe
// (saved, or left unchanged or discarded on purpose). A copy whose record
// stands when the editor starts holds work that no later save wrote.
#pragma once

#include <string>

struct RECOVERY_RECORD {
  // The edited file's name as the editor held it ("maps\a.map").
  std::string file;
  // The file was a new map, not yet saved under a name of its own.
  bool newMap = false;
};

// The record's file beside the copy: the copy's name and ".origin".
std::string RecoveryRecordName(const std::string& copy);
// Writes the record beside the copy through a temporary file; false, with
// the reason in words, when it could not be written.
bool WriteRecoveryRecord(const std::string& copy, const RECOVERY_RECORD& record, std::string* reason);
// The record beside the copy; false when there is none or it names no file
// (which only a new map may leave empty).
bool ReadRecoveryRecord(const std::string& copy, RECOVERY_RECORD& record);
// Takes the record away: the copy no longer holds work that is not safe.
void RetireRecoveryRecord(const std::string& copy);
// Writes the bytes into a file that the caller made (a temporary file of a
// safe save); false when not every byte reached it.
bool WriteBytesInto(const std::string& file, const std::string& bytes);
