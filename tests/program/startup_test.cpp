// The program's start-up and shutdown in temporary data trees: where the
// configuration and the start map come from, each way start-up stops, the
// fast-load run, and the log the shutdown leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "editor/resources.h"
#include "engine/dialog/dialog_server.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/registry.h"
#include "engine/map/map_startup.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/world/sprite_collector.h"
#include "platform/base/clock.h"
#include "platform/base/instance_lock.h"
#include "platform/base/paths.h"
#include "platform/gfx/d3d9.h"
#include "platform/win/dialog.h"
#include "platform/win/keyboard.h"
#include "tests/program/startup_fixture.h"
#include "tests/vid_surface/surface_fixture.h"
#include "tools/vid_build/cadr_writer.h"

namespace programtest {
namespace {

// Every global the start-up makes is gone after the shutdown.
void ExpectGlobalsCleared() {
  // Call this after Finish, since these pointers are live while the map is. The checks are
  // non-fatal, so one run names every leftover.
  EXPECT_EQ(GlobalMap, nullptr);
  EXPECT_EQ(GlobalGraph, nullptr);
  EXPECT_EQ(GlobalSound, nullptr);
  EXPECT_EQ(GlobalSpriteCollector, nullptr);
  EXPECT_EQ(MouseCursorSprite, nullptr);
  EXPECT_EQ(DialogServer, nullptr);
  EXPECT_EQ(TextIni, nullptr);
  EXPECT_EQ(SettingsRegistry, nullptr);
  EXPECT_EQ(ErrorLog, nullptr);
}

// The log check searches for this name and GetVid(1) looks up this number; frames, spriteType and
// spriteClass keep their defaults of 1, 1024 and 9.
const std::vector<ObjectType> kOneType = {{1, "Decor:Block", "vid\\block.vid"}};

// Adds one picture file and an objects file that names it, so that a plain Start("") runs through
// and a case changes just what it is about.
class StartupConfigTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    SURFACE_VID_SOURCE vid;
    vid.frames.push_back(surfacetest::Picture(8, 8));
    std::string error;
    // This is a host path with forward slashes; the objects file names the same picture as
    // vid\block.vid. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/vid/block.vid").c_str(), vid, error)) << error;
    WriteObjects(kOneType);
  }
};

