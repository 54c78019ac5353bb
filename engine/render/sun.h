// The later edition's sun light and view rotation helpers.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"

// The unit vector of two angles on the 256-step sine table: (sin t cos p,
// -sin t sin p, cos t).
VECTOR3 SphereDirection(uint8_t theta, uint8_t phi);

// The light's direction for the sun's azimuth and elevation seen from the
// view direction: SphereDirection(elevation, view - azimuth + 64).
VECTOR3 SunLightDirection(uint8_t azimuth, uint8_t elevation, uint8_t view);
// The sphere's normal under texel (column, row) of the sun texture.
VECTOR3 SunTextureNormal(int column, int row);

// One texel of the sun texture: the grey of the lit sphere at (column, row)
// of 32 x 32, for the sun's azimuth and elevation seen from the view
// direction; 0xFF000000 + g * 0x10101.
uint32_t SunTexel(int column, int row, uint8_t azimuth, uint8_t elevation, uint8_t view);

// The side of the sun texture.
constexpr int SUN_TEXTURE_SIDE = 32;
