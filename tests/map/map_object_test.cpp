// The map object on its own: the bounds test, the team counters, the camera's
// scroll and moves, the release of a map, the window messages and the file
// dialogs. The map runs with a renderer that is not opened (screen 640 x 480,
// viewport the whole screen) and a spatial index of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/registry.h"
#include "engine/map/game_constants.h"
#include "engine/map/map.h"
#include "engine/media/music.h"
#include "engine/media/sound.h"
#include "engine/render/cadr_data.h"
#include "engine/render/graph.h"
#include "engine/render/vid_surface.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/input/input_map.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "platform/audio/null/null_audio.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/input/dinput.h"
#include "platform/input/headless/headless_input.h"
#include "platform/win/filedialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace hi = plat::headlessinput;

// A music player that only counts what the sound system asks of it.
class CountingMusic : public MUSIC {
 public:
  CountingMusic() : MUSIC("counting.ogg") {}
  void Pause() override { ++pauses; }
  void Resume() override { ++resumes; }
  int pauses = 0;
  int resumes = 0;
};

// What the map asked of the mouse cursor.
struct MouseCalls {
  int loads = 0;
  int releases = 0;
};
// The lambdas put into MapWorld capture nothing, so they reach their counters through this
// function-local static; SetUp zeroes it before each test.
MouseCalls& Mouse() {
  static MouseCalls calls;
  return calls;
}

// Gives the map its own renderer, spatial index, constants and registry by swapping the globals,
// and puts the saved values back afterwards. Two are not saved: GlobalGraph ends as null and
// MapWorld as a default-constructed value. GameClock keeps what the test left until the next SetUp
// sets it to 10.
class MapObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSinCosTables();
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    plat::SetScreenSize(1280, 1024);
    ASSERT_TRUE(plat::SetInputBackend("headless"));
    hi::Reset();
    WNDCLASSA wc{};
    // SetUp runs for each test, so the class is registered only when the window system does not
    // know it yet.
    if (!plat::GetClassInfo(nullptr, "MapView", &wc)) {
      wc.lpfnWndProc = &MapObjectTest::WindowProc;
      wc.lpszClassName = "MapView";
      plat::RegisterClass(wc);
    }
    // The WM_DESTROY test expects the place 100, 50 in the registry. A popup without a border has
    // its client corner at its window corner, which the hit test relies on.
    window_ = plat::CreateWindowEx(0, "MapView", "map", WS_POPUP | WS_VISIBLE, 100, 50, 640, 480, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    MakeGraph(false);
    oldMap_ = GlobalMap;
    GlobalMap = map_.get();
    // Set only once the window exists, so messages sent while it is being created find no current
    // map and go to DefWindowProc.
    Current() = map_.get();
    map_->SetSize(VECTOR2(4096.0f, 4096.0f));
    oldIndex_ = GlobalSpriteCollector;
    // The index takes its extent from the map, so the map's size has to be set before this line.
    // Tests that call SetSize later leave the index at 4096 x 4096.
    index_ = std::make_unique<SPRITE_COLLECTOR>(map_->GetSize());
    GlobalSpriteCollector = index_.get();
    oldConstants_ = GameConstants;
    // The limit stops further acceleration but does not cut the last step: with steps of 0.04 the
    // speed goes 0.04, 0.08, 0.12 and then stays at 0.12.
    GameConstants.maxScrollSpeedX = 0.1f;
    GameConstants.maxScrollSpeedY = 0.1f;
    oldRegistry_ = SettingsRegistry;
    SettingsRegistry = new REGISTRY("HKEY_CURRENT_USER\\Software\\MapObjectTest");
    GameClock = 10;
    PreviousGameClock = 10;
    Mouse() = MouseCalls();
  }

  void TearDown() override {
    // Cleared first, so that messages sent by DestroyWindow further down do not reach a map that
    // has already been destroyed.
    Current() = nullptr;
    // Drops the hooks a test installed before anything is taken apart, so none of its lambdas runs
    // during the teardown.
    MapWorld = MAP_WORLD();
    map_->GetMenu()->Clear();
    // The index goes while GlobalSpriteCollector still points at it and the map while GlobalGraph
    // still stands; each global is changed only after its object's destructor has run.
    index_.reset();
    GlobalSpriteCollector = oldIndex_;
    map_.reset();
    GlobalMap = oldMap_;
    GlobalGraph = nullptr;
    graph_.reset();
    delete SettingsRegistry;
    SettingsRegistry = oldRegistry_;
    GameConstants = oldConstants_;
    if (window_) plat::DestroyWindow(window_);
    INPUT::JoystickRelease();
    plat::StopWindowSystem();
    hi::Reset();
  }

  // Also called in the middle of tests to change between window and full screen. GlobalGraph is
  // null while the old renderer is destroyed and the new one is built, so neither step can reach a
  // half-dead object through it.
  void MakeGraph(bool fullScreen) {
    GlobalGraph = nullptr;
    graph_.reset();
    GRAPH_PARAMS params;
    params.fullScreen = fullScreen ? 1 : 0;
    params.screenWidth = 640;
    params.screenHeight = 480;
    graph_ = std::make_unique<GRAPH>(params);
    graph_->SetViewPort(VECTOR2(0, 0), VECTOR2(640, 480));
    GlobalGraph = graph_.get();
  }

  // A plain sprite type entered into the map's table.
  VID* AddVid(int number) {
    // The map's table gets the raw pointer and the tests never delete it. The type outlives
    // DeleteAll, since a test still reads its sprite counter after the release.
    auto* vid = new VID;
    vid->Number = number;
    vid->Name = "plain";
    vid->Format = 1;
    vid->Flags = 0;
    vid->SpriteClass = B_SPRITE;
    vid->NoFrame[ANI_STAND] = 1;
    vid->AnimFrameCount[ANI_STAND] = 1;
    vid->ResetMapData();
    map_->AssignWeapon(*vid);
    map_->SetVid(number, vid);
    return vid;
  }

  SPRITE* MakeSprite(VID* vid, VECTOR3 at) { return map_->CreateSprite(vid, at, DIRECTION(0), nullptr); }

  // One frame step's worth of game time, then the camera's update.
  void Frame(int ms) {
    // The old clock value becomes the previous one, so the step between the two is exactly ms.
    // Frame(0) makes both equal: velocities are still worked out, but the view has no time to
    // move.
    PreviousGameClock = GameClock;
    GameClock += ms;
    map_->ScrollByEdges();
  }

  // The window procedure is a static callback with no fixture at hand, so it finds the map under
  // test here.
  static MAP*& Current() {
    static MAP* current = nullptr;
    return current;
  }
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A true answer from the map ends the message with result 1; a false one passes it on, even
    // when the map has acted on it, as it does for WM_ACTIVATEAPP.
    if (Current() && Current()->WndProc(hwnd, msg, wp, lp)) return 1;
    return plat::DefWindowProc(hwnd, msg, wp, lp);
  }

  gwtest::TempDir dir_;
  // Built from dir_, so it must stay declared after it; members are constructed in the order of
  // declaration.
  gwtest::LogCapture log_{dir_};
  std::unique_ptr<MAP> map_ = std::make_unique<MAP>();
  std::unique_ptr<GRAPH> graph_;
  std::unique_ptr<SPRITE_COLLECTOR> index_;
  HWND window_ = nullptr;
  MAP* oldMap_ = nullptr;
  SPRITE_COLLECTOR* oldIndex_ = nullptr;
  GAME_CONSTANTS oldConstants_;
  REGISTRY* oldRegistry_ = nullptr;
};

