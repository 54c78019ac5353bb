// Font types: the font made from the head, the measuring of tagged texts
// and their drawing run by run.
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/edition.h"
#include "tests/fonts/font_fixture.h"

namespace {

using fonttest::FontTest;

// Checks font types on the offscreen renderer that the fixture opens before each test: how a font
// is made from its head, how CalcText measures tagged text and how DrawText puts it on screen.
// CalcText fills a width, a height, a line count and a list of line offsets, and DrawText takes
// that list. Expected widths come from measuring the same characters with the device font through
// Width. Drawing tests put DrawText between Begin and End and read the back buffer before End,
// telling runs of text apart by colour.
TEST_F(FontTest, FontIsMadeFromTheHeadAndMeasuresX) {
  VID_FONT* f = AddFont(3, "Courier", 8, 10, P_Blur | P_RandZSpeed | P_Crush);
  ASSERT_NE(f->GetFont(), nullptr);
  EXPECT_EQ(f->Format, VID_FONT::FORMAT_FONT);
  EXPECT_TRUE(f->IsFont());
  EXPECT_EQ(f->noCadr, 256);
  EXPECT_EQ(f->DefaultFrameSpeed, 71);
  EXPECT_EQ(f->FileName, STRING("Courier"));
  EXPECT_EQ(f->FrameSize, VECTOR2(8, 10));
  // The frame width is the measured width of an X, while FrameSize above keeps the 8 by 10 points
  // of the head.
  EXPECT_EQ(f->FrameWidth, Width(f, "X"));
  EXPECT_GT(f->FrameHeight, 0);
  EXPECT_TRUE(f->IsBoldFont());
  EXPECT_TRUE(f->IsItalicFont());
  EXPECT_TRUE(f->IsTextAligned());
  LOGFONTA lf;
  ASSERT_EQ(f->GetFont()->GetLogFont(&lf), D3D_OK);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
  EXPECT_EQ(lf.lfPitchAndFamily, FIXED_PITCH);
  f->ChooseLayer();
  EXPECT_EQ(f->Layer, 9);
}

TEST_F(FontTest, LongFaceNamesAreCut) {
  // The name has 7 + 40 = 47 characters. A LOGFONTA face name holds 32 bytes with its terminating
  // zero, so 31 characters survive: "Courier" and 24 of the x's.
  const std::string face = "Courier" + std::string(40, 'x');
  VID_FONT* f = AddFont(3, face.c_str());
  ASSERT_NE(f->GetFont(), nullptr) << "the cut name still finds a fallback face";
  LOGFONTA lf;
  f->GetFont()->GetLogFont(&lf);
  EXPECT_EQ(std::string(lf.lfFaceName), face.substr(0, 31));
}

TEST_F(FontTest, WithoutADeviceTheFontIsReportedAndKeepsThePointSize) {
  // Must come before AddFont, which makes the font at once and would otherwise find the renderer
  // that SetUp opened.
  GlobalGraph = nullptr;
  VID_FONT* f = AddFont(3, "Courier", 8, 10);
  EXPECT_EQ(f->GetFont(), nullptr);
  EXPECT_TRUE(log_.Contains("Couldn't create the fontCourier")) << log_.Text();
  EXPECT_EQ(f->FrameWidth, 8);
  EXPECT_EQ(f->FrameHeight, 10);
  // Three different non-zero values, so that a CalcText without a font is seen to leave each
  // result as it was.
  int w = 7, h = 8, n = 9;
  LIST<int> offsets;
  f->CalcText("abc", w, h, n, offsets, 0);
  EXPECT_TRUE(log_.Contains("not font for CalcText"));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(n, 9);
  // The wording of the message depends on the edition, a global setting, so it is put back to
  // First right after the font is made.
  SetEdition(Edition::Later);
  AddFont(4, "Arial");
  SetEdition(Edition::First);
  EXPECT_TRUE(log_.Contains("Couldn't create the font: Arial")) << log_.Text();
}

TEST_F(FontTest, CloneSharesTheFontAndTheOwnerFreesIt) {
  VID_FONT* f = AddFont(3, "Courier");
  VID* c = f->Clone();
  ASSERT_TRUE(c->IsFont());
  EXPECT_EQ(static_cast<VID_FONT*>(c)->GetFont(), f->GetFont());
  EXPECT_EQ(c->LoadFlags & VLF_OWNER, 0u);
  EXPECT_EQ(f->NextSharer, c);
  // Only f was handed to the world, so the test deletes the clone itself. The measuring below
  // shows that the shared font still works afterwards.
  delete c;  // not alone in its ring: the font stays
  EXPECT_TRUE(f->IsAloneInRing());
  int w = 0, h = 0, n = 0;
  LIST<int> offsets;
  f->CalcText("ab", w, h, n, offsets, 0);
  EXPECT_EQ(w, Width(f, "ab"));
}

// Two neighbouring break characters make one break, whether they are equal or not. Three line
// feeds are thus a pair and a single, two breaks and three lines, while in "a\nb\nc" the b keeps
// the breaks apart.
TEST_F(FontTest, LineBreaksCountPairsOnce) {
  VID_FONT* f = AddFont(3, "Courier");
  const struct {
    const char* text;
    int lines;
  } cases[] = {{"a\r\nb", 2}, {"a\n\rb", 2}, {"a\n\nb", 2}, {"a\r\rb", 2}, {"a\n\n\nb", 3}, {"a\nb\nc", 3}};
  for (const auto& c : cases) {
    int w = 0, h = 0, n = 0;
    LIST<int> offsets;
    f->CalcText(c.text, w, h, n, offsets, 0);
    EXPECT_EQ(n, c.lines) << c.text;
    EXPECT_EQ(offsets.Count(), c.lines);
  }
}

TEST_F(FontTest, MeasuresWithAndWithoutAFinalLineFeed) {
  VID_FONT* f = AddFont(3, "Courier");
  RECT r{0, 0, 1, 1};
  f->GetFont()->DrawTextA("abc", 3, &r, DT_NOPREFIX | DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE, 0);
  int w = 0, h = 0, n = 0;
  LIST<int> offsets;
  f->CalcText("abc", w, h, n, offsets, VID_FONT::ALIGN_RIGHT);
  EXPECT_EQ(w, r.right);
  EXPECT_EQ(h, r.bottom);
  EXPECT_EQ(n, 1);
  // The final line feed adds a second line to the count and to the offsets but no height: h is one
  // FrameHeight, not two.
  f->CalcText("abc\n", w, h, n, offsets, VID_FONT::ALIGN_RIGHT);
  EXPECT_EQ(h, f->FrameHeight);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(offsets.Count(), 2);
  // Right alignment shifts a line left by its whole width, hence the negative offset.
  EXPECT_EQ(offsets[0], -r.right);
  EXPECT_EQ(offsets[1], 0) << "the empty second line";
}

TEST_F(FontTest, CentringHalvesEachLine) {
  // A point size whose fixed advance divides 100, so that a line of exactly
  // 100 pixels can be written.
  VID_FONT* f = nullptr;
  int cw = 0;
  // The loop ends as soon as f is set, so cw is still the advance of the chosen font afterwards.
  // With an advance of 5, for example, the line below gets 20 characters.
  for (float size = 4; size <= 40 && !f; size += 1) {
    VID_FONT* candidate = AddFont(3, "Courier", size, size);
    cw = Width(candidate, "m");
    if (cw > 0 && 100 % cw == 0) f = candidate;
  }
  ASSERT_NE(f, nullptr);
  const std::string line(size_t(100 / cw), 'm');
  int w = 0, h = 0, n = 0;
  LIST<int> offsets;
  f->CalcText((line + "\nab").c_str(), w, h, n, offsets, VID_FONT::ALIGN_CENTRE);
  EXPECT_EQ(w, 100);
  ASSERT_EQ(offsets.Count(), 2);
  EXPECT_EQ(offsets[0], -50);
  // Two characters are 2 * cw wide and half of that is cw, so the short line is centred on its own
  // width and not on the 100 pixels of the longest line.
  EXPECT_EQ(offsets[1], -(2 * cw) / 2);
  // An Align tag counts the line from its cell on.
  f->CalcText("ab<Align=10>c", w, h, n, offsets, VID_FONT::ALIGN_RIGHT);
  // The tag moves c to cell 10 whatever stands before it: the two characters of ab add nothing to
  // the width.
  EXPECT_EQ(w, 10 * f->FrameWidth + cw);
  EXPECT_EQ(offsets[0], -w);
  f->CalcText("abcd", w, h, n, offsets, 0);
  EXPECT_EQ(offsets[0], 0);
}

TEST_F(FontTest, AnUnterminatedTagTakesTheRest) {
  VID_FONT* f = AddFont(3, "Courier");
  int w = 0, h = 0, n = 0;
  LIST<int> offsets;
  // The tag is recognised by its opening, and without a closing bracket it swallows the text up to
  // the end, so only ab is measured.
  f->CalcText("ab<Color=0xFF", w, h, n, offsets, 0);
  EXPECT_EQ(w, Width(f, "ab"));
  EXPECT_EQ(n, 1);
  // A tab stop past the int range wraps as 32-bit arithmetic does.
  f->CalcText("<Align=3000000000>x", w, h, n, offsets, VID_FONT::ALIGN_RIGHT);
  EXPECT_EQ(n, 1);
  f->CalcText("ab<Colo", w, h, n, offsets, 0);
  EXPECT_EQ(w, Width(f, "ab<Colo")) << "an opening cut short is plain text";
  Begin();
  // The length 10 covers the whole string. The offsets are those of the CalcText call just above,
  // made without an alignment flag, so the text starts at x 10.
  f->DrawText(10, 10, "ab<Align=3", 10, 0, 0, COLOR(0, 255, 0), offsets);
  EXPECT_LE(Span(IsLit).second, 10 + Width(f, "ab")) << "nothing past ab";
  End();
}

TEST_F(FontTest, ColourTagsSwitchAndReturn) {
  VID_FONT* f = AddFont(3, "Courier");
  const int ab = Width(f, "ab");
  LIST<int> offsets;
  int w = 0, h = 0, n = 0;
  const STRING text("ab<Color=0xFF0000>cd");
  f->CalcText(text, w, h, n, offsets, 0);
  // Tags take no width, so the text measures as its four visible characters.
  EXPECT_EQ(w, Width(f, "abcd"));
  Begin();
  f->DrawText(20, 10, text, text.Length(), 0, 0, COLOR(0, 255, 0), offsets);
  const auto green = Span(IsGreen), red = Span(IsRed);
  EXPECT_GE(green.first, 20);
  EXPECT_LT(green.second, 20 + ab);
  EXPECT_GE(red.first, 20 + ab) << "cd starts right after the measured ab";
  EXPECT_LE(red.second, 20 + Width(f, "abcd"));
  End();

  // Colour 0 in a tag does not mean black: it brings back the colour given to DrawText.
  const STRING back("ab<Color=0xFF0000>cd<Color=0>ef");
  Begin();
  f->DrawText(20, 10, back, back.Length(), 0, 0, COLOR(0, 255, 0), offsets);
  // ab is green as well, so the rightmost green column is tested, which has to lie beyond cd.
  EXPECT_GE(Span(IsGreen).second, 20 + Width(f, "abcd")) << "ef in the call's colour again";
  End();
}

TEST_F(FontTest, CharactersLeftOfTheScreenAreDropped) {
  VID_FONT* f = AddFont(3, "Courier");
  const int cw = Width(f, "a");
  LIST<int> offsets;
  const STRING text("abcdefghijklmnop");
  // Rounds 30 / cw up, the number of characters that start left of the screen. With an advance of
  // 8 it is (30 + 7) / 8 = 4: the fourth starts at -6 and is dropped whole although it reaches
  // onto the screen, and the fifth starts at 2.
  const int skipped = (30 + cw - 1) / cw;
  Begin();
  f->DrawText(-30, 10, text, text.Length(), 0, 0, COLOR(0, 255, 0), offsets);
  const std::vector<uint32_t> cut = BackPixels();
  End();
  Begin();
  // Draws just the remaining characters from where the first of them should stand. Equal pixels
  // show that dropping the others does not move the rest.
  f->DrawText(-30 + skipped * cw, 10, STRING(text.c_str() + skipped), text.Length() - skipped, 0, 0,
              COLOR(0, 255, 0), offsets);
  EXPECT_EQ(BackPixels(), cut);
  EXPECT_GE(Span(IsLit).first, 0);
  End();
}

TEST_F(FontTest, UnknownFontTagIsReportedAndTheFontStays) {
  VID_FONT* f = AddFont(3, "Courier");
  AddFont(4, "Courier", 16, 20, 0, GAMMA(0, 0, 255));
  LIST<int> offsets;
  const STRING text("ab<Font=9999>cd");
  Begin();
  f->DrawText(10, 10, text, text.Length(), 0, 0, COLOR(0, 255, 0), offsets);
  // 9999 is 0x270F: the message gives the number in hex.
  EXPECT_TRUE(log_.Contains("0x270F Invalid font in DrawText()")) << log_.Text();
  EXPECT_LT(Span(IsGreen).second, 10 + Width(f, "abcd")) << "cd in the same font and colour";
  End();
  // A usable one switches font and colour.
  const STRING big("ab<Font=4>cd");
  Begin();
  f->DrawText(10, 10, big, big.Length(), 0, 0, COLOR(0, 255, 0), offsets);
  // Font 4 was made with a blue gamma. The limit on the green byte keeps the green ab out of the
  // span.
  const auto blue = Span([](uint32_t c) { return (c & 0xFF) > 100 && ((c >> 8) & 0xFF) < 60; });
  EXPECT_GE(blue.first, 10 + Width(f, "ab"));
  End();
}

TEST_F(FontTest, LineWindowAndOffsetsPastTheList) {
  VID_FONT* f = AddFont(3, "Courier");
  const STRING text("one\ntwo\nthree\nfour");
  LIST<int> offsets;  // measured for no text at all: no offsets for lines past 0
  Begin();
  f->DrawText(10, 0, text, text.Length(), 1, 1, COLOR(0, 255, 0), offsets);
  // Lines 1 and 2 (one beyond the last) are drawn; 0 and 3 are not.
  int w = 0;
  const std::vector<uint32_t> p = BackPixels(&w);
  bool row0 = false, row3 = false;
  for (size_t i = 0; i < p.size(); ++i) {
    const int y = int(i / size_t(w));
    if (!IsLit(p[i])) continue;
    if (y < f->FrameHeight) row0 = true;
    if (y >= 3 * f->FrameHeight) row3 = true;
  }
  EXPECT_FALSE(row0);
  EXPECT_FALSE(row3);
  // The drawn lines have no entry in the empty list and still start at the given x, as with an
  // offset of 0.
  EXPECT_GE(Span(IsLit).first, 10);
  End();
}

}  // namespace
