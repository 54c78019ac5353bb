// The editor's file commands: Open, Save, Save as, New map and Map property,
// and saving the copy kept before the map ran. Every write goes to a
// temporary file that replaces the target only when it is complete (see
// safe_save.h), with the renderer showing the map's real gamma so that the
// file receives it.
#include <cstdio>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/files/file_names.h"
#include "editor/files/map_print.h"
#include "editor/files/recovery_record.h"
#include "editor/files/safe_save.h"
#include "editor/map_edit.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/map/map_chunks.h"
#include "engine/render/graph.h"
#include "engine/world/menu.h"
#include "platform/base/paths.h"
#include "platform/win/filedialog.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

namespace {

// The file dialogs' filters: the title, and every file (the extension
// decides what is done with it).
constexpr char kOpenFilter[] = "Map files\0*.*\0";
constexpr char kSaveFilter[] = "Map file\0*.*\0";
constexpr const char* kMapPropertyTemplate = "MAP_PROPERTY";
// The map's script files beside it, in the order the loader looks for them.
constexpr const char* kScriptExtensions[] = {".lgc", ".lgd"};

// The file dialogs of Open and Save as: the map's dialog (in the "maps"
// folder, with the renderer in GDI mode), offering an extension of the
// editor's choice for a name typed without one.
constexpr size_t kPathBytes = 4096;
STRING ChooseFile(MAP_EDIT& edit, bool save, const char* filter, const char* extension) {
  std::vector<char> path(kPathBytes, '\0');
  OPENFILENAMEA dialog;
  dialog.hwndOwner = edit.GetWindow();
  dialog.hInstance = edit.GetInstance();
  dialog.lpstrFilter = filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = DWORD(path.size());
  dialog.lpstrInitialDir = "maps";
  dialog.lpstrDefExt = extension;
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? 0 : OFN_FILEMUSTEXIST);
  if (GlobalGraph) GlobalGraph->EnterGDI();
  const bool chosen = save ? plat::GetSaveFileName(&dialog) : plat::GetOpenFileName(&dialog);
  if (GlobalGraph) GlobalGraph->LeaveGDI();
  if (!chosen) return STRING();
  path.back() = '\0';
  return STRING(path.data());
}

}  // namespace

// ---- The editor's commands ----

void MAP_EDIT::ShowRealGamma(bool on) {
  if (!TestEditFlag(EDIT_GAMMA_OFF) || !GlobalGraph) return;
  GlobalGraph->SetGamma(on ? storedGamma_ : GAMMA());
}

void MAP_EDIT::EnableSaving(bool on) {
  EnableButton(CMD_SAVE, on);
  if (HMENU menu = GetWindow() ? plat::GetMenu(GetWindow()) : nullptr) {
    const UINT state = MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED);
    plat::EnableMenuItem(menu, CMD_SAVE, state);
    plat::EnableMenuItem(menu, CMD_SAVE_AS, state);
  }
}

bool MAP_EDIT::WriteInto(const STRING& file) {
  ShowRealGamma(true);
  bool ok;
  if (IsMenuFile(fileName_.c_str())) {
    ok = GetMenu()->SaveToFile(file) == 0;
  } else {
    RESOURCE res;
    ok = res.CreateUserFile(file, map_chunks::kMapType) == 0;
    if (ok) {
      ok = WriteMapFile(res);
      ok = res.Close() == 0 && ok;
    }
  }
  ShowRealGamma(false);
  return ok;
}

bool MAP_EDIT::WriteEditedFile(const STRING& name, std::string* reason) {
  return SaveKeepingBackup(
      name.c_str(), std::string(), [&](const std::string& temp) { return WriteInto(STRING(temp.c_str())); }, reason);
}

bool MAP_EDIT::SaveWork(const STRING& name, uint64_t& print) {
  const bool menu = IsMenuFile(fileName_.c_str());
  std::string reason;
  const bool saved = SaveKeepingBackup(name.c_str(), BackupFileName(name.c_str()), [&](const std::string& temp) {
    if (!WriteInto(STRING(temp.c_str()))) return false;
    print = PrintOfFile(temp, menu);
    return true;
  }, &reason);
  if (!saved) TellSaveFailed(name, reason);
  return saved;
}

void MAP_EDIT::OpenCommand() {
  const STRING path = ChooseFile(*this, false, kOpenFilter, OfferedExtension(fileName_.c_str()));
  if (path.IsEmpty()) return;
  const std::string ext = FileExtension(path.c_str());
  if (ext == "tga" || ext == "z") return;
  if (ext == "vid") {
    // The import shows the type on a map of its own, in place of this one.
    if (AskToKeepWork()) ImportVid(path);
    return;
  }
  const bool menu = ext == "men";
  // A file that would not load whole, or a Cancel, leaves everything as
  // it was.
  if (!CheckBeforeOpen(path, menu) || !AskToKeepWork()) return;
  editFlags_ &= ~uint32_t(EDIT_HAS_RUN | EDIT_NEW_MAP);
  // The log's and the disk's shares of the scripts start again with a map
  // the designer opens, not with one a script loads.
  ScriptLogBudget::Reset();
  ScriptBudget::ResetDisk();
  if (menu) {
    // Saving stays as it was: only a map opened afresh enables it.
    DeleteAll();
    CreateGridZ();
    fileName_ = path;
    GetMenu()->LoadFromFile(path);
    TakeSavedState(EditedPrint());
    return;
  }
  EnableSaving(true);
  work_.openChecked = true;
  Load(path);
}

