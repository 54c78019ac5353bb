// Writers of sprite-type data: the 704-byte head record of a sprite-type list
// entry, as stored (speeds per second, turn period in milliseconds); the five
// values that open a ".vid" file's "HEAD" element; and whole ".vid" files of
// palette and light types and the "HEAD" of surface types. A ".vid" file is a
// resource file of type "VID " whose first chunk is "HEAD".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class STREAM;
class RESOURCE;

struct VID_HEAD_RECORD {
  uint32_t spriteType = 0;
  int32_t spriteClass = 0;
  uint32_t property = 0;
  uint32_t moveMask = 0;
  float size[3] = {24.0f, 16.0f, 20.0f};
  int32_t maxHp = 0;
  float maxSpeed[2] = {};
  float maxZSpeed[2] = {};
  float acceleration[2] = {};
  float rotationPeriod = 0.0f;
  int32_t nWeapon = 0;
  float deathRange = 0.0f;
  int32_t deathDamage[2] = {};
  float deathPush = 0.0f;
  float link[3] = {};
  int32_t linkVid = 0;
  float topZ = 0.0f;
  float moveUpZ = 0.0f;
  float moveDownZ = 0.0f;
  int32_t lifeTime = 999999;
  int32_t noDir = 1;
  int32_t noFrame[17] = {};
  int32_t sfx[17] = {};
  int32_t frameSpeed[17] = {};
  float childX[17] = {};
  float childY[17] = {};
  float childZ[17] = {};
  int32_t childVid[17] = {};
  int32_t noChild[17] = {};
  int32_t gammaRGBA[4] = {};
  float scale[3] = {1.0f, 1.0f, 1.0f};

  // Writes the 704 bytes; true when all reached the stream.
  bool Write(STREAM& s) const;
};

// The five 16-bit values that open a ".vid" file's "HEAD" element.
struct VID_FILE_HEAD {
  uint16_t format = 0;
  uint16_t defaultFrameSpeed = 71;
  int16_t frames = 0;
  int16_t width = 0;
  int16_t height = 0;
};
bool WriteVidFileHead(STREAM& s, uint16_t format, uint16_t defaultFrameSpeed, int16_t frames, int16_t width,
                      int16_t height);
bool WriteVidFileHead(STREAM& s, const VID_FILE_HEAD& head);

// Format bits the writers set.
constexpr uint16_t VID_FORMAT_GRID = 0x1;      // frames can be rasterised into grid points
constexpr uint16_t VID_FORMAT_HEIGHTS = 0x4;   // pixels carry height samples
constexpr uint16_t VID_FORMAT_PALETTE = 0x8;   // a "PAL " chunk precedes the frames
constexpr uint16_t VID_FORMAT_SURFACE = 0x40;
constexpr uint16_t VID_FORMAT_LIGHT = 0x80;

// Writes a ".vid" file: a new resource file of type "VID " beside the target,
// filled by `body`, which then replaces the target. False, with the reason in
// `error`, when any step fails; the target is then left as it was.
bool WriteVidFile(const std::string& path, const std::function<bool(RESOURCE&)>& body, std::string& error);

// One frame of a palette type.
struct PALETTE_FRAME {
  int width = 0;
  int height = 0;
  // Per pixel, top row first: the palette index, or -1 where the frame has no pixel.
  std::vector<int16_t> index;
  // Per pixel, the height above the ground (used with VID_FORMAT_HEIGHTS);
  // empty means 0 everywhere. Held from -128 to 8063.
  std::vector<int> z;
  // 0 or more: this frame shows that (earlier) frame's data again.
  int reuse = -1;
  bool hasLink = false;
  float link[3] = {};
};

struct PALETTE_VID {
  // The frame count is that of `frames`.
  VID_FILE_HEAD head{VID_FORMAT_GRID | VID_FORMAT_PALETTE};
  uint32_t palette[256] = {};  // ARGB
  std::vector<PALETTE_FRAME> frames;
};

// A frame's run-length data: no header records, the rows from the first to
// the last one holding a pixel, each as runs of skip, count and pixels (the
// height samples first when `heights`), ended by a 16-bit zero.
std::vector<uint8_t> EncodePaletteFrame(const PALETTE_FRAME& frame, bool heights);
// "HEAD", "PAL " (with VID_FORMAT_PALETTE) and "DATA" of a palette type.
bool WritePaletteVid(RESOURCE& res, const PALETTE_VID& vid);

// A light type: one colour per frame.
struct LIGHT_VID {
  // The frame count is that of `colours`.
  VID_FILE_HEAD head{VID_FORMAT_LIGHT};
  std::vector<uint32_t> colours;  // ARGB
};
// "HEAD" and one "DATA" element holding the colours.
bool WriteLightVid(RESOURCE& res, const LIGHT_VID& vid);

// The "HEAD" element of a surface type: the five values, then the surface
// format, mesh and blend modes, the fast-load entry offset (0) and the
// fast-load stamp (0), 34 bytes in all. The frames follow in their own chunks.
struct SURFACE_HEAD {
  VID_FILE_HEAD head{VID_FORMAT_SURFACE};
  int32_t surfaceFormat = 21;  // A8R8G8B8
  int32_t meshMode = 0;
  int32_t fxMode = 0;
};
bool WriteSurfaceHead(RESOURCE& res, const SURFACE_HEAD& head);

// Frames from image files (PNG and the other formats the image reader
// knows): pixels whose alpha is below 128 are left out. The colours of all
// frames make one palette: their own colours when there are at most 256,
// else 3-3-2 levels of red, green and blue.
// One frame per image, in order, each of its image's size.
bool FramesFromImages(const std::vector<std::string>& images, uint32_t palette[256],
                      std::vector<PALETTE_FRAME>& frames, std::string& error);
// Heights from a grey image of the frame's size: each pixel's height is its
// grey level, 0 to 255.
bool HeightsFromImage(const std::string& image, PALETTE_FRAME& frame, std::string& error);
