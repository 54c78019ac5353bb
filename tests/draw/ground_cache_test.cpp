// The ground cache on the offscreen device: slots sized for the screen, the
// slot to give up, the bake of every cell into compressed copies drawn back
// from the cache, and slots across a device reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/render/texture.h"
#include "engine/world/ground_cache.h"
#include "platform/gfx/test_controls.h"
#include "tests/draw/draw_world.h"
#include "tests/fonts/font_fixture.h"

using drawtest::DrawWorld;

namespace {

// A type that draws a filled square of its colour at the sprite's place.
class BoxVid : public VID {
 public:
  // Give neighbouring boxes different colours, so that a swapped or misplaced cell shows up as
  // differing pixels.
  explicit BoxVid(COLOR c) : colour_(c) {}
  void Draw(SPRITE* s) override {
    const VECTOR2 p = s->GetScreenPosition();
    // HalfSize comes from AddBox: 16 each way makes a square of 32 pixels, small enough for the
    // boxes in these tests to lie inside one cell.
    GlobalGraph->FillRect(p - HalfSize, p + HalfSize, colour_);
  }

 private:
  COLOR colour_;
};

class GroundCacheTest : public fonttest::GlobalGraphTest {
 protected:
  void SetUp() override {
    GlobalGraphTest::SetUp();
    // A failed ASSERT in the base leaves only the base's SetUp; without this check the lines below
    // would use a graph that may not exist.
    if (HasFatalFailure()) return;
    OpenGlobal(1024, 768);
    // Registers the ground cache with the graph, so that a device reset releases the slots and
    // CreateDeviceObjects makes them again.
    graph_->SetDeviceObjectOwners(nullptr, &objects_);
  }
  void TearDown() override {
    // The graph holds a pointer to a member of this fixture, so it is taken back before the
    // fixture goes. graph_ can be null when the set-up failed.
    if (graph_) graph_->SetDeviceObjectOwners(nullptr, nullptr);
    // The cells hold textures of the graph, so the world goes before the base closes it.
    world_.reset();
    GlobalGraphTest::TearDown();
  }
  SPRITE_COLLECTOR& MakeWorld(VECTOR2 size) {
    // The new world is built before the old one is destroyed. After a second call, references from
    // the first call must not be used.
    world_ = std::make_unique<DrawWorld>(size);
    world_->screen = VECTOR2(1024, 768);
    return world_->Index();
  }
  void AddBox(int number, COLOR c, int layer) {
    world_->AddVid(number, new BoxVid(c), [&](VID& v) {
      v.Layer = layer;
      v.HalfSize = VECTOR2(16, 16);
    });
  }
  // Runs one whole frame and returns its pixels. Clearing to black first keeps the previous frame
  // from showing through where nothing is drawn.
  std::vector<uint32_t> Frame(const std::function<void()>& draw) {
    EXPECT_EQ(graph_->PreTact(), 0);
    graph_->Clear(COLOR_BLACK);
    draw();
    graph_->PostTact(0);
    return BackPixels();
  }
  // Counts pixels in which one of the three low bytes differs by more than the tolerance; the top
  // byte is ignored.
  static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      for (int shift : {0, 8, 16})
        if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > tolerance) {
          ++n;
          // Leaves the loop over the bytes, so a pixel counts once even if several of its bytes
          // differ.
          break;
        }
    // Pixels beyond the shorter image count as different; otherwise an empty image would match
    // everything. The larger size comes first in each subtraction because unsigned sizes would
    // wrap.
    return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  }

  GROUND_CACHE_OBJECTS objects_;
  std::unique_ptr<DrawWorld> world_;
};

TEST_F(GroundCacheTest, SlotsFollowTheScreenAndTheMap) {
  SPRITE_COLLECTOR& big = MakeWorld(VECTOR2(4096, 4096));
  big.RestoreDeviceObjects();
  // Cells are 256 wide: 1024 / 256 = 4 and 768 / 256 = 3, with two more each way.
  ASSERT_EQ(big.GetSlotCount(), 30);  // (4 + 2) x (3 + 2)
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(big.GetSlot(i), &big.GetCell(i));
    ASSERT_NE(big.GetSlot(i)->groundTarget, nullptr);
    EXPECT_EQ(big.GetSlot(i)->groundTarget->GetFormat(), graph_->GetBuildedPixelFormat());
  }
  graph_->SetScale(VECTOR3(2, 2, 1));
  big.RestoreDeviceObjects();
  // At scale 2 the screen shows 512 x 384 of the map: 512 / 256 = 2 and 384 / 256 rounded down is
  // 1.
  EXPECT_EQ(big.GetSlotCount(), 12);  // (2 + 2) x (1 + 2)
  // Twelve slots go to cells 0 to 11, so cell 12 has to lose the texture it held before.
  EXPECT_EQ(big.GetCell(12).groundTarget, nullptr);
  graph_->SetScale(VECTOR3(1, 1, 1));
  big.ReleaseCellTextures();
  EXPECT_EQ(big.GetSlotCount(), 0);
  EXPECT_EQ(big.GetCell(0).groundTarget, nullptr);

  SPRITE_COLLECTOR& small = MakeWorld(VECTOR2(769, 257));
  ASSERT_EQ(small.GetColumns() * small.GetRows(), 16);
  small.RestoreDeviceObjects();
  // The screen would ask for 30 slots, but the map has 16 cells and a cell needs no second slot.
  EXPECT_EQ(small.GetSlotCount(), 16);
}

