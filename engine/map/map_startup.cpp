// The program's start-up and shutdown, both the map object's: its start-up
// constructor reads the configuration, makes every global engine object, the
// main window and the renderer, loads the sprite types and names the start
// map; its destructor releases all of it again in a fixed order.
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/game_constants.h"
#include "engine/dialog/dialog_server.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/registry.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/input_world.h"
#include "engine/map/map.h"
#include "engine/map/map_startup.h"
#include "engine/map/player.h"
#include "engine/media/net.h"
#include "engine/media/sound.h"
#include "engine/render/frame_texture_ring.h"
#include "engine/render/graph.h"
#include "engine/render/render_view.h"
#include "engine/units/man.h"
#include "engine/world/ground_cache.h"
#include "engine/world/menu.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_draw.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "platform/base/hooks.h"
#include "platform/base/instance_lock.h"
#include "platform/base/memory.h"
#include "platform/base/paths.h"
#include "platform/settings/registry.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/keyboard.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "platform/win/winlog.h"

GRAPH_PARAMS GraphParams;
DIRECTION LoadingDirection(0);

namespace {

STRING g_programBaseName;

// The renderer's reach into the loaded map: the layers of the spatial index,
// the map's sprite types and the ground cache's textures across a device
// reset.
SPRITE_LAYERS g_frameLayers;
GROUND_CACHE_OBJECTS g_groundCacheObjects;
class MAP_TYPE_OBJECTS : public DEVICE_OBJECT_OWNER {
 public:
  void ReleaseDeviceObjects() override {
    if (GlobalMap) GlobalMap->ReleaseVidDevice();
  }
  void RestoreDeviceObjects() override {
    if (!GlobalMap) return;
    GlobalMap->RestoreVidDevice();
    GlobalMap->PlaceMessagePanels();
  }
} g_mapTypeObjects;

// The map's hooks that start-up owns: the mouse tips and a man's view shift.
[[maybe_unused]] const bool kStartupHooks = [] {
  MapWorld.TipsForget = [](SPRITE* sprite) {
    if (GlobalMap) GlobalMap->GetMouseTips().OnSpriteDelete(sprite);
  };
  MapWorld.GetViewShift = [](SPRITE* unit, VECTOR2* shift) {
    const MAN* man = dynamic_cast<const MAN*>(unit);
    if (!man) return false;
    *shift = man->GetViewShift();
    return true;
  };
  return true;
}();

// The file name of a path without its folder and extension.
STRING BaseNameOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return STRING(name.c_str());
}

// GlobalMemoryStatus gives 32-bit sizes: larger values read as the largest.
unsigned Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(v); }

// The current directory in the data's own form, folders joined by "\".
STRING CurrentDirectory() {
  std::string dir = plat::CurrentDir();
  return STRING(dir.c_str());
}

}  // namespace

std::vector<std::string> MissingWorldHooks() {
  std::vector<std::string> missing;
  auto check = [&missing](bool set, const char* name) {
    if (!set) missing.push_back(name);
  };
  const MAP_WORLD& m = MapWorld;
  check(m.HasMouse, "MapWorld.HasMouse");
  check(m.LoadCursors, "MapWorld.LoadCursors");
  check(m.ReleaseCursors, "MapWorld.ReleaseCursors");
  check(m.TipsForget, "MapWorld.TipsForget");
  check(m.GroupsForget, "MapWorld.GroupsForget");
  check(m.GroupsRemain, "MapWorld.GroupsRemain");
  check(m.PlayerForget, "MapWorld.PlayerForget");
  check(m.PlayerReset, "MapWorld.PlayerReset");
  check(m.GetViewShift, "MapWorld.GetViewShift");
  check(m.DrawRailGraph, "MapWorld.DrawRailGraph");
  check(m.DebugDrawCache, "MapWorld.DebugDrawCache");
  check(m.GetBuildState, "MapWorld.GetBuildState");
  check(m.DrawEditorBox, "MapWorld.DrawEditorBox");
  check(GetRenderView() != nullptr, "RenderView");
  check(GetInputWorld() != nullptr, "InputWorld");
  check(GetFrameTextureRing() != nullptr, "FrameTextureRing");
  check(ScriptClearedHook != nullptr, "ScriptClearedHook");
  // Sprites and units reach the running map, once there is one, as their
  // WORLD_HOST.
  check(GlobalWorld == GlobalMap.Get(), "WorldHost");
  return missing;
}

