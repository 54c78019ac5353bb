// Rain and snow: screen-space particles that fall with the game clock, lean
// with the wind and stay put on the screen while the view scrolls. Only the
// full states of their groups (rain 0xC00, snow 0xC000) move and draw; the
// group's other two states draw nothing.
#include "engine/render/weather.h"

#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/render/graph.h"
#include "engine/render/render_view.h"

namespace {

constexpr float kDepthUnit = 1.0f / 8192.0f;
constexpr float kMinZ = 1.0f / 64.0f;
constexpr float kDriftScale = 1000.0f;
constexpr float kRainDriftDivisor = 200.0f;
constexpr float kRainFall = 200.0f;
constexpr float kSnowFall = 150.0f;
constexpr int kTopRespawns = 50;  // respawns of one frame that start at the top
// Both are ARGB. The tail's alpha 0x30 is below the head's 0x70, so the line fades out upwards.
constexpr uint32_t kDropHead = 0x70E0E0FF;
constexpr uint32_t kDropTail = 0x308080FF;
constexpr uint32_t kFlakeColour = 0x80FFFFFF;

RAIN_STATE g_rain;
SNOW_STATE g_snow;

// x moved back into 0 to the screen's width after a step that left it.
float Wrap(float at, float step, float size) {
  if (at + step < 0) return step + size;
  if (at + step > size) return step - size;
  return step;
}

bool IsPaused() { return RenderView().IsTimePaused(); }

VECTOR2 ViewOrigin() { return RenderView().ViewOrigin(); }

// The unsigned difference stays right when the clock passes its 32-bit end: from 0xFFFFFFF0 to
// 0x10 gives 32.
float ElapsedGameTime() { return float(uint32_t(GameClock) - uint32_t(PreviousGameClock)); }

}  // namespace

RAIN_STATE& Rain() { return g_rain; }
SNOW_STATE& Snow() { return g_snow; }

// Fresh states have diffuse 0 in every vertex, so each particle is placed anew at its next draw,
// and the wind speed 99999 makes that draw work out the drift.
void ResetWeather() {
  g_rain = RAIN_STATE();
  g_snow = SNOW_STATE();
}

// One line list over the scene, blended, behind nothing nearer.
void GRAPH::DrawParticles(const PLAIN_VERTEX* vertices, int count) {
  if (!device_) return;
  SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
  SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device_->SetTexture(0, nullptr);
  SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  DrawPrimitiveUP(D3DPT_LINELIST, PLAIN_VERTEX::FVF, vertices, sizeof vertices[0], count);
}

void GRAPH::DrawRain() {
  if (IsPaused()) return;
  RAIN_STATE& r = g_rain;
  const uint32_t group = environment_ & ENV_RAIN_MASK;
  // Only the count is cleared. The drops keep their places, and rain that starts again carries on
  // from them.
  if (group == 0) r.count = 0;
  if (group != ENV_RAIN_MASK) return;
  r.count = kRainDrops;

  if (windDirection_ != r.windDirection || windSpeed_ != r.windSpeed) {
    const float drift = windDirection_.Sin() * windSpeed_ * kDriftScale;
    for (int i = 0; i < kRainDrops; ++i) {
      PLAIN_VERTEX& head = r.drops[2 * i];
      PLAIN_VERTEX& tail = r.drops[2 * i + 1];
      // tail.y - head.y is minus the drop's length, so this gives the tilt a new drop would get.
      // With length 40 and drift going from 0 to 50, the tail moves 10 pixels left. Unplaced drops
      // are all zero and stay so.
      tail.x += (tail.y - head.y) * (drift - r.drift) / kRainDriftDivisor;
    }
    r.drift = drift;
    r.windDirection = windDirection_;
    r.windSpeed = windSpeed_;
  }

  const VECTOR2 origin = ViewOrigin();
  const float elapsed = ElapsedGameTime();
  int respawns = 0;
  for (int i = 0; i < kRainDrops; ++i) {
    PLAIN_VERTEX& head = r.drops[2 * i];
    PLAIN_VERTEX& tail = r.drops[2 * i + 1];
    // Diffuse 0 marks a drop that was never placed.
    if (head.diffuse == 0 || head.y >= viewportMax_.y || head.z < kMinZ) {
      ++respawns;
      const float length = float(15 + Random(50));
      const float x = RandomFloat(viewportMax_.x + 100) - 50;
      // The counter is raised before this test, so 49 respawns of a frame start in the top 40
      // pixels. When all 250 drops are placed at once, the other 201 spread over the whole height.
      const float y = respawns < kTopRespawns ? RandomFloat(40) : RandomFloat(viewportMax_.y);
      // The start depth sets the drop's life: z loses one depth unit per pixel fallen, so a drop
      // of length 40 reaches kMinZ after 500 pixels, unless it leaves the bottom first.
      const float z = (length + 10) * 10 * kDepthUnit + kMinZ;
      head = PLAIN_VERTEX{x, y, z, 1, kDropHead};
      tail = PLAIN_VERTEX{x - length * r.drift / kRainDriftDivisor, y - length, z + length * kDepthUnit, 1, kDropTail};
      continue;
    }
    // The z difference of the two ends holds the drop's length, so longer drops fall faster.
    // Length 40 and 16 clock units give about 15.6 pixels.
    const float step = elapsed * (tail.z - head.z) * kRainFall;
    float dx = step * r.drift / kRainDriftDivisor - (origin.x - r.lastOrigin.x);
    dx = Wrap(head.x, dx, screenSize_.x);
    // Both ends take the same step, which keeps the length, the tilt and the z difference that
    // sets the speed.
    for (PLAIN_VERTEX* v : {&head, &tail}) {
      v->x += dx;
      v->y += step;
      v->z -= step * kDepthUnit;
    }
  }
  r.lastOrigin = origin;

  DrawParticles(r.drops, kRainDrops * 2);
}

