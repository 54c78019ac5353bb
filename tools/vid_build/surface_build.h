// What vid-build does for surface sprite types: a ".vid" from image files
// (one per frame) in a chosen surface format, with optional alpha and height
// bytes, a mesh sampled from a grey height image on a coarse grid, link
// points and repeated frames; and the fast-load pair written over a list of
// surface ".vid" files, as the program's start-up does with
// "createfastload".
#pragma once

#include <array>
#include <string>
#include <vector>

struct SURFACE_BUILD {
  std::vector<std::string> frames;   // image files, one per frame; "=N" repeats frame N
  std::vector<std::string> heights;  // grey height images beside the frames (empty: none)
  std::string format = "A8R8G8B8";   // A8R8G8B8, A1R5G5B5, R5G6B5 or P8
  int meshStep = 0;                  // grid step of the mesh in pixels; 0: no mesh
  bool alphaBytes = false;           // store each pixel's alpha byte (format word 0x2000)
  std::vector<std::array<float, 3>> links;  // one per frame (format word 0x200), or none
  int meshMode = 0;
  int fxMode = 0;
};

// Writes `out`; false with a message.
bool BuildSurfaceVid(const SURFACE_BUILD& build, const std::string& out, std::string& error);

// Loads each surface ".vid" of the list and writes "vid\fast_load.vid" and
// "vid\fast_load_data.vid" over them (relative to the working folder), the
// files' HEADs patched. False with a message.
bool BuildFastLoadPair(const std::vector<std::string>& vidFiles, std::string& error);