void SetProgramBaseName(const STRING& name) { g_programBaseName = name; }

STRING GetProgramBaseName() {
  if (!g_programBaseName.IsEmpty()) return g_programBaseName;
  return BaseNameOf(plat::ModulePath());
}

void LoadProgressCallback(int step) {
  if (!GlobalGraph) return;
  const STRING text = LoadingText;
  if (GlobalGraph->ShowTextScreen(text, LoadingVid, LoadingDirection, step) && GlobalSound)
    GlobalSound->UpdateMusic();
}

int64_t ReadScriptBound(INI_FILE& config, const char* key, int64_t fallback, int64_t most) {
  // A value the file cannot hold, to tell a missing key from any value.
  static const char kMissing[] = "\x01";
  const STRING value = config.IniGetString("game", key, kMissing);
  if (value == kMissing) return fallback;
  const char* text = value.c_str();
  int64_t n = 0;
  bool plain = *text != 0;
  for (const char* p = text; plain && *p; ++p) {
    const int digit = *p - '0';
    plain = digit >= 0 && digit <= 9 && n <= (most - digit) / 10;
    if (plain) n = n * 10 + digit;
  }
  if (plain) return n;
  // The value as far as a line shows it.
  constexpr int kShown = 40;
  if (ErrorLog)
    ErrorLog->Log("!!!ERROR!!!MAP: [game] %s=%.*s%s is not a plain decimal number from 0 to %lld; the bound keeps "
                  "its default %lld",
                  key, kShown, text, value.Length() > kShown ? "..." : "", static_cast<long long>(most),
                  static_cast<long long>(fallback));
  return fallback;
}

STARTUP_CONFIG ReadStartupConfig(INI_FILE& config, const STRING& programName) {
  STARTUP_CONFIG c;
  c.uniqueLog = config.IniGetInt("game", "UniqueLog", 0);
  c.dialogs = config.IniGetString("game", "Dialogs", "");
  c.title = config.IniGetString("common", "Title", programName);
  c.regPath = config.IniGetString("common", "RegPath", STRING("SOFTWARE\\Pellwick\\") + programName);
  c.vsync = config.IniGetInt("graph", "VSync", 1);
  c.vertexSoftware = config.IniGetInt("graph", "VertexSoftware", 0);
  c.saveDemo = config.IniGetInt("game", "SaveDemo", 0);
  c.startDialogIsFull = config.IniGetInt("game", "StartDialogIsFull", 0);
  c.defaultScreenX = config.IniGetInt("graph", "DefaultScreenX", 640);
  c.defaultScreenY = config.IniGetInt("graph", "DefaultScreenY", 480);
  c.defaultColorBpp = config.IniGetInt("graph", "DefaultColorBPP", 16);
  c.startDialog = config.IniGetInt("game", "StartDialog", 0);
  c.graphDetail = config.IniGetInt("graph", "GraphDetail", 10);
  c.font = config.IniGetString("graph", "Font", "Arial");
  c.fontSizeX = config.IniGetInt("graph", "FontSizeX", 0);
  c.fontSizeY = config.IniGetInt("graph", "FontSizeY", 8);
  c.resource = config.IniGetString("game", "Resource", "objects.res");
  c.drawFps = config.IniGetInt("game", "DrawFPS", 0);
  c.drawDebugInfo = config.IniGetInt("game", "DrawDebugInfo", 0);
  c.language = config.IniGetString("common", "Language", "");
  c.startMap = config.IniGetString("game", "StartMap", "maps\\logo.map");
  // The bounds of a map's scripts: steps and bytes up to the largest 64-bit
  // number, counts up to the largest 32-bit one.
  c.scriptStepLimit = ReadScriptBound(config, "ScriptStepLimit", kDefaultScriptStepLimit, INT64_MAX);
  c.scriptMemoryLimit = ReadScriptBound(config, "ScriptMemoryLimit", ScriptBudget::kDefaultMemoryLimit, INT64_MAX);
  c.scriptDiskLimit = ReadScriptBound(config, "ScriptDiskLimit", ScriptBudget::kDefaultDiskLimit, INT64_MAX);
  c.scriptLogLimit = ReadScriptBound(config, "ScriptLogLimit", ScriptLogBudget::kDefaultLimit, INT64_MAX);
  c.scriptFileLimit = ReadScriptBound(config, "ScriptFileLimit", ScriptBudget::kDefaultFileLimit, INT32_MAX);
  c.scriptSpriteLimit = ReadScriptBound(config, "ScriptSpriteLimit", SCRIPT_SPRITES::kDefaultLimit, INT32_MAX);
  if (IsLaterEdition()) {
    c.tripleBuffer = config.IniGetInt("graph", "TripleBuffer", 0);
    c.defaultFullScreen = config.IniGetInt("graph", "DefaultFullScreen", 1);
    c.drawGammaIntersection = config.IniGetInt("game", "DrawGammaIntersection", 0);
    c.localLogs = config.IniGetInt("debug", "qLocalLogs", 0);
    c.logs = config.IniGetInt("debug", "Logs", 0);
    c.noBuildToTerrain = config.IniGetInt("debug", "qNoBuildToTerrain", 0);
    c.xTemp = config.IniGetInt("debug", "qxTemp", 0);
    c.debugNoSysMenu = config.IniGetInt("debug", "qNoSysMenu", 0);
    c.soundHighQuality = config.IniGetInt("sound", "SoundHighQuality", 0);
  }
  return c;
}

