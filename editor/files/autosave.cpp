// The autosave writes only a map that changed, and keeps the map as edited
// when it first runs.
#include "editor/files/autosave.h"

#include <ctime>

#include "editor/files/file_names.h"
#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "platform/base/clock.h"
#include "platform/base/find.h"
#include "platform/base/paths.h"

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

bool MAP_EDIT::WriteAutoSave() {
  const STRING copy(AutoSaveFileName(fileName_.c_str()).c_str());
  std::string reason;
  if (WriteEditedFile(copy, &reason)) {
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
  if (WriteEditedFile(copy, &reason)) {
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
  work_.startedUp = true;
  if (!work_.savedPrint) TakeSavedState(EditedPrint());
  // A start map that could not be read leaves no file name: the copy lies
  // beside the map asked for.
  const std::string map = fileName_.IsEmpty() ? GetRequestedMap().c_str() : fileName_.c_str();
  const std::string copy = AutoSaveFileName(map);
  if (plat::ResolvePath(copy) == plat::ResolvePath(map)) return;
  const int64_t copyTime = WrittenAt(copy), mapTime = WrittenAt(map);
  if (copyTime < 0 || copyTime <= mapTime) return;
  const std::string found = mapTime < 0 ? copy + " is there and " + map + " is not" : copy + " is newer than " + map;
  Tell(found +
           ": it may hold work that was not saved when the editor last ended.\nOpen it with File, Open to take "
           "that work back. It stays as it is until the map is edited and autosaved.",
       MB_OK | MB_ICONINFORMATION);
}
