// The particle stores of rain and snow. They live for the program's run, as
// fixed arrays drawn in one line-list call each; GRAPH::DrawRain and
// GRAPH::DrawSnow move and draw them.
#pragma once

#include "engine/foundation/vectors.h"
#include "engine/render/vertices.h"

constexpr int kRainDrops = 250;
constexpr int kSnowFlakes = 1000;
constexpr int kFlakeVertices = 6;

struct RAIN_STATE {
  PLAIN_VERTEX drops[kRainDrops * 2] = {};  // head, then tail
  int count = 0;
  DIRECTION windDirection;
  float windSpeed = 99999.0f;  // no wind yet: the first frame tilts
  float drift = 0;
  VECTOR2 lastOrigin;  // the view origin at the previous frame
};

struct SNOW_STATE {
  PLAIN_VERTEX flakes[kSnowFlakes * kFlakeVertices] = {};
  int count = 0;
  DIRECTION windDirection;
  float windSpeed = 99999.0f;
  float drift = 0;
  VECTOR2 lastMapOrigin;  // the map origin's screen place at the previous frame
};

RAIN_STATE& Rain();
SNOW_STATE& Snow();
// Empties both stores, as at the program's start.
void ResetWeather();