STRING ChooseConfigFile(const STRING& commandLine, const STRING& currentDir, const STRING& programName) {
  if (commandLine.Contains(".cfg")) return currentDir + "\\" + commandLine;
  return currentDir + "\\" + programName + ".cfg";
}

void ReportRunningCopy(const STRING& programName, long processId) {
  if (processId > 0)
    std::fprintf(stderr, "%s is already running (process %ld): that copy comes to the front, this one ends\n",
                 programName.c_str(), processId);
  else
    std::fprintf(stderr, "%s is already running: that copy comes to the front, this one ends\n", programName.c_str());
}

void ReportTreeTaken(const STRING& programName, const std::string& holder, long processId, const std::string& tree) {
  const std::string who = holder.empty() ? std::string("another copy of the editor") : holder;
  if (processId > 0)
    std::fprintf(stderr, "%s: %s (process %ld) works in this data tree, %s: that copy comes to the front, this one ends\n",
                 programName.c_str(), who.c_str(), processId, tree.c_str());
  else
    std::fprintf(stderr, "%s: %s works in this data tree, %s: that copy comes to the front, this one ends\n",
                 programName.c_str(), who.c_str(), tree.c_str());
}

std::string DataTreeLockName() {
  char* real = realpath(".", nullptr);
  std::string tree = real ? real : plat::CurrentDir();
  std::free(real);
  return tree;
}

plat::InstanceLock* NewDataTreeLock(const std::string& tree) { return new plat::InstanceLock("data tree", tree); }

STRING ChooseStartMap(const STRING& commandLine, const STRING& startMapKey) {
  if (!commandLine.IsEmpty() && !commandLine.Contains(".cfg")) return commandLine;
  return startMapKey;
}

// ---- Start-up ----

MAP::MAP(HINSTANCE instance, HINSTANCE previous, const STRING& commandLine, int showCommand, GRAPH_PARAMS& params)
    : MAP() {
  // 1. The members are made; note the fast-load request.
  ownsProgram_ = true;
  createFastLoad_ = commandLine.Contains("createfastload");
  // 2. The timer's resolution is 1 ms here already.
  LastTick = plat::TimeGetTime();
  PreviousTick = LastTick - 10;
  fpsTick_ = LastTick;
  // 3.
  InitSinCosTables();
  // 4. The initial state; the delegated constructor made the rest.
  mapFlags_ = MAP_DEBUG_INFO | MAP_TIPS;
  startClock_ = GameClock;
  instance_ = instance;
  // 5. MAP() made the height grid for 640 x 480.
  // 6.
  LoadProgressHook = LoadProgressCallback;
  // 7. The run's log is held in memory until this copy owns its data tree:
  // a copy that finds the tree taken ends without a trace in it.
  if (!ErrorLog) ErrorLog = new MYERROR(1, MYERROR::HELD{});
  StartUp(commandLine, previous, showCommand, params);
}

