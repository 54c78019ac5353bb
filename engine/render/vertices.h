// The pre-transformed vertex layouts the renderer draws with: x and y in
// screen pixels, then z and rhw, then the fields of the layout, each 32 bits.
#pragma once

#include <cstdint>

#include "platform/gfx/d3d9_types.h"

// Full-screen and overlay quads lie just in front of the far plane.
inline constexpr uint32_t kQuadZBits = 0x3F7FFFFE;  // 0.99999988f
inline constexpr float kQuadZ = 0.99999988f;

// Pre-transformed depth: a unit of map height or screen row is 1/8192.
inline constexpr float kDepthPerUnit = 1.0f / 8192.0f;
// The y compression of the map's ground plane on the screen.
inline constexpr float kScreenYCompression = 0.7070602f;
// Colour writes of red, green and blue (D3DRS_COLORWRITEENABLE 7).
inline constexpr DWORD kColourWriteRGB = 0x7;
inline constexpr DWORD kColourWriteAll = kColourWriteRGB | 0x8;

struct TINT_VERTEX {
  static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;  // 0xC4
  float x, y, z, rhw;
  uint32_t diffuse, specular;
};

struct TEXTURED_TINT_VERTEX {
  static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

struct PLAIN_VERTEX {
  static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;  // 0x44
  float x, y, z, rhw;
  uint32_t diffuse;
};

struct LIGHT_VERTEX {
  static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

// Texture set 0 with two components, set 1 with four.
struct SHADER_LIGHT_VERTEX {
  static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE4(1);  // 0x80204
  float x, y, z, rhw;
  float u, v;
  float s, t, r, q;
};

static_assert(sizeof(TINT_VERTEX) == 24 && TINT_VERTEX::FVF == 0xC4);
static_assert(sizeof(TEXTURED_TINT_VERTEX) == 32 && TEXTURED_TINT_VERTEX::FVF == 0x1C4);
static_assert(sizeof(PLAIN_VERTEX) == 20 && PLAIN_VERTEX::FVF == 0x44);
static_assert(sizeof(LIGHT_VERTEX) == 28 && LIGHT_VERTEX::FVF == 0x144);
static_assert(sizeof(SHADER_LIGHT_VERTEX) == 40 && SHADER_LIGHT_VERTEX::FVF == 0x80204);
