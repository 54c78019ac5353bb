// A temporary data tree in which the program starts: the working folder,
// the settings store, the headless window layer and the offscreen device of
// the test's own; the effect files of the renderer, a "logs" folder, an
// objects file compiled from a small typed ini, and the files a case adds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "platform/base/hooks.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_registry.h"

namespace programtest {

// The program's base name in the tests: its configuration file is
// "gwtest.cfg" and its window class "gwtest".
inline constexpr const char* kProgramName = "gwtest";

// The declarations of a sprite-type record of "objects.res".
inline constexpr const char* kObjectDeclarations = R"([objects=OBJ ]
DWORD Number
STRING Name
DWORD SpriteType
DWORD SpriteClass
DWORD Property
DWORD MoveMask
FLOAT SizeXYZ[3]
DWORD MaxHp
FLOAT MaxSpeed[2]
FLOAT MaxZSpeed[2]
FLOAT Acceleration[2]
FLOAT RotationPeriod
DWORD NWeapon
FLOAT DeathRange
DWORD DeathDamageMinMax[2]
FLOAT DeathPush
FLOAT LinkXYZ[3]
DWORD LinkVid
FLOAT TopZ
FLOAT MoveUpZ
FLOAT MoveDownZ
DWORD LifeTime
BYTE Reserved[16]
DWORD NoDir
DWORD NoFrame[17]
DWORD SFX[17]
DWORD FrameSpeed[17]
FLOAT ChildX[17]
FLOAT ChildY[17]
FLOAT ChildZ[17]
DWORD ChildVid[17]
DWORD NoChild[17]
DWORD GammaRGBA[4]
FLOAT ScaleXYZ[3]
STRING FileName
)";

// One sprite type of the objects file: its number, name and file.
struct ObjectType {
  int number;
  std::string name;
  std::string file;
  int frames = 1;
  // The type's mask (U_ bits) and sprite class.
  int spriteType = 1024;
  int spriteClass = 9;
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "objects.res" with the types (and no weapons or constants).
  void WriteObjects(const std::vector<ObjectType>& types);
  // The configuration file of the program.
  void WriteConfig(const std::string& text, const std::string& name = "gwtest.cfg") { dir_.Write(name, text); }
  // Runs the map's start-up with the command line; the map is kept for the
  // case to look at and is deleted by Finish (or the fixture).
  MAP& Start(const std::string& commandLine);
  // Deletes the map: the shutdown. The log's text is read after it.
  void Finish();
  // The built demo tree (GW_DEMO_TREE) copied into the case's folder, and
  // the program named as the installed first edition, so that a start reads
  // the demo's "gridwright.cfg".
  void UseDemoTree();
  // The text of the log files in "logs".
  std::string FixedLog() const { return dir_.Exists("logs/error.log") ? dir_.Read("logs/error.log") : ""; }
  std::vector<std::string> DatedLogs() const;

  gwtest::TempDir dir_;
  std::unique_ptr<gwtest::WorkingFolder> cwd_;
  std::unique_ptr<gwtest::TempRegistry> registry_;
  std::unique_ptr<MAP> map_;
  plat::FatalExitHandler oldFatal_;
  int fatalExits_ = 0;
};

// Copies the built demo tree (GW_DEMO_TREE) to "demo" in the folder, with an
// empty "logs" folder; the copy's path, or empty (with a test failure) when
// there is no built tree.
std::string CopyDemoTree(const gwtest::TempDir& dir);

// Every regular file under the folder, by its path below it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& root);
// The files that were made, changed or removed between two such lists.
std::set<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after);

// Runs the program's own entry as "gridwright" (first edition) or
// "gridwright-later" in `tree`, with the headless window layer, the null sound
// output and a settings store of the tree's own; a timer calls `userTick`
// every 100 ms to play the user, and `started` (when given) runs once the
// window layer has started, before the program's entry (to stand in for the
// user where no tick comes: a box of the start-up answered late). It changes
// this process's working folder and environment for good: its exit code is
// the process's last word (90 or 91 when the tree or the window layer cannot
// be had).
int RunProgramHere(const std::string& tree, TIMERPROC userTick, Edition edition = Edition::First,
                   const std::function<void()>& started = {});
// The same in a forked child process: the child's exit code, 128 + the signal
// that ended it, or -1.
int RunProgramIn(const std::string& tree, TIMERPROC userTick, Edition edition = Edition::First,
                 const std::function<void()>& started = {});

}  // namespace programtest