void MAP::StartUp(const STRING& commandLine, HINSTANCE previous, int showCommand, GRAPH_PARAMS& params) {
  // The platform layer's lines (the file gate's refusals above all) go to
  // the error log from here on, where the user finds them.
  plat::SetWinLogSink([](std::string_view line) {
    if (ErrorLog && ErrorLog->IsOpen())
      ErrorLog->Log("%.*s", int(line.size()), line.data());
    else
      std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  });
  // 8. The program's name and its configuration file.
  programName_ = GetProgramBaseName();
  const STRING currentDir = CurrentDirectory();
  configFile_ = ChooseConfigFile(commandLine, currentDir, programName_);
  // The file the user named (or the program's own beside the data), read by
  // its path.
  INI_FILE config(configFile_, plat::ProfileFile::User);
  const STARTUP_CONFIG c = ReadStartupConfig(config, programName_);

  StartServices(c, currentDir);
  if (!ClaimOnlyCopy()) {
    ErrorLog->Discard();
    return;
  }
  ErrorLog->Release();
  // 18.
  currentSide_ = 0;
  SettingsRegistry->SetString("GamePath", currentDir);
  ErrorLog->Log("Registry path = '%s'", SettingsRegistry->GetPath().c_str());
  if (IsLaterEdition()) ErrorLog->Log("WindowsUserPath is '%s'", plat::UserConfigDir().c_str());
  if (!StartRenderer(c, previous, showCommand, params)) return;
  if (!LoadObjects(c, config)) return;
  // 39.
  if (!c.language.IsEmpty()) SetLanguage(c.language);
  StartMouseAndInput();
  // 43.
  SetBounds(VECTOR2(0.0f, 0.0f), size_);
  // 44.
  requestedMap_ = ChooseStartMap(commandLine, c.startMap);
  // 45.
  if (createFastLoad_) {
    CreateFastLoad();
    return;
  }
  // 46.
  SetFlag(MAP_STARTED, true);
  ErrorLog->Log("sizeof(SPRITE) = %i  sizeof(INPUT) = %i", 104, INPUT::kRecordSize);
}

// Steps 9 to 16: the memory report, the log's mode, the dialog texts, the
// text ini, the title, the settings registry and the network object.
void MAP::StartServices(const STARTUP_CONFIG& c, const STRING& currentDir) {
  // 9.
  const plat::MemoryStatus m = plat::GetMemoryStatus();
  ErrorLog->Log("Memory:: TotalPhys=%u AvailPhys=%u TotalPageFile=%u AvailPageFile=%u TotalVirtual=%u AvailVirtual=%u",
                Clamp32(m.totalPhys), Clamp32(m.availPhys), Clamp32(m.totalPageFile), Clamp32(m.availPageFile),
                Clamp32(m.totalVirtual), Clamp32(m.availVirtual));
  // 10. COM has nothing to initialise here.
  // 11.
  SetFlag(MAP_UNIQUE_LOG, c.uniqueLog != 0);
  // A script run that passes its budget stops with a log line, and the map
  // goes on; so does one whose texts and arrays would pass the memory budget.
  // Writes and sprites past their bounds are refused.
  script_.SetStepLimit(c.scriptStepLimit);
  ScriptBudget::SetMemoryLimit(c.scriptMemoryLimit);
  ScriptBudget::SetDiskLimits(c.scriptDiskLimit, c.scriptFileLimit);
  ScriptLogBudget::SetLimit(c.scriptLogLimit);
  ScriptSprites().SetLimit(c.scriptSpriteLimit);
  // A script's run leaves out the time the thread waits for the user in a
  // message box or dialog that the run brought up.
  plat::SetUserWaitHook(&ScriptBudget::UserWaits);
  // 12.
  if (!DialogServer) DialogServer = new qDlgSrv;
  DialogServer->Load(c.dialogs);
  // 13.
  delete TextIni;
  TextIni = new INI_FILE(currentDir + "\\vid\\12345.fx", plat::ProfileFile::User);
  // 14.
  title_ = c.title;
  // 15.
  delete SettingsRegistry;
  SettingsRegistry = new REGISTRY(c.regPath);
  // 16. The network object; nothing is started. A game start it hears
  // resumes the clock and loads the map it names through the map.
  delete NetInstance;
  NetInstance = new NET(instance_, title_.c_str());
  NET::Map.resumeTime = [] {
    if (GlobalMap) GlobalMap->ResumeTime();
  };
  NET::Map.requestLoad = [](const STRING& name) {
    if (GlobalMap) GlobalMap->RequestLoad(name);
  };
}

