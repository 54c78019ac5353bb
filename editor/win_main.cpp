#include "editor/win_main.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "editor/program_info.h"
#include "editor/resources.h"
#include "engine/foundation/crash_handler.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/window.h"

namespace {

const char* ThisProgram() { return ProgramName(IsLaterEdition() ? Edition::Later : Edition::First); }

// The real program shows its window or says why it cannot: the headless
// layer (no window at all) only when GW_WIN_BACKEND asks for it, never
// because no display was found, so that a start without a display ends at
// once instead of running on unseen.
bool StartProgramWindowSystem() {
  const char* asked = std::getenv("GW_WIN_BACKEND");
  if (asked && *asked) {
    if (plat::StartWindowSystem(asked)) return true;
    std::fprintf(stderr, "%s: the window layer \"%s\" did not start; nothing can be shown\n", ThisProgram(), asked);
    return false;
  }
  if (!plat::DisplayNamed()) {
    std::fprintf(stderr, "%s: there is no display to open the window on (DISPLAY is not set); nothing can be shown\n",
                 ThisProgram());
    return false;
  }
  if (plat::StartWindowSystem("sdl")) return true;
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: no window can be opened on the display \"%s\"; nothing can be shown\n", ThisProgram(),
               display ? display : "");
  return false;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand) {
  // 1.-2. The constructor runs the whole start-up; it stores the object in
  // GlobalMap before it makes the window.
  MAP_EDIT* edit = new (std::nothrow) MAP_EDIT(instance, previous, STRING(commandLine ? commandLine : ""),
                                               showCommand, GraphParams);
  GlobalMap = edit;
  // The window, the renderer and the start map stand (or the start
  // stopped): the display is no longer watched.
  plat::StartIsOver();
  if (!edit) return 0;
  // From here on the later edition's crash dump lies beside the run's log.
  if (IsLaterEdition()) SetCrashDumpName(CrashDumpNameForLog(GetLogFileName().c_str()).c_str());
  // 3. Start-up is tested once, before the loop.
  if (edit->IsStarted())
    while (!edit->Tact()) {
    }
  // A start-up that stopped on a fault (not a copy running already, not a
  // Cancel) ends with a line that says so and a failure status.
  const std::string fault = edit->GetStartFault().c_str();
  // 4. The editor's shutdown, then the map's.
  delete edit;
  GlobalMap = nullptr;
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s: the editor could not start: %s\n", ThisProgram(), fault.c_str());
  return 1;
}

int ProgramMain(int argc, char** argv, Edition edition) {
  // The program's own information is given before anything starts.
  if (HandleInfoOption(argc, argv, edition)) return 0;
  // Every hook the engine's layers reach each other through must be filled
  // by the modules linked into the program.
  const std::vector<std::string> missing = MissingWorldHooks();
  if (!missing.empty()) {
    for (const std::string& name : missing) std::fprintf(stderr, "%s: %s is not installed\n", argv[0], name.c_str());
    return 1;
  }
  SetEdition(edition);
  const bool ownWindowSystem = plat::WindowBackendName().empty();
  if (ownWindowSystem && !StartProgramWindowSystem()) return 1;
  // Without a display the frames go to the offscreen device.
  if (plat::WindowBackendName() == "headless") plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
  if (!LoadEditorResources()) {
    if (ownWindowSystem) plat::StopWindowSystem();
    return 1;
  }
  if (edition == Edition::Later) InstallCrashHandler(kStartupDumpName);
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int code = WinMain(plat::GetModuleHandle(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
  if (ownWindowSystem) plat::StopWindowSystem();
  return code;
}
