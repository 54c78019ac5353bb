// Built-ins on input: the input record's codes, the joystick, the key
// bindings and their file, and the mouse cursor.
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_collector.h"

namespace input_builtins {

// SetCursor's indices beside the cursor table's.
constexpr int kReleaseCursors = -1;
constexpr int kSystemCursors = 256;
constexpr int kSpriteCursor = 257;
// The mouse sprite's action that puts the system pointer at a window point.
constexpr int kActWarpPointer = 63;

// The map's input record; while a network game runs, that of the player of
// the side (the current side for a side outside 0-7).
INPUT& InputOfSide(MAP& map, int side) {
  if (!map.IsNetworkGame()) return map.GetInput();
  if (side < 0 || side > 7) side = map.GetCurrentSide();
  return map.GetPlayer(side)->GetInput();
}

// The joystick's devices are opened or closed through the system.
void EnableJoystick(MAP& map) {
  script_work::Steps(script_work::kSystemSteps);
  INPUT::EnableJoystick(map.PopInt());
}

void GetInput(MAP& map) {
  const int side = map.PopInt();
  const int code = map.PopInt();
  map.PushInt(InputOfSide(map, side).Get(code));
}

// The bindings refuse (and report) an action or slot outside their table.
void WaitKey(MAP& map) {
  const int slot = map.PopInt();
  const int action = map.PopInt();
  InputMap.SetKeyWait(action, slot);
}

void SetCursor(MAP& map) {
  const int index = map.PopInt();
  auto* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite);
  if (!mouse) return;
  switch (index) {
    case kReleaseCursors:
      mouse->ReleaseCursors();
      return;
    case kSystemCursors:
      mouse->UseSystemCursor();
      return;
    case kSpriteCursor:
      mouse->UseSpriteCursor();
      return;
    default:
      if (mouse->AreCursorsUnloaded()) mouse->LoadCursors();
      mouse->SetCursorIndex(index);
  }
}

void ConsumeInput(MAP& map) {
  const int side = map.PopInt();
  const int code = map.PopInt();
  InputOfSide(map, side).Consume(code);
}

void SetMousePos(MAP& map) {
  const int y = map.PopInt();
  const int x = map.PopInt();
  script_work::Steps(script_work::kSystemSteps);
  if (MouseCursorSprite) MouseCursorSprite->Action(kActWarpPointer, x, y, 0);
}

// An input map, "input.cfg" included, but none of the configuration files
// the start-up reads for itself; what it puts on the disk counts against what
// the script may write.
void SaveInputMap(MAP& map) {
  STRING name;
  bool existed = false;
  if (!PopScriptFile(map, "SaveInputMap", &name) || !MayWriteScriptFile(map, name, "SaveInputMap", &existed, true))
    return;
  const bool saved = InputMap.Save(name);
  const int64_t bytes = FileLength(name);
  script_work::FileSaved(bytes);
  if (saved) ScriptBudget::Written(ScriptBudget::SavedFileBytes(bytes));
  CountScriptFileMade(name, existed);
}

void LoadInputMap(MAP& map) {
  STRING name;
  if (!PopScriptFile(map, "LoadInputMap", &name)) return;
  // Its size is asked, then it is opened and read.
  script_work::FileCalls(1);
  script_work::FileRead(FileLength(name));
  InputMap.Load(name);
}

}  // namespace input_builtins

extern const BUILTIN_ROW kInputBuiltins[] = {
    {128, "EnableJoystick", "i", BR_NONE, nullptr, input_builtins::EnableJoystick},
    {130, "GetInput", "ii", BR_INT, nullptr, input_builtins::GetInput},
    {131, "WaitKey", "ii", BR_NONE, nullptr, input_builtins::WaitKey},
    {132, "SetCursor", "i", BR_NONE, nullptr, input_builtins::SetCursor},
    {133, "ConsumeInput", "ii", BR_NONE, nullptr, input_builtins::ConsumeInput},
    {134, "SetMousePos", "ii", BR_NONE, nullptr, input_builtins::SetMousePos},
    {135, "SaveInputMap", "s", BR_NONE, nullptr, input_builtins::SaveInputMap},
    {136, "LoadInputMap", "s", BR_NONE, nullptr, input_builtins::LoadInputMap},
    {}};