TEST_F(MapObjectTest, IsInsideLeavesOutTheRightAndBottomEdges) {
  // Both ranges are half-open: with a size of 1000 x 800 the value 999.9 is inside and 1000 is
  // not, while 0 is inside and -0.1 is not.
  map_->SetSize(VECTOR2(1000.0f, 800.0f));
  struct Case {
    VECTOR2 p;
    bool inside;
  } cases[] = {
      {{0.0f, 0.0f}, true},      {{999.9f, 799.9f}, true}, {{1000.0f, 10.0f}, false},
      {{10.0f, 800.0f}, false},  {{-0.1f, 10.0f}, false},  {{10.0f, -0.1f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(map_->IsInside(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST_F(MapObjectTest, TheCurrentSideChoosesThePlayerAndItsUnitsText) {
  // The side is not kept as given: 10 reads back as 2, and that reduced number selects the player.
  map_->SetCurrentSide(10);
  EXPECT_EQ(map_->GetCurrentSide(), 2);
  EXPECT_EQ(map_->GetCurrentPlayer(), map_->GetPlayer(2));
  // No unit was given to this player, and the answer is then an empty string rather than null, so
  // callers can build a string from it directly.
  EXPECT_EQ(std::string(map_->GetLocalPlayerUnits()), "");
}

TEST_F(MapObjectTest, TeamCountersCountTeamsZeroToNineOnly) {
  map_->IncTeamCount(0);
  map_->IncTeamCount(9);
  map_->IncTeamCount(9);
  map_->IncTeamCount(10);
  map_->IncTeamCount(-1);
  // Calls for teams outside 0 to 9 are ignored both ways, so only team 9 changes here: two up and
  // one down leave 1.
  map_->DecTeamCount(10);
  map_->DecTeamCount(-1);
  map_->DecTeamCount(9);
  EXPECT_EQ(map_->GetTeamCount(0), 1);
  EXPECT_EQ(map_->GetTeamCount(9), 1);
  EXPECT_EQ(map_->GetTeamCount(10), 0);
  EXPECT_EQ(map_->GetTeamCount(-1), 0);
}

TEST_F(MapObjectTest, SizeSetsTheBoundsAndTheViewportDefaultFollowsTheScreen) {
  map_->SetSize(VECTOR2(2000.0f, 1500.0f));
  EXPECT_EQ(map_->GetBoundsMinX(), 0.0f);
  EXPECT_EQ(map_->GetBoundsMaxX(), 2000.0f);
  EXPECT_EQ(map_->GetBoundsMinY(), 0.0f);
  EXPECT_EQ(map_->GetBoundsMaxY(), 1500.0f);
  MakeGraph(false);
  // The default look-ahead corners come from this size: 3/8 of 1024 x 768 is (384, 288) and 5/8 is
  // (640, 480), a rectangle around the screen's centre.
  graph_->SetScreenSize(1024, 768);
  // A first corner of (-1000, -1000) asks for the default, and the second corner passed with it,
  // here (1, 2), is then dropped. With other values both corners are taken as given, as the second
  // call shows.
  map_->SetViewport(0x8, VECTOR2(-1000.0f, -1000.0f), VECTOR2(1.0f, 2.0f));
  EXPECT_EQ(map_->GetViewMode(), 0x8);
  EXPECT_EQ(map_->GetLookAheadFirst(), VECTOR2(384.0f, 288.0f));
  EXPECT_EQ(map_->GetLookAheadSecond(), VECTOR2(640.0f, 480.0f));
  map_->SetViewport(0x4, VECTOR2(10.0f, 20.0f), VECTOR2(30.0f, 40.0f));
  EXPECT_EQ(map_->GetLookAheadFirst(), VECTOR2(10.0f, 20.0f));
  EXPECT_EQ(map_->GetLookAheadSecond(), VECTOR2(30.0f, 40.0f));
}

TEST_F(MapObjectTest, EdgeScrollAcceleratesPerFrameUpToTheLimitAndStopsAtOnce) {
  map_->LookAt(VECTOR2(2000.0f, 2000.0f), 0);
  // Three pixels from the left side counts as the edge, and the pointer's height of 240 is far
  // from the top and bottom, so only x accelerates.
  map_->GetInput().SetMousePos(VECTOR2(3.0f, 240.0f));
  const float expected[] = {-0.04f, -0.08f, -0.12f, -0.12f};
  for (float v : expected) {
    Frame(10);
    EXPECT_NEAR(map_->GetScrollVelocity().x, v, 1e-5f);
    EXPECT_EQ(map_->GetScrollVelocity().y, 0.0f);
  }
  // LookAt centred (2000, 2000) in a 640 x 480 view, which put the origin's x at 2000 - 320 =
  // 1680; scrolling left must have lowered it.
  EXPECT_LT(map_->GetViewOrigin()->x, 1680.0f);
  map_->GetInput().SetMousePos(VECTOR2(320.0f, 477.0f));
  // One frame drops the sideways speed from -0.12 to 0 with no slowing down, and starts the
  // downward one at its own step, 0.03 per frame against 0.04 for x.
  Frame(10);
  EXPECT_EQ(map_->GetScrollVelocity().x, 0.0f) << "the pointer left the edge";
  EXPECT_NEAR(map_->GetScrollVelocity().y, 0.03f, 1e-5f);

  // Mode 0: nothing scrolls, whatever the pointer.
  map_->SetViewport(0, VECTOR2(-1000.0f, -1000.0f), VECTOR2());
  const VECTOR2 still = *map_->GetViewOrigin();
  map_->GetInput().SetMousePos(VECTOR2(0.0f, 0.0f));
  Frame(10);
  EXPECT_EQ(map_->GetScrollVelocity(), VECTOR2(0.0f, 0.0f));
  EXPECT_EQ(*map_->GetViewOrigin(), still);

  // Mode 0x20: the move actions scroll; the pointer at the edge does not.
  map_->SetViewport(0x20, VECTOR2(-1000.0f, -1000.0f), VECTOR2());
  // The pointer still stands at (0, 0), where edge scrolling would pull left. A positive x speed
  // after both presses can therefore come only from the actions.
  map_->GetInput().Press(4, 0);
  map_->GetInput().Press(1, 0);
  Frame(10);
  EXPECT_NEAR(map_->GetScrollVelocity().x, 0.04f, 1e-5f);
  EXPECT_NEAR(map_->GetScrollVelocity().y, -0.03f, 1e-5f);
}

// After the input is reset (a map load resets it) the pointer's place is not
// known and reads (0, 0): the view stays where the map put it until a hit
// test tells where the pointer is, and then scrolls as the edges say.
TEST_F(MapObjectTest, AnUnknownPointerScrollsNothingUntilItIsSeen) {
  map_->LookAt(VECTOR2(2000.0f, 2000.0f), 0);
  const VECTOR2 start = *map_->GetViewOrigin();
  map_->GetInput().Reset();
  ASSERT_FALSE(map_->GetInput().IsPointerKnown());
  // Five frames of 50 ms are long enough to show a clear move if the (0, 0) reading were taken for
  // a pointer in the corner.
  for (int frame = 0; frame < 5; ++frame) Frame(50);
  EXPECT_EQ(map_->GetScrollVelocity(), VECTOR2(0.0f, 0.0f));
  EXPECT_EQ(*map_->GetViewOrigin(), start);
  // The window's hit test at its top-left corner: the pointer is there.
  map_->SetFlag(MAP_ACTIVE, true);
  RECT corner{};
  plat::GetWindowRect(window_, &corner);
  // WM_NCHITTEST carries screen coordinates, so the window's place is added: 102, 52 on the screen
  // is 2, 2 inside the window.
  map_->WndProc(window_, WM_NCHITTEST, 0, MAKELPARAM(WORD(corner.left + 2), WORD(corner.top + 2)));
  EXPECT_TRUE(map_->GetInput().IsPointerKnown());
  Frame(50);
  EXPECT_LT(map_->GetScrollVelocity().x, 0.0f);
  EXPECT_LT(map_->GetScrollVelocity().y, 0.0f);
  EXPECT_LT(map_->GetViewOrigin()->x, start.x);
}

TEST_F(MapObjectTest, TheOriginIsTruncatedSoSmallMovesRightAreLostAndLeftAreNot) {
  map_->LookAt(VECTOR2(1320.0f, 1240.0f), 0);
  ASSERT_EQ(*map_->GetViewOrigin(), VECTOR2(1000.0f, 1000.0f));
  // The centre (1320.5, 1240.9) gives an origin of (1000.5, 1000.9), which is cut to (1000, 1000);
  // the next call gives (999.5, 999.9) and is cut to (999, 999).
  map_->LookAt(VECTOR2(1320.5f, 1240.9f), 0);
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(1000.0f, 1000.0f));
  map_->LookAt(VECTOR2(1319.5f, 1239.9f), 0);
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(999.0f, 999.0f));

  // A rightward edge scroll at 10 ms frames: 0.4 and 0.8 pixels are lost, the
  // third frame's 1.2 moves one pixel.
  map_->LookAt(VECTOR2(1320.0f, 1240.0f), 0);
  map_->GetInput().SetMousePos(VECTOR2(637.0f, 240.0f));
  // Speeds of 0.04, 0.08 and 0.12 over 10 ms make steps of 0.4, 0.8 and 1.2. The fraction is not
  // carried over; if it were, 0.4 + 0.8 would already move a pixel in the second frame.
  const float origins[] = {1000.0f, 1000.0f, 1001.0f};
  for (float x : origins) {
    Frame(10);
    EXPECT_EQ(map_->GetViewOrigin()->x, x);
  }
  // Leftward, the first frame's 0.4 pixels already move it.
  map_->SetScrollVelocity(VECTOR2());
  map_->GetInput().SetMousePos(VECTOR2(2.0f, 240.0f));
  Frame(10);
  EXPECT_EQ(map_->GetViewOrigin()->x, 1000.0f);
}

TEST_F(MapObjectTest, LookAtClampsToTheBoundsAndCarriesScreenSprites) {
  VID* vid = AddVid(5);
  SPRITE* item = MakeSprite(vid, VECTOR3(100.0f, 100.0f, 0.0f));
  ASSERT_NE(item, nullptr);
  // Being in the menu makes this a screen sprite: when the view moves, LookAt moves it by the same
  // amount.
  map_->GetMenu()->Add(item);

  map_->LookAt(VECTOR2(-500.0f, -500.0f), 0);
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(0.0f, 0.0f));
  map_->LookAt(VECTOR2(9000.0f, 9000.0f), 0);
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(4096.0f - 640.0f, 4096.0f - 480.0f));
  // The origin went from (0, 0) to (3456, 3616), and the item was shifted by exactly that, so its
  // place relative to the view is still (100, 100).
  EXPECT_EQ(item->GetCoor(), VECTOR3(100.0f + 3456.0f, 100.0f + 3616.0f, 0.0f)) << "kept its screen place";

  // Free mode: no clamp, and the screen sprites stay on the map.
  const VECTOR3 before = item->GetCoor();
  map_->LookAt(VECTOR2(-500.0f, -500.0f), MAP::LOOK_AT_FREE);
  // Half the viewport is still subtracted, -500 - 320 and -500 - 240, but the result may lie
  // outside the map.
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(-820.0f, -740.0f));
  EXPECT_EQ(item->GetCoor(), before);

  // Mode 2 only pans the renderer there.
  map_->LookAt(VECTOR2(700.7f, 300.2f), MAP::LOOK_AT_PAN);
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(-820.0f, -740.0f));
  // The point goes to the renderer's pan effect as whole numbers, 700.7 becoming 700, and is not
  // turned into an origin.
  EXPECT_EQ(graph_->GetEffectValue1(GRAPH::EFF_PAN), 700);
  EXPECT_EQ(graph_->GetEffectValue2(GRAPH::EFF_PAN), 300);
}

