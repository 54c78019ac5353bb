/*
 * Shows what the input layer reports, frame by frame. RunInputCheck opens a window, a viewport and
 * a map, then loops: INPUT is updated, an optional scripted step feeds in events, the message
 * queue is emptied through CheckWindowProc, and Describe turns the state into a line that is
 * printed only if it differs from the last. Current and Closed link the window procedure, which
 * receives no context of its own, to the running loop.
 */
#include "tools/input_check/input_check_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/file_utils.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "platform/base/paths.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/input/dinput.h"
#include "platform/input/headless/headless_input.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

const char kUsage[] =
    "usage: input-check [--frames N] [--bindings FILE] [--scripted]\n"
    "Opens a window and prints the input codes set in each frame whenever they\n"
    "change: actions and buttons by name, the pointer in window and map\n"
    "coordinates, the joystick axes, the key value and the wheel steps.\n"
    "  --frames N     stop after N frames (default: when the window is closed)\n"
    "  --bindings F   the key bindings file (default: input.cfg when there is one)\n"
    "  --scripted     no display and no controller needed: a hidden window and a\n"
    "                 scripted controller go through a short sequence of input\n";

// Points at the INPUT on RunInputCheck's stack, and is null outside the loop's lifetime so that
// stray messages skip it.
INPUT* Current = nullptr;
bool Closed = false;

LRESULT CheckWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // INPUT sees each message first; one it reports as handled goes no further, not even to the
  // WM_DESTROY test below.
  if (Current && Current->ProcessMessage(hwnd, msg, wp, lp)) return 1;
  if (msg == WM_DESTROY) {
    // Set as well as posting the quit message, so the loop ends whichever it notices first.
    Closed = true;
    plat::PostQuitMessage(0);
    return 0;
  }
  return plat::DefWindowProc(hwnd, msg, wp, lp);
}

// The name of a code below 64: its event name, else its action name.
std::string CodeName(int code) {
  // Event names are tried first, so a code found in both tables shows its event name.
  for (const INPUT_CODE_NAME& e : InputEventNames)
    if (e.code == code) return e.name;
  // An entry with an empty name is passed over, which lets the fallbacks below supply something
  // readable.
  for (const INPUT_ACTION_NAME& a : InputActionNames)
    if (a.number == code && *a.name) return a.name;
  if (code == IA_ANY_KEY) return "IA_ANY_KEY";
  if (code == IM_LBUTTONDBLCLICK) return "IM_LBUTTONDBLCLICK";
  return "code " + std::to_string(code);
}

// The result doubles as the key for spotting changes, so a value added here also makes a new line
// appear whenever it moves.
std::string Describe(const INPUT& input) {
  std::string codes;
  for (int code = 0; code < 64; ++code) {
    if (!input.Get(code)) continue;
    if (!codes.empty()) codes += ' ';
    codes += CodeName(code);
  }
  char values[200];
  // snprintf cuts the text at the buffer's size and does not overrun it.
  std::snprintf(values, sizeof values, " | mouse %d,%d map %d,%d | joy %d,%d %d,%d | key 0x%04X | wheel %d",
                input.Get(IM_MOUSE_X), input.Get(IM_MOUSE_Y), input.Get(IM_MOUSE_MAP_X), input.Get(IM_MOUSE_MAP_Y),
                input.Get(IM_JOY_X), input.Get(IM_JOY_Y), input.Get(IM_JOY_RZ), input.Get(IM_JOY_SLIDER),
                input.Get(IM_KEYDOWN), input.Get(IA_MOUSEWHEEL));
  // A dash stands for no codes set, keeping the columns recognisable.
  return (codes.empty() ? std::string("-") : codes) + values;
}

// One step of the scripted sequence, before the frame's messages are handled.
void ScriptStep(int frame, HWND window, uint32_t pad) {
  namespace hl = plat::headless;
  namespace hi = plat::headlessinput;
  // Steps pair up across frames: Shift goes down in 2, A is pressed under it in 3 and Shift comes
  // up in 4. The pad's button and axis are set together in 7 and released in 8, so both the change
  // and the return are printed.
  switch (frame) {
    case 1: hl::MouseMove(window, 200, 150); break;
    case 2: hl::KeyDown(VK_SHIFT); break;
    case 3: hl::PressKey('A'); break;
    case 4: hl::KeyUp(VK_SHIFT); break;
    case 5: hl::MouseClick(window, 210, 160); break;
    case 6: hl::MouseWheel(window, 240); break;
    case 7:
      hi::SetButton(pad, 0, true);
      hi::SetAxis(pad, hi::Axis::X, hi::RawFor(600));
      break;
    case 8:
      hi::SetButton(pad, 0, false);
      hi::SetAxis(pad, hi::Axis::X, 0);
      break;
    case 9: hl::KeyUp(VK_SNAPSHOT); break;
    default: break;
  }
}

}  // namespace

