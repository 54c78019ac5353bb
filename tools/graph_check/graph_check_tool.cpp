/*
 * Turns command-line options into one saved picture. The settings and paths are worked out first,
 * then the window layer, the error log and the renderer come up, one frame is drawn between
 * PreTact and PostTact and saved, and a second frame is drawn for the effects when asked for.
 * DrawFrame, DrawScene and the contact sheet are alternative fillings of that first frame. The
 * current folder, the edition, ErrorLog and GlobalGraph are process-wide, so the run swaps them
 * and puts them back before it returns; code added between those points must keep to the same
 * reverse order.
 */
#include "tools/graph_check/graph_check_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/ini_file.h"
#include "engine/render/format_names.h"
#include "engine/render/graph.h"
#include "platform/base/paths.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/window.h"
#include "tools/graph_check/contact_sheet.h"
#include "tools/graph_check/map_scene.h"
#include "tools/graph_check/surface_scene.h"
#include "tools/graph_check/effects_sheet.h"

namespace {

const char kUsage[] =
    "usage: graph-check [--offscreen | --window] [--settings FILE] [--detail N] [--data DIR] [--out FILE.bmp]\n"
    "                   [--vid FILE | --map | --surfaces] [--effects] [--edition first|later]\n"
    "                   [--view N]\n"
    "  Opens the renderer as the editor's start-up does and draws one frame of\n"
    "  lines, rectangles, circles and debug text, then saves it as a BMP file.\n"
    "  --offscreen      draw without a display (the default)\n"
    "  --window         draw in a window of the window layer\n"
    "  --settings FILE  an ini file; section [graph]: ScreenX, ScreenY, BPP,\n"
    "                   FullScreen, VSync, VertexSoftware, GraphDetail, Font,\n"
    "                   FontSizeX, FontSizeY (the editor's defaults otherwise)\n"
    "  --detail N       the detail level, 0 to 10 (over the settings file)\n"
    "  --data DIR       the data folder holding vid\\pseudo3d.fx (default: .)\n"
    "  --out FILE       the screenshot (default graph-check.bmp)\n"
    "  --vid FILE       draw a contact sheet of the frames of a surface sprite\n"
    "                   type (a .vid file or an image) in place of the primitives\n"
    "  --map            draw a small map of the demo's sprite types in the data\n"
    "                   folder's vid (ground, a boulder, banners in every blend\n"
    "                   and shape, two lamps, the cursor) as the frame draws it\n"
    "  --surfaces       draw a small map of surface types from the data folder's\n"
    "                   vid: meshed meadow and house, stripes, banners of every\n"
    "                   blend kind, a distortion, glyph text, the hero behind the\n"
    "                   house and four coloured markers\n"
    "  --wireframe      draw the map's sprites as outlines\n"
    "  --edition E      draw as the first (the default) or the later edition\n"
    "  --view N         the later edition's view direction, 0 to 255 (a turn is 256)\n"
    "  FILE.png         an --out name ending in .png writes a PNG\n"
    "  --effects        also draw a fade, rain and snow, a tagged text and the\n"
    "                   minimap, saved beside FILE as -fade, -weather, -text and\n"
    "                   -minimap.bmp\n"
    "  --help           this text\n";

// Defaults describe a run without arguments: offscreen, the primitives, the first edition.
// ParseOptions overwrites fields as it goes, so the last of two conflicting options wins, as with
// --window and --offscreen.
struct Options {
  bool window = false;
  std::string settings;
  // Below zero means not given, which leaves the settings file's level or the default of 10 in
  // force.
  int detail = -1;
  std::string data = ".";
  std::string out = "graph-check.bmp";
  std::string vid;
  bool map = false;
  bool surfaces = false;
  bool later = false;
  // ParseOptions lets through only 0 to 255, so the later cast to uint8_t loses nothing.
  int view = 0;
  bool wireframe = false;
  bool effects = false;
};

// Returns false after a message on a bad argument. On --help it returns true with done set and
// stops there, so arguments after it are not looked at and the caller must test done as well as
// the result.
bool ParseOptions(int argc, const char* const* argv, Options& o, FILE* out, FILE* err, bool& done) {
  done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument by moving i on, so the loop does not read it again as an
    // option. At the end of the list it returns false, which lets the chain of tests run on to the
    // last branch: a closing "--out" without a name is reported there as incomplete.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string number;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, out);
      done = true;
      return true;
    } else if (a == "--offscreen") {
      o.window = false;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--map") {
      o.map = true;
    } else if (a == "--surfaces") {
      o.surfaces = true;
    } else if (a == "--edition" && value(number) && (number == "first" || number == "later")) {
      // A word other than the two editions fails this test after value() has consumed it; since a
      // still holds "--edition", the last branch names the option and not the word.
      o.later = number == "later";
    } else if (a == "--view" && value(number)) {
      char* end = nullptr;
      const long v = std::strtol(number.c_str(), &end, 10);
      // A character left after the digits makes *end nonzero, so "12x" is refused just as 256 and
      // -1 are.
      if (!end || *end || v < 0 || v > 255) {
        std::fprintf(err, "graph-check: --view takes 0 to 255, not '%s'\n", number.c_str());
        return false;
      }
      o.view = int(v);
    } else if (a == "--wireframe") {
      o.wireframe = true;
    } else if (a == "--effects") {
      o.effects = true;
    } else if (a == "--settings" ? value(o.settings) : a == "--data" ? value(o.data) : a == "--out" ? value(o.out) : a == "--vid" ? value(o.vid) : false) {
    } else if (a == "--detail" && value(number)) {
      // atoi gives 0 for text that is not a number, and a negative result counts as not given.
      o.detail = std::atoi(number.c_str());
    } else {
      std::fprintf(err, "graph-check: unknown or incomplete option '%s'\n%s", a.c_str(), kUsage);
      return false;
    }
  }
  return true;
}

