#include "engine/render/color.h"

#include <bit>

#include "engine/foundation/int_arith.h"
#include "engine/foundation/stream.h"

namespace {

// The current 16-bit layout: masks of red and green, and how far a colour's
// red and green bytes sit above their fields.
struct Layout16 {
  uint32_t redMask, greenMask;
  int redShift, greenShift;
};
constexpr Layout16 kLayout565{0xF800, 0x07E0, 8, 3};
constexpr Layout16 kLayout555{0x7C00, 0x03E0, 7, 2};
Layout16 g_layout16 = kLayout565;

constexpr uint32_t ChannelMask(int shift) { return 0xFFu << shift; }

}  // namespace

const COLOR COLOR_BLACK(0, 0, 0);
const COLOR COLOR_BLACK_B(0, 0, 0);
const COLOR COLOR_WHITE(255, 255, 255);
const COLOR COLOR_GREY(128, 128, 128);
const COLOR COLOR_BLUE(0, 0, 255);
const COLOR COLOR_LIGHT_BLUE(128, 128, 255);
const COLOR COLOR_GREEN(0, 255, 0);
const COLOR COLOR_LIGHT_GREEN(128, 255, 128);
const COLOR COLOR_RED(255, 0, 0);
const COLOR COLOR_LIGHT_RED(255, 128, 128);
const COLOR COLOR_YELLOW(255, 255, 0);

void SetColorFormat16(int is565) { g_layout16 = is565 ? kLayout565 : kLayout555; }

// ---- COLOR ----------------------------------------------------------------

// The masks take whole bytes, so the bits below a channel's field in the
// pixel (the top bits of the next lower channel) fill the low bits of its byte.
COLOR::COLOR(PIXEL16 p) {
  const Layout16& l = g_layout16;
  uint32_t v = p.Get();
  value_ = 0xFF000000u | ((v << (16 - l.redShift)) & 0xFF0000u) | ((v << (8 - l.greenShift)) & 0xFF00u) |
           ((v << 3) & 0xFFu);
}

COLOR COLOR::Scale(float k) const {
  return COLOR(TruncToInt(float(GetR()) * k), TruncToInt(float(GetG()) * k), TruncToInt(float(GetB()) * k));
}

COLOR COLOR::WithAlpha(int a) {
  value_ = (value_ & 0x00FFFFFFu) | uint32_t(Clamp(a)) << 24;
  return *this;
}

void COLOR::Save(STREAM& s) const { s.WriteUInt32(value_); }

bool COLOR::Load(STREAM& s) {
  uint32_t v;
  if (!s.ReadUInt32(v)) return false;
  value_ = v;
  return true;
}

// ---- GAMMA ----------------------------------------------------------------

GAMMA::GAMMA(int r, int g, int b) {
  SetR(r);
  SetG(g);
  SetB(b);
}

GAMMA::GAMMA(int a, int r, int g, int b) {
  SetA(a);
  SetR(r);
  SetG(g);
  SetB(b);
}

int GAMMA::Get(int shift) const {
  int sub = int((sub_ >> shift) & 0xFF);
  return sub != 0 ? -sub : int((add_ >> shift) & 0xFF);
}

void GAMMA::Set(int shift, int s) {
  s = s < -255 ? -255 : s > 255 ? 255 : s;
  sub_ &= ~ChannelMask(shift);
  add_ &= ~ChannelMask(shift);
  if (s < 0)
    sub_ |= uint32_t(-s) << shift;
  else
    add_ |= uint32_t(s) << shift;
}

COLOR GAMMA::Apply(COLOR colour) const {
  if (IsZero()) return colour;
  uint32_t mul = GetMul().GetARGB();
  auto channel = [&](int shift) {
    int m = int((mul >> shift) & 0xFF);
    int c = int((colour.GetARGB() >> shift) & 0xFF);
    return (m + 1) * c / 256 + int((add_ >> shift) & 0xFF);
  };
  return COLOR(channel(16), channel(8), channel(0));
}

// All eight bytes in one 64-bit packed-byte add: the low seven bits of each
// byte are added without carrying across bytes, the top bits put back with
// an exclusive or, and a byte that carried out of its top bit is set to 255.
GAMMA GAMMA::AddSaturate(GAMMA x, GAMMA y) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  uint64_t a = uint64_t(x.add_) << 32 | x.sub_;
  uint64_t b = uint64_t(y.add_) << 32 | y.sub_;
  uint64_t sum = ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh);
  uint64_t carry = ((a & b) | ((a | b) & ~sum)) & kHigh;
  uint64_t saturated = sum | ((carry >> 7) * 0xFF);
  GAMMA r;
  r.sub_ = uint32_t(saturated);
  r.add_ = uint32_t(saturated >> 32);
  return r;
}

GAMMA GAMMA::Lerp(GAMMA a, GAMMA b, float t) {
  auto mix = [t](int from, int to) { return TruncToInt(float(from) + float(to - from) * t); };
  return GAMMA(mix(a.GetA(), b.GetA()), mix(a.GetR(), b.GetR()), mix(a.GetG(), b.GetG()), mix(a.GetB(), b.GetB()));
}

GAMMA GAMMA::FromPacked(uint32_t packed) {
  GAMMA g;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t p = (packed >> shift) & 0xFF;
    if (p & 0x80)
      g.add_ |= (2 * (127 - (p & 0x7F))) << shift;
    else
      g.sub_ |= (2 * p) << shift;
  }
  return g;
}

uint32_t GAMMA::ToPacked() const {
  uint32_t packed = (sub_ >> 1) & 0x7F7F7F7Fu;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t a = (add_ >> shift) & 0xFF;
    if (a != 0) packed |= (0x80u + ((255 - a) >> 1)) << shift;
  }
  return packed;
}

bool GAMMA::Write(STREAM& s) const { return s.WriteUInt32(sub_) && s.WriteUInt32(add_); }

bool GAMMA::Read(STREAM& s) {
  uint32_t sub, add;
  if (!s.ReadUInt32(sub) || !s.ReadUInt32(add)) return false;
  sub_ = sub;
  add_ = add;
  return true;
}

// ---- COLOR4F and PIXEL16 ---------------------------------------------------

COLOR4F::COLOR4F(uint32_t argb) {
  const float k = std::bit_cast<float>(0x3B808081u);  // the float nearest 1/255
  r = float((argb >> 16) & 0xFF) * k;
  g = float((argb >> 8) & 0xFF) * k;
  b = float(argb & 0xFF) * k;
  a = float(argb >> 24) * k;
}

PIXEL16::PIXEL16(COLOR c) {
  const Layout16& l = g_layout16;
  uint32_t v = c.GetARGB();
  value_ = uint16_t(((v >> (16 - l.redShift)) & l.redMask) | ((v >> (8 - l.greenShift)) & l.greenMask) |
                    ((v >> 3) & 0x1F));
}
