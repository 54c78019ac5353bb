// Opens the quest editor of a game data tree in a window of its own, the way
// the map editor opens it: liblorewright.so is loaded from this program's
// folder, its exports are looked up by name when needed, and the
// editor's window belongs to this program's window. The program ends when the
// editor says it is done (OK, Cancel or a pick) or its window is closed.
//
//   quest_host [--pick] [--screenshot out.png] [data-folder]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dynamic_library.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"

using namespace plat;

namespace {

constexpr WPARAM kEditorDone = 0x029A029A;  // the editor's WM_COMMAND: 666 in both words

using CreateFn = HWND (*)(HINSTANCE, int, const char*, int, HWND);
using VoidFn = void (*)();
using GetCustomDataFn = void (*)(int*, int*);

HMODULE g_library = nullptr;
bool g_picking = false;

template <class F>
F Export(const char* name) {
  F f = reinterpret_cast<F>(GetProcAddress(g_library, name));
  if (!f) std::fprintf(stderr, "quest_host: the library has no %s\n", name);
  return f;
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && wParam == kEditorDone) {
    if (g_picking) {
      int quest = 0, subQuest = 0;
      if (auto get = Export<GetCustomDataFn>("GetCustomData")) get(&quest, &subQuest);
      std::printf("picked quest %d, subquest %d\n", quest, subQuest);
    }
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void PrintHelp() {
  std::printf(
      "Usage: quest_host [--pick] [--screenshot FILE] [DATA-FOLDER]\n"
      "Opens the quest editor of a game data tree (default: the working folder)\n"
      "in a window, as the map editor does. The editor reads TarnHavoc.cfg, the\n"
      "dialog file, Weapon.cfg, the text tables, levels.cfg, text\\mission.txt\n"
      "and Survive.cfg there; its OK writes levels.cfg and the mission texts.\n"
      "\n"
      "  --pick             open the editor in quest-picking mode and print the\n"
      "                     numbers of the quest picked\n"
      "  --screenshot FILE  show the editor, save one frame as a PNG and quit\n"
      "  --help             show this text\n"
      "\n"
      "The window backend is chosen by GW_WIN_BACKEND (sdl or headless).\n");
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  const char* screenshot = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      PrintHelp();
      return 0;
    } else if (!std::strcmp(argv[i], "--pick")) {
      g_picking = true;
    } else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (argv[i][0] != '-' && !folder) {
      folder = argv[i];
    } else {
      std::fprintf(stderr, "quest_host: unknown argument %s (see --help)\n", argv[i]);
      return 2;
    }
  }
  if (folder && !SetCurrentDir(folder)) {
    std::fprintf(stderr, "quest_host: cannot enter the folder %s\n", folder);
    return 1;
  }
  g_library = LoadLibrary("liblorewright.so");
  if (!g_library) {
    std::fprintf(stderr, "quest_host: %s\n", GetLibraryError().c_str());
    return 1;
  }
  if (!StartWindowSystem()) {
    std::fprintf(stderr, "quest_host: no window system\n");
    return 1;
  }
  WNDCLASSA wc;
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "QuestHost";
  RegisterClass(wc);
  HWND host = CreateWindowEx(0, "QuestHost", "Quest host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                             CW_USEDEFAULT, 1000, 760, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
  int result = 1;
  auto create = Export<CreateFn>("CreateNew_qLorewrightMainWnd");
  HWND editor = create ? create(GetModuleHandle(nullptr), 0, GetCommandLine(), 0, host) : nullptr;
  if (!editor) {
    std::fprintf(stderr, "quest_host: the quest editor's window could not be made\n");
  } else {
    if (g_picking)
      if (auto pick = Export<VoidFn>("SetGetQuestMode")) pick();
    result = 0;
    MSG m;
    if (screenshot) {
      for (int i = 0; i < 10; ++i)
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&m);
          DispatchMessage(&m);
        }
      std::vector<uint32_t> px;
      int w = 0, h = 0;
      if (!sdl::CaptureFrame(&px, &w, &h) || !WriteFileAtomic(screenshot, gfx::EncodePng(px.data(), w, h))) {
        std::fprintf(stderr, "quest_host: no frame saved (the SDL backend must run)\n");
        result = 1;
      }
    } else {
      while (GetMessage(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
  }
  // The library goes before the window system, as when the map editor ends.
  if (auto del = Export<VoidFn>("Delete_qLorewrightMainWnd")) del();
  FreeLibrary(g_library);
  if (IsWindow(host)) DestroyWindow(host);
  StopWindowSystem();
  return result;
}