TEST_F(MapObjectTest, TheViewMatrixLiftsHeightAndCentresTheViewport) {
  const D3DMATRIX m =
      MAP::ViewMatrix(VECTOR2(101.0f, 50.0f), VECTOR3(2.0f, 2.0f, 1.0f), VECTOR2(0, 0), VECTOR2(640, 480));
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._22, 1.0f);
  // Vectors are multiplied as rows, so this term subtracts a point's height from its screen y:
  // something 10 units high is drawn 10 units further up.
  EXPECT_EQ(m._32, -1.0f);
  EXPECT_EQ(m._33, 1.0f);
  // The translation takes off the origin and then half the viewport, which puts (0, 0) at the
  // centre of the view. The zoom of 2 leaves the scale terms above at 1.
  EXPECT_EQ(m._41, -101.0f - 320.0f);
  EXPECT_EQ(m._42, -50.0f - 240.0f);
  EXPECT_EQ(m._43, 128.0f);
  EXPECT_EQ(m._44, 1.0f);
  // The zoomed origin is truncated before it goes back to map units.
  const D3DMATRIX z =
      MAP::ViewMatrix(VECTOR2(10.3f, 0.0f), VECTOR3(2.0f, 2.0f, 1.0f), VECTOR2(0, 0), VECTOR2(0, 0));
  // 10.3 times 2 is 20.6, cut to 20, and 20 divided by 2 is 10.
  EXPECT_EQ(z._41, -10.0f);
}

