// Writer of surface sprite-type files: the surface HEAD (full, or one of the
// old forms), "PAL " for a paletted type and one "CADR" element per frame.
// A frame is given as ARGB pixels and encoded in the type's surface format:
// the pixel stream (transparent pixels skipped) for A8R8G8B8, R8G8B8,
// A1R5G5B5, R5G6B5 and P8, blocks for DXT1, DXT3 and DXT5; or its stored
// pixel bytes are given as they are. Height samples and a mesh come with the
// frame, or from a grey height image on a coarse grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/text_string.h"

struct SURFACE_FRAME_SOURCE {
  int width = 0;   // Width and Height of the frame's image
  int height = 0;
  int left = 0;    // place of the image in the full frame
  int top = 0;
  std::vector<uint32_t> argb;     // width x height pixels, top row first
  std::vector<uint8_t> alpha;     // per pixel, stored when the format word has 0x2000 (else the ARGB alpha)
  std::vector<uint16_t> heights;  // per pixel, stored when the format word has 0x4 (else 0)
  std::vector<uint8_t> stored;    // when not empty: the frame's pixel bytes as stored, taken as they are
  std::vector<uint16_t> indices;  // mesh triangles
  std::vector<uint32_t> samples;  // packed height samples
  float link[3] = {};             // link point, format word 0x200
  int repeatOf = -1;              // not -1: a 4-byte element repeating that frame
};

struct SURFACE_VID_SOURCE {
  uint16_t format = 0x40;  // the format word; 0x40 is added
  uint16_t defaultFrameSpeed = 71;
  int16_t frameWidth = 0;
  int16_t frameHeight = 0;
  int32_t surfaceFormat = 21;  // A8R8G8B8
  int32_t meshMode = 0;
  int32_t fxMode = 0;
  int headBytes = 34;           // 34 full, 22 without the fast-load entry, 18 without FxMode
  std::vector<uint32_t> palette;  // 256 ARGB colours for a paletted type
  std::vector<SURFACE_FRAME_SOURCE> frames;
};

// A packed height sample; the height is kept to what 10 bits of v and a
// shift of up to 3 can hold.
uint32_t PackHeightSample(int x, int y, float height);

// Samples every `step` pixels of a grey height image (one height per pixel)
// and two triangles per grid cell.
void BuildHeightMesh(const std::vector<uint16_t>& heights, int width, int height, int step,
                     std::vector<uint32_t>& samples, std::vector<uint16_t>& indices);

// The frame's pixel bytes: the stream of the type's stored pixels, or DXT blocks.
std::vector<uint8_t> EncodeSurfacePixels(const SURFACE_VID_SOURCE& vid, const SURFACE_FRAME_SOURCE& frame);

// Writes the ".vid" under a temporary name and renames it over `file`;
// false with a message on failure.
bool WriteSurfaceVid(const STRING& file, const SURFACE_VID_SOURCE& vid, std::string& error);

// A frame of a PNG (or other image) file, all of it; false with a message.
bool FrameFromImage(const std::string& file, SURFACE_FRAME_SOURCE& frame, std::string& error);
