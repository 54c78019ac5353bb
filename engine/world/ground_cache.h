// The ground cache's place among the renderer's device objects: the slot
// textures of the loaded map's spatial index are deleted before a device
// reset and made again with the renderer's other objects
// (GRAPH::SetDeviceObjectOwners).
#pragma once

#include "engine/render/graph.h"

class GROUND_CACHE_OBJECTS : public DEVICE_OBJECT_OWNER {
 public:
  void ReleaseDeviceObjects() override;
  void RestoreDeviceObjects() override;
};

// Per-frame counters of the ground cache: slot moves and cells drawn from
// the cache in the current frame, and the checks since the last bake.
extern int GroundSlotMoves;
extern int GroundCellsDrawn;
extern int GroundBakeWait;
