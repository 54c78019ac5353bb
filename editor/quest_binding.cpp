/*
 * Loads the quest library, calls its exports by name and keeps the renderer's GDI mode in step
 * with the library's window. The handle from LoadQuestLibrary is passed to the other functions,
 * which do nothing with the library when it is null. OpenQuestEditor and PickQuest both open the
 * window through CreateMainWnd, which enters GDI mode; for a pick, TakePickedQuest later reads the
 * result and leaves that mode.
 */
#include "editor/quest_binding.h"

#include "engine/foundation/error_log.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/world/act.h"
#include "platform/base/dynamic_library.h"

namespace {

// The exports' types.
using CreateMainWndFn = HWND (*)(HINSTANCE instance, int, const char* commandLine, int, HWND parent);
using VoidFn = void (*)();
using GetCustomDataFn = void (*)(int* questNum, int* subQuestNum);

// The report texts.
constexpr const char* kNoCreateExport = "GetProcAddress(CreateNew_qLorewrightMainWnd)";
constexpr const char* kCreateFailed = "CreateWnd for Lorewright";

// The cast is unchecked, so F must match the export's real signature. Callers test the result for
// null before they call it.
template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(plat::GetProcAddress(module, name));
}

// The library's main window for the parent, made with the renderer in GDI
// mode. When no window comes back nothing will ever send the notification
// that ends GDI mode, so it is left here at once: the editor draws again.
HWND CreateMainWnd(CreateMainWndFn create, HWND parent) {
  if (GlobalGraph) GlobalGraph->EnterGDI();
  HWND window = create(plat::GetModuleHandle(nullptr), 0, plat::GetCommandLine(), 0, parent);
  if (!window && GlobalGraph) GlobalGraph->LeaveGDI();
  return window;
}

}  // namespace

HMODULE LoadQuestLibrary(const MAP& map) {
  HMODULE module = plat::LoadLibrary(kQuestLibraryFile);
  if (module) return module;
  map.Error(ERR_LOAD, kQuestLibraryFile, 0);
  if (ErrorLog) ErrorLog->Log("%s: %s", kQuestLibraryFile, plat::GetLibraryError().c_str());
  return nullptr;
}

void FreeQuestLibrary(HMODULE module) {
  if (!module) return;
  // Has to run before the unload, since the export's code lives in the module.
  if (auto forget = Export<VoidFn>(module, kQuestDeleteExport)) forget();
  if (!plat::FreeLibrary(module) && ErrorLog)
    ErrorLog->Log("%s: %s", kQuestLibraryFile, plat::GetLibraryError().c_str());
}

void OpenQuestEditor(const MAP& map, HMODULE module, HWND mainWindow) {
  if (!module) return;
  auto create = Export<CreateMainWndFn>(module, kQuestCreateExport);
  if (!create) {
    map.Error(ERR_GET, kNoCreateExport, 0);
    return;
  }
  if (!CreateMainWnd(create, mainWindow)) map.Error(ERR_CREATE, kCreateFailed, 0);
}

bool PickQuest(HMODULE module, HWND dialog) {
  if (!module) return false;
  auto create = Export<CreateMainWndFn>(module, kQuestCreateExport);
  // Unlike OpenQuestEditor, neither failure is reported here; the caller learns of it only through
  // false.
  if (!create || !CreateMainWnd(create, dialog)) return false;
  if (auto pickMode = Export<VoidFn>(module, kQuestPickModeExport)) pickMode();
  return true;
}

QUEST_LINE_PICK QuestLineFromPick(int selectedCode, int questNum, int subQuestNum) {
  QUEST_LINE_PICK line;
  line.var1 = questNum;
  line.var2 = subQuestNum;
  line.var3 = 0;
  // With quest 12 and sub-quest 3, ACT_SET_QUEST gives 12, 3, 0 and leaves selectAction null,
  // while any other selected code is replaced below.
  if (selectedCode == ACT_SET_QUEST) {
    line.code = ACT_SET_QUEST;
    return line;
  }
  line.code = ACT_WHILE_NOT_QUEST;
  line.selectAction = "ACT_WHILE_NOT_QUEST";
  return line;
}

bool TakePickedQuest(HMODULE module, int selectedCode, QUEST_LINE_PICK* line) {
  bool taken = false;
  if (module) {
    if (auto picked = Export<GetCustomDataFn>(module, kQuestPickedExport)) {
      // Zeroed first, so an export that writes nothing yields quest 0, 0 instead of indeterminate
      // values.
      int questNum = 0, subQuestNum = 0;
      picked(&questNum, &subQuestNum);
      // With a null `line` the export is still called and the result is still true.
      if (line) *line = QuestLineFromPick(selectedCode, questNum, subQuestNum);
      taken = true;
    }
  }
  // The library's window is done either way: the editor draws again.
  if (GlobalGraph) GlobalGraph->LeaveGDI();
  return taken;
}