// The cases follow the order of precedence: a map on the command line beats StartMap, a .cfg there
// is read in place of gwtest.cfg, so the title is Other and not Own, and with neither file the
// title and registry path come from the program name.
TEST_F(StartupConfigTest, ConfigurationAndStartMapComeFromTheCommandLine) {
  struct Case {
    const char* name;
    const char* ownConfig;    // "gwtest.cfg", null for none
    const char* otherConfig;  // "other.cfg", null for none
    const char* commandLine;
    const char* startMap;
    const char* title;
    const char* regPath;
  } cases[] = {
      {"a map named on the command line", "[common]\nTitle=Own\n[game]\nStartMap=maps\\own.map\n", nullptr,
       "maps\\given.map", "maps\\given.map", "Own", "SOFTWARE\\Pellwick\\gwtest"},
      {"another configuration file", "[common]\nTitle=Own\n",
       "[common]\nTitle=Other\nRegPath=SOFTWARE\\Tests\\Other\n[game]\nStartMap=maps\\other.map\n", "other.cfg",
       "maps\\other.map", "Other", "SOFTWARE\\Tests\\Other"},
      {"no configuration at all", nullptr, nullptr, "", "maps\\logo.map", "gwtest", "SOFTWARE\\Pellwick\\gwtest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so the files of the previous round go first: the last case needs
    // both configurations absent, and the log must hold a single run.
    RemoveFile("gwtest.cfg");
    RemoveFile("other.cfg");
    RemoveFile("logs\\error.log");
    if (c.ownConfig) WriteConfig(c.ownConfig);
    if (c.otherConfig) WriteConfig(c.otherConfig, "other.cfg");
    MAP& map = Start(c.commandLine);
    if (!map.IsStarted()) {
      Finish();
      FAIL() << FixedLog();
    }
    // These checks must stand before Finish, after which the reference map dangles and
    // SettingsRegistry is null.
    EXPECT_EQ(GlobalMap, &map);
    EXPECT_STREQ(map.GetRequestedMap().c_str(), c.startMap);
    EXPECT_STREQ(map.GetTitle().c_str(), c.title);
    EXPECT_STREQ(SettingsRegistry->GetPath().c_str(), c.regPath);
    // Every start writes where the program ran.
    EXPECT_STREQ(SettingsRegistry->GetString("GamePath", "").c_str(), plat::CurrentDir().c_str());
    EXPECT_TRUE(map.GetVid(1) != &EmptyVid) << ErrorLog->IsOpen();
    EXPECT_NE(MouseCursorSprite, nullptr);
    EXPECT_NE(map.GetWindow(), nullptr);
    Finish();
    ExpectGlobalsCleared();
    const std::string log = FixedLog();
    EXPECT_NE(log.find("Decor:Block"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("Registry path = '") + c.regPath + "'"), std::string::npos) << log;
    // This line also marks a start that got through: the tests of early stops and of the fast-load
    // run check that it is absent.
    EXPECT_NE(log.find("sizeof(SPRITE) = 104  sizeof(INPUT) = 39"), std::string::npos);
    EXPECT_NE(log.find("Memory:: TotalPhys="), std::string::npos);
  }
}

TEST_F(StartupConfigTest, KeysGiveTheirDefaultsAndTheLanguageIsEmpty) {
  // No such file is in the tree, so each key falls back to its default. The name "prog" differs
  // from kProgramName, so the title and registry path are seen to follow the argument.
  INI_FILE none("missing.cfg", plat::ProfileFile::User);
  const STARTUP_CONFIG c = ReadStartupConfig(none, "prog");
  EXPECT_EQ(c.uniqueLog, 0);
  EXPECT_STREQ(c.title.c_str(), "prog");
  EXPECT_STREQ(c.regPath.c_str(), "SOFTWARE\\Pellwick\\prog");
  EXPECT_EQ(c.vsync, 1);
  EXPECT_EQ(c.defaultScreenX, 640);
  EXPECT_EQ(c.defaultScreenY, 480);
  EXPECT_EQ(c.defaultColorBpp, 16);
  EXPECT_EQ(c.graphDetail, 10);
  EXPECT_STREQ(c.font.c_str(), "Arial");
  EXPECT_EQ(c.fontSizeY, 8);
  EXPECT_STREQ(c.resource.c_str(), "objects.res");
  EXPECT_STREQ(c.startMap.c_str(), "maps\\logo.map");
  EXPECT_TRUE(c.language.IsEmpty());
  EXPECT_EQ(c.scriptStepLimit, SCRIPT::kDefaultStepLimit);
}

// The budget of a script run comes from the configuration and reaches the
// map's script; 0 is no budget, a value below 0 the default.
TEST_F(StartupConfigTest, ScriptStepLimitReachesTheMapsScript) {
  const struct {
    const char* config;
    int64_t limit;
  } cases[] = {
      {"[game]\nScriptStepLimit=5000\n", 5000},
      {"[game]\nScriptStepLimit=0\n", 0},
      {"[game]\nScriptStepLimit=-7\n", SCRIPT::kDefaultStepLimit},
  };
  for (const auto& c : cases) {
    WriteConfig(c.config);
    INI_FILE config("gwtest.cfg", plat::ProfileFile::User);
    EXPECT_EQ(ReadStartupConfig(config, "gwtest").scriptStepLimit, c.limit) << c.config;
  }
  // The loop left gwtest.cfg with its last value, -7, so the file is written again before the
  // start.
  WriteConfig("[game]\nScriptStepLimit=5000\n");
  MAP& map = Start("");
  ASSERT_TRUE(map.IsStarted());
  EXPECT_EQ(map.GetScript().StepLimit(), 5000);
}

TEST_F(StartupConfigTest, RendererParametersTakeTheOptionBitsAndTheStoredMode) {
  WriteConfig("[graph]\nVSync=0\nVertexSoftware=1\nDefaultScreenX=800\nDefaultScreenY=600\n[game]\nSaveDemo=1\n");
  {
    // The path is the default one, as the configuration gives no RegPath. The values must be
    // stored before Start reads them, and the block ends this object's life first.
    REGISTRY store("SOFTWARE\\Pellwick\\gwtest");
    store.SetInt("FullScreen", 0);
    store.SetInt("BPP", 32);
  }
  MAP& map = Start("");
  ASSERT_TRUE(map.IsStarted());
  // The whole word is compared, so an extra bit fails as much as a missing one.
  EXPECT_EQ(GraphParams.flags, GRAPH_PARAM_WINDOW_VIEWPORT | GRAPH_PARAM_SOFTWARE_VERTEX | GRAPH_PARAM_SAVE_DEMO);
  EXPECT_EQ(GraphParams.screenWidth, 800);
  EXPECT_EQ(GraphParams.screenHeight, 600);
  // The stored BPP of 32 wins over the default depth, which is 16 when the configuration has no
  // key for it; no width or height is stored here, so 800 by 600 comes from the file.
  EXPECT_EQ(GraphParams.bitsPerPixel, 32);
  EXPECT_EQ(GraphParams.fullScreen, 0);
  EXPECT_STREQ(GraphParams.title, "gwtest");
}

// Each way the start-up stops early: the map is not started, the shutdown
// still runs to its end and the program would end with code 0.
TEST_F(StartupConfigTest, StartUpStopsEarlyOnEachFailure) {
  HWND other = nullptr;  // the window of the copy that runs already
  // rendererMade tells whether GlobalGraph exists once Start has returned. It is true even when
  // device creation fails, because the object is there by then. It is false just for the second
  // copy, so the loop also uses it to pick out that case.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* logged;  // a line the log must hold, or null
    bool rendererMade;
  } cases[] = {
      {"no objects file", [this] { RemoveFile("objects.res"); }, "resource file", true},
      {"the renderer fails",
       [] { plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateDevice, D3DERR_NOTAVAILABLE, 100); }, nullptr, true},
      {"the start dialog is cancelled", [this] { WriteConfig("[game]\nStartDialog=1\n"); }, nullptr, true},
      {"a window of the same class and title runs",
       [&other] {
         // The title matches because this round has no gwtest.cfg and so takes the program name by
         // default. The case stands last: each round restarts the window layer, and this window
         // and its class are still needed in the clean-up below the loop.
         WNDCLASSA wc{};
         wc.lpfnWndProc = plat::DefWindowProc;
         wc.lpszClassName = kProgramName;
         plat::RegisterClass(wc);
         other = plat::CreateWindowEx(0, kProgramName, kProgramName, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
       },
       nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from a full reset, since the cases undo it: one deletes objects.res, one
    // injects a device failure, one writes a configuration. arrange must come after the reset, or
    // its fault would be gone before Start.
    plat::StopWindowSystem();
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    ASSERT_TRUE(LoadEditorResources());
    WriteObjects(kOneType);
    RemoveFile("gwtest.cfg");
    RemoveFile("logs\\error.log");
    plat::gfx::ClearInjectedFailures();
    c.arrange();
    testing::internal::CaptureStderr();
    MAP& map = Start("");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(map.IsStarted());
    // This is checked before Finish, because the shutdown sets GlobalGraph to null in each case.
    EXPECT_EQ(GlobalGraph != nullptr, c.rendererMade);
    Finish();
    ExpectGlobalsCleared();
    EXPECT_EQ(fatalExits_, 0);
    const std::string log = FixedLog();
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("sizeof(SPRITE) = 104  sizeof(INPUT)"), std::string::npos);
    // A second copy stops before it writes to the settings store, and says
    // why it ends: the window it found is this process's own.
    if (!c.rendererMade) {
      EXPECT_EQ(log.find("Registry path"), std::string::npos);
      EXPECT_EQ(plat::GetForegroundWindow(), other);
      // The text is compared whole, so any other output on standard error fails here; the other
      // cases may print anything except this notice.
      EXPECT_EQ(told, std::string(kProgramName) + " is already running (process " + std::to_string(getpid()) +
                          "): that copy comes to the front, this one ends\n");
    } else {
      EXPECT_EQ(told.find("already running"), std::string::npos) << told;
    }
  }
  plat::DestroyWindow(other);
  plat::UnregisterClass(kProgramName, nullptr);
  plat::gfx::ClearInjectedFailures();
}

