// UNDO: the editor's undo history of created and deleted sprites, five steps
// deep. It never copies a sprite: a created sprite is recorded as it is, a
// deleted sprite is only hidden (action 132) and recorded, and undo and redo
// hide or show the recorded sprites again (actions 132 and 133). Only when a
// step falls out of the history are the hidden sprites it holds deleted for
// good. Moves, property changes and pastes are not recorded.
//
// Levels below the current level are done steps (undoable); the level at the
// current level is the open step that collects records; levels above it that
// still hold records are undone steps (redoable).
//
// A record names its sprite by the sprite's id, not by its address: a sprite
// that something else deletes while the history still holds it (a bulk
// delete, a conversion, a unit dying in run time) resolves to no sprite, and
// undo, redo and the release of a step pass over its record.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/foundation/list.h"

class SPRITE;

class UNDO {
 public:
  // The number of steps the history keeps.
  static constexpr int kLevels = 5;

  // One record: whether the history holds the sprite hidden now, and the
  // sprite's id.
  class UNDO_DATA {
   public:
    UNDO_DATA() = default;
    UNDO_DATA(int hidden, SPRITE* sprite);

    // Shows a hidden sprite (action 133) or hides a shown one (action 132);
    // hidden is inverted. False when the sprite no longer exists.
    bool Toggle();
    // Deletes the sprite when the history holds it hidden; the record then
    // names no sprite.
    void Free();
    // The live sprite of the record, or null.
    SPRITE* GetSprite() const;

    int hidden = 0;
    int32_t spriteId = 0;
  };

  UNDO() = default;
  ~UNDO();
  UNDO(const UNDO&) = delete;
  UNDO& operator=(const UNDO&) = delete;

  // Opens a new step: closes the open one, drops the redoable steps (their
  // hidden sprites, created and then undone, are deleted) and, when all five
  // steps are used, lets the oldest fall out.
  void BeginStep();
  // Closes the open step when records were added to it; an empty step does
  // not count, nor does the undone step that the level names after Undo (a
  // new step drops it with the other redoable steps).
  void EndStep();
  // Records a created sprite in the open step. Null and train engines are
  // ignored.
  void AddCreated(SPRITE* sprite);
  // Deletes a sprite undoably: hides it and records it. A train engine is
  // deleted at once and not recorded.
  void AddDeleted(SPRITE* sprite);
  // Drops the last record of the open step; the sprite is not touched.
  void RemoveLast();
  // The number of records in the open step.
  int GetOpenCount() const { return level_ < kLevels ? levels_[level_].Count() : 0; }
  // Takes back the open step's records after the first `count`, newest
  // first: a sprite it created is deleted, one it hid is shown again.
  void TakeBack(int count);
  // Steps back: the number of records toggled (0 when nothing to undo).
  int Undo();
  // Steps on: the new level (0 when nothing to redo).
  int Redo();
  // Frees all five levels (hidden sprites are deleted for good, shown ones
  // stay); level 0.
  void Clear();
  int GetLevel() const { return level_; }
  int CanRedo() const { return level_ < kLevels && levels_[level_].Count() > 0 ? 1 : 0; }
  // Frees every record of level i, from the last to the first, and empties it.
  void FreeLevel(int i);
  // The records of level i (read only).
  const LIST<UNDO_DATA>& GetRecords(int i) const { return levels_[i]; }
  // Told of every sprite the history hides (an undoable deletion, an undo
  // of a placement, a redo of a deletion) right after it is hidden, so that
  // the editor lets go of it at once.
  void SetHideListener(std::function<void(SPRITE*)> listener) { onHide_ = std::move(listener); }

 private:
  // Lets the oldest step fall out when all five are used, so that the
  // current level names a list again.
  void MakeRoom();
  void Append(int hidden, SPRITE* sprite);
  // Toggles every record of the list; the sprites it hid are told.
  int ToggleAll(LIST<UNDO_DATA>& list);
  void TellHidden(SPRITE* sprite) const;

  int level_ = 0;
  // Records were added at the level since the step opened.
  bool collecting_ = false;
  LIST<UNDO_DATA> levels_[kLevels];
  std::function<void(SPRITE*)> onHide_;
};