TEST_F(GroundCacheTest, SlotGivenUpIsTheFarthestOutOfView) {
  struct Visible {
    VECTOR2 centre, min, max;
    bool visible;
  };
  const VECTOR2 c(128.0f, 128.0f);
  // The cell around (128, 128) covers 0 to 256 both ways. Touching edges do not count: a view
  // starting at 256 misses it, one starting at 255.5 sees it.
  const Visible bounds[] = {
      {c, VECTOR2(256.0f, 0.0f), VECTOR2(512.0f, 512.0f), false},
      {c, VECTOR2(255.5f, 0.0f), VECTOR2(512.0f, 512.0f), true},
      {c, VECTOR2(-512.0f, -512.0f), VECTOR2(0.0f, 0.0f), false},
      {c, VECTOR2(-512.0f, -512.0f), VECTOR2(0.5f, 0.5f), true},
      {c, VECTOR2(0.0f, 300.0f), VECTOR2(512.0f, 512.0f), false},
  };
  for (const Visible& b : bounds)
    EXPECT_EQ(SPRITE_COLLECTOR::IsCellVisible(b.centre, b.min, b.max), b.visible) << b.min.x << "," << b.min.y;

  SPRITE_COLLECTOR& index = MakeWorld(VECTOR2(4096, 4096));
  index.RestoreDeviceObjects();  // cells 0 to 29: rows 0 and 1
  ASSERT_EQ(index.GetColumns(), 32);  // cells 0 to 29 lie in row 0
  // The 30 slots reach to x = 30 * 256 = 7680, inside a view 8192 wide, so none can be given up
  // and the answer is -1.
  EXPECT_EQ(index.ChooseCacheSlot(VECTOR2(0, 0), VECTOR2(8192, 200)), -1);
  // With the view at the left end the last cell is the farthest; in the next line the view is at
  // the right end and cell 0 is.
  EXPECT_EQ(index.ChooseCacheSlot(VECTOR2(0, 0), VECTOR2(1000, 200)), 29);
  EXPECT_EQ(index.ChooseCacheSlot(VECTOR2(7000, 0), VECTOR2(8000, 200)), 0);
}

TEST_F(GroundCacheTest, BakedCellsDrawFromTheCacheAsTheyDrewLive) {
  SPRITE_COLLECTOR& index = MakeWorld(VECTOR2(2048, 2048));
  AddBox(60, COLOR(255, 0, 0), 2);
  AddBox(61, COLOR(0, 255, 0), 2);
  AddBox(62, COLOR(0, 0, 255), 2);
  std::vector<SPRITE*> boxes = {world_->Put(60, 300, 300), world_->Put(61, 340, 320), world_->Put(62, 600, 400),
                                world_->Put(60, 900, 600)};
  // The bake works from the cell's builded list, so the test queues its sprites there itself,
  // under the cell they are drawn in.
  for (SPRITE* s : boxes) index.GetCell(index.DrawCellOf(s)).builded.Add(s);
  // The live picture has to be taken before the bake, which removes the sprites from their cells.
  const std::vector<uint32_t> live = Frame([&] {
    for (SPRITE* s : boxes) s->Draw();
  });

  index.BuildAll();
  EXPECT_TRUE(log_.Contains("Build all terrain A8R8G8B8 A8R8G8B8 D16 free video memory = ")) << log_.Text();
  // Dividing places by 256 gives the cells: (300, 300) and (340, 320) share (1, 1), (600, 400) is
  // in (2, 1) and (900, 600) in (3, 2). Four boxes make three baked cells.
  for (int c : {index.CellIndex(1, 1), index.CellIndex(2, 1), index.CellIndex(3, 2)}) {
    ASSERT_NE(index.GetCell(c).groundCopy, nullptr) << c;
    EXPECT_EQ(index.GetCell(c).groundCopy->GetFormat(), D3DFMT_DXT1);
    EXPECT_EQ(index.GetCell(c).builded.Count(), 0);
    EXPECT_EQ(index.GetCell(c).layers[2].Count(), 0);  // baked: its sprites are gone
  }
  // A cell without queued sprites gets no copy.
  EXPECT_EQ(index.GetCell(0).groundCopy, nullptr);
  // The device was reset and its objects made again: the slots too.
  ASSERT_EQ(index.GetSlotCount(), 30);

  const auto cached = [&] {
    return Frame([&] { index.DrawBuilded(VECTOR2(0, 0), VECTOR2(1024, 768), graph_->GetBackBuffer()); });
  };
  const std::vector<uint32_t> first = cached();
  // DXT1 compression loses some colour, so the pictures match within 12 steps per channel rather
  // than exactly.
  EXPECT_EQ(Differing(first, live, 12), 0);
  // The slots hold cells 0 to 29 (rows 0 and 1); the four visible cells of
  // row 2 took the farthest slots out of view.
  EXPECT_EQ(GroundSlotMoves, 4);
  EXPECT_EQ(index.GetBuildState(), 4);
  EXPECT_NE(index.GetCell(2, 2).groundTarget, nullptr);
  EXPECT_EQ(index.GetCell(13, 1).groundTarget, nullptr);
  // The debug map returns the number of cells that have a copy.
  const std::vector<uint32_t> map = Frame([&] { EXPECT_EQ(index.DebugDrawCache(), 3); });
  // The map is drawn from 10 pixels in, with 3 pixels to a cell, so cell (1, 1) starts at pixel
  // (13, 13). The mask leaves out the top byte, which says nothing about the colour.
  EXPECT_NE(map[size_t(10 + 3 * 1) * 1024 + size_t(10 + 3 * 1)] & 0xFFFFFF, 0u);

  // Across a device reset the copies stay and the slots come back.
  graph_->Reset();
  EXPECT_EQ(index.GetSlotCount(), 0);
  graph_->CreateDeviceObjects();
  EXPECT_EQ(index.GetSlotCount(), 30);
  EXPECT_EQ(Differing(cached(), live, 12), 0);
}

