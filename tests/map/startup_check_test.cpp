// The start-up check of the interfaces the lower layers reach the map
// through: installed when the program loads, named by the check when one is
// taken away, and a test's stand-in installed through the same entry counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/input_world.h"
#include "engine/map/map.h"
#include "engine/render/frame_texture_ring.h"
#include "engine/render/render_view.h"

namespace {

// Runs the check afresh on each call, so the answer reflects what is installed at that moment. The
// name must match an entry of the returned list exactly.
bool Names(const char* name) {
  const std::vector<std::string> missing = MissingWorldHooks();
  return std::find(missing.begin(), missing.end(), name) != missing.end();
}

// Gives the smallest answer each pure virtual function allows. The test installs it only for its
// address, so the values returned here play no part in the result.
class StandInView : public RENDER_VIEW {
 public:
  bool HasMap() override { return false; }
  VECTOR2 ViewOrigin() override { return VECTOR2(); }
  void LookAt(const VECTOR2&, bool) override {}
  VECTOR2 MapToScreenScaled(const VECTOR2& p) override { return p; }
  VECTOR2 ScreenToMapSimple(const VECTOR2& p) override { return p; }
  bool IsTimePaused() override { return false; }
  void DrawTopCursor() override {}
  uint32_t PictureFramePeriod(VID*) override { return 0; }
  void DrawPicture(VID*, const VECTOR2&, DIRECTION, int&) override {}
  void DrawScreenText(const STRING&, int, int) override {}
};

class StandInInput : public INPUT_WORLD {
 public:
  bool HasMap() override { return false; }
  bool IsTimePaused() override { return false; }
  bool MenuHasCurrentItem() override { return false; }
  bool IsCurrentPlayerPaused() override { return false; }
  VECTOR2 ScreenToMapSimple(const VECTOR2& p) override { return p; }
  bool GetCurrentUnitScreenPosition(VECTOR2*) override { return false; }
  void MoveMouseCursor(const VECTOR2&) override {}
};

class StandInRing : public FRAME_TEXTURE_RING {
 public:
  bool IsEmpty() const override { return true; }
  int64_t GetBytes() const override { return 0; }
  void UnloadOldest() override {}
};

TEST(StartupCheck, NamesEachInterfaceThatIsNotInstalled) {
  StandInView view;
  StandInInput input;
  StandInRing ring;
  struct Case {
    const char* name;
    std::function<void()> remove, standIn;
  } cases[] = {
      {"RenderView", [] { SetRenderView(nullptr); }, [&] { SetRenderView(&view); }},
      {"InputWorld", [] { SetInputWorld(nullptr); }, [&] { SetInputWorld(&input); }},
      {"FrameTextureRing", [] { SetFrameTextureRing(nullptr); }, [&] { SetFrameTextureRing(&ring); }},
  };
  RENDER_VIEW* const loadedView = GetRenderView();
  INPUT_WORLD* const loadedInput = GetInputWorld();
  FRAME_TEXTURE_RING* const loadedRing = GetFrameTextureRing();
  // Uses EXPECT rather than ASSERT, so a failure does not return early and skip the restoring
  // calls after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Names(c.name)) << "installed when the program loads";
    c.remove();
    EXPECT_TRUE(Names(c.name));
    c.standIn();
    EXPECT_FALSE(Names(c.name));
  }
  SetRenderView(loadedView);
  SetInputWorld(loadedInput);
  SetFrameTextureRing(loadedRing);
}

TEST(StartupCheck, TheRunningMapIsTheSpriteWorldsHost) {
  MAP* const running = GlobalMap;
  MAP map;
  // Assigning the running map also sets GlobalWorld, as the next check shows; the test does not
  // set the world to this map itself.
  GlobalMap = &map;
  EXPECT_EQ(GlobalWorld, &map);
  EXPECT_FALSE(Names("WorldHost"));
  // Breaks the link by hand while the map stays set. This is the state the check has to name,
  // unlike having no map at all.
  GlobalWorld = nullptr;
  EXPECT_TRUE(Names("WorldHost")) << "a running map the sprites cannot reach";
  GlobalMap = nullptr;
  EXPECT_EQ(GlobalWorld, nullptr);
  EXPECT_FALSE(Names("WorldHost")) << "no map, nothing to reach";
  // Put back while the local map still exists, so the global does not point at a destroyed object.
  GlobalMap = running;
}

}  // namespace