bool MAP_EDIT::SaveCommand() {
  // A map that has run is not the map that was opened: the accelerator
  // reaches here even while the menu item is grayed.
  if (TestEditFlag(EDIT_HAS_RUN)) {
    if (ErrorLog) ErrorLog->Log("MAP_EDIT: the map has run; open a map to save again");
    return false;
  }
  if (TestEditFlag(EDIT_NEW_MAP)) return SaveAsCommand();
  uint64_t print = 0;
  if (!SaveWork(fileName_, print)) return false;
  // The history goes only once the map is on disk: a failed save leaves the
  // map in the editor as it was.
  if (EditUndoHooks.Clear) EditUndoHooks.Clear(*this);
  TakeSavedState(print);
  RetireRecoveryCopy();
  return true;
}

bool MAP_EDIT::SaveAsCommand() {
  if (TestEditFlag(EDIT_HAS_RUN)) {
    if (ErrorLog) ErrorLog->Log("MAP_EDIT: the map has run; open a map to save again");
    return false;
  }
  const STRING path = ChooseFile(*this, true, kSaveFilter, OfferedExtension(fileName_.c_str()));
  if (path.IsEmpty()) return false;
  const std::string ext = FileExtension(path.c_str());
  if (ext == "tga" || ext == "bmp") return false;
  // The chosen name says what is written; the names change only once the
  // file stands, and a map's stored types are still copied from the file
  // it was loaded from. A map it replaces is kept as its ".bak", as Save
  // keeps one.
  const STRING previous = fileName_;
  fileName_ = path;
  uint64_t print = 0;
  if (!SaveWork(path, print)) {
    fileName_ = previous;
    return false;
  }
  if (EditUndoHooks.Clear) EditUndoHooks.Clear(*this);
  if (ext != "men") CopyScriptTo(path);
  SetMapFileName(path);
  SetEditFlag(EDIT_NEW_MAP, false);
  TakeSavedState(print);
  RetireRecoveryCopy();
  return true;
}

void MAP_EDIT::CopyScriptTo(const STRING& target) {
  const std::string from = WithoutExtension(GetMapFileName().c_str());
  const std::string to = WithoutExtension(target.c_str());
  if (plat::ResolvePath(from) == plat::ResolvePath(to)) return;
  for (const char* extension : kScriptExtensions)
    if (plat::FileExists(to + extension)) {
      if (ErrorLog) ErrorLog->Log("SAVE: %s keeps its own script %s%s", target.c_str(), to.c_str(), extension);
      return;
    }
  for (const char* extension : kScriptExtensions) {
    std::string script;
    if (!plat::FileExists(from + extension)) continue;
    if (plat::ReadWholeFile(from + extension, script) && plat::WriteFileAtomic(to + extension, script)) {
      if (ErrorLog) ErrorLog->Log("SAVE: the script %s%s copied to %s%s", from.c_str(), extension, to.c_str(), extension);
    } else {
      TellSaveFailed(STRING((to + extension).c_str()), "the map's script " + from + extension + " could not be copied there");
    }
    return;
  }
}

void MAP_EDIT::NewMapCommand() {
  if (!AskToKeepWork()) return;
  SetEditFlag(EDIT_NEW_MAP, true);
  fileName_ = kLogoMap;
  UpdateMapName();
  MapPropertyCommand();
}

void MAP_EDIT::MapPropertyCommand() {
  DLGPROC proc = FindEditorDialogOrLog(kMapPropertyTemplate);
  if (!proc) return;
  // The dialog edits the map's real gamma, which the screen then keeps off.
  ShowRealGamma(true);
  DoModal(kMapPropertyTemplate, proc);
  if (TestEditFlag(EDIT_GAMMA_OFF) && GlobalGraph) {
    storedGamma_ = GlobalGraph->GetGamma();
    GlobalGraph->SetGamma(GAMMA());
  }
}

void MAP_EDIT::ToggleGammaOff() {
  editFlags_ ^= EDIT_GAMMA_OFF;
  const bool off = TestEditFlag(EDIT_GAMMA_OFF);
  if (HMENU menu = GetWindow() ? plat::GetMenu(GetWindow()) : nullptr)
    plat::CheckMenuItem(menu, CMD_GAMMA_OFF, MF_BYCOMMAND | (off ? MF_CHECKED : MF_UNCHECKED));
  if (!GlobalGraph) return;
  if (off) {
    storedGamma_ = GlobalGraph->GetGamma();
    GlobalGraph->SetGamma(GAMMA());
  } else {
    GlobalGraph->SetGamma(storedGamma_);
  }
}

// ---- The copy made before the map ran, saved as the map ----

bool MAP_EDIT::SavePreRunCopy() {
  STRING target = fileName_;
  if (TestEditFlag(EDIT_NEW_MAP)) {
    target = ChooseFile(*this, true, kSaveFilter, OfferedExtension(fileName_.c_str()));
    if (target.IsEmpty()) return false;
  }
  std::string bytes;
  if (!plat::ReadWholeFile(work_.preRunCopy.c_str(), bytes)) {
    TellSaveFailed(target, std::string("the copy made before the run, ") + work_.preRunCopy.c_str() + ", cannot be read");
    return false;
  }
  std::string reason;
  const bool saved = SaveKeepingBackup(target.c_str(), BackupFileName(target.c_str()),
                                       [&](const std::string& temp) { return WriteBytesInto(temp, bytes); }, &reason);
  if (!saved) {
    TellSaveFailed(target, reason);
    return false;
  }
  if (!IsMenuFile(target.c_str())) CopyScriptTo(target);
  // What was worth keeping is on disk now.
  work_.changed = false;
  UpdateMapName();
  RetireRecoveryCopy();
  return true;
}
