/*
 * Checks the colour arithmetic of COLOR, GAMMA, PIXEL16 and COLOR4F against values worked out by
 * hand. The arithmetic runs through one table of examples, each a small function returning a
 * 32-bit word that a single parameterized test compares with its expected word. The 16-bit pixel
 * layout is a setting shared by the whole process, so the examples that depend on it choose it
 * first and the fixture puts 565 back after each one. Separate tests cover the byte order in a
 * stream, a stream that ends too early, and the loss when a gamma is packed.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/foundation/stream.h"
#include "engine/render/color.h"

namespace {

// Nothing is masked here, so each argument must lie in 0 to 255; a larger one would spill into the
// channel above it.
uint32_t Argb(int a, int r, int g, int b) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The sign picks the word that changes: a negative shift is kept as a magnitude in the subtract
// word, a positive one in the add word. The other channels stay at zero shift.
GAMMA Red(int s) {
  GAMMA g;
  g.SetR(s);
  return g;
}

// Each worked example of the colour arithmetic: a name, what it computes,
// and the value it must give.
struct Example {
  const char* what;
  // Held as a function so that the work runs inside the test body, after the table has been built,
  // and can set the 16-bit format first.
  std::function<uint32_t()> compute;
  // Signed results are compared as unsigned words, so a shift of -255 is written uint32_t(-255).
  uint32_t expected;
};

class ColorExamples : public ::testing::TestWithParam<Example> {
 protected:
  // The 555 examples leave the format at 0; without this reset a later test in the same process
  // would inherit it.
  void TearDown() override { SetColorFormat16(1); }
};

TEST_P(ColorExamples, GivesTheWorkedResult) {
  const Example& e = GetParam();
  // The test's own name holds just an index, so the text is what identifies a failing row.
  EXPECT_EQ(e.compute(), e.expected) << e.what;
}

// Applying a negative shift scales by (256 - shift) / 256 and truncates: red 200 at -128 gives 200
// * 128 / 256 = 100, and 255 at -255 gives 255 / 256 = 0.
const Example kExamples[] = {
    {"COLOR(300, -5, 128) clamps each channel", [] { return COLOR(300, -5, 128).GetARGB(); }, Argb(255, 255, 0, 128)},
    {"COLOR(-1, 0, 0, 0) has alpha 0", [] { return COLOR(-1, 0, 0, 0).GetARGB(); }, 0u},
    {"a COLOR from an int takes its bits", [] { return COLOR(0x12345678u).GetARGB(); }, 0x12345678u},
    {"Scale truncates, clamps and gives alpha 255",
     [] { return COLOR(10, 100, 200, 50).Scale(1.5f).GetARGB(); }, Argb(255, 150, 255, 75)},
    {"WithAlpha clamps and changes the colour itself",
     [] {
       // If the returned copy and the original differ, the result is 0, which cannot equal the
       // expected colour, so one comparison checks both objects.
       COLOR c(1, 2, 3);
       COLOR copy = c.WithAlpha(300);
       return copy.GetARGB() == c.GetARGB() ? c.GetARGB() : 0;
     },
     Argb(255, 1, 2, 3)},
    {"SetR(-300) stores 255 in the red subtract byte", [] { return Red(-300).GetSubWord(); }, 0x00FF0000u},
    {"GetR after SetR(-300)", [] { return uint32_t(Red(-300).GetR()); }, uint32_t(-255)},
    {"-100 then +40 clears the subtract byte (sub word)",
     [] {
       GAMMA g = Red(-100);
       // A channel holds one shift at a time: setting +40 has to wipe the 100 left in the subtract
       // byte, or both would act on the colour.
       g.SetR(40);
       return g.GetSubWord();
     },
     0u},
    {"-100 then +40 stores 40 in the add byte",
     [] {
       GAMMA g = Red(-100);
       g.SetR(40);
       return g.GetAddWord();
     },
     0x00280000u},
    {"Apply red -255 keeps 1/256 of red", [] { return Red(-255).Apply(COLOR(255, 255, 255)).GetARGB(); },
     Argb(255, 0, 255, 255)},
    {"Apply red -128 halves red", [] { return Red(-128).Apply(COLOR(200, 10, 10)).GetARGB(); },
     Argb(255, 100, 10, 10)},
    {"Apply red +255 saturates red", [] { return Red(255).Apply(COLOR(0, 30, 40)).GetARGB(); },
     Argb(255, 255, 30, 40)},
    {"Apply of the zero gamma keeps alpha", [] { return GAMMA().Apply(COLOR(0x40102030u)).GetARGB(); }, 0x40102030u},
    {"Apply of another gamma gives alpha 255", [] { return GAMMA(0, 0, 1).Apply(COLOR(0x40102030u)).GetARGB(); },
     Argb(255, 0x10, 0x20, 0x31)},
    {"GetMul is the complement of the subtract word", [] { return GAMMA(-16, 0, 32).GetMul().GetARGB(); },
     Argb(255, 239, 255, 255)},
    {"GAMMA(mul, add) complements mul",
     [] { return GAMMA(COLOR(0xFF8040FFu), COLOR(0x00000010u)).GetSubWord(); }, 0x007FBF00u},
    {"AddSaturate of add bytes 200 and 100 gives 255",
     [] { return GAMMA::AddSaturate(Red(200), Red(100)).GetAddWord(); }, 0x00FF0000u},
    {"AddSaturate adds subtract and add bytes independently (sub)",
     [] { return GAMMA::AddSaturate(Red(-50), Red(70)).GetSubWord(); }, 0x00320000u},
    {"AddSaturate adds subtract and add bytes independently (add)",
     [] { return GAMMA::AddSaturate(Red(-50), Red(70)).GetAddWord(); }, 0x00460000u},
    {"AddSaturate carries into no other byte",
     [] { return GAMMA::AddSaturate(GAMMA(-255, 255, -128, 1), GAMMA(-1, 1, -128, 254)).GetSubWord(); },
     0xFF00FF00u},
    {"+= saturates", [] {
       // 200 + 200 = 400 stops at 255; plain byte addition would wrap to 144.
       GAMMA g = Red(-200);
       g += Red(-200);
       return g.GetSubWord();
     },
     0x00FF0000u},
    {"red +100 packs to 0xCD", [] { return Red(100).ToPacked() >> 16 & 0xFF; }, 0xCDu},
    {"0xCD unpacks to red +100", [] { return uint32_t(GAMMA::FromPacked(0xCD0000u).GetR()); }, 100u},
    {"red -101 packs to 50", [] { return Red(-101).ToPacked() >> 16 & 0xFF; }, 50u},
    {"50 unpacks to red -100", [] { return uint32_t(GAMMA::FromPacked(50u << 16).GetR()); }, uint32_t(-100)},
    {"each channel unpacks from its own byte",
     [] { return GAMMA::FromPacked(0x8001FF7Fu).GetSubWord(); }, 0x000200FEu},
    {"each channel unpacks from its own byte (add)",
     [] { return GAMMA::FromPacked(0x8001FF7Fu).GetAddWord(); }, 0xFE000000u},
    {"Lerp of -10 and 5 at 0.5 gives -2", [] { return uint32_t(GAMMA::Lerp(Red(-10), Red(5), 0.5f).GetR()); },
     uint32_t(-2)},
    {"Lerp at 1 gives the end", [] { return uint32_t(GAMMA::Lerp(Red(-10), Red(5), 1.0f).GetR()); }, 5u},
    {"565: white becomes 0xFFFF",
     [] {
       SetColorFormat16(1);
       return uint32_t(PIXEL16(COLOR(255, 255, 255)).Get());
     },
     0xFFFFu},
    {"565: 0xFFFF becomes (255, 255, 248)",
     [] {
       // Blue's five bits move up by three, 31 * 8 = 248, with nothing beneath to fill the low
       // bits. Red and green reach 255 because the neighbouring field's bits stay in theirs.
       SetColorFormat16(1);
       return COLOR(PIXEL16(uint16_t(0xFFFF))).GetARGB();
     },
     Argb(255, 255, 255, 248)},
    {"565: 0xF800 becomes (248, 0, 0)",
     [] {
       SetColorFormat16(1);
       return COLOR(PIXEL16(uint16_t(0xF800))).GetARGB();
     },
     Argb(255, 248, 0, 0)},
    {"565: 0x07E0 becomes (7, 252, 0)",
     [] {
       // Red is the top byte of the pixel, so green's three highest bits show up in it: 0x07E0 >>
       // 8 = 7.
       SetColorFormat16(1);
       return COLOR(PIXEL16(uint16_t(0x07E0))).GetARGB();
     },
     Argb(255, 7, 252, 0)},
    {"565: a colour keeps the top bits of each channel",
     [] {
       // 0x12, 0x34 and 0x56 shorten to 2, 13 and 10, which pack to 0x11AA.
       SetColorFormat16(1);
       return uint32_t(PIXEL16(COLOR(0x12, 0x34, 0x56)).Get());
     },
     (0x12u >> 3) << 11 | (0x34u >> 2) << 5 | 0x56u >> 3},
    {"555: white becomes 0x7FFF",
     [] {
       SetColorFormat16(0);
       return uint32_t(PIXEL16(COLOR(255, 255, 255)).Get());
     },
     0x7FFFu},
    {"555: 0x7C00 becomes red",
     [] {
       SetColorFormat16(0);
       return COLOR(PIXEL16(uint16_t(0x7C00))).GetARGB();
     },
     Argb(255, 248, 0, 0)},
    {"555: 0x03E0 becomes green with the low bits of red's field",
     [] {
       // The same effect with green one bit narrower: 0x03E0 >> 7 = 7 for red, and 0x03E0 >> 2 =
       // 248 for green.
       SetColorFormat16(0);
       return COLOR(PIXEL16(uint16_t(0x03E0))).GetARGB();
     },
     Argb(255, 7, 248, 0)},
    {"COLOR4F multiplies by the float of bits 0x3B808081",
     [] { return std::bit_cast<uint32_t>(COLOR4F(0x00000001u).b); }, 0x3B808081u},
};

// Rows are named by position, since GoogleTest does not accept spaces or punctuation in test
// names. Inserting a row therefore renames those after it.
INSTANTIATE_TEST_SUITE_P(Colours, ColorExamples, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) { return "Example" + std::to_string(info.index); });

// Both values share one stream, so they must be read in the order they were written: eight bytes
// of gamma, then four of colour. The mixed signs put data in both gamma words.
TEST(ColorStreams, GammaAndColourRoundTrip) {
  STRING_STREAM s;
  GAMMA g(-255, 17, -3, 200);
  ASSERT_TRUE(g.Write(s));
  COLOR(0x80FF0102u).Save(s);
  // The subtract word first, each little-endian.
  EXPECT_EQ(std::string(s.GetText().c_str()), "00 03 00 FF C8 00 11 00 02 01 FF 80 ");
  GAMMA back;
  COLOR colour;
  ASSERT_TRUE(back.Read(s));
  ASSERT_TRUE(colour.Load(s));
  EXPECT_EQ(back, g);
  EXPECT_EQ(back.GetA(), -255);
  EXPECT_EQ(back.GetB(), 200);
  EXPECT_EQ(colour.GetARGB(), 0x80FF0102u);
}

// The stream holds one word where a gamma needs two, so the read fails halfway and must not keep
// the first word. That failed read also leaves nothing for the colour after it, so the order of
// the two reads matters.
TEST(ColorStreams, AShortStreamKeepsTheValue) {
  STRING_STREAM s;
  s.WriteUInt32(0x11111111u);
  GAMMA g(5, 5, 5);
  EXPECT_FALSE(g.Read(s));
  EXPECT_EQ(g, GAMMA(5, 5, 5));
  COLOR c(1, 2, 3);
  EXPECT_FALSE(c.Load(s));
  EXPECT_EQ(c, COLOR(1, 2, 3));
}

// Packing halves the magnitude, so an odd shift loses one: -101 is stored as 50 and returns as
// -100, while +100 is stored as 255 - 50 = 205 and returns exactly.
TEST(GammaPacking, EveryShiftSurvivesPackingWithinOne) {
  for (int s = -255; s <= 255; ++s) {
    GAMMA g(s, s, -s, s);
    GAMMA back = GAMMA::FromPacked(g.ToPacked());
    EXPECT_LE(std::abs(back.GetR() - s), 1) << s;
    // Green was given -s, so adding s leaves just the rounding error. The opposite sign also shows
    // whether one channel disturbs its neighbours.
    EXPECT_LE(std::abs(back.GetG() + s), 1) << s;
    EXPECT_LE(std::abs(back.GetA() - s), 1) << s;
  }
}

}  // namespace