void GRAPH::DrawSnow() {
  if (IsPaused()) return;
  SNOW_STATE& s = g_snow;
  const uint32_t group = environment_ & ENV_SNOW_MASK;
  if (group == 0) s.count = 0;
  if (group != ENV_SNOW_MASK) return;
  s.count = kSnowFlakes;

  if (windDirection_ != s.windDirection || windSpeed_ != s.windSpeed) {
    s.drift = windDirection_.Sin() * windSpeed_ * kDriftScale;
    s.windDirection = windDirection_;
    s.windSpeed = windSpeed_;
  }

  // The map origin's screen place moves against the view origin.
  const VECTOR2 mapOrigin = VECTOR2() - ViewOrigin();
  const VECTOR2 moved = mapOrigin - s.lastMapOrigin;
  const float elapsed = ElapsedGameTime();
  for (int i = 0; i < kSnowFlakes; ++i) {
    PLAIN_VERTEX* v = &s.flakes[i * kFlakeVertices];
    if (v[0].diffuse == 0 || v[0].z < kMinZ) {
      const float size = float(2 + Random(2));
      const float x = RandomFloat(viewportMax_.x + 100) - 50;
      const float y = RandomFloat(viewportMax_.y);
      // A flake lives for one screen height of falling, since its y wraps and only z ends it.
      const float z = screenSize_.y * kDepthUnit + kMinZ;
      const float half = size / 2;
      // Three lines cross at the centre: one level, two steep. Only v[1] lies at another depth,
      // and that difference stores the size.
      v[0] = PLAIN_VERTEX{x - size, y, z, 1, kFlakeColour};
      v[1] = PLAIN_VERTEX{x + size, y, z + size * kDepthUnit, 1, kFlakeColour};
      v[2] = PLAIN_VERTEX{x - half, y - size, z, 1, kFlakeColour};
      v[3] = PLAIN_VERTEX{x + half, y + size, z, 1, kFlakeColour};
      v[4] = PLAIN_VERTEX{x - half, y + size, z, 1, kFlakeColour};
      v[5] = PLAIN_VERTEX{x + half, y - size, z, 1, kFlakeColour};
      continue;
    }
    // The stored size less one sets the speed, so a flake of size 3 falls twice as fast as one of
    // size 2.
    const float step = elapsed * ((v[1].z - v[0].z) - kDepthUnit) * kSnowFall;
    // The random term shakes the flake sideways by up to about a pixel a frame.
    float dx = (step * s.drift + 50 - float(Random(100))) / 50 - moved.x;
    float dy = step - moved.y;
    // Wrapping is decided by v[0] alone and applied to all six vertices, so a flake is never torn
    // across the screen's edge.
    dx = Wrap(v[0].x, dx, screenSize_.x);
    dy = Wrap(v[0].y, dy, screenSize_.y);
    for (int k = 0; k < kFlakeVertices; ++k) {
      v[k].x += dx;
      v[k].y += dy;
      v[k].z -= step * kDepthUnit;
    }
  }
  s.lastMapOrigin = mapOrigin;

  // A flake now and then turns over: its offsets from the centre swap x and y.
  for (int i = 0; i < kSnowFlakes; ++i) {
    if (Random(4) != 0) continue;
    PLAIN_VERTEX* v = &s.flakes[i * kFlakeVertices];
    const float cx = (v[0].x + v[1].x) / 2, cy = (v[0].y + v[1].y) / 2;
    // z is left alone, because v[1].z - v[0].z must go on giving the fall speed.
    for (int k = 0; k < kFlakeVertices; ++k) {
      const float ox = v[k].x - cx, oy = v[k].y - cy;
      v[k].x = cx + oy;
      v[k].y = cy + ox;
    }
  }

  DrawParticles(s.flakes, kSnowFlakes * kFlakeVertices);
}
