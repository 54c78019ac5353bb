// What texture creation needs of the program-wide ring of cached frame
// textures: when video memory runs out, the least recently used frames are
// unloaded until about a million bytes are free. The frame-texture cache
// registers its ring here; until it does, the ring is empty and an
// out-of-memory answer fails at once.
#pragma once

#include <cstdint>

class FRAME_TEXTURE_RING {
 public:
  virtual ~FRAME_TEXTURE_RING() = default;
  virtual bool IsEmpty() const = 0;
  // The bytes the ring's frame textures use.
  virtual int64_t GetBytes() const = 0;
  // Unloads the least recently used frame's texture and takes it out of the ring.
  virtual void UnloadOldest() = 0;
};

// Null while no ring is registered.
FRAME_TEXTURE_RING* GetFrameTextureRing();
void SetFrameTextureRing(FRAME_TEXTURE_RING* ring);
