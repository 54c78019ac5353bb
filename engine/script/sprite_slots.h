// The variables of a script that hold sprites, by sprite. When a sprite is
// deleted, every value that holds it becomes the integer 0 (SCRIPT::
// ForgetSprite); a script may have millions of variables, and deletions come
// by the thousand, so the deletion looks at the variables that took the
// sprite, not at all of them. Each write of a sprite value into a variable
// lists the variable under the sprite (unless it held that sprite already);
// a variable that takes something else later stays listed, and is found to
// hold the sprite no more when it is looked at. Such stale entries are
// dropped when the lists have grown to twice what they held after the last
// drop, so the lists stay within a few entries per variable that holds a
// sprite, and listing a variable costs the same on average however many
// there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/script/script_host.h"

class ScriptValues;

class ScriptSpriteSlots {
 public:
  // The variable at `slot` takes the sprite (it does not hold it yet: this
  // comes before the write). The lists are looked over in `values` first
  // when they have grown enough.
  void Hold(int32_t slot, SpriteHandle sprite, const ScriptValues& values) {
    if (entries_ >= dropAt_) DropStale(values);
    if (sprite != lastSprite_ || !lastList_) {
      lastList_ = &lists_[sprite];
      lastSprite_ = sprite;
    }
    lastList_->push_back(slot);
    ++entries_;
  }
  // The variables listed under the sprite, which is forgotten: they are
  // moved to *slots (which is emptied first).
  void Take(SpriteHandle sprite, std::vector<int32_t>* slots);
  void Clear();
  // Entries listed, stale ones included.
  size_t Entries() const { return entries_; }

 private:
  // Keeps only the entries whose variable holds their sprite, each once;
  // charged to the running script as the values looked at.
  void DropStale(const ScriptValues& values);

  static constexpr size_t kFewEntries = 4096;
  std::unordered_map<SpriteHandle, std::vector<int32_t>> lists_;
  size_t entries_ = 0;
  size_t dropAt_ = kFewEntries;
  // The list written last: most writes of a run list the same sprite
  // again. (A list's place in the map stays as the map grows.)
  SpriteHandle lastSprite_ = 0;
  std::vector<int32_t>* lastList_ = nullptr;
};
