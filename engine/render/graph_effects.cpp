// What the renderer does over time rather than per sprite: the sixteen timed
// screen-effect slots, the loading screens, the screenshot, the environment
// flags with the wind and its gusts, the GDI mode around dialogs, the movie
// and wireframe switches, and the records a map keeps of them ("GRPH", the
// older record inside "HEAD", and the running effects).
#include <algorithm>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/render/graph.h"
#include "engine/render/render_view.h"
#include "platform/base/clock.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

namespace {

// Each slot's duration when SetEffect is given -1; slots without a meaning of
// their own are timed like the others.
constexpr uint32_t kDefaultDuration[GRAPH::kEffectSlots] = {1024, 2304, 512,  2304, 1024, 1024, 1024, 1024,
                                                             1024, 1280, 1024, 1024, 1024, 1024, 1024, 1024};
constexpr int kFadeInScreenMs = 700;
constexpr int kOtherScreenMs = 300;
constexpr uint32_t kTextScreenPeriodMs = 32;
constexpr int kFinishedPercent = 98;
constexpr int kCrossFadeTile = 256;
constexpr uint32_t kGustRiseMs = 2048;
constexpr uint32_t kGustEndMs = 4096;
constexpr float kGustSlope = 512.0f;
constexpr float kThousandths = 1000.0f;

uint32_t Grey(uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

VECTOR2 ViewOrigin() { return RenderView().ViewOrigin(); }

}  // namespace

// ---- starting and timing -----------------------------------------------------------

void GRAPH::StopEffect(int slot) { effectStart[slot] = 0; }

void GRAPH::SetEffect(int slot, int value1, int value2, int duration) {
  if (slot < 0 || slot >= kEffectSlots) return;
  // The dips and fades darken the same screen: a new one ends the others.
  if (slot == EFF_DIP || slot == EFF_FADE_OUT || slot == EFF_FADE_IN) {
    StopEffect(EFF_FADE_IN);
    StopEffect(EFF_FADE_OUT);
    StopEffect(EFF_DIP);
  }
  const uint32_t d = duration == -1 ? kDefaultDuration[slot] : uint32_t(duration);
  effectStart[slot] = d != 0 ? uint32_t(GameClock) : 0;
  effectDuration_[slot] = d;
  effectValue1_[slot] = value1;
  effectValue2_[slot] = value2;
  switch (slot) {
    case EFF_STOP:
      for (int i = 0; i < kEffectSlots; ++i) StopEffect(i);
      return;
    case EFF_ALPHAAPPEAR:
      if (screenCopy_) {
        StopEffect(EFF_FADE_IN);
        StopEffect(EFF_FADE_OUT);
        StopEffect(EFF_DIP);
        const HRESULT hr = device_ && backBuffer_ ? device_->GetRenderTargetData(backBuffer_, screenCopy_) : E_FAIL;
        if (FAILED(hr)) Error(ERR_COPY, "for EFF_ALPHAAPPEAR", hr);
      }
      break;
    case EFF_PAN:
      panStart_ = ViewOrigin() + screenSize_ / 2;
      break;
    case EFF_GAMMA:
      gammaAtStart_ = gamma_;
      break;
    case EFF_ZOOM:
      scaleAtStart_ = scale_;
      break;
    default:
      break;
  }
}

int GRAPH::GetEffectProgress(int slot) const {
  if (slot < 1 || slot >= kEffectSlots || effectStart[slot] == 0 || effectDuration_[slot] == 0) return -1;
  return int((uint32_t(GameClock) - effectStart[slot]) * 100 / effectDuration_[slot]);
}

void GRAPH::ShiftEffectTimes(uint32_t from, uint32_t to) {
  for (uint32_t& start : effectStart)
    if (start != 0) start += to - from;
}

// ---- advancing and drawing ---------------------------------------------------------

// The last screen, kept by SetEffect, drawn over the new frame in tiles of
// the effect texture with an alpha that falls as the effect runs.
void GRAPH::DrawCrossFade(uint32_t t, uint32_t d, int drawWorld) {
  SetBlend(D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA);
  SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  if (!drawWorld || !screenCopy_ || !effectTexture_ || !effectTexture_->IsCreated()) return;
  const int a = int(256 * t / d);
  const GAMMA tint(COLOR(a, 255, 255, 255), COLOR(0u));
  const int left = int(viewportMin_.x), top = int(viewportMin_.y);
  const int right = int(viewportMax_.x), bottom = int(viewportMax_.y);
  for (int y = top; y < bottom; y += kCrossFadeTile) {
    for (int x = left; x < right; x += kCrossFadeTile) {
      const int w = std::min(kCrossFadeTile, right - x), h = std::min(kCrossFadeTile, bottom - y);
      const RECT source{x, y, x + w, y + h};
      const POINT corner{0, 0};
      // A tile that cannot be copied is left out.
      if (FAILED(effectTexture_->CopyFromSurface(screenCopy_, &source, &corner))) continue;
      const RECT inTexture{0, 0, w, h};
      effectTexture_->Draw(&source, &inTexture, &tint);
    }
  }
}

void GRAPH::DrawEffects(int drawWorld) {
  const uint32_t now = uint32_t(GameClock);
  for (int slot = 0; slot < kEffectSlots; ++slot) {
    if (effectStart[slot] == 0 || now - effectStart[slot] < effectDuration_[slot]) continue;
    // The moving effects end exactly at their target.
    if (slot == EFF_PAN) RenderView().LookAt(VECTOR2(float(effectValue1_[slot]), float(effectValue2_[slot])), false);
    if (slot == EFF_GAMMA) gamma_ = GAMMA::FromPacked(uint32_t(effectValue1_[slot]));
    if (slot == EFF_ZOOM) {
      SetScale(VECTOR3(float(effectValue1_[slot]), float(effectValue2_[slot]), float(effectValue2_[slot])) / 100);
      if (groundCache_) groundCache_->RestoreDeviceObjects();
    }
    StopEffect(slot);
  }
  auto running = [this](int slot) { return effectStart[slot] != 0; };
  auto elapsed = [this, now](int slot) { return now - effectStart[slot]; };
  const VECTOR2 screenMin(0, 0);

  if (running(EFF_ALPHAAPPEAR)) DrawCrossFade(elapsed(EFF_ALPHAAPPEAR), effectDuration_[EFF_ALPHAAPPEAR], drawWorld);
  if (running(EFF_PAN)) {
    const VECTOR2 target{float(effectValue1_[EFF_PAN]), float(effectValue2_[EFF_PAN])};
    const float k = float(elapsed(EFF_PAN)) / float(effectDuration_[EFF_PAN]);
    RenderView().LookAt(panStart_ + (target - panStart_) * k, false);
  }
  if (drawWorld && running(EFF_FLASH)) {
    const uint32_t t = elapsed(EFF_FLASH), d = effectDuration_[EFF_FLASH];
    const uint32_t level = t < d / 9 ? 256 * 9 * t / d : 256 * (d - t) / (d - d / 9);
    const uint32_t rgb = uint32_t(effectValue1_[EFF_FLASH]);
    const uint32_t r = ((rgb >> 16) & 0xFF) * level / 256, g = ((rgb >> 8) & 0xFF) * level / 256;
    const uint32_t b = (rgb & 0xFF) * level / 256;
    const uint32_t colour = 0xFF000000u | r << 16 | g << 8 | b;
    for (int i = 0; i < 3; ++i) BrightenRect(screenMin, screenSize_, colour);
  }
  if (drawWorld && running(EFF_DIP)) {
    const uint32_t t = elapsed(EFF_DIP), d = effectDuration_[EFF_DIP];
    const uint32_t level = t < 4 * d / 9 ? 255 * 9 * t / (4 * d) : t <= 5 * d / 9 ? 255 : 255 * 9 * (d - t) / (4 * d);
    DarkenRect(screenMin, screenSize_, Grey(level));
  }
  if (drawWorld && running(EFF_FADE_OUT)) {
    const uint32_t t = elapsed(EFF_FADE_OUT), d = effectDuration_[EFF_FADE_OUT];
    DarkenRect(screenMin, screenSize_, Grey(t < 4 * d / 5 ? 255 * 5 * t / (4 * d) : 255));
  }
  if (drawWorld && running(EFF_FADE_IN)) {
    const uint32_t t = elapsed(EFF_FADE_IN), d = effectDuration_[EFF_FADE_IN];
    DarkenRect(screenMin, screenSize_, Grey(255 * (d - t) / d));
  }
  if (running(EFF_GAMMA)) {
    const float k = float(elapsed(EFF_GAMMA)) / float(effectDuration_[EFF_GAMMA]);
    gamma_ = GAMMA::Lerp(gammaAtStart_, GAMMA::FromPacked(uint32_t(effectValue1_[EFF_GAMMA])), k);
  }
  if (running(EFF_ZOOM)) {
    const VECTOR3 target =
        VECTOR3(float(effectValue1_[EFF_ZOOM]), float(effectValue2_[EFF_ZOOM]), float(effectValue2_[EFF_ZOOM])) / 100;
    const float k = float(elapsed(EFF_ZOOM)) / float(effectDuration_[EFF_ZOOM]);
    SetScale(scaleAtStart_ + (target - scaleAtStart_) * k);
    if (groundCache_) groundCache_->RestoreDeviceObjects();
  }
}

// ---- loading screens ---------------------------------------------------------------

int GRAPH::ShowTextScreen(const STRING& text, VID* picture, DIRECTION dir, int effect) {
  const int32_t gameClock = GameClock;
  GameClock = int32_t(plat::TimeGetTime());
  if (effect != 0) {
    textScreenEffect_ = effect;
    SetEffect(effect, 0, 0, effect == EFF_FADE_IN ? kFadeInScreenMs : kOtherScreenMs);
  }
  RENDER_VIEW& view = RenderView();
  const uint32_t period = picture ? view.PictureFramePeriod(picture) : kTextScreenPeriodMs;
  const uint32_t now = uint32_t(GameClock);
  int result = 0;
  if (now - textScreenLast_ > period) {
    if ((picture || !text.IsEmpty()) && PreTact() == PRETACT_OK) {
      // The picture takes the whole screen for this frame only: in a window
      // the map's viewport lies below the menu bar (and the editor's
      // toolbar), and keeps its place when the loading is over.
      const VECTOR2 savedMin = viewportMin_, savedMax = viewportMax_;
      Clear(COLOR_BLACK);
      if (picture) {
        SetViewPort(VECTOR2(0, 0), screenSize_);
        const VECTOR2 centre = screenSize_ / 2;
        view.DrawPicture(picture, view.ScreenToMapSimple(centre), dir, textScreenFrame_);
      }
      if (!text.IsEmpty()) view.DrawScreenText(text, int(screenSize_.x) / 2 + 10, int(screenSize_.y) / 2 + 100);
      DrawEffects(1);
      TextOut(200, viewportMin_.y + 5, loadText_.c_str(), COLOR_GREEN);
      PostTact(1);
      if (picture) SetViewPort(savedMin, savedMax);
    }
    textScreenLast_ = now;
    result = 1;
  }
  if (textScreenEffect_ != 0) {
    result = 2;
    const int progress = GetEffectProgress(textScreenEffect_);
    if (progress > kFinishedPercent || progress < 0) textScreenEffect_ = 0;
  }
  GameClock = gameClock;
  return result;
}

void GRAPH::ShowLoadText(const STRING& text) {
  loadText_ = text;
  if (PreTact() != PRETACT_OK) return;
  FillRect(viewportMin_ + VECTOR2(200, 5), viewportMin_ + VECTOR2(800, 30), COLOR_BLACK);
  DrawStringAt(viewportMin_ + VECTOR2(200, 5), text, COLOR_GREEN);
  PostTact(1);
}

HRESULT SaveScreenShot(const STRING& fileName, int left, int top, int right, int bottom) {
  IDirect3DSurface9* back = GlobalGraph ? GlobalGraph->GetBackBuffer() : nullptr;
  const RECT rect{left, top, right, bottom};
  const HRESULT hr = back ? D3DXSaveSurfaceToFileA(fileName.c_str(), D3DXIFF_BMP, back, nullptr, &rect) : E_FAIL;
  if (ErrorLog) ErrorLog->Log("SaveScreenShot(%s) = %i", fileName.c_str(), int(hr));
  return hr;
}

// ---- environment and wind ----------------------------------------------------------

void GRAPH::SetEnvironment(int value) {
  const uint32_t bits = uint32_t(value);
  if (value < 0) {
    environment_ &= ~bits;
    return;
  }
  if (value == int(ENV_SHADOWS) || value == int(ENV_SHADOWS_ALT)) environment_ &= ~(ENV_SHADOWS | ENV_SHADOWS_ALT);
  if (bits & ENV_RAIN_MASK) environment_ &= ~ENV_RAIN_MASK;
  if (bits & ENV_SNOW_MASK) environment_ &= ~ENV_SNOW_MASK;
  environment_ |= bits;
}

void GRAPH::SetWind(int speedThousandths, DIRECTION dir) {
  windSpeed_ = float(speedThousandths) / kThousandths;
  windDirection_ = dir;
  wind_ = windDirection_.GetVector() * windSpeed_;
}

// A gust lifts the wind to five times its speed over 2048 ms and lets it
// fall back over as long again.
void GRAPH::UpdateWindGust() {
  if (RenderView().IsTimePaused()) return;
  const uint32_t now = uint32_t(GameClock);
  if (environment_ & ENV_GUST) {
    if (gustBase_ < 0) gustBase_ = windSpeed_;
    const uint32_t t = now - gustStart_;
    if (t <= kGustRiseMs) {
      windSpeed_ = gustBase_ + float(t) * gustBase_ / kGustSlope;
    } else if (t <= kGustEndMs) {
      windSpeed_ = gustBase_ + float(kGustEndMs - t) * gustBase_ / kGustSlope;
    } else {
      environment_ &= ~ENV_GUST;
      windSpeed_ = gustBase_;
      gustBase_ = -1;
    }
  } else {
    gustStart_ = now;
    if (gustBase_ >= 0) {
      windSpeed_ = gustBase_;
      gustBase_ = -1;
    }
  }
  wind_ = windDirection_.GetVector() * windSpeed_;
}

// ---- GDI mode, movie, wireframe ----------------------------------------------------

void GRAPH::EnterGDI() {
  status_ |= STATUS_GDI;
  plat::DrawMenuBar(window_);
  plat::RedrawWindow(window_, nullptr, nullptr, RDW_FRAME);
  movie_.Pause();
}

void GRAPH::LeaveGDI() {
  status_ &= ~STATUS_GDI;
  movie_.Run();
}

void GRAPH::PlayMovie(const STRING& fileName) { movie_.Play(*this, fileName); }

void GRAPH::SetWireframe(int on) {
  if (on) {
    status_ |= STATUS_WIREFRAME;
    SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    return;
  }
  status_ &= ~STATUS_WIREFRAME;
  SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  if (device_) {
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  }
}

// ---- records -----------------------------------------------------------------------

// "GRPH": flags, screen gamma (subtract and add words), wind direction as
// 4 bytes, wind speed as a float; the later edition goes on with the sun's
// colour, azimuth and elevation (4 bytes each) and six reserved zero words.
bool GRAPH::Save(STREAM& s) const {
  bool ok = s.WriteUInt32(environment_) && gamma_.Write(s) && s.WriteUInt32(uint32_t(windDirection_.GetValue())) &&
            s.WriteFloat(windSpeed_);
  if (!ok || !IsLaterEdition()) return ok;
  ok = s.WriteUInt32(sunColour_) && s.WriteUInt32(sunAzimuth_) && s.WriteUInt32(sunElevation_);
  for (int i = 0; ok && i < (kGraphRecordBytes - kFirstGraphRecordBytes - 12) / 4; ++i) ok = s.WriteUInt32(0);
  return ok;
}

bool GRAPH::Load(STREAM& s) {
  uint32_t flags = 0, direction = 0;
  GAMMA gamma;
  float speed = 0;
  if (!s.ReadUInt32(flags) || !gamma.Read(s) || !s.ReadUInt32(direction) || !s.ReadFloat(speed)) {
    Error(ERR_LOAD, "GRPH", 0);
    return false;
  }
  environment_ = flags;
  gamma_ = gamma;
  windDirection_ = DIRECTION(int(direction & 0xFF));
  windSpeed_ = speed;
  wind_ = windDirection_.GetVector() * windSpeed_;
  // The sun follows only in a record that goes on past the wind: a first
  // edition's map keeps the defaults, and so does a record cut inside the sun.
  uint8_t sun[12];
  const int64_t left = s.Remaining();
  if (left == 0) return true;
  const int missing = left > 0 && left < int64_t(sizeof sun) ? int(sizeof sun - left) : s.Read(sun, sizeof sun);
  if (missing == int(sizeof sun)) return true;
  if (missing != 0) {
    Error(ERR_LOAD, "GRPH sun", int(sizeof sun) - missing);
    return true;
  }
  sunColour_ = uint32_t(sun[0]) | uint32_t(sun[1]) << 8 | uint32_t(sun[2]) << 16 | uint32_t(sun[3]) << 24;
  sunAzimuth_ = sun[4];
  sunElevation_ = sun[8];
  return true;
}

// Flags, packed gamma, the direction byte and the speed in thousandths.
bool GRAPH::LoadOldState(STREAM& s) {
  uint32_t flags = 0, packed = 0;
  uint8_t direction = 0;
  int16_t thousandths = 0;
  if (!s.ReadUInt32(flags) || !s.ReadUInt32(packed) || !s.ReadUInt8(direction) || !s.ReadInt16(thousandths)) {
    Error(ERR_LOAD, "old graph state", 0);
    return false;
  }
  environment_ = flags;
  gamma_ = GAMMA::FromPacked(packed);
  SetWind(thousandths, DIRECTION(direction));
  return true;
}

// Pan start, gamma at start, then per slot value 1, value 2, start and
// duration.
bool GRAPH::SaveEffects(STREAM& s) const {
  panStart_.Save(s);
  bool ok = gammaAtStart_.Write(s);
  for (int i = 0; ok && i < kEffectSlots; ++i)
    ok = s.WriteInt32(effectValue1_[i]) && s.WriteInt32(effectValue2_[i]) && s.WriteUInt32(effectStart[i]) &&
         s.WriteUInt32(effectDuration_[i]);
  return ok;
}

bool GRAPH::LoadEffects(STREAM& s) {
  VECTOR2 pan;
  GAMMA gamma;
  int32_t v1[kEffectSlots], v2[kEffectSlots];
  uint32_t start[kEffectSlots], duration[kEffectSlots];
  bool ok = pan.Load(s) && gamma.Read(s);
  for (int i = 0; ok && i < kEffectSlots; ++i)
    ok = s.ReadInt32(v1[i]) && s.ReadInt32(v2[i]) && s.ReadUInt32(start[i]) && s.ReadUInt32(duration[i]);
  if (!ok) {
    Error(ERR_LOAD, "effect state", 0);
    return false;
  }
  panStart_ = pan;
  gammaAtStart_ = gamma;
  for (int i = 0; i < kEffectSlots; ++i) {
    effectValue1_[i] = v1[i];
    effectValue2_[i] = v2[i];
    // A running slot without a duration would divide by zero.
    effectStart[i] = duration[i] != 0 ? start[i] : 0;
    effectDuration_[i] = duration[i];
  }
  return true;
}
