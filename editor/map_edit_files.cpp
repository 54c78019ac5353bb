// The editor's file commands: Open, Save, Save as, New map and Map property,
// and the autosave of the frame step. Every write goes to a temporary file
// that replaces the target only when it is complete, with the renderer
// showing the map's real gamma so that the file receives it.
//
// The designer's work is kept: a file is checked whole before it replaces
// the open map; the map is compared with the file it came from (a digest of
// what a save would write, see EditedPrint), which the menu bar's file name
// marks with a "*" and which Open, New map and Exit ask about; the autosave
// writes only a map that changed, and keeps the map as edited when it first
// runs; every failed save is told.
#include "editor/map_edit_files.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "editor/editor_dialogs.h"
#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/map/map_check.h"
#include "engine/map/map_chunks.h"
#include "engine/render/graph.h"
#include "engine/world/menu.h"
#include "platform/base/clock.h"
#include "platform/base/find.h"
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
// The caption of the editor's own message boxes.
constexpr char kCaption[] = "Gridwright";
// After input the mark is made anew at most this often (ms of the frame
// clock): each time the map is written out once.
constexpr uint32_t kMarkRefreshMs = 500;
// A map's "HEAD" holds the size (bytes 0 to 7), the view's origin (8 to
// 15), the game clock (16 to 19) and the version (20 to 23); a menu
// screen's holds its version (0 to 3), then the screen's size and origin.
// The origin, the clock and the screen change without an edit.
constexpr size_t kMapHeadMovingFrom = 8;
constexpr size_t kMapHeadMovingTo = 20;
constexpr size_t kMenuHeadMovingFrom = 4;
// The map's script files beside it, in the order the loader looks for them.
constexpr const char* kScriptExtensions[] = {".lgc", ".lgd"};

size_t NameStart(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  return sep == std::string::npos ? 0 : sep + 1;
}

bool IsMenuFile(const std::string& name) { return FileExtension(name) == "men"; }

// The name without its extension (the file's own, never a folder's).
std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot < NameStart(name) ? name : name.substr(0, dot);
}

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

// What the system said of the last failed call, for a message.
std::string ErrorText(int error) { return error ? std::strerror(error) : "no cause was reported"; }

// A digest of a written map or menu screen: every element of every chunk
// with its tag, but for what changes without an edit in "HEAD" (see
// kMapHeadMovingFrom). 0 when the file cannot be read whole.
uint64_t PrintOfFile(const std::string& file, bool menu) {
  RESOURCE res;
  if (res.OpenUserFile(STRING(file.c_str()), RES_ANY) != 0) return 0;
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](const unsigned char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  std::vector<unsigned char> bytes;
  for (int r = res.FindFirst(RES_ANY); r == RES_FOUND; r = res.NextElement(RES_ANY)) {
    bytes.assign(size_t(res.GetElementSize()), 0);
    if (!bytes.empty() && res.Read(bytes.data(), int(bytes.size())) != 0) return 0;
    const uint32_t tag = res.GetChunkType();
    if (tag == map_chunks::kTagHead) {
      const size_t from = menu ? kMenuHeadMovingFrom : kMapHeadMovingFrom;
      const size_t to = menu ? bytes.size() : kMapHeadMovingTo;
      for (size_t i = from; i < to && i < bytes.size(); ++i) bytes[i] = 0;
    }
    const unsigned char head[4] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
    mix(head, sizeof head);
    mix(bytes.data(), bytes.size());
  }
  if (res.IsWalkStopped()) return 0;
  return hash ? hash : 1;
}

// The modification time of a file in ns, or -1 without the file.
int64_t WrittenAt(const std::string& name) {
  FILETIME written;
  if (!plat::GetFileTimes(name, nullptr, nullptr, &written)) return -1;
  return plat::FileTimeToUnixNs(written);
}

}  // namespace

std::string FileExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < NameStart(name)) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string BackupFileName(const std::string& name) { return WithoutExtension(name) + ".bak"; }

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
                       const std::function<bool(const std::string& temp)>& write, std::string* reason) {
  auto fail = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  errno = 0;
  const std::string temp = plat::CreateSaveTempFile(target);
  if (temp.empty()) {
    const int error = errno;
    if (ErrorLog) ErrorLog->Log("SAVE: can't make a temporary file beside %s", target.c_str());
    return fail("no new file can be made beside it (" + ErrorText(error) + ")");
  }
  errno = 0;
  if (!write(temp)) {
    const int error = errno;
    plat::RemoveFile(temp);
    if (ErrorLog) ErrorLog->Log("SAVE: %s not written, the file stays as it was", target.c_str());
    return fail("the new file could not be written whole (" + ErrorText(error) + ")");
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
  errno = 0;
  if (!plat::RenameReplace(temp, target)) {
    const int error = errno;
    plat::RemoveFile(temp);
    if (!kept.empty()) plat::RemoveFile(kept);
    if (ErrorLog) ErrorLog->Log("SAVE: can't put the new file in place of %s", target.c_str());
    return fail("the new file could not take the old one's place (" + ErrorText(error) + ")");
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

// ---- Keeping the work ----

int MAP_EDIT::Tell(const std::string& text, UINT type) {
  if (ErrorLog) ErrorLog->Log("MAP_EDIT: %s", text.c_str());
  return plat::MessageBox(GetWindow(), text, kCaption, type);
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
  if (!HasUnsavedWork()) return true;
  const bool run = TestEditFlag(EDIT_HAS_RUN);
  // A map that ran without its edits kept has nothing left to save.
  if (run && work_.preRunCopy.IsEmpty()) return true;
  // A new map has no name of its own yet (Save asks for one).
  const bool unnamed = TestEditFlag(EDIT_NEW_MAP) || fileName_.IsEmpty();
  std::string text = std::string("Save changes to ") + (unnamed ? "the new map" : fileName_.c_str()) + "?";
  if (run)
    text += std::string("\nThe map has run since it was edited and cannot be saved as it is now: Yes saves it as it "
                        "was before the run, kept in ") +
            work_.preRunCopy.c_str() + ".";
  const int answer = Tell(text, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer != IDYES) return true;
  return run ? SavePreRunCopy() : SaveCommand();
}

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
  const bool saved = SaveKeepingBackup(target.c_str(), BackupFileName(target.c_str()), [&](const std::string& temp) {
    std::FILE* f = plat::OpenFile(temp, "wb", plat::FileReach::Anywhere);
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
  }, &reason);
  if (!saved) {
    TellSaveFailed(target, reason);
    return false;
  }
  if (!IsMenuFile(target.c_str())) CopyScriptTo(target);
  // What was worth keeping is on disk now.
  work_.changed = false;
  UpdateMapName();
  return true;
}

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
