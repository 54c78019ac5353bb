#include "editor/map_edit.h"

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

void MAP_EDIT::ToggleRunTime() {
  // Before the map first runs, the map as edited is kept.
  if (!TestEditFlag(EDIT_HAS_RUN) && !IsRunTime() && !KeepWorkBeforeRun()) return;
  editFlags_ ^= EDIT_RUN_TIME;
  // A start of the map by the designer gives its scripts the log's and the
  // disk's shares afresh.
  if (IsRunTime()) {
    ScriptLogBudget::Reset();
    ScriptBudget::ResetDisk();
  }
  HMENU menu = GetWindow() ? plat::GetMenu(GetWindow()) : nullptr;
  if (menu) plat::CheckMenuItem(menu, CMD_RUN_TIME, MF_BYCOMMAND | (IsRunTime() ? MF_CHECKED : MF_UNCHECKED));
  if (editFlags_ & EDIT_HAS_RUN) return;
  // A map that has run is no longer the map that was loaded: it may not be
  // saved over it.
  editFlags_ |= EDIT_HAS_RUN;
  EnableSaving(false);
}

void MAP_EDIT::Load(STRING name) {
  // A file that would not load whole never replaces the open map (Open has
  // checked its file already). The start map's load sets the editor up
  // around the empty map all the same.
  const bool whole = work_.openChecked || CheckBeforeOpen(name, false);
  work_.openChecked = false;
  if (!whole && work_.startedUp) return;
  if (EditUndoHooks.Clear) EditUndoHooks.Clear(*this);
  if (whole) MAP::Load(name);
  lastAutoSave_ = int(plat::TimeGetTime());
  // Gamma off: the map's gamma is kept aside and the screen shows none.
  if (TestEditFlag(EDIT_GAMMA_OFF) && GlobalGraph) {
    storedGamma_ = GlobalGraph->GetGamma();
    GlobalGraph->SetGamma(GAMMA());
  }
  const VECTOR2 size = GetSize();
  SetBounds(VECTOR2(-kEditorViewMargin, -kEditorViewMargin), size + VECTOR2(kEditorViewMargin, kEditorViewMargin));
  SCRIPT& script = GetScript();
  script.Load(kEditorDefaultScript);
  script.Run(-1, "iii", 0, 0, 0);
  script.Clear();
  fileName_ = GetMapFileName();
  UpdateMapName();
  if (auto* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->LoadCursors();
  if (GetWindow()) plat::SetWindowText(GetWindow(), fileName_.c_str());
  // A map the load mended is not the file it came from: it counts as
  // changed until it is saved, and the designer is told what was mended.
  const bool mended = whole && GetLoadRepairCount() > 0;
  TakeSavedState(mended ? 0 : EditedPrint());
  if (mended) TellLoadRepairs(name);
}

void MAP_EDIT::TellLoadRepairs(const STRING& name) {
  std::string text = std::string(name.c_str()) + " was opened with repairs:\n";
  for (const std::string& line : GetLoadRepairs()) text += line + "\n";
  const int more = GetLoadRepairCount() - int(GetLoadRepairs().size());
  if (more > 0) text += "... and " + std::to_string(more) + " more (see the error log)\n";
  text += "The map in the editor holds the repairs; saving it keeps them.";
  TellAfterLoad(text, MB_OK | MB_ICONWARNING);
}
