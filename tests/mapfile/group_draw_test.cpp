// The groups' overlay on the offscreen device: white links from each group's
// centre to its members, and each member showing its group's place in the
// ring, drawn by the map's overlay in the editor and in debug mode only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/map/game_constants.h"
#include "engine/map/group.h"
#include "engine/world/sprite.h"
#include "tests/fonts/font_fixture.h"
#include "tests/support/golden_image.h"

namespace {

class GroupDraw : public fonttest::GlobalGraphTest {
 protected:
  static constexpr int kW = 320, kH = 200;

  void SetUp() override {
    savedConstants_ = GameConstants;
    GameConstants = GAME_CONSTANTS();
    fonttest::GlobalGraphTest::SetUp();
    if (HasFatalFailure()) return;
    OpenGlobal(kW, kH);
    world_.SetFlag(MAP_DRAW_FPS | MAP_DEBUG_INFO | MAP_DEBUG_GRID | MAP_DEBUG_BOXES | MAP_DEBUG_RAILS, false);
    VID* v = world_.AddVid(5);
    // Group 0 (first in the ring): three members about (80, 70); group 1:
    // two members lower right. The ring gets the later group in front.
    GROUP& head = world_.GetGroups();
    GROUP* second = GROUP::Create(&head, Make(v, 220, 140));
    second->AddSprite(Make(v, 280, 170));
    GROUP* first = GROUP::Create(&head, Make(v, 40, 40));
    first->AddSprite(Make(v, 120, 40));
    first->AddSprite(Make(v, 80, 110));
    groups_ = {first, second};
  }
  void TearDown() override {
    world_.GetGroups().DeleteRing();
    fonttest::GlobalGraphTest::TearDown();
    GameConstants = savedConstants_;
  }
  SPRITE* Make(VID* v, float x, float y) {
    auto* s = new SPRITE(v, VECTOR3(x, y, 0.0f), DIRECTION(0), nullptr);
    sprites_.push_back(s);
    return s;
  }
  // The overlay of one frame: the links of every group, then the map's
  // overlay.
  std::vector<uint32_t> Frame(bool links) {
    EXPECT_EQ(graph_->PreTact(), 0);
    graph_->Clear(COLOR_BLACK);
    if (links)
      for (GROUP* g : groups_) g->DrawLinks();
    world_.DrawDebugInfo();
    graph_->PostTact(0);
    return BackPixels(&width_);
  }
  uint32_t At(const std::vector<uint32_t>& p, int x, int y) const {
    return p[size_t(y) * size_t(width_) + size_t(x)] & 0xFFFFFF;
  }
  // Green text pixels in the box right and below a point.
  int TextNear(const std::vector<uint32_t>& p, float x, float y) const {
    int n = 0;
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < 12; ++dx)
        if (IsGreen(At(p, int(x) + dx, int(y) + dy))) ++n;
    return n;
  }

  static bool IsGreen(uint32_t c) { return ((c >> 8) & 0xFF) > 100 && ((c >> 16) & 0xFF) < 60; }

  gwtest::TestWorld world_{VECTOR2(1000.0f, 1000.0f)};
  GAME_CONSTANTS savedConstants_;
  std::vector<SPRITE*> sprites_;
  std::vector<GROUP*> groups_;
  int width_ = 0;
};

TEST_F(GroupDraw, LinksRunFromTheCentreAndNumbersShowTheRingPlace) {
  world_.editor = true;
  ASSERT_EQ(world_.GetGroups().First(), groups_[0]);
  const std::vector<uint32_t> p = Frame(true);
  if (const char* out = std::getenv("GW_GROUP_DRAW_PNG")) {
    std::string error;
    EXPECT_TRUE(gwtest::WritePng(out, p, kW, kH, error)) << error;
  }
  // Centre of group 0: (40, 40), then half-way to (120, 40) and to (80, 110).
  EXPECT_EQ(groups_[0]->GetCentre(), VECTOR2(80.0f, 75.0f));
  // Half-way along each link lies a white pixel.
  for (GROUP* g : groups_)
    for (int i = 0; i < g->Count(); ++i) {
      const VECTOR2 mid = (g->GetCentre() + (*g)[i]->GetScreenPosition()) * 0.5f;
      bool white = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) white = white || At(p, int(mid.x) + dx, int(mid.y) + dy) == 0xFFFFFFu;
      EXPECT_TRUE(white) << mid.x << ", " << mid.y;
    }
  for (SPRITE* s : sprites_) EXPECT_GT(TextNear(p, s->GetX(), s->GetY()), 4) << s->GetX();
  gwtest::GoldenOptions options;
  options.tolerance = 8;
  EXPECT_TRUE(gwtest::MatchesGolden("group_overlay", p, kW, kH, options));
}

TEST_F(GroupDraw, NumbersShowInTheEditorAndInDebugModeOnly) {
  struct Case {
    bool editor, debug, numbers;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    world_.editor = c.editor;
    GameConstants.debugMode = c.debug ? 1 : 0;
    const std::vector<uint32_t> p = Frame(false);
    for (SPRITE* s : sprites_)
      EXPECT_EQ(TextNear(p, s->GetX(), s->GetY()) > 0, c.numbers)
          << "editor " << c.editor << " debug " << c.debug << " at " << s->GetX();
  }
}

TEST_F(GroupDraw, AMemberTheMapDoesNotShowShowsNoNumber) {
  world_.editor = true;
  // A member of a type of its own that the editor hides, and one hidden
  // itself (deleted, kept for undo); the others keep their numbers.
  VID* hiddenType = world_.AddVid(6);
  SPRITE* ofHiddenType = Make(hiddenType, 180, 60);
  groups_[0]->AddSprite(ofHiddenType);
  hiddenType->SetHide(1);
  SPRITE* deleted = sprites_[2];
  deleted->Action(132, 0, 0, 0);
  const std::vector<uint32_t> p = Frame(false);
  for (SPRITE* s : sprites_) {
    const bool shown = s != ofHiddenType && s != deleted;
    EXPECT_EQ(TextNear(p, s->GetX(), s->GetY()) > 0, shown) << s->GetX() << ", " << s->GetY();
  }
  deleted->Action(133, 0, 0, 0);
  hiddenType->SetHide(0);
  EXPECT_GT(TextNear(Frame(false), ofHiddenType->GetX(), ofHiddenType->GetY()), 4) << "shown again";
}

}  // namespace
