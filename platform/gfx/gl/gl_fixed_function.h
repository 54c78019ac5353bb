// Programs that do what Direct3D's fixed-function pipeline does for the
// states in use: transform (or take pre-transformed vertices), then the
// texture stages, specular, and the alpha test.
#pragma once

#include <string>

#include "platform/gfx/gl/gl_api.h"
#include "platform/gfx/d3d9_types.h"

namespace plat::gfx {

struct FixedFunctionStage {
  DWORD colorOp = 0, colorArg0 = 0, colorArg1 = 0, colorArg2 = 0;
  DWORD alphaOp = 0, alphaArg0 = 0, alphaArg1 = 0, alphaArg2 = 0;
  DWORD texCoordIndex = 0;
  DWORD resultArg = 0;
  bool hasTexture = false;
};

// What a fixed-function program depends on. Stages from stageCount on are
// left as made (all zero), so that keys compare and hash as they stand.
struct FixedFunctionKey {
  bool rhw = false;
  bool flat = false;
  int stageCount = 0;  // stages before the first disabled one
  FixedFunctionStage stages[8];
  bool operator==(const FixedFunctionKey& other) const;
};

// The key's hash, for the device's table of programs: it is looked up on
// every draw, so it is computed from the fields, with no text made.
struct FixedFunctionKeyHash {
  size_t operator()(const FixedFunctionKey& key) const;
};

GLuint BuildFixedFunctionProgram(const FixedFunctionKey& key, std::string& log);

}  // namespace plat::gfx
