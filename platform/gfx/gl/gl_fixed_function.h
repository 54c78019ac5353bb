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

struct FixedFunctionKey {
  bool rhw = false;
  bool flat = false;
  int stageCount = 0;  // stages before the first disabled one
  FixedFunctionStage stages[8];
  std::string Serialize() const;
};

GLuint BuildFixedFunctionProgram(const FixedFunctionKey& key, std::string& log);

}  // namespace plat::gfx