// 17. One copy per window class and title: in this process through the
// window list, across processes through a lock in the user's runtime folder.
// Either way the user is told on the standard error why nothing opens, and
// the answer is false.
bool MAP::ClaimOnlyCopy() {
  if (HWND other = plat::FindWindow(programName_.c_str(), title_.c_str())) {
    plat::SetForegroundWindow(other);
    plat::ShowWindow(other, SW_SHOWNORMAL);
    ReportRunningCopy(programName_, long(getpid()));
    return false;
  }
  instanceLock_ = new plat::InstanceLock(programName_.c_str(), title_.c_str());
  if (!instanceLock_->Acquire()) {
    ReportRunningCopy(programName_, instanceLock_->HolderProcessId());
    return false;
  }
  // One data tree, one copy of either edition: two would write each
  // other's maps and recovery copies.
  const std::string tree = DataTreeLockName();
  treeLock_ = NewDataTreeLock(tree);
  if (!treeLock_->Acquire(programName_.c_str())) {
    ReportTreeTaken(programName_, treeLock_->HolderLabel(), treeLock_->HolderProcessId(), tree);
    return false;
  }
  return true;
}

// Steps 19 to 29: the renderer's parameters from the settings, the renderer,
// the start dialog, the main window, the device and its detail and font.
// False when one of them ends the start-up.
bool MAP::StartRenderer(const STARTUP_CONFIG& c, HINSTANCE previous, int showCommand, GRAPH_PARAMS& params) {
  // 19.
  if (c.vsync) params.flags |= GRAPH_PARAM_VSYNC;
  if (c.vertexSoftware) params.flags |= GRAPH_PARAM_SOFTWARE_VERTEX;
  if (c.saveDemo) params.flags |= GRAPH_PARAM_SAVE_DEMO;
  if (c.startDialogIsFull) params.flags |= GRAPH_PARAM_START_DIALOG_FULL;
  params.adapter = SettingsRegistry->GetInt("Device", 0);
  params.screenWidth = SettingsRegistry->GetInt("ScreenX", c.defaultScreenX);
  params.screenHeight = SettingsRegistry->GetInt("ScreenY", c.defaultScreenY);
  params.bitsPerPixel = SettingsRegistry->GetInt("BPP", c.defaultColorBpp);
  params.fullScreen = SettingsRegistry->GetInt("FullScreen", IsLaterEdition() ? c.defaultFullScreen : 1);
  std::snprintf(params.title, sizeof params.title, "%s", title_.c_str());
  // 20.
  GlobalGraph = new GRAPH(params);
  // 21.
  if (c.startDialog && plat::DialogBoxParam(instance_, "START_DIALOG", nullptr, StartDialogProc, 0) == 0) return false;
  // 22. The later edition also takes a default from its "debug" section.
  const bool noSysMenu = SettingsRegistry->GetInt("qNoSysMenu", c.debugNoSysMenu) != 0;
  // 23.-27.
  if (!CreateMainWindow(previous, showCommand, noSysMenu)) {
    startFault_ = "the main window could not be made";
    return false;
  }
  // 28.
  GlobalGraph->SetFrameLayers(&g_frameLayers);
  GlobalGraph->SetDeviceObjectOwners(&g_mapTypeObjects, &g_groundCacheObjects);
  if (GlobalGraph->Init(window_) != 0) {
    startFault_ = "the renderer could not start on the window";
    return false;
  }
  PlaceMessagePanels();
  // 29.
  GlobalGraph->SetGraphDetail(unsigned(c.graphDetail));
  GlobalGraph->SetFont(c.font, c.fontSizeX, c.fontSizeY);
  return true;
}