TEST_F(GroundCacheTest, CachedDrawBakesDueCellsAsItGoes) {
  SPRITE_COLLECTOR& index = MakeWorld(VECTOR2(2048, 2048));
  index.RestoreDeviceObjects();
  AddBox(60, COLOR(255, 0, 0), 2);
  AddBox(61, COLOR(0, 255, 0), 2);
  std::vector<SPRITE*> boxes = {world_->Put(60, 200, 100), world_->Put(61, 700, 400)};
  for (SPRITE* s : boxes) index.GetCell(index.DrawCellOf(s)).builded.Add(s);
  const std::vector<uint32_t> live = Frame([&] {
    for (SPRITE* s : boxes) s->Draw();
  });
  // This counter is global and outlives a test, so it is set to a known start.
  GroundBakeWait = 0;
  // Until a cell is due its sprites are drawn live within the cell; then
  // one cell a frame is baked, and drawn from the cache after that.
  for (int frame = 0; frame < 40; ++frame) {
    const std::vector<uint32_t> cached =
        Frame([&] { index.DrawBuilded(VECTOR2(0, 0), VECTOR2(1024, 768), graph_->GetBackBuffer()); });
    // The frame in which a cell changes from live sprites to its copy must look like the others.
    // ASSERT stops at the first frame that does not and names it.
    ASSERT_EQ(Differing(cached, live, 12), 0) << frame;
  }
  for (SPRITE* s : boxes) {
    const COLLECTOR_CELL& cell = index.GetCell(index.DrawCellOf(s));
    EXPECT_EQ(cell.builded.Count(), 0);
    EXPECT_NE(cell.groundCopy, nullptr);
  }
  // The boxes lie in cells (0, 0) and (2, 1), so there are two copies.
  EXPECT_EQ(index.DebugDrawCache(), 2);
}

TEST_F(GroundCacheTest, CellWhoseBakeFailedKeepsItsSprites) {
  SPRITE_COLLECTOR& index = MakeWorld(VECTOR2(2048, 2048));
  AddBox(60, COLOR(255, 0, 0), 2);
  SPRITE* failed = world_->Put(60, 300, 300);
  SPRITE* baked = world_->Put(60, 600, 300);
  // The cell numbers are worked out before the bake, while both sprites are still in the world.
  const int failedCell = index.DrawCellOf(failed), bakedCell = index.DrawCellOf(baked);
  index.GetCell(failedCell).builded.Add(failed);
  index.GetCell(bakedCell).builded.Add(baked);
  // One failure is injected, and it strikes the first cell baked, (1, 1). The bake must go on to
  // (2, 1) after it.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::GetRenderTargetData, E_FAIL, 1);
  index.BuildAll();
  EXPECT_TRUE(log_.Contains("rendertargetdata for BuildAll"));
  EXPECT_TRUE(log_.Contains("exist builded sprite after delete"));
  // Without a copy the sprite is the last source of the picture, so it stays in its layer and in
  // the queue.
  EXPECT_EQ(index.GetCell(failedCell).layers[2].Count(), 1);
  EXPECT_EQ(index.GetCell(failedCell).builded.Count(), 1);
  EXPECT_EQ(index.GetCell(bakedCell).layers[2].Count(), 0);
  EXPECT_EQ(index.GetCell(bakedCell).builded.Count(), 0);
}

TEST_F(GroundCacheTest, CachedDrawNeedsSlots) {
  SPRITE_COLLECTOR& index = MakeWorld(VECTOR2(2048, 2048));
  // With no slots left, the draw has to log and return instead of reaching for a texture.
  index.ReleaseCellTextures();
  index.DrawBuilded(VECTOR2(0, 0), VECTOR2(1024, 768), graph_->GetBackBuffer());
  EXPECT_TRUE(log_.Contains("not created drawGroundCells for DrawBuilded"));
}

}  // namespace
