// The editor's file commands: Open, Save, Save as, New map and Map property,
// and the autosave of the frame step. Every write goes to a temporary file
// that replaces the target only when it is complete, with the renderer
// showing the map's real gamma so that the file receives it.
#include "editor/map_edit_files.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "editor/editor_dialogs.h"
#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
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
constexpr uint32_t kEditedMapType = FourCC("MAP ");

size_t NameStart(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  return sep == std::string::npos ? 0 : sep + 1;
}

bool IsMenuFile(const std::string& name) { return FileExtension(name) == "men"; }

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


// A second name for the file: a hard link, made at a fresh temporary name
// beside `beside`. Empty when the file system makes none.
std::string LinkBeside(const std::string& file, const std::string& beside) {
  std::string link = plat::CreateSaveTempFile(beside);
  if (link.empty()) return {};
  plat::RemoveFile(link);
  if (::link(plat::ResolvePath(file).c_str(), link.c_str()) == 0) return link;
  return {};
}

}  // namespace

std::string FileExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < NameStart(name)) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string BackupFileName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < NameStart(name)) return name + ".bak";
  return name.substr(0, dot + 1) + "bak";
}

const char* OfferedExtension(const std::string& edited) {
  return IsLaterEdition() && IsMenuFile(edited) ? "men" : "map";
}

std::string AutoSaveFileName(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  std::string folder = sep == std::string::npos ? std::string() : name.substr(0, sep);
  if (!folder.empty()) folder += name[sep];
  return folder + (IsMenuFile(name) ? "autosave.men" : "autosave.map");
}

bool SaveKeepingBackup(const std::string& target, const std::string& backup,
                       const std::function<bool(const std::string& temp)>& write) {
  const std::string temp = plat::CreateSaveTempFile(target);
  if (temp.empty()) {
    if (ErrorLog) ErrorLog->Log("SAVE: can't make a temporary file beside %s", target.c_str());
    return false;
  }
  if (!write(temp)) {
    plat::RemoveFile(temp);
    if (ErrorLog) ErrorLog->Log("SAVE: %s not written, the file stays as it was", target.c_str());
    return false;
  }
  plat::GiveReplacedFileMode(temp, target);
  // The previous file is kept by a second link to it, which the rename of
  // the new file leaves pointing at the old bytes; where no link can be
  // made, its bytes are copied once the new file stands.
  std::string kept;
  std::string copied;
  bool copy = false;
  const bool keep = !backup.empty() && plat::FileExists(target) &&
                    plat::ResolvePath(backup) != plat::ResolvePath(target);
  if (keep) {
    kept = LinkBeside(target, backup);
    if (kept.empty()) copy = plat::ReadWholeFile(target, copied);
    if (kept.empty() && !copy && ErrorLog) ErrorLog->Log("SAVE: can't keep %s as %s", target.c_str(), backup.c_str());
  }
  if (!plat::RenameReplace(temp, target)) {
    plat::RemoveFile(temp);
    if (!kept.empty()) plat::RemoveFile(kept);
    if (ErrorLog) ErrorLog->Log("SAVE: can't put the new file in place of %s", target.c_str());
    return false;
  }
  bool backedUp = true;
  if (!kept.empty()) {
    backedUp = plat::RenameReplace(kept, backup);
    if (!backedUp) plat::RemoveFile(kept);
  } else if (copy) {
    backedUp = plat::WriteFileAtomic(backup, copied, plat::FileReach::Anywhere);
  }
  if (!backedUp && ErrorLog) ErrorLog->Log("SAVE: %s saved, but %s was not renewed", target.c_str(), backup.c_str());
  return true;
}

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
    ok = res.CreateUserFile(file, kEditedMapType) == 0;
    if (ok) {
      ok = WriteMapFile(res);
      ok = res.Close() == 0 && ok;
    }
  }
  ShowRealGamma(false);
  return ok;
}

bool MAP_EDIT::WriteEditedFile(const STRING& name) {
  return SaveKeepingBackup(name.c_str(), std::string(),
                           [&](const std::string& temp) { return WriteInto(STRING(temp.c_str())); });
}

void MAP_EDIT::OpenCommand() {
  const STRING path = ChooseFile(*this, false, kOpenFilter, OfferedExtension(fileName_.c_str()));
  if (path.IsEmpty()) return;
  const std::string ext = FileExtension(path.c_str());
  if (ext == "tga" || ext == "z") return;
  if (ext == "vid") {
    ImportVid(path);
    return;
  }
  editFlags_ &= ~uint32_t(EDIT_HAS_RUN | EDIT_NEW_MAP);
  if (ext == "men") {
    // Saving stays as it was: only a map opened afresh enables it.
    DeleteAll();
    CreateGridZ();
    fileName_ = path;
    GetMenu()->LoadFromFile(path);
    UpdateMapName();
    return;
  }
  EnableSaving(true);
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
  if (EditUndoHooks.Clear) EditUndoHooks.Clear(*this);
  const std::string name = fileName_.c_str();
  return SaveKeepingBackup(name, BackupFileName(name),
                           [&](const std::string& temp) { return WriteInto(STRING(temp.c_str())); });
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
  if (EditUndoHooks.Clear) EditUndoHooks.Clear(*this);
  // The chosen name says what is written; the names change only once the
  // file stands, and a map's stored types are still copied from the file
  // it was loaded from.
  const STRING previous = fileName_;
  fileName_ = path;
  if (!WriteEditedFile(path)) {
    fileName_ = previous;
    return false;
  }
  SetMapFileName(path);
  SetEditFlag(EDIT_NEW_MAP, false);
  UpdateMapName();
  return true;
}

void MAP_EDIT::NewMapCommand() {
  SetEditFlag(EDIT_NEW_MAP, true);
  fileName_ = kLogoMap;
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

void MAP_EDIT::AutoSaveWhenDue() {
  const uint32_t now = GetFrameTime();
  if (!AutoSaveDue(now, uint32_t(lastAutoSave_))) return;
  const std::time_t wall = std::time(nullptr);
  std::tm local{};
  localtime_r(&wall, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  if (ErrorLog) ErrorLog->Log("AutoSave %s", stamp);
  lastAutoSave_ = int(now);
  // The copy neither asks nor touches the undo history or the file name,
  // and it is made also while saving is off after a run.
  WriteEditedFile(STRING(AutoSaveFileName(fileName_.c_str()).c_str()));
}
