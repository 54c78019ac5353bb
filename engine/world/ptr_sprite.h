// PTR_SPRITE: a sprite pointer that holds a reference and reads as none once
// its sprite is gone.
#pragma once

#include <cstdint>

class SPRITE;

// A guarded sprite pointer that holds one reference on its sprite. It keeps
// the sprite's id, so a sprite deleted without notice reads as none. It must
// be emptied before it goes: one destroyed while it holds a sprite reports
// that through the sprite and releases nothing.
class PTR_SPRITE {
 public:
  PTR_SPRITE() = default;
  ~PTR_SPRITE();
  PTR_SPRITE(const PTR_SPRITE&) = delete;
  PTR_SPRITE& operator=(const PTR_SPRITE&) = delete;

  // References the new sprite (when there is one), releases the old one.
  void Set(SPRITE* sprite);
  SPRITE* Get() const;
  operator SPRITE*() const { return Get(); }
  SPRITE* operator->() const { return Get(); }

 private:
  int32_t id_ = 0;
};
