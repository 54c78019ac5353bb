// Tactic mode: the editor works on placed sprites instead of placing new
// ones. Its toggle keeps the placing state aside; its commands select,
// align, hide, group, find and delete sprites and open the property dialog
// of the first selected one. Copy, cut and paste are in clipboard.cpp.
#include <cstring>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/polygon.h"
#include "engine/map/group.h"
#include "engine/render/graph.h"
#include "engine/units/engine.h"
#include "engine/world/menu.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/stext.h"
#include "engine/world/vid.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

// The action-stack line that jumps within its stack.
constexpr int32_t kActGotoStack = 71;
// How far beyond the map "select all" looks, on every side.
constexpr float kSelectAllMargin = 400.0f;

// The buttons that only placing uses.
constexpr UINT kPlacingButtons[] = {CMD_CELL_STEP, CMD_ODD_ROWS, CMD_DELETE_MODE, CMD_AIR_BRUSH,
                                    CMD_RANDOM_DIRECTION};

// The property dialogs, by what the first selected sprite is.
constexpr const char* kTextProperty = "TEXT_PROPERTY";
constexpr const char* kUnitProperty = "UNIT_PROPERTY";
// The dialogs the searches show without GDI mode.
constexpr const char* kEditStackLine = "EDIT_STACK_LINE";
constexpr const char* kFindSprite = "FIND_SPRITE";

// The walk of a search: the sprites in the index's order, taken before the
// search looks at them.
std::vector<SPRITE*> ActingSprites() {
  std::vector<SPRITE*> sprites;
  if (!GlobalSpriteCollector) return sprites;
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s; s = GlobalSpriteCollector->NextFlagged(&cursor))
    sprites.push_back(s);
  return sprites;
}

std::vector<SPRITE*> AllUnits() {
  std::vector<SPRITE*> sprites;
  if (!GlobalSpriteCollector) return sprites;
  int state = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstUnit(&state, -1); s; s = GlobalSpriteCollector->NextUnit(&state))
    sprites.push_back(s);
  return sprites;
}

// The first sprite that matches, starting after the cursor's position and
// wrapping once to the start; the cursor then names it. Null (the cursor
// kept) when none matches.
template <typename Match>
SPRITE* FindNext(const std::vector<SPRITE*>& sprites, int& cursor, Match match) {
  const int count = int(sprites.size());
  if (count == 0) return nullptr;
  const int start = cursor < 0 || cursor >= count ? 0 : cursor + 1;
  for (int k = 0; k < count; ++k) {
    const int i = (start + k) % count;
    if (match(sprites[size_t(i)])) {
      cursor = i;
      return sprites[size_t(i)];
    }
  }
  return nullptr;
}

// The sprite holds, in one of its stacks, a line that the pattern matches.
bool HasMatchingLine(const SPRITE* s, const ACT& pattern) {
  for (int i = 0; i < kSpriteStackCount; ++i)
    if (s->MatchAct(i, pattern)) return true;
  return false;
}

// A jump within a stack to an entry the stack does not have.
bool HasInvalidGoto(const SPRITE* s) {
  for (int i = 0; i < kSpriteStackCount; ++i) {
    const LIST<ACT>& stack = s->GetStack(i);
    for (int k = 0; k < stack.Count(); ++k)
      if (stack[k].code == kActGotoStack && stack[k].var1 >= stack.Count()) return true;
  }
  return false;
}

// A dialog shown without GDI mode; false when it was cancelled or has no
// procedure.
bool ShowDirect(MAP_EDIT& edit, const char* templateName) {
  return ShowDialogOver(edit.GetWindow(), templateName) == IDOK;
}

}  // namespace

