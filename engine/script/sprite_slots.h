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
//
// Every event of a sprite lists its argument under a sprite new to the
// lists, thousands of times a frame, so listing allocates nothing: the lists
// are chains linked by index through one vector of entries, and the sprites
// are keys of one open-addressing table (linear probing, at most half full)
// that gives each sprite's first entry. Both grow by doubling, and shrink
// when the stale entries are dropped, so that they are the size of what the
// variables hold (many variables that hold one sprite take one place of the
// table) and of what is listed between drops. And a variable that takes
// sprite after sprite (an event's argument, a walk over the sprites) gives
// back the entry of its last listing where it can (Unlist), so that such
// writes leave no stale entries at all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/script/script_host.h"

class ScriptValues;

class ScriptSpriteSlots {
 public:
  // The variable at `slot` takes the sprite (it does not hold it yet: this
  // comes before the write). The lists are looked over in `values` first
  // when they have grown enough. Sprite 0 is no sprite: nothing lists it.
  void Hold(int32_t slot, SpriteHandle sprite, const ScriptValues& values) {
    if (sprite == 0) return;
    Recent& recent = recent_[static_cast<uint32_t>(slot) % kRecent];
    if (!(recent.slot == slot && Unlist(recent)) && listed_ >= dropAt_) DropStale(values);
    recent = Recent{slot, sprite, List(slot, sprite)};
  }
  // The variables listed under the sprite, which is forgotten: they are
  // moved to *slots (which is emptied first).
  void Take(SpriteHandle sprite, std::vector<int32_t>* slots);
  void Clear();
  // Entries listed, stale ones included.
  size_t Entries() const { return listed_; }

 private:
  static constexpr int32_t kNone = -1;
  struct Entry {
    int32_t slot;
    int32_t next;  // the sprite's next entry (or the next free one), kNone at the end
  };
  // A place of the table: sprite 0 marks a free one.
  struct Bucket {
    SpriteHandle sprite;
    int32_t first;  // the sprite's first entry
  };
  // The last listing of a variable: the variable, its sprite and entry.
  struct Recent {
    int32_t slot;
    SpriteHandle sprite;
    int32_t entry;
  };

  // Lists the variable under the sprite; gives its entry.
  int32_t List(int32_t slot, SpriteHandle sprite) {
    // Room for one more sprite, the table at most half full.
    if (2 * (sprites_ + 1) > buckets_.size()) Grow();
    Bucket& b = buckets_[Find(sprite)];
    if (b.sprite == 0) {
      b = Bucket{sprite, kNone};
      ++sprites_;
    }
    int32_t e;
    if (free_ != kNone) {
      e = free_;
      free_ = entries_[static_cast<size_t>(e)].next;
      entries_[static_cast<size_t>(e)] = Entry{slot, b.first};
    } else {
      e = static_cast<int32_t>(entries_.size());
      entries_.push_back(Entry{slot, b.first});
    }
    b.first = e;
    ++listed_;
    return e;
  }
  // The variable's last listing is made stale by the write it comes before
  // (a variable holds one value): its entry is given back when it is still
  // the first of its sprite's list, as it is when nothing was listed under
  // that sprite since (an event's argument, a variable that takes sprite
  // after sprite). Whatever happened since, the entry is known for that
  // variable's by what the table holds now. Gives whether it was.
  bool Unlist(const Recent& recent) {
    if (recent.entry == kNone || buckets_.empty()) return false;
    const size_t i = Find(recent.sprite);
    if (buckets_[i].sprite != recent.sprite || buckets_[i].first != recent.entry) return false;
    Entry& entry = entries_[static_cast<size_t>(recent.entry)];
    if (entry.slot != recent.slot) return false;
    buckets_[i].first = entry.next;
    if (entry.next == kNone) Remove(i);
    entry.next = free_;
    free_ = recent.entry;
    --listed_;
    return true;
  }
  // The sprite's place in the table, or the free place where it would go.
  size_t Find(SpriteHandle sprite) const {
    size_t i = Home(sprite);
    while (buckets_[i].sprite != sprite && buckets_[i].sprite != 0) i = (i + 1) & mask_;
    return i;
  }
  size_t Home(SpriteHandle sprite) const {
    // Fibonacci hashing: ids given out in turn spread over the whole table.
    return static_cast<size_t>((static_cast<uint32_t>(sprite) * 2654435769u) >> shift_) & mask_;
  }
  // The sprite at place i leaves the table. Its place is taken by the first
  // sprite after it that may stand there (one whose home is not between the
  // place and the sprite's own), and so on: linear probing then finds every
  // sprite as before, with no marks of removal.
  void Remove(size_t i) {
    for (size_t j = (i + 1) & mask_; buckets_[j].sprite != 0; j = (j + 1) & mask_) {
      if (((j - Home(buckets_[j].sprite)) & mask_) >= ((j - i) & mask_)) {
        buckets_[i] = buckets_[j];
        i = j;
      }
    }
    buckets_[i] = Bucket{0, kNone};
    --sprites_;
  }
  // An empty table of `size` places (a power of two).
  void ResetTable(size_t size);
  // A table of `size` places with the sprites of this one.
  void Rehash(size_t size);
  void Grow() { Rehash(std::max(2 * buckets_.size(), kLeastPlaces)); }
  // Keeps only the entries whose variable holds their sprite, each once;
  // charged to the running script as the values looked at.
  void DropStale(const ScriptValues& values);

  static constexpr size_t kFewEntries = 4096;
  static constexpr size_t kLeastPlaces = 64;
  // The last listings of as many variables, by slot: an event's arguments
  // are neighbours.
  static constexpr uint32_t kRecent = 8;
  std::vector<Entry> entries_;
  std::vector<Bucket> buckets_;
  size_t mask_ = 0;
  int shift_ = 31;
  int32_t free_ = kNone;  // entries given back, linked by `next`
  size_t listed_ = 0;     // entries in the lists
  size_t sprites_ = 0;    // sprites in the table
  size_t dropAt_ = kFewEntries;
  Recent recent_[kRecent] = {{kNone, 0, kNone}, {kNone, 0, kNone}, {kNone, 0, kNone}, {kNone, 0, kNone},
                             {kNone, 0, kNone}, {kNone, 0, kNone}, {kNone, 0, kNone}, {kNone, 0, kNone}};
};
