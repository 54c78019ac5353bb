// What the surface-type fuzz targets share: an offscreen device that the
// frame textures are made on, a map whose fast-load views the loader reads,
// and the decoding of every frame of a loaded type.
#pragma once

#include <cstddef>
#include <cstdint>

class MAP;
class VID_SURFACE;

// Made once: the device, the texture caps and the map (GlobalMap).
MAP& FuzzSurfaceSetUp();
// Writes the bytes as "input.vid" and loads them as a surface type: the
// five HEAD values (the surface bit added), then the type's own load. False
// when the file has no "HEAD" to start from.
bool FuzzLoadSurfaceVid(const uint8_t* data, size_t size, VID_SURFACE& v);
// Makes each frame's texture (the pixels decoded) and lets it go again;
// also walks the frame's pixel stream and height range.
void FuzzDecodeFrames(VID_SURFACE& v);
