// The autosave writes only a map that changed, and keeps the map as edited
// when it first runs.
#include "editor/files/autosave.h"

#include <ctime>

#include "editor/files/file_names.h"
#include "editor/files/map_print.h"
#include "editor/files/recovery_record.h"
#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "platform/base/clock.h"
#include "platform/base/find.h"
#include "platform/base/paths.h"
#include "platform/win/window.h"

namespace {

// After input the mark is made anew at most this often (ms of the frame
// clock): each time the map is written out once.
constexpr uint32_t kMarkRefreshMs = 500;

// The modification time of a file in ns, or -1 without the file.
int64_t WrittenAt(const std::string& name) {
  FILETIME written;
  if (!plat::GetFileTimes(name, nullptr, nullptr, &written)) return -1;
  return plat::FileTimeToUnixNs(written);
}

}  // namespace

bool MAP_EDIT::WriteRecoveryCopy(const STRING& copy, std::string* reason) {
  if (!WriteEditedFile(copy, reason)) return false;
  const RECOVERY_RECORD record{fileName_.c_str(), TestEditFlag(EDIT_NEW_MAP)};
  if (!WriteRecoveryRecord(copy.c_str(), record, reason)) {
    if (reason) *reason = "the note of the map it was made from, " + RecoveryRecordName(copy.c_str()) + ", failed: " + *reason;
    return false;
  }
  work_.recoveryCopy = copy;
  return true;
}

void MAP_EDIT::RetireRecoveryCopy() {
  for (STRING* copy : {&work_.recoveryCopy, &work_.foundCopy}) {
    if (!copy->IsEmpty()) RetireRecoveryRecord(copy->c_str());
    *copy = STRING();
  }
}

bool MAP_EDIT::WriteAutoSave() {
  const STRING copy(AutoSaveFileName(fileName_.c_str()).c_str());
  std::string reason;
  if (WriteRecoveryCopy(copy, &reason)) {
    work_.autoSaveFailTold = false;
    return true;
  }
  // Every 30 seconds a box would stop the work: once until one succeeds.
  if (!work_.autoSaveFailTold) TellSaveFailed(copy, reason);
  work_.autoSaveFailTold = true;
  return false;
}

