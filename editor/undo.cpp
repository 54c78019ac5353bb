#include "editor/undo.h"

#include <algorithm>
#include <utility>

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

namespace {

// The sprite's own actions that take it out of the map and put it back.
constexpr int kActionHide = 132;
constexpr int kActionShow = 133;

// Train engines keep links to their cars and to the rail network that a
// hidden engine would leave dangling: they are never kept for undo.
bool IsEngine(const SPRITE* sprite) { return sprite->IsClass(B_ENGINE); }

}  // namespace

UNDO::UNDO_DATA::UNDO_DATA(int hidden, SPRITE* sprite) : hidden(hidden), spriteId(sprite ? sprite->GetId() : 0) {}

SPRITE* UNDO::UNDO_DATA::GetSprite() const { return SpriteFromId(spriteId); }

bool UNDO::UNDO_DATA::Toggle() {
  SPRITE* sprite = GetSprite();
  if (!sprite) return false;
  sprite->Action(hidden ? kActionShow : kActionHide, 0, 0, 0);
  hidden = !hidden;
  return true;
}

void UNDO::UNDO_DATA::Free() {
  if (hidden == 1)
    if (SPRITE* sprite = GetSprite()) {
      // Hiding took the sprite and its chain out of the index; back in it,
      // the deletion takes them out as it does any sprite.
      sprite->Action(kActionShow, 0, 0, 0);
      sprite->Delete();
    }
  spriteId = 0;
}

UNDO::~UNDO() {
  // The map deletes its shown sprites itself; a hidden one stands in no list
  // of the map, so the history deletes it.
  Clear();
}

void UNDO::FreeLevel(int i) {
  LIST<UNDO_DATA>& list = levels_[i];
  for (int k = list.Count() - 1; k >= 0; --k) list[k].Free();
  list.Clear();
}

void UNDO::EndStep() {
  // Only records added since the step opened make it a step: after an undo
  // the list at the level holds the undone step, which stays redoable.
  if (collecting_ && level_ < kLevels && levels_[level_].Count() > 0) ++level_;
  collecting_ = false;
}

void UNDO::MakeRoom() {
  if (level_ < kLevels) return;
  // The oldest step's hidden sprites were deleted in that step: they go for
  // good. Each list takes over the next one's array.
  FreeLevel(0);
  for (int i = 0; i + 1 < kLevels; ++i) levels_[i].TakeOver(levels_[i + 1]);
  level_ = kLevels - 1;
}

void UNDO::BeginStep() {
  EndStep();
  for (int i = level_; i < kLevels; ++i) FreeLevel(i);
  MakeRoom();
}

void UNDO::Append(int hidden, SPRITE* sprite) {
  // Every tool opens a step first; a record that comes while all five steps
  // are closed makes room as a new step would, instead of writing past the
  // levels.
  MakeRoom();
  levels_[level_].Add(UNDO_DATA(hidden, sprite));
  collecting_ = true;
}

void UNDO::AddCreated(SPRITE* sprite) {
  if (!sprite || IsEngine(sprite)) return;
  Append(0, sprite);
}

void UNDO::AddDeleted(SPRITE* sprite) {
  if (!sprite) return;
  if (IsEngine(sprite)) {
    sprite->Delete();
    return;
  }
  Append(1, sprite);
  sprite->Action(kActionHide, 0, 0, 0);
  TellHidden(sprite);
}

void UNDO::TellHidden(SPRITE* sprite) const {
  if (onHide_ && sprite) onHide_(sprite);
}

int UNDO::ToggleAll(LIST<UNDO_DATA>& list) {
  int toggled = 0;
  for (int k = 0; k < list.Count(); ++k) {
    if (!list[k].Toggle()) continue;
    ++toggled;
    if (list[k].hidden) TellHidden(list[k].GetSprite());
  }
  return toggled;
}

void UNDO::RemoveLast() {
  if (level_ < kLevels && levels_[level_].Count() > 0) levels_[level_].Truncate(levels_[level_].Count() - 1);
}

void UNDO::TakeBack(int count) {
  if (level_ >= kLevels) return;
  LIST<UNDO_DATA>& list = levels_[level_];
  count = std::max(count, 0);
  if (count >= list.Count()) return;
  for (int k = list.Count() - 1; k >= count; --k) {
    if (list[k].Toggle() && list[k].hidden) TellHidden(list[k].GetSprite());
    list[k].Free();
  }
  list.Truncate(count);
}

int UNDO::Undo() {
  if (level_ == 0) return 0;
  collecting_ = false;
  --level_;
  return ToggleAll(levels_[level_]);
}

int UNDO::Redo() {
  if (!CanRedo()) return 0;
  collecting_ = false;
  ToggleAll(levels_[level_]);
  return ++level_;
}

void UNDO::Clear() {
  for (int i = 0; i < kLevels; ++i) FreeLevel(i);
  level_ = 0;
  collecting_ = false;
}