TEST_F(MapObjectTest, FollowModesSteerTowardTheCurrentUnit) {
  VID* vid = AddVid(7);
  map_->LookAt(VECTOR2(1320.0f, 1240.0f), 0);  // origin (1000, 1000)
  SPRITE* unit = MakeSprite(vid, VECTOR3(1520.0f, 1240.0f, 0.0f));
  ASSERT_NE(unit, nullptr);
  // No side was chosen in this test, so player 0 is the current one and the camera follows this
  // unit.
  map_->SetPlayerUnit(0, unit);
  map_->GetInput().SetMousePos(VECTOR2(320.0f, 240.0f));

  map_->SetViewport(0x4, VECTOR2(-1000.0f, -1000.0f), VECTOR2());
  Frame(10);
  // The unit stands at 1520 - 1000 = 520 on the screen, 200 right of the centre. The speed is that
  // distance over 1000, 0.2, which may exceed the edge-scroll limit of 0.1, and over 10 ms it
  // moves the origin by 2.
  EXPECT_NEAR(map_->GetScrollVelocity().x, 200.0f / 1000.0f, 1e-5f);
  EXPECT_NEAR(map_->GetScrollVelocity().y, 0.0f, 1e-5f);
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(1002.0f, 1000.0f));

  // Centred: the unit's screen place goes to the screen centre at once.
  map_->SetViewport(0x10, VECTOR2(-1000.0f, -1000.0f), VECTOR2());
  Frame(10);
  // 1520 - 320 = 1200 in a single frame, whatever the 2 pixels scrolled before.
  EXPECT_EQ(*map_->GetViewOrigin(), VECTOR2(1200.0f, 1000.0f));

  // Look-ahead, no man: strength 4, halfway between the unit and the pointer.
  map_->LookAt(VECTOR2(1320.0f, 1240.0f), 0);
  map_->SetScrollVelocity(VECTOR2());
  map_->SetViewport(0x8, VECTOR2(-1000.0f, -1000.0f), VECTOR2());
  Frame(10);
  // The unit at 520 and the pointer at 320 have their midpoint at 420, which is 100 off the
  // centre; times 4 over 1000 that is 0.4.
  EXPECT_NEAR(map_->GetScrollVelocity().x, (420.0f - 320.0f) * 4.0f / 1000.0f, 1e-5f);
  // A man's view shift of 300 raises the strength to 10.
  MapWorld.GetViewShift = [](SPRITE*, VECTOR2* shift) {
    *shift = VECTOR2(300.0f, 0.0f);
    return true;
  };
  map_->SetScrollVelocity(VECTOR2());
  // The frame before has moved the view, so it is put back to have the unit at 520 again and keep
  // the numbers comparable.
  map_->LookAt(VECTOR2(1320.0f, 1240.0f), 0);
  Frame(0);
  EXPECT_NEAR(map_->GetScrollVelocity().x, (420.0f - 320.0f) * 10.0f / 1000.0f, 1e-4f);
}