bool MAP_EDIT::KeepWorkBeforeRun() {
  const uint64_t print = EditedPrint();
  MarkChanged(print);
  work_.preRunCopy = STRING();
  if (!work_.changed) {
    // The file the map came from is the map as it was before the run.
    if (ErrorLog) ErrorLog->Log("MAP_EDIT: run time on a map as saved in %s", fileName_.c_str());
    return true;
  }
  const STRING copy(AutoSaveFileName(fileName_.c_str()).c_str());
  std::string reason;
  if (WriteRecoveryCopy(copy, &reason)) {
    work_.preRunCopy = copy;
    work_.autosavedPrint = print;
    if (ErrorLog) ErrorLog->Log("MAP_EDIT: before run time the map as edited is kept in %s", copy.c_str());
    return true;
  }
  const int answer = Tell(std::string("Can't keep the map as edited in ") + copy.c_str() + ":\n" + reason +
                              ".\nRun it all the same? Its edits can then not be saved.",
                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  return answer == IDYES;
}

void MAP_EDIT::AutoSaveWhenDue() {
  const uint32_t now = GetFrameTime();
  const bool run = TestEditFlag(EDIT_HAS_RUN);
  if (work_.markDue && !work_.changed && !run && now - work_.markMadeAt >= kMarkRefreshMs) MarkChanged(EditedPrint());
  if (!AutoSaveDue(now, uint32_t(lastAutoSave_))) return;
  lastAutoSave_ = int(now);
  // While the map has run the copy keeps the map as it was before.
  if (run) return;
  const uint64_t print = EditedPrint();
  MarkChanged(print);
  // Only a map that changed since it was loaded, saved or last autosaved:
  // a start that edits nothing leaves the copy a crash left.
  if (print && print == work_.autosavedPrint) return;
  const std::time_t wall = std::time(nullptr);
  std::tm local{};
  localtime_r(&wall, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  if (ErrorLog) ErrorLog->Log("AutoSave %s", stamp);
  // The copy neither asks nor touches the undo history or the file name.
  if (WriteAutoSave()) work_.autosavedPrint = print;
}

void MAP_EDIT::KeepWorkAtStart() {
  // The start map's load took the map's state (a map it mended counts as
  // changed until it is saved).
  work_.startedUp = true;
  // A start map that could not be read leaves no file name: the copy lies
  // beside the map asked for.
  const std::string map = fileName_.IsEmpty() ? GetRequestedMap().c_str() : fileName_.c_str();
  const std::string copy = AutoSaveFileName(map);
  if (plat::ResolvePath(copy) == plat::ResolvePath(map)) return;
  RECOVERY_RECORD record;
  if (!ReadRecoveryRecord(copy, record)) return;
  // A copy lies beside the file it was made from; a record that names a
  // file elsewhere is no record of this editor's (and its work would be
  // saved there).
  if (!record.newMap && plat::ResolvePath(AutoSaveFileName(record.file)) != plat::ResolvePath(copy)) {
    if (ErrorLog) ErrorLog->Log("MAP_EDIT: %s names %s, which lies elsewhere; it is passed over", copy.c_str(),
                                record.file.c_str());
    return;
  }
  const bool menu = IsMenuFile(copy);
  const uint64_t copyPrint = plat::FileExists(copy) ? PrintOfFile(copy, menu) : 0;
  // A copy that is gone or cut holds nothing to take back; one whose file
  // holds the same was saved after all.
  const bool saved = !record.newMap && plat::FileExists(record.file) && PrintOfFile(record.file, menu) == copyPrint;
  if (!copyPrint || saved) {
    if (ErrorLog) ErrorLog->Log("MAP_EDIT: %s holds no unsaved work of %s", copy.c_str(), record.file.c_str());
    RetireRecoveryRecord(copy);
    return;
  }
  work_.foundCopy = STRING(copy.c_str());
  const std::string origin = record.newMap ? std::string("a new map") : record.file;
  std::string when;
  const int64_t written = WrittenAt(copy);
  if (written >= 0) {
    const std::time_t seconds = std::time_t(written / 1000000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    when = std::string(" (autosaved ") + stamp + ")";
  }
  const int answer =
      TellAfterLoad(copy + " holds work on " + origin + " that was not saved when the editor last ended" + when +
               ".\nOpen that work now? Yes opens it as " + origin +
               ", not yet saved. No leaves the copy as it is until a map of its folder is edited and autosaved.",
           MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES) OpenRecoveryCopy(STRING(copy.c_str()), record.file, record.newMap);
}

void MAP_EDIT::OpenRecoveryCopy(const STRING& copy, const std::string& file, bool newMap) {
  const bool menu = IsMenuFile(copy.c_str());
  if (!CheckBeforeOpen(copy, menu)) return;
  editFlags_ &= ~uint32_t(EDIT_HAS_RUN | EDIT_NEW_MAP);
  if (menu) {
    DeleteAll();
    CreateGridZ();
    GetMenu()->LoadFromFile(copy);
  } else {
    EnableSaving(true);
    work_.openChecked = true;
    Load(copy);
  }
  // The work goes on under the name of the file it was made from, which
  // does not hold it yet (and from which a save takes the map's stored
  // types and Save as its script).
  fileName_ = newMap ? STRING(kLogoMap) : STRING(file.c_str());
  if (!menu && !newMap) SetMapFileName(fileName_);
  SetEditFlag(EDIT_NEW_MAP, newMap);
  if (GetWindow()) plat::SetWindowText(GetWindow(), fileName_.c_str());
  const uint64_t print = EditedPrint();
  const uint64_t filePrint = !newMap && plat::FileExists(file) ? PrintOfFile(file, menu) : 0;
  TakeSavedState(filePrint);
  work_.autosavedPrint = print;
  work_.recoveryCopy = copy;
  MarkChanged(print);
  if (ErrorLog) ErrorLog->Log("MAP_EDIT: the work in %s opened as %s", copy.c_str(), fileName_.c_str());
}
