// Built-ins on the map itself: map files and demos, quitting, the pause, the
// current player's messages and script mode, the camera, the map names and
// the keyboard layout.
#include <algorithm>

#include "engine/foundation/file_utils.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/media/sound.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/window.h"

namespace map_builtins {

// The pause requests a network game gets instead of a paused clock.
constexpr int kNetworkResume = 1;
constexpr int kNetworkPause = 2;

void LoadMap(MAP& map) {
  STRING name;
  if (PopScriptFile(map, "LoadMap", &name)) map.RequestLoad(name);
}

// Each save is charged what it puts on the disk (ScriptBudget::SavedFileBytes)
// and, to the run's steps, its writing and sync (script_work.h). It is
// refused before it is made when that would pass what the script may write: as much as the last map it saved took, or the file it replaces if
// that is larger (what this save takes is known only once it is made).
void SaveMap(MAP& map) {
  STRING name;
  bool existed = false;
  if (!PopScriptFile(map, "SaveMap", &name) || !MayWriteScriptFile(map, name, "SaveMap", &existed)) return;
  int64_t& last = BuiltinState().lastMapSave;
  const int64_t expected = ScriptBudget::SavedFileBytes(std::max<int64_t>(last, existed ? FileLength(name) : 0));
  if (!ScriptBudget::MayWrite("SaveMap", expected)) return;
  const bool saved = map.Save(name);
  if (saved) last = FileLength(name);
  // A save that failed at its open wrote and synced nothing.
  if (saved || map.LastSaveWrote())
    script_work::FileSaved(saved ? last : expected);
  else
    script_work::FileCalls(1);
  ScriptBudget::Written(saved ? ScriptBudget::SavedFileBytes(last) : expected);
  CountScriptFileMade(name, existed);
}

// A demo already open (recorded or played) keeps going.
void RecordDemo(MAP& map) {
  const STRING name = map.PopString();
  if (map.GetDemo().IsOpen()) return;
  bool existed = false;
  if (!IsScriptFileAllowed(name, "RecordDemo") || !MayWriteScriptFile(map, name, "RecordDemo", &existed)) return;
  map.RecordDemo(name);
  script_work::FileSaved(FileLength(name));
  CountScriptFileMade(name, existed);
}

void Quit(MAP& map) {
  map.PopString();
  if (map.GetWindow()) plat::PostMessage(map.GetWindow(), WM_CLOSE, 0, 0);
}

void PauseGame(MAP& map) {
  const bool on = map.PopInt() != 0;
  if (map.IsNetworkGame()) return map.SetNetworkPauseRequest(on ? kNetworkPause : kNetworkResume);
  if (on) {
    map.PauseTime();
    if (auto* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->SetCursorIndex(0);
    if (GlobalSound) GlobalSound->PauseSecondMusic();
  } else {
    map.ResumeTime();
    if (GlobalSound) GlobalSound->ResumeSecondMusic();
  }
}

void PlayerMessage(MAP& map) {
  const float b = float(map.PopInt());
  const float a = float(map.PopInt());
  const STRING text = map.PopString();
  // The player keeps a copy of the message and lays it out character by
  // character.
  if (PLAYER* player = map.GetCurrentPlayer()) {
    script_work::Bytes(text.Length(), script_work::kConvertStepsPer64);
    player->AddMessage(text, a, b);
  }
}

void LookAt(MAP& map) { map.LookAt(PopBuiltinPoint(map), 0); }

void SetViewport(MAP& map) {
  const VECTOR2 second = PopBuiltinPoint(map);
  const VECTOR2 first = PopBuiltinPoint(map);
  map.SetViewport(map.PopInt(), first, second);
}

void GetViewMode(MAP& map) { map.PushInt(map.GetViewMode()); }

void SetMapBounds(MAP& map) {
  const VECTOR2 second = PopBuiltinPoint(map);
  const VECTOR2 first = PopBuiltinPoint(map);
  map.SetBounds(first, second);
}

void PlayerScriptOn(MAP& map) {
  const bool on = map.PopInt() != 0;
  PLAYER* player = map.GetCurrentPlayer();
  if (!player) return;
  if (on)
    player->OnScriptOn();
  else
    player->OnScriptOff();
}

void GetPreviousMapName(MAP& map) { map.PushString(map.GetPreviousMapFileName()); }

void GetMapName(MAP& map) { map.PushString(map.GetMapFileName()); }

void SetLanguage(MAP& map) { map.SetLanguage(map.PopString()); }

void IsMapLoading(MAP& map) { map.PushInt(map.IsLoading() ? 1 : 0); }

}  // namespace map_builtins

extern const BUILTIN_ROW kMapBuiltins[] = {
    {110, "LoadMap", "s", BR_NONE, nullptr, map_builtins::LoadMap},
    {111, "SaveMap", "s", BR_NONE, nullptr, map_builtins::SaveMap},
    {112, "RecordDemo", "s", BR_NONE, nullptr, map_builtins::RecordDemo},
    {113, "Quit", "s", BR_NONE, nullptr, map_builtins::Quit},
    {116, "PauseGame", "i", BR_NONE, nullptr, map_builtins::PauseGame},
    {117, "PlayerMessage", "sii", BR_NONE, nullptr, map_builtins::PlayerMessage},
    {119, "LookAt", "ii", BR_NONE, nullptr, map_builtins::LookAt},
    {120, "SetViewport", "iiiii", BR_NONE, nullptr, map_builtins::SetViewport},
    {121, "GetViewMode", "", BR_INT, nullptr, map_builtins::GetViewMode},
    {122, "SetMapBounds", "iiii", BR_NONE, nullptr, map_builtins::SetMapBounds},
    {123, "PlayerScriptOn", "i", BR_NONE, nullptr, map_builtins::PlayerScriptOn},
    {124, "GetPreviousMapName", "", BR_TEXT, nullptr, map_builtins::GetPreviousMapName},
    {126, "GetMapName", "", BR_TEXT, nullptr, map_builtins::GetMapName},
    {127, "SetLanguage", "s", BR_NONE, nullptr, map_builtins::SetLanguage},
    {129, "IsMapLoading", "", BR_INT, nullptr, map_builtins::IsMapLoading, BE_LATER},
    {}};