// Steps 30 to 38: from the objects resource the sound, the game constants
// and the sprite types; the view, the spatial index and the fast-load files
// between. False when the resource does not open.
bool MAP::LoadObjects(const STARTUP_CONFIG& c, INI_FILE& config) {
  // 30.
  resourceFile_ = c.resource;
  RESOURCE objects;
  if (objects.OpenRead(c.resource, FourCC("DATA")) != 0) {
    Error(ERR_OPEN, "resource file", 0);
    startFault_ = STRING("the objects file ") + c.resource + " cannot be opened";
    return false;
  }
  // 31.
  delete GlobalSound;
  GlobalSound = new SOUND(window_, &objects,
                          SettingsRegistry->GetInt("SoundHighQuality", IsLaterEdition() ? c.soundHighQuality : 0));
  // 32.
  GameConstants.Load(objects);
  GameConstants.ReadDebugMode(config);
  // 33.
  SetFlag(MAP_DRAW_FPS, (c.drawFps & 1) != 0);
  SetFlag(MAP_DEBUG_INFO, (c.drawDebugInfo & 1) != 0);
  // 34. The SSE arithmetic of this machine has no precision control: every
  // float is computed in single precision already.
  // 35.
  SetBounds(VECTOR2(0.0f, 0.0f), size_);
  LookAt(GlobalGraph->GetScreenSize() * 0.5f, 0);
  // 36.
  delete GlobalSpriteCollector;
  GlobalSpriteCollector = new SPRITE_COLLECTOR(size_);
  // 37.
  if (createFastLoad_) {
    RemoveFile(FAST_LOAD_ENTRY_FILE);
    RemoveFile(FAST_LOAD_DATA_FILE);
  }
  // 38.
  LoadVid(objects);
  plat::ShowCursor(true);
  objects.Close();
  plat::SetCursor(nullptr);
  return true;
}

// Steps 40 to 42: the mouse-cursor sprite at the screen's centre with its
// cursors, the key bindings and the controllers.
void MAP::StartMouseAndInput() {
  // 40.
  const VECTOR2 centre = GlobalGraph->GetScreenSize() * 0.5f;
  auto* mouse = new MOUSE(&EmptyVid, VECTOR3(centre.x, centre.y, 0.0f), DIRECTION(0), nullptr);
  MouseCursorSprite = mouse;
  mouse->LoadCursors();
  // 41.
  InputMap.Load("input.cfg");
  INPUT::InitDirectInput(window_);
  // 42. The eight players are the map's own members, sides 0 to 7.
}

