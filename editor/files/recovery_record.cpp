// The autosave copy's record: two lines of text, "file=<name>" and
// "new=<0 or 1>", the name in the bytes the editor holds it in.
#include "editor/files/recovery_record.h"

#include <cstdio>

#include "editor/files/safe_save.h"
#include "engine/foundation/error_log.h"
#include "platform/base/paths.h"

namespace {

constexpr char kFileKey[] = "file=";
constexpr char kNewKey[] = "new=";
// A record is a line or two; anything larger is no record of ours.
constexpr unsigned long long kRecordLimit = 64 * 1024;

}  // namespace

std::string RecoveryRecordName(const std::string& copy) { return copy + ".origin"; }

bool WriteBytesInto(const std::string& file, const std::string& bytes) {
  std::FILE* f = plat::OpenFile(file, "wb", plat::FileReach::Anywhere);
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool WriteRecoveryRecord(const std::string& copy, const RECOVERY_RECORD& record, std::string* reason) {
  const std::string text =
      std::string(kFileKey) + record.file + "\n" + kNewKey + (record.newMap ? "1" : "0") + "\n";
  return SaveKeepingBackup(
      RecoveryRecordName(copy), std::string(), [&](const std::string& temp) { return WriteBytesInto(temp, text); },
      reason);
}

bool ReadRecoveryRecord(const std::string& copy, RECOVERY_RECORD& record) {
  const std::string name = RecoveryRecordName(copy);
  std::string text;
  if (!plat::FileExists(name) || !plat::ReadWholeFile(name, text, kRecordLimit)) return false;
  record = RECOVERY_RECORD();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kFileKey, 0) == 0) record.file = line.substr(sizeof kFileKey - 1);
    if (line.rfind(kNewKey, 0) == 0) record.newMap = line.substr(sizeof kNewKey - 1) == "1";
    at = end + 1;
  }
  // A new map may have had no name at all; any other names its file.
  const bool whole = record.newMap || !record.file.empty();
  if (!whole && ErrorLog) ErrorLog->Log("MAP_EDIT: %s names no file; it is passed over", name.c_str());
  return whole;
}

void RetireRecoveryRecord(const std::string& copy) {
  const std::string name = RecoveryRecordName(copy);
  if (plat::FileExists(name) && !plat::RemoveFile(name) && ErrorLog)
    ErrorLog->Log("MAP_EDIT: %s could not be removed", name.c_str());
}