bool MAP_EDIT::TacticCommand(UINT command) {
  switch (command) {
    case CMD_TACTIC_MODE:
      ToggleTacticMode();
      return true;
    case CMD_COPY:
      CopySelection(false);
      return true;
    case CMD_CUT:
      CopySelection(true);
      return true;
    case CMD_PASTE:
      PasteCopy();
      return true;
    case CMD_SELECT_SAME_ON_SCREEN:
      SelectInArea(false, true);
      return true;
    case CMD_SELECT_ALL:
      SelectInArea(true, false);
      return true;
    case CMD_SELECT_ALL_ON_SCREEN:
      SelectInArea(false, false);
      return true;
    case CMD_SELECT_ALL_SAME:
      SelectInArea(true, true);
      return true;
    case CMD_NEXT_SELECTED:
      GoToNextSelected();
      return true;
    case CMD_ALIGN_X:
    case CMD_ALIGN_Y:
    case CMD_ALIGN_Z:
      AlignSelection(command);
      return true;
    case CMD_HIDE_SELECTED:
      HideSelected();
      return true;
    case CMD_GROUP:
      GroupSelection();
      return true;
    case CMD_DELETE_GROUPS:
      GetGroups().DeleteRing();
      return true;
    case CMD_DELETE_CURRENT:
      DeleteCurrentType();
      return true;
    case CMD_DELETE_MENU:
      GetMenu()->DeleteSprites();
      return true;
    case CMD_DELETE_MENU_OFF_SCREEN:
      DeleteMenuOffScreen();
      return true;
    case CMD_DELETE_STORED_VIDS:
      DeleteStoredVids();
      return true;
    case CMD_VIEW_NEXT_OF_TYPE:
      ViewNextOfType();
      return true;
    case CMD_FIND_AT_STACK:
      FindAtStack();
      return true;
    case CMD_FIND_INVALID:
      FindInvalid();
      return true;
    case CMD_FIND_BY_NAME:
      FindByName();
      return true;
    case CMD_PROPERTIES:
      OpenProperties();
      return true;
    default:
      return false;
  }
}

