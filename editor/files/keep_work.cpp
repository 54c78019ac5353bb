// Keeping the designer's work: a file is checked whole before it replaces
// the open map; the map is compared with the file it came from (a digest of
// what a save would write, see EditedPrint), which the menu bar's file name
// marks with a "*" and which Open, New map and Exit ask about; every failed
// save is told.
#include "editor/files/file_names.h"
#include "editor/files/map_print.h"
#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "engine/map/map_check.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"
#include "platform/win/window.h"

namespace {

// The caption of the editor's own message boxes.
constexpr char kCaption[] = "Gridwright";

}  // namespace

int MAP_EDIT::Tell(const std::string& text, UINT type) {
  if (ErrorLog) ErrorLog->Log("MAP_EDIT: %s", text.c_str());
  return plat::MessageBox(GetWindow(), text, kCaption, type);
}

int MAP_EDIT::TellAfterLoad(const std::string& text, UINT type) {
  // A script's Quit posts the close to the main window. The box's own
  // message loop would hand it to that window while the box holds it, and a
  // held window takes no close: the close waits in the queue instead, and
  // comes after the box (asking first, as Exit does, about a changed map).
  MSG close{};
  const bool quit = GetWindow() && plat::PeekMessage(&close, GetWindow(), WM_CLOSE, WM_CLOSE, PM_REMOVE);
  const int answer = Tell(text, type);
  if (quit) plat::PostMessage(GetWindow(), WM_CLOSE, 0, 0);
  return answer;
}

void MAP_EDIT::TellSaveFailed(const STRING& file, const std::string& reason) {
  Tell(std::string("Can't save ") + file.c_str() + ":\n" + reason + ".\nThe map in the editor stays as it is, not saved.",
       MB_OK | MB_ICONERROR);
}

bool MAP_EDIT::CheckBeforeOpen(const STRING& name, bool menu) {
  MAP_FILE_FAULT fault;
  if (menu ? CheckMenuFile(*this, name, &fault) : CheckMapFile(*this, name, &fault)) return true;
  Tell(std::string("Can't open ") + name.c_str() + ":\n" + DescribeFault(fault) +
           ".\nThe map in the editor stays as it was.",
       MB_OK | MB_ICONERROR);
  return false;
}

// The digest is made of what a save writes, written to a temporary file of
// the system's: every sprite, its data, the height grid, the players and
// the groups, the renderer's state, as a save would write them now.
uint64_t MAP_EDIT::EditedPrint() {
  const std::string temp = plat::CreateTempFile("", "gwprint");
  if (temp.empty()) return 0;
  const uint64_t print = WriteInto(STRING(temp.c_str())) ? PrintOfFile(temp, IsMenuFile(fileName_.c_str())) : 0;
  plat::RemoveFile(temp);
  return print;
}

void MAP_EDIT::MarkChanged(uint64_t print) {
  const bool changed = !print || print != work_.savedPrint;
  work_.markDue = false;
  work_.markMadeAt = GetFrameTime();
  if (changed == work_.changed) return;
  work_.changed = changed;
  UpdateMapName();
}

void MAP_EDIT::TakeSavedState(uint64_t print) {
  work_.savedPrint = work_.autosavedPrint = print;
  work_.preRunCopy = STRING();
  work_.changed = !print;
  work_.markDue = false;
  work_.markMadeAt = GetFrameTime();
  UpdateMapName();
}

bool MAP_EDIT::HasUnsavedWork() {
  // After a run the mark keeps what it was when the map first ran.
  if (!TestEditFlag(EDIT_HAS_RUN)) MarkChanged(EditedPrint());
  return work_.changed;
}

void MAP_EDIT::NoteInput(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      work_.markDue = true;
      break;
    default:
      break;
  }
}

bool MAP_EDIT::AskToKeepWork() {
  // Nothing to save, No, or a save that worked: the work is safe or
  // discarded on purpose, and the autosave copy holds nothing to take back.
  auto goOn = [this] {
    RetireRecoveryCopy();
    return true;
  };
  if (!HasUnsavedWork()) return goOn();
  const bool run = TestEditFlag(EDIT_HAS_RUN);
  // A map that ran without its edits kept has nothing left to save.
  if (run && work_.preRunCopy.IsEmpty()) return goOn();
  // A new map has no name of its own yet (Save asks for one).
  const bool unnamed = TestEditFlag(EDIT_NEW_MAP) || fileName_.IsEmpty();
  std::string text = std::string("Save changes to ") + (unnamed ? "the new map" : fileName_.c_str()) + "?";
  if (run)
    text += std::string("\nThe map has run since it was edited and cannot be saved as it is now: Yes saves it as it "
                        "was before the run, kept in ") +
            work_.preRunCopy.c_str() + ".";
  const int answer = Tell(text, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer != IDYES) return goOn();
  return run ? SavePreRunCopy() : SaveCommand();
}