// Needs only a constructed renderer: the caller runs it before Init, so the list is printed even
// when the renderer then fails to open.
void ListAdapters(const GRAPH& g, FILE* out) {
  for (int i = 0; i < g.GetAdapterCount(); ++i) {
    const ADAPTER_INFO& a = g.GetAdapter(i);
    std::fprintf(out, "adapter %i: %s (desktop %s)\n", i, a.name, FormatName(a.desktopFormat).c_str());
    for (int m = 0; m < a.modeCount; ++m)
      std::fprintf(out, "  mode %i: %s %s\n", m, a.GetModeText(m).c_str(), FormatName(a.modeFormat[m]).c_str());
  }
}

// A frame of every kind of primitive and a line of text.
void DrawFrame(GRAPH& g) {
  // Positions are fractions of the screen, so the layout follows the resolution: at 640 x 480 the
  // red rectangle runs from (64, 72) to (192, 168).
  const float w = g.GetScreenX(), h = g.GetScreenY();
  g.Clear(COLOR(0, 0, 64));
  g.FillRect(VECTOR2(w * 0.55f, h * 0.1f), VECTOR2(w * 0.95f, h * 0.45f), COLOR_GREY);
  g.DrawRect(VECTOR2(w * 0.05f, h * 0.1f), VECTOR2(w * 0.45f, h * 0.45f), COLOR_WHITE);
  g.FillRect(VECTOR2(w * 0.1f, h * 0.15f), VECTOR2(w * 0.3f, h * 0.35f), COLOR_RED);
  // Drawn after the red rectangle and partly over it, from 0.2 to 0.3 of the width and 0.25 to
  // 0.35 of the height, so that corner shows how the two fills combine.
  g.FillRect(VECTOR2(w * 0.2f, h * 0.25f), VECTOR2(w * 0.4f, h * 0.42f), COLOR(128, 0, 255, 0));
  // This rectangle and the next lie inside the grey block filled earlier, which gives them a mid
  // tone to change; drawn before it they would be covered.
  g.DarkenRect(VECTOR2(w * 0.6f, h * 0.15f), VECTOR2(w * 0.7f, h * 0.4f), 0x00C0C0C0u);
  g.BrightenRect(VECTOR2(w * 0.75f, h * 0.15f), VECTOR2(w * 0.9f, h * 0.4f), 0x00808080u);
  for (int i = 0; i < 16; ++i) g.DrawLineXY(w * 0.05f, h * 0.55f + float(i) * 3, w * 0.45f, h * 0.6f + float(i) * 5, COLOR(255, 16 * i, 255 - 16 * i, 0));
  g.DrawLineAA(w * 0.5f, h * 0.55f, w * 0.95f, h * 0.7f, COLOR_WHITE);
  g.DrawCircle(VECTOR2(w * 0.75f, h * 0.8f), h * 0.1f, COLOR_YELLOW);
  g.DrawBigPixel(VECTOR2(w * 0.75f, h * 0.8f), COLOR_LIGHT_RED);
  g.PrintfXY(w * 0.05f, h * 0.88f, "graph-check: detail %u, %.0f x %.0f", g.GetGraphDetail(), double(w), double(h));
}

