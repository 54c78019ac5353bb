// The effect file format: named parameters, samplers, GLSL code blocks and
// techniques with passes and the device states they set.
//
//   effect 1
//   # a comment
//   parameter float4x4 mWorldView
//   parameter float4 Diffuse = 1 1 1 1
//   parameter texture RenderTargetTexture
//   sampler FrameSampler 0                       (the device's texture on stage 0)
//   sampler TargetSampler 1 texture RenderTargetTexture filter point address clamp
//   code common                                  (GLSL put before every shader)
//   ...
//   endcode
//   code vsObject
//   void main() { gl_Position = d3d_clip(...); }
//   endcode
//   technique DrawObject
//     pass P0
//       vertexshader vsObject
//       pixelshader psObject
//       state ZFUNC GREATEREQUAL                 (a D3DRS_ state, value by name or number)
//       stage 0 COLOROP MODULATE                 (a D3DTSS_ state of a stage)
//     endpass
//   endtechnique
//
// A pass without shaders draws with the device's fixed-function pipeline.
// Parameter types: float, float2, float3, float4, float4x4, int, bool, texture.
// Shaders get the parameters as uniforms of the same names, the samplers as
// sampler2D uniforms (pixel shaders), the vertex inputs gw_Position,
// gw_Diffuse, gw_Specular, gw_Normal, gw_TexCoord0 to 7, VARYING for values
// passed from the vertex to the pixel shader, d3d_clip / d3d_screen / mul in
// vertex shaders and gw_Output(colour) in pixel shaders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/d3d9_types.h"

namespace plat::gfx {

struct EffectParameter {
  enum class Type { Float, Float2, Float3, Float4, Float4x4, Int, Bool, Texture };
  std::string name;
  Type type = Type::Float;
  float defaults[16] = {};
};

struct EffectSampler {
  std::string name;
  int unit = 0;
  std::string texture;  // a texture parameter, or empty for the device's texture
  int minFilter = -1, magFilter = -1, address = -1;  // D3DTEXF_ / D3DTADDRESS_ values, -1 to leave
};

struct EffectCode {
  std::string name;
  std::string text;
  int firstLine = 0;
};

struct EffectState {
  int stage = -1;  // -1: a render state
  DWORD state = 0;
  DWORD value = 0;
};

struct EffectPass {
  std::string name;
  std::string vertexShader;  // code block names; both empty: fixed function
  std::string pixelShader;
  std::vector<EffectState> states;
  int line = 0;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectPass> passes;
};

struct EffectDescription {
  std::vector<EffectParameter> parameters;
  std::vector<EffectSampler> samplers;
  std::vector<EffectCode> code;
  std::vector<EffectTechnique> techniques;
  const EffectCode* FindCode(std::string_view name) const;
};

// Reads an effect; on failure `error` says "file(line): what".
bool ParseEffect(std::string_view text, std::string_view fileName, EffectDescription& out, std::string& error);

}  // namespace plat::gfx