TEST_F(MapObjectTest, ReleaseWithoutAMapResetsTheMapAndLogsInOrder) {
  map_->SetSpeed(2.0f);
  map_->SetFps(30);
  map_->SetScrollVelocity(VECTOR2(1.0f, 1.0f));
  map_->SetViewport(0x10, VECTOR2(1, 2), VECTOR2(3, 4));
  map_->SetFlag(MAP_DEMO_SYNC_LOST, true);
  map_->IncTeamCount(3);
  MapEventFunctions[5] = 12;
  MapEventFunctions[63] = 0;
  // One frame is drawn with no game time passed. The release then has to report an average of 0
  // rather than divide by a zero duration.
  map_->SetStartClock(GameClock);
  map_->CountDrawnFrame();
  graph_->SetEnvironment(int(GRAPH::ENV_GUST));

  map_->DeleteAll();

  EXPECT_EQ(map_->GetSpeed(), 1.0f);
  EXPECT_EQ(map_->GetFps(), 0);
  EXPECT_EQ(map_->GetScrollVelocity(), VECTOR2(0.0f, 0.0f));
  EXPECT_EQ(map_->GetViewMode(), 1);
  EXPECT_EQ(map_->GetLookAheadFirst(), VECTOR2(0.0f, 0.0f));
  EXPECT_FALSE(map_->TestFlag(MAP_DEMO_SYNC_LOST));
  EXPECT_EQ(map_->GetTeamCount(3), 0);
  EXPECT_EQ(map_->GetDrawnFrames(), 0);
  // An event with no handler of its own holds 1000000 plus its index, so neither the 12 nor the 0
  // written above survives the release.
  EXPECT_EQ(MapEventFunctions[5], 1000005);
  EXPECT_EQ(MapEventFunctions[63], 1000063);
  EXPECT_EQ(graph_->TestEnvironment(GRAPH::ENV_GUST), 0u);
  EXPECT_EQ(graph_->GetWindDirection().GetValue(), 200);
  EXPECT_FLOAT_EQ(graph_->GetWindSpeed(), 0.025f);

  const std::string text = log_.Text();
  const char* order[] = {"Player release", "Sprite release", "Menu   release", "Average fps=0",
                         "Script release", "No EmptyVid=0"};
  size_t at = 0;
  for (const char* line : order) {
    // Each search starts where the last line was found, so a line logged too early is not found
    // and the test fails.
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
}

TEST_F(MapObjectTest, ReleaseAveragesTheDrawnFramesAndDeletesEverySprite) {
  VID* vid = AddVid(12);
  vid->Name = "crate";
  vid->FileName = "crate.vid";
  map_->SetStartClock(GameClock);
  for (int i = 0; i < 50; ++i) map_->CountDrawnFrame();
  // 50 frames in 2000 ms make the average of 25 that is checked below.
  GameClock += 2000;
  SPRITE* a = MakeSprite(vid, VECTOR3(100.0f, 100.0f, 0.0f));
  ASSERT_NE(a, nullptr);
  MakeSprite(vid, VECTOR3(200.0f, 100.0f, 0.0f));
  // The sprite itself is gone after the release, so its id is noted now to check that the lookup
  // no longer finds it.
  const int32_t id = a->GetId();
  // A menu sprite that the index does not hold outlives the sprites' release.
  SPRITE* stray = MakeSprite(vid, VECTOR3(300.0f, 100.0f, 0.0f));
  index_->Remove(stray);
  map_->GetMenu()->Add(stray);
  MapWorld.GroupsRemain = [] { return true; };

  map_->DeleteAll();

  // The 3 counts the two indexed sprites and the stray one, so this line is written before the
  // deletion; afterwards the same counter reads 0.
  EXPECT_TRUE(log_.Contains("    NoVid[ 12]=3 0 0 0 crate Layer=13 crate.vid VidType="));
  EXPECT_TRUE(log_.Contains("Average fps=25"));
  EXPECT_TRUE(log_.Contains("MAP: 0 Incorrect delete groups in DeleteAll()"));
  EXPECT_TRUE(log_.Contains("0 Menu sprite exist after delete"));
  EXPECT_EQ(SpriteFromId(id), nullptr);
  EXPECT_EQ(map_->GetMenu()->Count(), 0);
  EXPECT_EQ(index_->FirstSprite(), nullptr);
  // The count includes the stray sprite, so 0 shows that it was deleted too and not merely dropped
  // from the menu.
  EXPECT_EQ(vid->SpriteCount[0], 0);
}

TEST_F(MapObjectTest, SystemCommandsAreSwallowedInFullScreenOnly) {
  const WPARAM commands[] = {SC_SIZE, SC_MOVE, SC_MAXIMIZE, SC_MONITORPOWER};
  for (bool full : {false, true}) {
    MakeGraph(full);
    // The renderer was replaced just before, so the map has to read the full-screen state from the
    // current renderer on every message.
    for (WPARAM c : commands) EXPECT_EQ(map_->WndProc(window_, WM_SYSCOMMAND, c, 0), full) << c << " " << full;
    EXPECT_FALSE(map_->WndProc(window_, WM_SYSCOMMAND, SC_SIZE + 1, 0)) << "only the exact command";
  }
}

TEST_F(MapObjectTest, ActivationGatesInputAndPausesSoundAndJoystick) {
  plat::SetAudioBackend("null");
  plat::nullaudio::Reset();
  SOUND sound(nullptr, nullptr, 0);
  auto* music = new CountingMusic;
  sound.music = music;
  SOUND* oldSound = GlobalSound;
  // The sound object lives on this function's stack, so the old pointer must be back before the
  // test returns. The checks in between are all EXPECT, which do not leave the function early.
  GlobalSound = &sound;
  MapWorld.HasMouse = [] { return true; };
  MapWorld.LoadCursors = [] { ++Mouse().loads; };
  MapWorld.ReleaseCursors = [] { ++Mouse().releases; };
  const uint32_t pad = hi::Attach();
  INPUT::InitDirectInput(window_);

  // Inactive: a key does not reach the map's input record.
  plat::SendMessage(window_, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(map_->GetInput().Get(IM_KEYDOWN), 0);

  EXPECT_FALSE(map_->WndProc(window_, WM_ACTIVATEAPP, 1, 0));
  EXPECT_TRUE(map_->IsActive());
  EXPECT_EQ(music->resumes, 1);
  EXPECT_EQ(Mouse().loads, 1);
  plat::SendMessage(window_, WM_ACTIVATE, 1, 0);  // the record acquires the joystick
  plat::SendMessage(window_, WM_KEYDOWN, 'A', 0);
  EXPECT_NE(map_->GetInput().Get(IM_KEYDOWN), 0);

  EXPECT_FALSE(map_->WndProc(window_, WM_ACTIVATEAPP, 0, 0));
  EXPECT_FALSE(map_->IsActive());
  EXPECT_EQ(music->pauses, 1);
  EXPECT_EQ(Mouse().releases, 1);
  // Losing activation stops every force effect on the pad, and that is the only command the pad
  // has received.
  EXPECT_EQ(hi::FeedbackCommands(pad), std::vector<DWORD>{DISFFC_STOPALL});

  // Menu and size-move loops draw through GDI with the sound paused.
  EXPECT_FALSE(map_->WndProc(window_, WM_ENTERMENULOOP, 0, 0));
  EXPECT_TRUE(graph_->IsGDIMode());
  EXPECT_EQ(music->pauses, 2);
  // The loop was entered as a menu loop and is left as a size-move loop: either exit message ends
  // GDI mode and resumes the sound.
  EXPECT_FALSE(map_->WndProc(window_, WM_EXITSIZEMOVE, 0, 0));
  EXPECT_FALSE(graph_->IsGDIMode());
  EXPECT_EQ(music->resumes, 2);

  GlobalSound = oldSound;
}

TEST_F(MapObjectTest, DestroySavesTheWindowPlaceAndPostsQuit) {
  map_->SetWindow(window_);
  // The message is handed to the map directly and the window itself lives on, so TearDown can
  // still destroy it.
  EXPECT_FALSE(map_->WndProc(window_, WM_DESTROY, 0, 0));
  EXPECT_EQ(map_->GetWindow(), nullptr);
  EXPECT_EQ(SettingsRegistry->GetInt("WindowPositionX", -1), 100);
  EXPECT_EQ(SettingsRegistry->GetInt("WindowPositionY", -1), 50);
  MSG msg{};
  bool quit = false;
  // The quit message may have others queued before it. The loop ends when it turns up, when the
  // queue is empty, or after 100 messages.
  for (int i = 0; i < 100 && !quit && plat::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
    quit = msg.message == WM_QUIT;
  EXPECT_TRUE(quit);

  // In full screen the place is not kept.
  SettingsRegistry->SetInt("WindowPositionX", 7);
  MakeGraph(true);
  // The window still stands at x = 100, so a save would replace the 7 written above.
  map_->WndProc(window_, WM_DESTROY, 0, 0);
  EXPECT_EQ(SettingsRegistry->GetInt("WindowPositionX", -1), 7);
}

TEST_F(MapObjectTest, TheScriptAnswersStringsAndActionVariables) {
  // The number given to GetScriptActionVar is the tail of a script variable's name: 3 reads and
  // writes Action3.
  dir_.Write("vars.lgc", "string Title = \"Hills\";\nint Action3 = 5;\nmain() { return 0; }\n");
  ASSERT_EQ(map_->GetScript().Load("vars.lgc"), 0);
  EXPECT_EQ(std::string(map_->GetScriptString("Title")), "Hills");
  EXPECT_EQ(map_->GetScriptActionVar(3), 5);
  map_->SetScriptActionVar(3, 42);
  EXPECT_EQ(map_->GetScriptActionVar(3), 42);
  EXPECT_EQ(std::string(map_->GetScriptString("Nothing")), "");
  map_->DeleteAll();
  EXPECT_EQ(map_->GetScript().CodeSize(), 0) << "the release clears the script";
}

// What the overlay asked the modules beside the map to draw.
struct OverlayCalls {
  std::vector<SPRITE*> boxes;
  int rails = 0;
};
OverlayCalls& Overlay() {
  static OverlayCalls calls;
  return calls;
}

TEST_F(MapObjectTest, TheOverlayDrawsWhatItsFlagsAndTheDebugModeAsk) {
  // SetUp does not clear this record, so the test does. It is not cleared between the draws below,
  // so the counts add up.
  Overlay() = OverlayCalls();
  MapWorld.DrawEditorBox = [](SPRITE* s) { Overlay().boxes.push_back(s); };
  MapWorld.DrawRailGraph = [] { ++Overlay().rails; };
  VID* active = AddVid(20);
  active->Flags |= optActive;
  VID* plain = AddVid(21);
  SPRITE* flagged = MakeSprite(active, VECTOR3(50.0f, 50.0f, 0.0f));
  MakeSprite(plain, VECTOR3(60.0f, 50.0f, 0.0f));
  ASSERT_NE(flagged, nullptr);
  map_->SetFlag(MAP_DEBUG_BOXES | MAP_DEBUG_RAILS | MAP_DEBUG_INFO | MAP_DEBUG_GRID | MAP_DRAW_FPS, true);

  GameConstants.debugMode = 0;
  map_->DrawDebugInfo();
  EXPECT_TRUE(Overlay().boxes.empty()) << "only the frame rate without the debug mode";
  EXPECT_EQ(Overlay().rails, 0);

  GameConstants.debugMode = 1;
  map_->DrawDebugInfo();
  // Only the sprite whose type carries optActive gets a box; the plain one beside it is passed
  // over.
  EXPECT_EQ(Overlay().boxes, std::vector<SPRITE*>{flagged});
  EXPECT_EQ(Overlay().rails, 1);

  map_->SetFlag(MAP_DEBUG_BOXES | MAP_DEBUG_RAILS | MAP_DEBUG_INFO, false);
  map_->DrawDebugInfo();
  // With the flags off a third draw adds nothing, so both counts stay where the second one left
  // them.
  EXPECT_EQ(Overlay().boxes.size(), 1u);
  EXPECT_EQ(Overlay().rails, 1);
}

// The statistics lines read the renderer's own counters of the frame.
TEST_F(MapObjectTest, TheStatisticsAreTheRenderersCountersOfTheFrame) {
  ResetDrawStatistics();
  DrawnTotal = 7;
  VerticesDrawn = 28;
  TrianglesDrawn = 14;
  DrawnPerLayer[1] = 5;
  DrawRequests[1] = 9;
  DrawnPerLayer[4] = 2;
  DrawRequests[4] = 3;
  ShadowsDrawn = 4;
  const int64_t frameBytes = FrameTextureBytes;
  FrameTextureBytes = 3 * 1000000 + 250;
  // The figures are copied into a struct, so the checks can follow after the globals have been put
  // back.
  const MAP_DEBUG_STATS st = map_->ReadDebugStats();
  FrameTextureBytes = frameBytes;
  ResetDrawStatistics();
  EXPECT_EQ(st.objects, 7u);
  EXPECT_EQ(st.vertices, 28u);
  EXPECT_EQ(st.triangles, 14u);
  // The first index is the layer; the second is 0 for what was drawn and 1 for what was requested.
  EXPECT_EQ(st.draw[1][0], 5);
  EXPECT_EQ(st.draw[1][1], 9);
  EXPECT_EQ(st.draw[4][0], 2);
  EXPECT_EQ(st.draw[4][1], 3);
  EXPECT_EQ(st.lights[0], 4);
  EXPECT_EQ(st.lights[1], graph_->GetLightFill());
  // 3000250 bytes are split at the million: 3 and a rest of 250.
  EXPECT_EQ(st.frameTextureMillions, 3);
  EXPECT_EQ(st.frameTextureRest, 250);
  EXPECT_EQ(st.frameCounter, map_->GetDrawnFrames());
}

TEST_F(MapObjectTest, FileDialogsStartInMapsAndGiveTheChosenPathOrNothing) {
  namespace hl = plat::headless;
  // The list of dialogs may already hold entries from earlier tests, so the new ones are addressed
  // from this offset.
  const size_t before = hl::FileDialogs().size();
  // The answer is queued before the call, because the dialog takes it while it runs.
  hl::ReplyFileDialog(std::string("maps/hills.map"));
  // The filter is a list of strings separated by null characters and closed by an empty one, read
  // in pairs of label and pattern.
  EXPECT_EQ(std::string(map_->GetOpenFileName("Maps\0*.map\0\0")), "maps/hills.map");
  EXPECT_FALSE(graph_->IsGDIMode()) << "back out of GDI mode";
  hl::ReplyFileDialog(std::nullopt);
  // A dismissed dialog gives an empty string, not null and not the path chosen before.
  EXPECT_EQ(std::string(map_->GetSaveFileName("Maps\0*.map\0\0")), "");
  ASSERT_EQ(hl::FileDialogs().size(), before + 2);
  EXPECT_FALSE(hl::FileDialogs()[before].save);
  EXPECT_TRUE(hl::FileDialogs()[before + 1].save);
  EXPECT_EQ(hl::FileDialogs()[before].filters, (std::vector<std::string>{"Maps", "*.map"}));
}

}  // namespace