// A scene's frame through the renderer's frame drawing.
template <typename SCENE>
bool DrawScene(GRAPH& g, bool wireframe, FILE* err) {
  // The scene lives on this stack frame and is the global map and index until the return, so it
  // must outlast the Draw call.
  SCENE scene;
  std::string error;
  // The relative folder works because the caller has already moved into the data folder. A failed
  // build returns before the renderer's state is touched.
  if (!scene.Build("vid", error)) {
    std::fprintf(err, "graph-check: %s\n", error.c_str());
    return false;
  }
  g.SetViewPort(VECTOR2(0, 0), g.GetScreenSize());
  g.SetFrameLayers(&scene.Layers());
  g.SetWireframe(wireframe);
  g.Draw(1);
  g.SetWireframe(0);
  // The renderer holds a pointer into the local scene, which would dangle after the return if it
  // were left set.
  g.SetFrameLayers(nullptr);
  return true;
}

}  // namespace

int RunGraphCheck(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  Options o;
  bool done = false;
  if (!ParseOptions(argc, argv, o, out, err, done)) return 1;
  if (done) return 0;

  GRAPH_PARAMS params;
  params.fullScreen = 0;
  params.bitsPerPixel = 32;
  int detail = 10;
  STRING font("Arial");
  int fontX = 0, fontY = 8;
  if (!o.settings.empty()) {
    // Tested up front, so an unreadable file ends the run with a message before anything global
    // has changed.
    if (access(o.settings.c_str(), R_OK) != 0) {
      std::fprintf(err, "graph-check: cannot read the settings file %s\n", o.settings.c_str());
      return 1;
    }
    INI_FILE ini(o.settings.c_str(), plat::ProfileFile::User);
    // Each read passes the present value as its fallback, so a missing key leaves the default
    // standing.
    params.screenWidth = ini.IniGetInt("graph", "ScreenX", params.screenWidth);
    params.screenHeight = ini.IniGetInt("graph", "ScreenY", params.screenHeight);
    params.bitsPerPixel = ini.IniGetInt("graph", "BPP", params.bitsPerPixel);
    params.fullScreen = ini.IniGetInt("graph", "FullScreen", params.fullScreen);
    // A settings file without this key still turns the flag on; without a settings file the flags
    // stay as GRAPH_PARAMS sets them.
    if (ini.IniGetInt("graph", "VSync", 1)) params.flags |= GRAPH_PARAM_VSYNC;
    if (ini.IniGetInt("graph", "VertexSoftware", 0)) params.flags |= GRAPH_PARAM_SOFTWARE_VERTEX;
    detail = ini.IniGetInt("graph", "GraphDetail", detail);
    font = ini.IniGetString("graph", "Font", font);
    fontX = ini.IniGetInt("graph", "FontSizeX", fontX);
    fontY = ini.IniGetInt("graph", "FontSizeY", fontY);
  }
  if (o.detail >= 0) detail = o.detail;
  // Relative names are tied to the starting folder before the chdir below: started in /work,
  // "a.bmp" becomes /work/a.bmp. An empty vid stays empty, since that is what later selects the
  // primitives.
  const std::string startDir = plat::CurrentDir();
  const std::string shot = o.out[0] == '/' ? o.out : startDir + "/" + o.out;
  const std::string vid = o.vid.empty() || o.vid[0] == '/' ? o.vid : startDir + "/" + o.vid;
  // Nothing needs undoing if this fails. Once it succeeds, every way out has to restore the
  // starting folder.
  if (chdir(o.data.c_str()) != 0) {
    std::fprintf(err, "graph-check: no data folder %s\n", o.data.c_str());
    return 1;
  }

  const Edition oldEdition = GetEdition();
  SetEdition(o.later ? Edition::Later : Edition::First);
  // The backend is chosen before the window layer starts and before the renderer is constructed.
  plat::gfx::UseBackend(o.window ? plat::gfx::Backend::Window : plat::gfx::Backend::Offscreen);
  if (!plat::StartWindowSystem(o.window ? "sdl" : "headless")) {
    std::fprintf(err, "graph-check: the window layer cannot start\n");
    // Only the folder and the edition have changed by now; the log and GlobalGraph are not yet
    // swapped.
    plat::SetCurrentDir(startDir);
    SetEdition(oldEdition);
    return 1;
  }
  MYERROR* oldLog = ErrorLog;
  // The descriptor is duplicated so the log owns a stream apart from the caller's err. This
  // requires err to have a real descriptor behind it, which a stream in memory lacks.
  ErrorLog = new MYERROR(fdopen(dup(fileno(err)), "w"));  // the renderer's log on the error stream
  // Failure is the starting value; only the branch that reports a written file sets 0.
  int result = 1;
  {
    // Stays null for an offscreen run, and Init receives it that way.
    HWND window = nullptr;
    if (o.window) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = plat::DefWindowProc;
      wc.lpszClassName = "GraphCheck";
      plat::RegisterClass(wc);
      // The rectangle grows from the wanted drawing area to the outer window with its frame. Its
      // left and top can become negative, hence the size is taken as differences.
      RECT r{0, 0, params.screenWidth, params.screenHeight};
      plat::AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, false, 0);
      window = plat::CreateWindowEx(0, "GraphCheck", "graph-check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    }
    auto graph = std::make_unique<GRAPH>(params);
    // The renderer is the program's one, as in the editor: meshes reach the
    // device through it from the start.
    GRAPH* oldGraph = GlobalGraph;
    GlobalGraph = graph.get();
    ListAdapters(*graph, out);
    if (graph->Init(window) == 0) {
      graph->SetGraphDetail(unsigned(detail));
      graph->SetFont(font, fontX, fontY);
      if (graph->PreTact() == 0) {
        graph->SetViewDirection(uint8_t(o.view));
        // The first match wins: --map, then --surfaces, then the primitives when no --vid was
        // given, else the contact sheet. DrawFrame returns nothing, so the comma supplies its
        // true.
        const bool drawn = o.map        ? DrawScene<MAP_SCENE>(*graph, o.wireframe, err)
                           : o.surfaces ? DrawScene<SURFACE_SCENE>(*graph, o.wireframe, err)
                           : vid.empty() ? (DrawFrame(*graph), true)
                                         : DrawContactSheet(*graph, vid, out, err);
        // Runs whether or not the drawing succeeded, to close the frame PreTact began.
        graph->PostTact(1);
        // The length test keeps size() - 4 from wrapping round. The comparison is case-sensitive,
        // so "a.PNG" is written as a BMP.
        const bool png = shot.size() > 4 && shot.compare(shot.size() - 4, 4, ".png") == 0;
        HRESULT hr = D3DXSaveSurfaceToFileA(shot.c_str(), png ? D3DXIFF_PNG : D3DXIFF_BMP, graph->GetBackBuffer(),
                                            nullptr, nullptr);
        if (drawn && SUCCEEDED(hr) && o.effects) {
          // Cuts four characters for the extension: /work/a.bmp gives /work/a, from which the fade
          // becomes /work/a-fade.bmp.
          const std::string stem = shot.size() > 4 ? shot.substr(0, shot.size() - 4) : shot;
          if (graph->PreTact() != 0 || !DrawEffectFrames(*graph, stem, out, err)) hr = E_FAIL;
          graph->PostTact(0);
        }
        if (!drawn) {
          std::fprintf(err, "graph-check: nothing drawn\n");
        } else if (SUCCEEDED(hr)) {
          std::fprintf(out, "wrote %s (detail %u)\n", shot.c_str(), graph->GetGraphDetail());
          result = 0;
        } else {
          std::fprintf(err, "graph-check: cannot write %s\n", shot.c_str());
        }
      } else {
        std::fprintf(err, "graph-check: no frame could begin\n");
      }
    } else {
      std::fprintf(err, "graph-check: the renderer did not open (see the log above)\n");
    }
    // The renderer is destroyed while GlobalGraph still points at it and before the window it was
    // opened on.
    graph.reset();
    GlobalGraph = oldGraph;
    if (window) plat::DestroyWindow(window);
  }
  // Deleted only after the renderer, which logs through it.
  delete ErrorLog;
  ErrorLog = oldLog;
  plat::StopWindowSystem();
  plat::SetCurrentDir(startDir);
  SetEdition(oldEdition);
  return result;
}
