// Writers of sprite-type data: the 704-byte head record of a sprite-type list
// entry, as stored (speeds per second, turn period in milliseconds), and the
// five values that open a ".vid" file's "HEAD" element.
#pragma once

#include <cstdint>

class STREAM;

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

// The five 16-bit values of a "HEAD" element.
bool WriteVidFileHead(STREAM& s, uint16_t format, uint16_t defaultFrameSpeed, int16_t frames, int16_t width,
                      int16_t height);