bool MAP::CreateMainWindow(HINSTANCE previous, int showCommand, bool noSysMenu) {
  // 23. The class's menu is given to the window when it is made: the window
  // layer keeps menus by window.
  if (!previous) {
    WNDCLASSA wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance_;
    wc.hIcon = plat::LoadIcon(instance_, "AppIcon");
    wc.hCursor = plat::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(plat::GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = noSysMenu ? nullptr : "AppMenu";
    wc.lpszClassName = programName_.c_str();
    if (!plat::RegisterClass(wc)) return false;
    classRegistered_ = true;
  }
  // 24.
  const bool fullScreen = GlobalGraph->IsFullScreen();
  int x = 0, y = 0;
  if (!fullScreen) {
    x = SettingsRegistry->GetInt("WindowPositionX", 0);
    y = SettingsRegistry->GetInt("WindowPositionY", 0);
  }
  // 25. Messages sent while the window is made already reach this object.
  GlobalMap = this;
  // 26.
  DWORD style = WS_POPUP | WS_VISIBLE;
  if (!fullScreen && !noSysMenu) style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const VECTOR2 screen = GlobalGraph->GetScreenSize();
  HMENU menu = noSysMenu ? nullptr : plat::LoadMenu(instance_, "AppMenu");
  window_ = plat::CreateWindowEx(WS_EX_APPWINDOW, programName_.c_str(), title_.c_str(), style, x, y, int(screen.x),
                                 int(screen.y), nullptr, menu, instance_, nullptr);
  if (!window_) return false;
  plat::ShowWindow(window_, showCommand);
  plat::UpdateWindow(window_);
  // 27.
  accelerators_ = plat::LoadAccelerators(instance_, "AppAccel");
  plat::ShowCursor(false);
  return true;
}

void MAP::SetLanguage(const STRING& name) {
  for (int i = 0; i < 16; ++i) {
    char layout[KL_NAMELENGTH] = {};
    plat::GetKeyboardLayoutName(layout);
    const char* digits = layout;
    while (*digits == '0') ++digits;
    if (name == digits) return;
    plat::ActivateKeyboardLayout(HKL_NEXT, KLF_REORDER);
  }
}

// ---- Shutdown ----

void MAP::Shutdown() {
  // 1.
  mouseTips_.DeleteTip();
  // 2. MAP's own release, whatever object derives from it.
  if (GlobalSpriteCollector) MAP::DeleteAll();
  // 3. Each global pointer is cleared as its object goes, so nothing that
  // runs later reaches a deleted object.
  delete GlobalSpriteCollector;
  GlobalSpriteCollector = nullptr;
  delete MouseCursorSprite;
  MouseCursorSprite = nullptr;
  delete DialogServer;
  DialogServer = nullptr;
  delete NetInstance;
  NetInstance = nullptr;
  NET::Map = NET::MapHooks();
  delete TextIni;
  TextIni = nullptr;
  delete GlobalSound;
  GlobalSound = nullptr;
  GameConstants = GAME_CONSTANTS();
  delete SettingsRegistry;
  SettingsRegistry = nullptr;
  // 4.
  for (int n = MAX_VID - 1; n >= 0; --n) {
    delete vids_[size_t(n)];
    vids_[size_t(n)] = nullptr;
  }
  vidCount_ = 0;
  if (ErrorLog) ErrorLog->Log("Vid    release (vid mem = %i)", VidMemoryBytes);
  // 5.
  fastLoad_.Release();
  // 6.
  if (GlobalGraph) {
    GlobalGraph->SetFrameLayers(nullptr);
    GlobalGraph->SetDeviceObjectOwners(nullptr, nullptr);
  }
  delete GlobalGraph;
  GlobalGraph = nullptr;
  // A window that start-up left (it stopped after making it) goes with the
  // map; the map no longer answers its messages, so its end asks for no
  // quit.
  if (GlobalMap == this) GlobalMap = nullptr;
  HWND window = window_;
  window_ = nullptr;
  if (window && plat::IsWindow(window)) plat::DestroyWindow(window);
  if (classRegistered_) plat::UnregisterClass(programName_.c_str(), instance_);
  classRegistered_ = false;
  // 7.
  gridZ_ = HEIGHT_GRID();
  weapons_.clear();
  if (EmptyVid.Weapon) EmptyVid.Weapon = nullptr;
  // 8. Nothing to undo for COM or the timer; the lock goes.
  delete treeLock_;
  treeLock_ = nullptr;
  delete instanceLock_;
  instanceLock_ = nullptr;
  LoadProgressHook = NoLoadProgress;
  // 9. A kept dated log is closed under its own name and the shutdown goes
  // on to its normal end.
  if (TestFlag(MAP_UNIQUE_LOG) && ErrorLog) {
    ErrorLog->Log("end successful");
    ErrorLog->KeepRunLogName();
  }
  // What the shutdown wrote to the settings reaches the disk (the run's
  // earlier changes did as they were made).
  WriteSettingsStore(SETTINGS_WRITE::EXIT);
  // 10.
  delete ErrorLog;
  ErrorLog = nullptr;
}