TEST_F(StartupConfigTest, StartDialogOkKeepsTheSoundQuality) {
  ASSERT_TRUE(LoadEditorResources());
  WriteConfig("[game]\nStartDialog=1\n");
  bool shown = false;
  // The answer is queued before Start, because the dialog is modal and runs inside it. The sound
  // box is clicked before OK, which closes the dialog.
  plat::headless::OnNextModalDialog([&shown](HWND dialog) {
    shown = true;
    EXPECT_GT(plat::SendDlgItemMessage(dialog, IDC_START_ADAPTER, CB_GETCOUNT, 0, 0), 0);
    plat::headless::Click(dialog, IDC_START_SOUND_QUALITY);
    plat::headless::Click(dialog, IDOK);
  });
  MAP& map = Start("");
  EXPECT_TRUE(shown);
  EXPECT_TRUE(map.IsStarted());
  // The default passed is 0, so a 1 has to come from the store.
  EXPECT_EQ(SettingsRegistry->GetInt("SoundHighQuality", 0), 1);
}

TEST_F(StartupConfigTest, SecondCopyAcrossProcessesAsksTheFirstToTheFront) {
  {
    // The first copy's lock, as another process would hold it.
    plat::InstanceLock first(kProgramName, kProgramName);
    // Only the lock is held here and there is no window to find, so the second start has to learn
    // of the first from the lock.
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(first.TakeFrontRequest());
    testing::internal::CaptureStderr();
    MAP& map = Start("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(kProgramName) + " is already running (process " + std::to_string(getpid()) +
                  "): that copy comes to the front, this one ends\n");
    EXPECT_FALSE(map.IsStarted());
    EXPECT_EQ(GlobalGraph, nullptr);
    EXPECT_EQ(map.GetWindow(), nullptr);
    // Taking the request clears it: the stopped start left one, the first call gets it and the
    // second finds none.
    EXPECT_TRUE(first.TakeFrontRequest());
    EXPECT_FALSE(first.TakeFrontRequest());
    Finish();
  }
  // Once the first copy has gone, the next one starts, and takes the lock;
  // the lock file names it to a third.
  ASSERT_TRUE(Start("").IsStarted());
  plat::InstanceLock third(kProgramName, kProgramName);
  // The lock refuses a second holder even inside one process; the running map, still kept by the
  // fixture, has it.
  EXPECT_FALSE(third.Acquire());
  EXPECT_EQ(third.HolderProcessId(), long(getpid()));
}

TEST_F(StartupConfigTest, UniqueLogKeepsTheDatedLogAndBothEndNormally) {
  struct Case {
    int uniqueLog;
    bool fixedLog;
    bool datedLog;
  } cases[] = {{0, true, false}, {1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uniqueLog);
    RemoveFile("logs\\error.log");
    // DatedLogs gives bare names, so the folder is put in front. Old dated logs must go, as the
    // count below allows one at most.
    for (const std::string& name : DatedLogs()) RemoveFile(STRING(("logs\\" + name).c_str()));
    WriteConfig("[game]\nUniqueLog=" + std::to_string(c.uniqueLog) + "\n");
    ASSERT_TRUE(Start("").IsStarted());
    Finish();
    EXPECT_EQ(fatalExits_, 0);
    ExpectGlobalsCleared();
    EXPECT_EQ(dir_.Exists("logs/error.log"), c.fixedLog);
    const std::vector<std::string> dated = DatedLogs();
    ASSERT_EQ(dated.size(), c.datedLog ? 1u : 0u);
    const std::string log = c.datedLog ? dir_.Read("logs/" + dated[0]) : FixedLog();
    // The shutdown ran to its end in both cases.
    EXPECT_NE(log.find("Vid    release (vid mem = "), std::string::npos) << log;
    // The closing line is expected in the dated log alone; error.log lacks it even after a full
    // shutdown.
    EXPECT_EQ(log.find("end successful") != std::string::npos, c.uniqueLog == 1);
  }
}

TEST_F(StartupConfigTest, LanguageActivatesLayoutsUntilItIsCurrent) {
  MAP& map = Start("");
  ASSERT_TRUE(map.IsStarted());
  char name[KL_NAMELENGTH] = {};
  // The argument is the hexadecimal language id without leading zeros; the layout name has eight
  // digits, so 419 reads back as 00000419.
  map.SetLanguage("419");
  plat::GetKeyboardLayoutName(name);
  EXPECT_STREQ(name, "00000419");
  map.SetLanguage("409");
  plat::GetKeyboardLayoutName(name);
  EXPECT_STREQ(name, "00000409");
  // A layout that is not installed: 16 tries, and the walk stops.
  map.SetLanguage("407");
  plat::GetKeyboardLayoutName(name);
  // Where the walk ends is left open: the call must return, and the missing layout must not be
  // reported as current.
  EXPECT_NE(std::string(name), "00000407");
}

TEST_F(StartupConfigTest, CreateFastLoadWritesThePairPatchesTheLowestOfARingAndKeepsFileTimes) {
  std::string error;
  SURFACE_VID_SOURCE a, b;
  a.frames.push_back(surfacetest::Picture(8, 8));
  b.frames.push_back(surfacetest::Picture(6, 10));
  ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/vid/a.vid").c_str(), a, error)) << error;
  ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/vid/b.vid").c_str(), b, error)) << error;
  // Types 4 and 7 share the pictures of one file: a ring of two.
  WriteObjects({{4, "Decor:A", "vid\\a.vid"}, {7, "Decor:A2", "vid\\a.vid"}, {9, "Decor:B", "vid\\b.vid"}});
  // The cast makes the product 64-bit: 1500000000 times 1000000000 is 1.5e18, far beyond a 32-bit
  // int but within int64_t.
  const FILETIME past = plat::UnixNsToFileTime(int64_t(1500000000) * 1000000000);
  // The old time makes a rewrite visible: if the run did not put the time back, a.vid would carry
  // the time of this test.
  for (const char* f : {"vid\\a.vid", "vid\\b.vid"}) ASSERT_EQ(SetFileTimes(f, nullptr, &past, &past), 0);
  const std::string aBefore = dir_.Read("vid/a.vid");

  MAP& map = Start("createfastload");
  // The word on the command line makes this a build run: both files of the pair are written and
  // IsStarted stays false, which is the expected result here.
  EXPECT_TRUE(map.IsCreateFastLoad());
  EXPECT_FALSE(map.IsStarted());
  EXPECT_TRUE(dir_.Exists("vid/fast_load.vid"));
  EXPECT_TRUE(dir_.Exists("vid/fast_load_data.vid"));
  EXPECT_NE(dir_.Read("vid/a.vid"), aBefore);  // the stamp went into its HEAD
  for (const char* f : {"vid\\a.vid", "vid\\b.vid"}) {
    FILETIME written{};
    ASSERT_EQ(GetFileTimes(f, nullptr, nullptr, &written), 0);
    EXPECT_EQ(written.dwLowDateTime, past.dwLowDateTime) << f;
    EXPECT_EQ(written.dwHighDateTime, past.dwHighDateTime) << f;
  }
  Finish();
  const std::string log = FixedLog();
  // Counts the log lines for a.vid, moving one past each hit. Types 4 and 7 both name that file,
  // yet one line is expected: the shared file is handled once for the ring, not once for each
  // type.
  size_t count = 0;
  for (size_t at = log.find("fast load file vid\\a.vid"); at != std::string::npos;
       at = log.find("fast load file vid\\a.vid", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << log;
  EXPECT_NE(log.find("fast load file vid\\b.vid"), std::string::npos);
  // "createfastload" is no map name: start-up stopped before the start map.
  EXPECT_EQ(log.find("sizeof(SPRITE) = 104  sizeof(INPUT)"), std::string::npos);
}

}  // namespace
}  // namespace programtest
