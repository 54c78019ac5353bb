// The demo map's frame at every named detail level and in wireframe,
// compared with reference pictures that were looked at when they were made.
#include <gtest/gtest.h>

#include <string>

#include "tests/frame/frame_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"
#include "tools/graph_check/map_scene.h"

namespace {

using frametest::FrameTest;

// Draws one frame of the demo map for each detail level, plus one in wireframe, and compares the
// back buffer with a stored picture. The scene replaces the fixture's world and supplies its own
// layer recorder. Layer order and draw counts are checked before the picture, so a missing layer
// shows up by name and not just as differing pixels.
struct GoldenCase {
  unsigned detail;
  bool wireframe;
  const char* name;
};

class MapGolden : public FrameTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(MapGolden, TheDemoMapLooksAsItDid) {
  world_.reset();
  GRAPH& g = OpenAt(GetParam().detail);
  ASSERT_EQ(g.GetGraphDetail(), GetParam().detail);
  {
    // Sprite types read their frames from the data tree only.
    gwtest::WorkingFolder data(GW_DEMO_TREE);
    MAP_SCENE scene;
    std::string error;
    ASSERT_TRUE(scene.Build("vid", error)) << error;
    g.SetFrameLayers(&scene.Layers());
    g.SetWireframe(GetParam().wireframe);
    ASSERT_EQ(g.PreTact(), 0);
    g.Draw(1);
    g.PostTact(0);
    g.SetWireframe(0);
    // The recorder belongs to the scene, which is destroyed at the end of this block while the
    // renderer lives on; without this the renderer would keep a dangling pointer.
    g.SetFrameLayers(nullptr);
    EXPECT_EQ(scene.Layers().layers, (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9}));
    EXPECT_GT(DrawnPerLayer[1], 60);
    EXPECT_EQ(DrawnPerLayer[3], 3);
    EXPECT_EQ(DrawnPerLayer[8], 2);
    EXPECT_GT(g.GetLightFill(), 0);
  }
  gwtest::GoldenOptions options;
  options.tolerance = 4;
  options.allowedPixels = 40;
  // Compared after the block, once the scene and then the working-folder guard have been
  // destroyed.
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden(GetParam().name, g.GetBackBuffer(), options));
}

INSTANTIATE_TEST_SUITE_P(Details, MapGolden,
                         ::testing::Values(GoldenCase{0, false, "map_frame_detail0"},
                                           GoldenCase{3, false, "map_frame_detail3"},
                                           GoldenCase{5, false, "map_frame_detail5"},
                                           GoldenCase{8, false, "map_frame_detail8"},
                                           GoldenCase{9, false, "map_frame_detail9"},
                                           GoldenCase{8, true, "map_frame_wireframe"}));

}  // namespace
