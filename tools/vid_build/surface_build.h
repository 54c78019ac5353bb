// What vid-build does for surface sprite types: a ".vid" from image files
// (one per frame) in a chosen surface format (a pixel stream or DXT blocks),
// with optional alpha and height bytes, a mesh sampled from a grey height image on a coarse grid, link
// points and repeated frames; and the fast-load pair written over a list of
// surface ".vid" files, as the program's start-up does with
// "createfastload".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SURFACE_BUILD {
  std::vector<std::string> frames;   // image files, one per frame; "=N" repeats frame N
  std::vector<std::string> heights;  // grey height images beside the frames (empty: none)
  std::string format = "A8R8G8B8";   // a name of SurfaceFormatNames()
  int meshStep = 0;                  // grid step of the mesh in pixels; 0: no mesh
  bool alphaBytes = false;           // store each pixel's alpha byte (format word 0x2000)
  std::vector<std::array<float, 3>> links;  // one per frame (format word 0x200), or none
  int meshMode = 0;
  int fxMode = 0;
  uint16_t formatBits = 0;           // added to the format word
  uint16_t defaultFrameSpeed = 71;   // milliseconds per frame
  int frameWidth = -1;               // the type's frame size; -1: the largest frame image
  int frameHeight = -1;
};

// The surface formats the builder writes: A8R8G8B8, R8G8B8, A1R5G5B5, R5G6B5
// and P8 as a pixel stream, DXT1, DXT3 and DXT5 as blocks (which hold colours
// only: a height image then gives the mesh alone, and alpha bytes are refused).
std::vector<std::string> SurfaceFormatNames();
// The format number of a name of SurfaceFormatNames(); false for others.
bool SurfaceFormatByName(const std::string& name, int32_t& format);

// Writes `out`; false with a message.
bool BuildSurfaceVid(const SURFACE_BUILD& build, const std::string& out, std::string& error);

// Loads each surface ".vid" of the list and writes "vid\fast_load.vid" and
// "vid\fast_load_data.vid" over them (relative to the working folder), the
// files' HEADs patched. False with a message.
bool BuildFastLoadPair(const std::vector<std::string>& vidFiles, std::string& error);
