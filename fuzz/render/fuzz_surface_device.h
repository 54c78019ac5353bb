// What the surface-type fuzz targets share: an offscreen device that the
// frame textures are made on, a map whose fast-load views the loader reads,
// and the decoding of every frame of a loaded type.
#pragma once

class MAP;
class VID_SURFACE;

// Made once: the device, the texture caps and the map (GlobalMap).
MAP& FuzzSurfaceSetUp();
// Makes each frame's texture (the pixels decoded) and lets it go again;
// also walks the frame's pixel stream and height range.
void FuzzDecodeFrames(VID_SURFACE& v);