int RunInputCheck(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  long frames = -1;
  bool scripted = false;
  std::string bindings;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      std::fputs(kUsage, out);
      return 0;
    }
    if (!std::strcmp(a, "--scripted")) {
      scripted = true;
    } else if (!std::strcmp(a, "--frames") && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtol(argv[++i], &end, 10);
      // Zero, negatives and trailing characters are refused, which leaves the starting -1 free to
      // mean no limit.
      if (!end || *end || frames < 1) {
        std::fprintf(err, "input-check: --frames takes a number above 0\n");
        return 1;
      }
    } else if (!std::strcmp(a, "--bindings") && i + 1 < argc) {
      bindings = argv[++i];
    } else {
      std::fprintf(err, "input-check: unknown argument '%s'\n%s", a, kUsage);
      return 1;
    }
  }
  // The last scripted step is in frame 9, so 12 leaves three more frames for its effects to show.
  // An explicit smaller count cuts the script short: 5 ends before the wheel.
  if (scripted && frames < 0) frames = 12;

  // Backends are chosen before the window system starts, and the reset drops scripted state from
  // an earlier run in the same process.
  if (scripted) {
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    plat::SetInputBackend("headless");
    plat::headlessinput::Reset();
  }
  if (!plat::StartWindowSystem(scripted ? "headless" : "")) {
    std::fprintf(err, "input-check: no window system\n");
    return 1;
  }

  // The bindings are shared by the process, so earlier ones are dropped before loading.
  qInputMap::Clear();
  // A missing input.cfg is no error, but a file that was named or found and cannot be read ends
  // the run.
  if (bindings.empty() && FileExists("input.cfg")) bindings = "input.cfg";
  if (!bindings.empty()) {
    if (!InputMap.Load(bindings.c_str())) {
      std::fprintf(err, "input-check: cannot read the bindings '%s'\n", bindings.c_str());
      plat::StopWindowSystem();
      return 1;
    }
    std::fprintf(out, "bindings: %s\n", bindings.c_str());
  }

  WNDCLASSA wc{};
  // The class may remain from an earlier call, in which case it is not registered again.
  if (!plat::GetClassInfo(nullptr, "InputCheck", &wc)) {
    wc.lpfnWndProc = CheckWindowProc;
    wc.lpszClassName = "InputCheck";
    // Without this style a window receives no double-click messages.
    wc.style = CS_DBLCLKS;
    plat::RegisterClass(wc);
  }
  HWND window = plat::CreateWindowEx(0, "InputCheck", "input-check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, kWidth,
                                     kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    std::fprintf(err, "input-check: cannot open a window\n");
    plat::StopWindowSystem();
    return 1;
  }
  plat::SetActiveWindow(window);
  plat::SetFocus(window);

  // The pointer's map position needs a renderer's viewport and a map.
  GRAPH_PARAMS params;
  params.fullScreen = 0;
  params.screenWidth = kWidth;
  params.screenHeight = kHeight;
  // Constructed but not initialised: only its viewport is used here.
  auto graph = std::make_unique<GRAPH>(params);
  graph->SetViewPort(VECTOR2(0, 0), VECTOR2(kWidth, kHeight));
  auto map = std::make_unique<MAP>();
  GRAPH* oldGraph = GlobalGraph;
  MAP* oldMap = GlobalMap;
  GlobalGraph = graph.get();
  GlobalMap = map.get();

  uint32_t pad = 0;
  if (scripted) {
    plat::headlessinput::ControllerSpec spec;
    spec.name = "Scripted Pad";
    pad = plat::headlessinput::Attach(spec);
  }
  INPUT input;
  input.Reset();
  // Set before the messages sent below, so they reach this INPUT. Those sent while the window was
  // being created found Current null.
  Current = &input;
  Closed = false;
  INPUT::InitDirectInput(window);
  std::fprintf(out, "joystick: %s (sliders %d); input backend %s\n", INPUT::HasJoystick() ? "yes" : "none",
               INPUT::GetSliderCount(), plat::InputBackend().c_str());
  // Sent by hand to tell INPUT of the window's place and that it is active.
  plat::SendMessage(window, WM_MOVE, 0, 0);
  plat::SendMessage(window, WM_ACTIVATE, 1, 0);

  std::string last;
  for (long frame = 1; frames < 0 || frame <= frames; ++frame) {
    // Update opens the frame; the messages handled after it add their input, and Describe reads
    // the outcome of both.
    input.Update();
    if (scripted) ScriptStep(int(frame), window, pad);
    MSG m;
    // Empties the queue, so everything a scripted step posted is handled within its own frame.
    while (plat::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        Closed = true;
        break;
      }
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    }
    if (Closed) break;
    const std::string now = Describe(input);
    if (now != last) {
      std::fprintf(out, "frame %ld: %s\n", frame, now.c_str());
      std::fflush(out);
      last = now;
    }
    // About 60 frames a second with real input; a scripted run has nothing to wait for.
    if (!scripted) usleep(16000);
  }

  // Cleared first, because destroying the window sends messages that must no longer reach INPUT.
  Current = nullptr;
  INPUT::JoystickRelease();
  GlobalGraph = oldGraph;
  GlobalMap = oldMap;
  map.reset();
  graph.reset();
  // The user may have closed the window already, so it is destroyed only if it still exists.
  if (plat::IsWindow(window)) plat::DestroyWindow(window);
  plat::StopWindowSystem();
  if (scripted) plat::headlessinput::Reset();
  return 0;
}