void MAP_EDIT::ToggleTacticMode() {
  // 1.
  editFlags_ ^= EDIT_TACTIC;
  const bool tactic = IsTacticMode();
  CheckButton(CMD_TACTIC_MODE, tactic);
  // 2.
  for (UINT command : kPlacingButtons) EnableButton(command, !tactic);
  EnableButton(CMD_PROPERTIES, !tactic || selection_.Count() > 0);
  EnableButton(CMD_GROUP, tactic);
  if (tactic) {
    // 3. The pointer shows no preview while sprites are picked.
    tacticSavedVid_ = GetPointerVid();
    tacticSavedGround0_ = TestEditFlag(EDIT_GROUND0) ? 1 : 0;
    tacticSavedZOffset_ = zOffset_;
    SetEditFlag(EDIT_GROUND0, true);
    zOffset_ = 0.0f;
    const int kind = tacticSavedVid_ ? int(tacticSavedVid_->SpriteType) : kind_;
    SetCurrentVid(GetVid(1), kind);
  } else {
    // 4. One selected sprite makes its type and direction the next to place.
    SetEditFlag(EDIT_GROUND0, tacticSavedGround0_ != 0);
    zOffset_ = tacticSavedZOffset_;
    if (selection_.Count() == 1 && selection_[0]) {
      SPRITE* picked = selection_[0];
      const DIRECTION dir = picked->GetDirection();
      SetCurrentVid(picked->GetVid(), int(picked->GetVid()->SpriteType));
      if (auto* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->SetDirection(dir);
    } else if (tacticSavedVid_) {
      SetCurrentVid(tacticSavedVid_, int(tacticSavedVid_->SpriteType));
    }
  }
  // 5.
  CheckButton(CMD_GROUND0, TestEditFlag(EDIT_GROUND0));
}

void MAP_EDIT::SelectFound(SPRITE* sprite) {
  if (!sprite) return;
  const int32_t id = sprite->GetId();
  if (!IsTacticMode()) plat::SendMessage(GetWindow(), WM_COMMAND, CMD_TACTIC_MODE, 0);
  // Leaving the placing state cannot end a sprite, but the id says for sure.
  if (!(sprite = SpriteFromId(id))) return;
  selection_.Clear();
  selection_.Add(sprite);
  LookAt(sprite->GetCoor2(), LOOK_AT_PAN);
}

void MAP_EDIT::SelectInArea(bool wholeMap, bool sameType) {
  if (!IsTacticMode() || !GlobalSpriteCollector) return;
  uint32_t word = uint32_t(KindSearchWord(kind_));
  if (sameType) {
    if (selection_.Count() == 0 || !selection_[0]) return;
    word += uint32_t(selection_[0]->GetVid()->Number);
  }
  VECTOR2 from, to;
  if (wholeMap) {
    from = VECTOR2(-kSelectAllMargin, -kSelectAllMargin);
    to = GetSize() + VECTOR2(kSelectAllMargin, kSelectAllMargin);
  } else {
    const VECTOR2 origin = *GetViewOrigin();
    const VECTOR2 viewportMin = GlobalGraph ? GlobalGraph->GetViewportMin() : VECTOR2();
    const VECTOR2 viewportMax = GlobalGraph ? GlobalGraph->GetViewportMax() : GetScreenSize();
    from = origin + viewportMin;
    to = origin + viewportMax;
  }
  POLYGON area;
  area.SetRect(from, to);
  GlobalSpriteCollector->FindAll(int32_t(word), &area, &selection_);
}

void MAP_EDIT::GoToNextSelected() {
  if (!IsTacticMode() || selection_.Count() == 0) return;
  if (++tactic_.nextSelected >= selection_.Count()) tactic_.nextSelected = 0;
  if (SPRITE* s = selection_[tactic_.nextSelected]) LookAt(s->GetCoor2(), LOOK_AT_PAN);
}

void MAP_EDIT::AlignSelection(UINT command) {
  if (!IsTacticMode() || selection_.Count() == 0 || !selection_[0]) return;
  const VECTOR3 to = selection_[0]->GetCoor();
  for (int i = 1; i < selection_.Count(); ++i) {
    SPRITE* s = selection_[i];
    if (!s) continue;
    if (command == CMD_ALIGN_X)
      s->SetX(to.x);
    else if (command == CMD_ALIGN_Y)
      s->SetY(to.y);
    else
      s->SetZ(to.z);
  }
}

void MAP_EDIT::HideSelected() {
  if (IsTacticMode() && selection_.Count() > 0) {
    // Once per selected sprite: two sprites of a type leave it as it was.
    for (int i = 0; i < selection_.Count(); ++i)
      if (SPRITE* s = selection_[i]) s->GetVid()->SetHide(s->GetVid()->IsHidden() ? 0 : 1);
    return;
  }
  if (VID* vid = GetPointerVid()) vid->SetHide(vid->IsHidden() ? 0 : 1);
}

void MAP_EDIT::GroupSelection() {
  GROUP& ring = GetGroups();
  GROUP* first = ring.First();
  if (first && selection_.IsEqual(first)) {
    delete first;
    return;
  }
  if (selection_.Count() == 0 || !selection_[0]) return;
  SPRITE* lead = selection_[0];
  ring.OnSpriteDelete(lead);
  GROUP* group = GROUP::Create(&ring, lead);
  for (int i = 1; i < selection_.Count(); ++i) {
    SPRITE* s = selection_[i];
    if (!s) continue;
    ring.OnSpriteDelete(s);
    group->AddSprite(s);
  }
}

void MAP_EDIT::DeleteCurrentType() {
  VID* vid = GetPointerVid();
  if (!vid || !GlobalSpriteCollector) return;
  // The layer is walked first and the sprites deleted after: a train engine
  // goes at once, with its cars, and would pull the layer's list from under
  // the walk.
  std::vector<int32_t> ids;
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstInLayer(&cursor, vid->Layer); s;
       s = GlobalSpriteCollector->NextInLayer(&cursor, vid->Layer))
    if (s->GetVid() == vid) ids.push_back(s->GetId());
  DeleteUndoably(ids);
}

