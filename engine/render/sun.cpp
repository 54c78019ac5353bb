// The later edition's sun: a 32 x 32 grey picture of a sphere lit from the
// sun's azimuth and elevation, measured against the view direction; and the
// view transform that turns the whole view.
#include "engine/render/sun.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/error_log.h"
#include "engine/render/graph.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace {

// The fixed eye direction the highlight is worked out for.
const VECTOR3 kEye(0.0f, 0.816515f, 0.577325f);
constexpr float kHighlightPower = 20.0f;

float SunDot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Both angles are bytes, so they index the 256-step tables without a range check.
VECTOR3 SphereDirection(uint8_t theta, uint8_t phi) {
  return VECTOR3(SinTable[theta] * CosTable[phi], -SinTable[theta] * SinTable[phi], CosTable[theta]);
}

VECTOR3 SunLightDirection(uint8_t azimuth, uint8_t elevation, uint8_t view) {
  // The cast wraps the difference around the circle. When view equals azimuth the angle is 64, a
  // quarter turn, and the light has no x part.
  return SphereDirection(elevation, uint8_t(view - azimuth + 64));
}

VECTOR3 SunTextureNormal(int column, int row) {
  // Row 0 gives 99 and row 31 gives 99 - 128 = -29, which wraps to 227; column 0 gives 128 and
  // column 31 gives 256, which wraps to 0.
  return SphereDirection(uint8_t(99 - row * 128 / 31), uint8_t(column * 128 / 31 + 128));
}

uint32_t SunTexel(int column, int row, uint8_t azimuth, uint8_t elevation, uint8_t view) {
  const VECTOR3 light = SunLightDirection(azimuth, elevation, view);
  VECTOR3 half = light + kEye;
  half.Normalize();
  const VECTOR3 normal = SunTextureNormal(column, row);
  // The power is a whole number, so pow accepts a negative dot product; a fractional power would
  // give NaN.
  float v = std::pow(SunDot(normal, half), kHighlightPower) + SunDot(normal, light);
  v = std::clamp(v, 0.0f, 2.0f);
  // A v of 2 gives 255 and a v of 1 gives 127, so g fits a byte and the sum below carries nothing
  // between channels.
  const uint32_t g = uint32_t(v * 255.0f * 0.5f);
  return 0xFF000000u + g * 0x10000u + g * 0x100u + g;
}

void GRAPH::BuildSunTexture(COLOR colour, uint8_t azimuth, uint8_t elevation) {
  sunColour_ = colour.GetARGB();
  sunAzimuth_ = azimuth;
  sunElevation_ = elevation;
  if (!sunTexture_) {
    // Create has no fallback for A8R8G8B8, so a texture that exists has the four-byte texels
    // written below.
    sunTexture_ = new TEXTURE(SUN_TEXTURE_SIDE, SUN_TEXTURE_SIDE, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
    if (!sunTexture_->IsCreated()) {
      delete sunTexture_;
      sunTexture_ = nullptr;
    }
  }
  if (!sunTexture_) {
    Error(ERR_CREATE, "sunTexture", 0);
    return;
  }
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(sunTexture_->Lock(pitch, nullptr));
  if (!bits) {
    Error(ERR_LOCK, "sunTexture", 0);
    return;
  }
  for (int r = 0; r < SUN_TEXTURE_SIDE; ++r) {
    auto* line = reinterpret_cast<uint32_t*>(bits + size_t(r) * size_t(pitch));
    // The view direction is baked into the picture, so a turned view shows only after another
    // build.
    for (int c = 0; c < SUN_TEXTURE_SIDE; ++c) line[c] = SunTexel(c, r, azimuth, elevation, viewDirection_);
  }
  sunTexture_->Unlock();
}

void GRAPH::SetViewMatrix(uint8_t direction, float sx, float sy) {
  const float c = CosTable[direction], s = SinTable[direction];
  D3DMATRIX view{};
  // With row vectors this gives x' = sx * (c * x - s * y), y' = sy * (s * x + c * y - z) and z' =
  // z + 128.
  view.m[0][0] = sx * c;
  view.m[0][1] = sy * s;
  view.m[1][0] = -sx * s;
  view.m[1][1] = sy * c;
  view.m[2][1] = -sy;
  view.m[2][2] = 1.0f;
  view.m[3][2] = 128.0f;
  view.m[3][3] = 1.0f;
  SetTransform(D3DTS_VIEW, &view, nullptr);
}

void GRAPH::ReleaseLaterObjects() {
  delete sunTexture_;
  // Null makes the next BuildSunTexture create the texture again.
  sunTexture_ = nullptr;
  if (sphereMesh_) sphereMesh_->ReleaseBuffers();
}
