// VID_LIGHT: the sprite type of lights. A light sprite is drawn as a soft,
// coloured light quad in the light pass of the frame (layer 7). The type
// holds one colour per frame, so a light can flicker or change colour with
// its animation.
//
// The "DATA" chunk of a light ".vid" file is the whole colour table: four
// bytes per frame, each a little-endian ARGB value whose alpha is not used.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"
#include "engine/render/color.h"
#include "engine/world/vid.h"

// Bytes of every light colour table loaded and not yet freed.
extern int64_t LightTableBytes;

// What one light sprite puts on the screen: its place, its half size, its
// colour (alpha 255) and, for a shadow-casting light, the shift of the
// shadow scissor.
struct LIGHT_QUAD {
  VECTOR3 position;
  VECTOR2 halfSize;
  COLOR colour;
  bool castsShadows = false;
  VECTOR2 shadowShift;
};

class VID_LIGHT : public VID {
 public:
  VID_LIGHT() = default;
  ~VID_LIGHT() override;

  VID* Clone() override;
  bool Load(RESOURCE& file) override;
  void ChooseLayer() override { Layer = 7; }
  // The sprite's light quad through the frame's light pass, its shadow
  // casters first for a type with P_Wind.
  void Draw(SPRITE* sprite) override;

  // The light a sprite of this type gives in its current frame, with the
  // sprite's and the type's gamma (and the screen's, unless the type has
  // P_Gamma), weapon scale and offset and the wave of P_Wave. False when
  // nothing is to be drawn: a hidden type, a black colour, or a frame the
  // table does not hold.
  bool GetLightQuad(SPRITE* sprite, GAMMA screenGamma, LIGHT_QUAD& out) const;

  // The table entry of a frame; 0 (black) outside the table.
  uint32_t GetFrameColour(int frame) const;

  const uint32_t* LightColors = nullptr;  // one ARGB value per frame; owned by the ring's last type
  int32_t LightColorBytes = 0;

 private:
  void FreeTable();
};