void MAP_EDIT::DeleteUndoably(const std::vector<int32_t>& ids) {
  TRAIN_REPLANS replans;
  undo_.BeginStep();
  for (int32_t id : ids)
    if (SPRITE* s = SpriteFromId(id)) undo_.AddDeleted(s);
  undo_.EndStep();
}

void MAP_EDIT::DeleteMenuOffScreen() {
  MENU& menu = *GetMenu();
  const VECTOR2 origin = *GetViewOrigin();
  const VECTOR2 far = origin + GetScreenSize();
  // Ids taken first: deleting an item takes it (and its chain) out of the
  // list.
  std::vector<int32_t> ids;
  for (int i = 0; i < menu.Count(); ++i) ids.push_back(menu[i] ? menu[i]->GetId() : 0);
  for (int i = int(ids.size()) - 1; i >= 0; --i) {
    SPRITE* s = SpriteFromId(ids[size_t(i)]);
    if (!s) continue;
    VECTOR2 low, high;
    if (s->IsClass(B_TEXT)) {
      const VECTOR2 half = static_cast<STEXT*>(s)->GetTextSize() * 0.5f;
      low = s->GetScreenPosition() - half;
      high = s->GetScreenPosition() + half;
    } else {
      low = s->GetBoxMin();
      high = s->GetBoxMax();
    }
    if (low > far || high < origin) s->Delete();
  }
}

void MAP_EDIT::DeleteStoredVids() {
  // Sprites that the undo history keeps hidden stand outside the index:
  // they go now, before their types do.
  undo_.Clear();
  // No slot and not the pointer may keep a type that goes.
  if (VID* pointer = GetPointerVid(); pointer && pointer->IsStoredInMap() && MouseCursorSprite)
    MouseCursorSprite->Action(ACT_CHANGE_VID, 1, 0, 0);
  for (VID*& slot : customVids_)
    if (slot && slot->IsStoredInMap()) slot = nullptr;
  if (tacticSavedVid_ && tacticSavedVid_->IsStoredInMap()) tacticSavedVid_ = nullptr;
  ReleaseMapVids();
}

void MAP_EDIT::ViewNextOfType() {
  VID* vid = GetPointerVid();
  if (!vid) return;
  SPRITE* found =
      FindNext(ActingSprites(), tactic_.nextOfType, [vid](const SPRITE* s) { return s->GetVid() == vid; });
  if (found) LookAt(found->GetCoor2(), LOOK_AT_PAN);
}

void MAP_EDIT::FindAtStack() {
  // 1.
  ACT& line = GetStackSearchLine();
  if (tactic_.atStack == -1) line.var1 = line.var2 = line.var3 = ACT_ANY;
  // 2.
  if (!ShowDirect(*this, kEditStackLine)) return;
  // 3.
  const ACT pattern = line;
  SelectFound(FindNext(ActingSprites(), tactic_.atStack, [&pattern](const SPRITE* s) {
    return HasMatchingLine(s, pattern);
  }));
}

void MAP_EDIT::FindInvalid() {
  SPRITE* found = FindNext(ActingSprites(), tactic_.invalidActing, HasInvalidGoto);
  if (!found)
    found = FindNext(AllUnits(), tactic_.invalidUnit, [](SPRITE* s) { return s->GetBlockerAt(s->GetCoor()); });
  SelectFound(found);
}

void MAP_EDIT::FindByName() {
  if (!ShowDirect(*this, kFindSprite)) return;
  const STRING text = tactic_.findText;
  SelectFound(FindNext(ActingSprites(), tactic_.byName, [&text](const SPRITE* s) {
    return std::strstr(s->GetName().c_str(), text.c_str()) != nullptr;
  }));
}

void MAP_EDIT::OpenProperties() {
  if (!IsTacticMode() || selection_.Count() == 0 || !selection_[0]) return;
  const char* templateName = selection_[0]->IsClass(B_TEXT) ? kTextProperty
                             : kind_ == KIND_REGION         ? kRegionPropertyTemplate
                                                            : kUnitProperty;
  if (DLGPROC proc = FindEditorDialogOrLog(templateName)) DoModal(templateName, proc);
}
