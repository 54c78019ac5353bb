#include "editor/win_main.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "editor/editor_resources.h"
#include "editor/map_edit.h"
#include "engine/foundation/crash_handler.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/window.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand) {
  // 1.-2. The constructor runs the whole start-up; it stores the object in
  // GlobalMap before it makes the window.
  MAP_EDIT* edit = new (std::nothrow) MAP_EDIT(instance, previous, STRING(commandLine ? commandLine : ""),
                                               showCommand, GraphParams);
  GlobalMap = edit;
  if (!edit) return 0;
  // From here on the later edition's crash dump lies beside the run's log.
  if (IsLaterEdition()) SetCrashDumpName(CrashDumpNameForLog(GetLogFileName().c_str()).c_str());
  // 3. Start-up is tested once, before the loop.
  if (edit->IsStarted())
    while (!edit->Tact()) {
    }
  // 4. The editor's shutdown, then the map's.
  delete edit;
  GlobalMap = nullptr;
  return 0;
}

namespace {

// The programs' version.
constexpr const char* kVersion = "1.0";

const char* ProgramName(Edition edition) { return edition == Edition::Later ? "gridwright-later" : "gridwright"; }

void PrintHelp(Edition edition) {
  const char* name = ProgramName(edition);
  std::printf(
      "usage: %s [NAME] [createfastload] [cr_crc]\n"
      "The map editor (%s edition). It runs in the current folder, the game's data tree,\n"
      "and takes its settings from %s.cfg there.\n"
      "The arguments are read as one line:\n"
      "  NAME.cfg         a line that holds \".cfg\" names the configuration file instead\n"
      "  NAME             any other line names the map to open at start (else the\n"
      "                   configuration's StartMap)\n"
      "  createfastload   write the sprite types' fast-load files, then end\n"
      "  cr_crc           log the checksums of maps\\check_list.lst and\n"
      "                   maps\\check_list2.lst, then end\n"
      "  --help           show this text and end\n"
      "  --version        show the version and end\n",
      name, edition == Edition::Later ? "later" : "first", name);
}

}  // namespace

bool HandleInfoOption(int argc, char** argv, Edition edition) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintHelp(edition);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", ProgramName(edition), kVersion);
      return true;
    }
  }
  return false;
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
  if (ownWindowSystem && !plat::StartWindowSystem()) return 1;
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
