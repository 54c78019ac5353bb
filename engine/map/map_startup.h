// What the program's start-up reads and decides before it makes anything:
// the configuration keys with their defaults, the configuration file and the
// start map chosen from the command line; and the two window procedures the
// start-up hands to the window layer.
#pragma once

#include <string>

#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/foundation/text_string.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/script/script.h"
#include "platform/win/winuser_defs.h"

class INI_FILE;
namespace plat {
class InstanceLock;
}

// The default of "ScriptStepLimit": the script's own, which no ordinary
// map's run comes near.
inline constexpr int64_t kDefaultScriptStepLimit = SCRIPT::kDefaultStepLimit;

// The renderer parameters' option bits that only start-up sets.
constexpr unsigned GRAPH_PARAM_START_DIALOG_FULL = 0x4;  // "StartDialogIsFull"
constexpr unsigned GRAPH_PARAM_SAVE_DEMO = 0x8;          // "SaveDemo"

// The configuration keys, sections "game", "common" and "graph", and the
// later edition's further keys (read, kept for its own additions).
struct STARTUP_CONFIG {
  int uniqueLog = 0;
  STRING dialogs;
  STRING title;
  STRING regPath;
  int vsync = 1;
  int vertexSoftware = 0;
  int saveDemo = 0;
  int startDialogIsFull = 0;
  int defaultScreenX = 640;
  int defaultScreenY = 480;
  int defaultColorBpp = 16;
  int startDialog = 0;
  int graphDetail = 10;
  STRING font = "Arial";
  int fontSizeX = 0;
  int fontSizeY = 8;
  STRING resource = "objects.res";
  int drawFps = 0;
  int drawDebugInfo = 0;
  STRING language;  // empty: the keyboard layout stays as it is
  STRING startMap = "maps\\logo.map";
  // The later edition's.
  int tripleBuffer = 0;
  int defaultFullScreen = 1;
  int drawGammaIntersection = 0;
  int localLogs = 0;
  int logs = 0;
  int noBuildToTerrain = 0;
  int xTemp = 0;
  int debugNoSysMenu = 0;
  int soundHighQuality = 0;
  // The steps (loop passes, calls and work on texts) one script run may
  // take; 0: no limit.
  int64_t scriptStepLimit = kDefaultScriptStepLimit;
  // What a map's script may hold and do as a whole (0: no limit): the bytes
  // of its texts and arrays together, the bytes it writes, the bytes of the
  // log lines it causes and the files it creates from its map's load on, and
  // the sprites it made that live at one time.
  int64_t scriptMemoryLimit = ScriptBudget::kDefaultMemoryLimit;
  int64_t scriptDiskLimit = ScriptBudget::kDefaultDiskLimit;
  int64_t scriptLogLimit = ScriptLogBudget::kDefaultLimit;
  int64_t scriptFileLimit = ScriptBudget::kDefaultFileLimit;
  int64_t scriptSpriteLimit = SCRIPT_SPRITES::kDefaultLimit;
};

// Reads every key, a missing one giving its default; the title and the
// settings path default to names made from the program's base name.
STARTUP_CONFIG ReadStartupConfig(INI_FILE& config, const STRING& programName);
// A bound of a map's scripts, key of "[game]": a plain decimal number from 0
// (no bound) to `most`. Any other value (a sign, a unit, another character,
// nothing, a number past `most`) keeps the default, with one line in the
// error log naming the key and the value. Of two keys of one name the first
// counts, as everywhere in the ini files.
int64_t ReadScriptBound(INI_FILE& config, const char* key, int64_t fallback, int64_t most);
// The configuration file: the command line when it holds ".cfg", else the
// program's own "<base name>.cfg", in the current directory either way.
STRING ChooseConfigFile(const STRING& commandLine, const STRING& currentDir, const STRING& programName);
// The start map: a command line without ".cfg" names it, else "StartMap".
STRING ChooseStartMap(const STRING& commandLine, const STRING& startMapKey);
// The one line on the standard error of a copy that found another copy of
// the program running and ends: with the other's process id when known (> 0).
void ReportRunningCopy(const STRING& programName, long processId);
// The one line of a copy that found the data tree taken by another copy of
// either edition: which program and process hold it, and the tree.
void ReportTreeTaken(const STRING& programName, const std::string& holder, long processId, const std::string& tree);
// The working folder's real path: the data tree whose lock a copy takes.
std::string DataTreeLockName();
// The lock of a data tree, the same for every copy of either edition.
plat::InstanceLock* NewDataTreeLock(const std::string& tree);

// The main window class's procedure: the map's WndProc first, the default
// handling for what it leaves.
LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure of the start dialog (START_DIALOG): adapter, display mode,
// full screen and the sound quality.
INT_PTR StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The start dialog's controls.
constexpr int IDC_START_ADAPTER = 1057;
constexpr int IDC_START_MODE = 1058;
constexpr int IDC_START_FULL_SCREEN = 2001;
constexpr int IDC_START_NO_DIALOG = 2002;
constexpr int IDC_START_TRIPLE_BUFFER = 2003;
constexpr int IDC_START_PALETTE = 2004;
constexpr int IDC_START_LOW_DETAIL = 2005;
constexpr int IDC_START_SOUND_QUALITY = 2007;
