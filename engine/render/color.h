// The engine's colour values: COLOR (one 32-bit ARGB colour in the device's
// D3DCOLOR layout), GAMMA (the signed per-channel colour shift that sprites,
// sprite types, players and the screen carry), COLOR4F (a colour as four
// floats for the effect) and PIXEL16 (a pixel in the current 16-bit layout).
// Everything is plain value arithmetic; the only state is the 16-bit layout.
#pragma once

#include <cstdint>

class STREAM;
class PIXEL16;

// Alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
class COLOR {
 public:
  COLOR() = default;
  // Takes the bits of the value as they are.
  constexpr explicit COLOR(uint32_t argb) : value_(argb) {}
  // Alpha 255; each channel clamped to 0..255.
  constexpr COLOR(int r, int g, int b) : COLOR(255, r, g, b) {}
  constexpr COLOR(int a, int r, int g, int b)
      : value_(uint32_t(Clamp(a)) << 24 | uint32_t(Clamp(r)) << 16 | uint32_t(Clamp(g)) << 8 | uint32_t(Clamp(b))) {}
  // The pixel expanded in the current 16-bit layout, alpha 255.
  explicit COLOR(PIXEL16 p);

  constexpr uint32_t GetARGB() const { return value_; }
  constexpr int GetA() const { return int(value_ >> 24); }
  constexpr int GetR() const { return int((value_ >> 16) & 0xFF); }
  constexpr int GetG() const { return int((value_ >> 8) & 0xFF); }
  constexpr int GetB() const { return int(value_ & 0xFF); }

  // Red, green and blue times k, truncated and clamped; alpha 255.
  COLOR Scale(float k) const;
  // Sets this colour's alpha (clamped) and returns a copy of the result.
  COLOR WithAlpha(int a);

  // The 4 bytes, little-endian. Load returns false (and keeps the colour)
  // when the stream runs short.
  void Save(STREAM& s) const;
  bool Load(STREAM& s);

  constexpr bool operator==(const COLOR&) const = default;

  static constexpr int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

 private:
  uint32_t value_ = 0;
};

// Two words with one byte per channel in the ARGB layout: how much each
// channel is darkened and how much is added to it. A channel's signed shift s
// (-255..255) is -s in the subtract word when negative, s in the add word
// when positive; the setters keep at most one of the two bytes non-zero.
class GAMMA {
 public:
  constexpr GAMMA() = default;
  GAMMA(int r, int g, int b);
  GAMMA(int a, int r, int g, int b);
  // Subtract word = the complement of mul, add word = add.
  constexpr GAMMA(COLOR mul, COLOR add) : sub_(~mul.GetARGB()), add_(add.GetARGB()) {}

  int GetA() const { return Get(24); }
  int GetR() const { return Get(16); }
  int GetG() const { return Get(8); }
  int GetB() const { return Get(0); }
  void SetA(int s) { Set(24, s); }
  void SetR(int s) { Set(16, s); }
  void SetG(int s) { Set(8, s); }
  void SetB(int s) { Set(0, s); }

  // The modulate colour (255 - subtract byte per channel) and the add colour:
  // the device draws a texture times the first plus the second.
  constexpr COLOR GetMul() const { return COLOR(~sub_); }
  constexpr COLOR GetAdd() const { return COLOR(add_); }
  constexpr uint32_t GetSubWord() const { return sub_; }
  constexpr uint32_t GetAddWord() const { return add_; }

  constexpr bool IsZero() const { return sub_ == 0 && add_ == 0; }
  constexpr bool operator==(const GAMMA&) const = default;

  // The shift applied on the processor: per channel ((m + 1) * c) / 256 + add.
  COLOR Apply(COLOR colour) const;

  // Byte-wise sum of all eight bytes, each limited to 255.
  static GAMMA AddSaturate(GAMMA x, GAMMA y);
  GAMMA& operator+=(GAMMA other) { return *this = AddSaturate(*this, other); }
  // Shifts a + (b - a) * t, truncated towards zero.
  static GAMMA Lerp(GAMMA a, GAMMA b, float t);

  // The packed form of scripts, action stacks and older maps: a byte per
  // channel, bit 7 clear for a subtraction of twice the byte, set for an
  // addition of 2 * (127 - low 7 bits).
  static GAMMA FromPacked(uint32_t packed);
  uint32_t ToPacked() const;

  // 8 bytes: the subtract word, then the add word. Read returns false (and
  // keeps the gamma) when the stream runs short.
  bool Write(STREAM& s) const;
  bool Read(STREAM& s);

 private:
  int Get(int shift) const;
  void Set(int shift, int s);

  uint32_t sub_ = 0;
  uint32_t add_ = 0;
};

// A colour as floats 0..1 in the order red, green, blue, alpha.
struct COLOR4F {
  float r = 0, g = 0, b = 0, a = 0;
  COLOR4F() = default;
  COLOR4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Each byte times the float nearest 1/255.
  explicit COLOR4F(uint32_t argb);
  static COLOR4F Scale(float k, const COLOR4F& c) { return COLOR4F(c.r * k, c.g * k, c.b * k, c.a * k); }
};

// A 16-bit pixel in the current layout: 5-6-5 or 5-5-5, blue in bits 0-4.
class PIXEL16 {
 public:
  PIXEL16() = default;
  explicit PIXEL16(uint16_t bits) : value_(bits) {}
  explicit PIXEL16(COLOR c);
  uint16_t Get() const { return value_; }

 private:
  uint16_t value_ = 0;
};

// Selects the 16-bit layout: 5-6-5 when is565 is non-zero, else 5-5-5. The
// renderer sets it from its effect texture's format.
void SetColorFormat16(int is565);

extern const COLOR COLOR_BLACK;
extern const COLOR COLOR_BLACK_B;
extern const COLOR COLOR_WHITE;
extern const COLOR COLOR_GREY;
extern const COLOR COLOR_BLUE;
extern const COLOR COLOR_LIGHT_BLUE;
extern const COLOR COLOR_GREEN;
extern const COLOR COLOR_LIGHT_GREEN;
extern const COLOR COLOR_RED;
extern const COLOR COLOR_LIGHT_RED;
extern const COLOR COLOR_YELLOW;
