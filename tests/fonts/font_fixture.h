// Font types on the offscreen device (GlobalGraph while the test runs) over
// a small test world that holds them by number. "Courier" has a fixed
// advance, so widths of texts are exact multiples of one character's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/render/graph.h"
#include "engine/world/vid_font.h"
#include "tests/render/graph_fixture.h"
#include "tests/world/test_world.h"

namespace fonttest {

// An open renderer of a size, with the whole screen as viewport, as
// GlobalGraph.
class GlobalGraphTest : public rendertest::GraphTest {
 protected:
  void OpenGlobal(int width, int height) {
    params_.screenWidth = width;
    params_.screenHeight = height;
    GRAPH& g = Make();
    g.SetViewPort(VECTOR2(0, 0), VECTOR2(float(width), float(height)));
    ASSERT_EQ(g.Init(window_), 0) << log_.Text();
    GlobalGraph = &g;
  }
  void TearDown() override {
    GlobalGraph = nullptr;
    rendertest::GraphTest::TearDown();
  }
};

class FontTest : public GlobalGraphTest {
 protected:
  static constexpr int kW = 256, kH = 96;

  void SetUp() override {
    GlobalGraphTest::SetUp();
    if (HasFatalFailure()) return;
    OpenGlobal(kW, kH);
  }
  void TearDown() override {
    world_.DeleteAllVids();
    GlobalGraphTest::TearDown();
  }

  // A font type of the number from a head of the point size.
  VID_FONT* AddFont(int number, const char* face, float pointWidth = 8, float pointHeight = 10,
                    uint32_t property = 0, GAMMA gamma = GAMMA()) {
    VID head;
    head.Number = number;
    head.SpriteClass = B_TEXT;
    head.SizeXYZ = VECTOR3(pointWidth, pointHeight, 0.0f);
    head.Property = property;
    head.Gamma = gamma;
    auto* font = new VID_FONT(head, face);
    world_.SetVid(number, font);
    return font;
  }

  // The width of the characters in the type's font.
  static int Width(VID_FONT* f, const char* text) {
    RECT r{0, 0, 1, 1};
    f->GetFont()->DrawTextA(text, -1, &r, DT_NOPREFIX | DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE, 0);
    return r.right;
  }

  void Begin() {
    ASSERT_EQ(graph_->PreTact(), 0);
    graph_->Clear(COLOR_BLACK);
  }
  void End() { graph_->PostTact(0); }

  // Columns (x) of the pixels whose colour passes the test.
  std::pair<int, int> Span(bool (*test)(uint32_t)) {
    int w = 0;
    std::vector<uint32_t> p = BackPixels(&w);
    int lo = 1 << 30, hi = -1;
    for (size_t i = 0; i < p.size(); ++i)
      if (test(p[i])) {
        const int x = int(i % size_t(w));
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    return {lo, hi};
  }
  static bool IsRed(uint32_t c) { return ((c >> 16) & 0xFF) > 100 && ((c >> 8) & 0xFF) < 60; }
  static bool IsGreen(uint32_t c) { return ((c >> 8) & 0xFF) > 100 && ((c >> 16) & 0xFF) < 60; }
  static bool IsLit(uint32_t c) { return (c & 0xFFFFFF) != 0; }

  gwtest::TestWorld world_;
};

}  // namespace fonttest
