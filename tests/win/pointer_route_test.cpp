// Where the pointer's events go when a backend draws an interface of its own
// over the program's view: decided per event by where it happens and which
// side holds a pressed button, never by what the interface saw a frame ago;
// and a release given the window its press went to.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win/pointer_route.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"
#include "tests/win/win_fixture.h"

using plat::win::PointerRoute;

namespace {

constexpr int kLeft = 0, kRight = 1;
using Target = PointerRoute::Target;
constexpr Target kView = Target::View;
constexpr Target kUi = Target::Interface;

// One event of a sequence: a move, a press or a release at a point, over the
// interface or not, and where it must go.
enum class Kind { Move, Press, Release, Wheel };
struct STEP {
  Kind kind;
  int button;
  bool overInterface;
  Target want;
};

TEST(PointerRouteTest, EachEventGoesWhereItHappensAndAHeldButtonKeepsItsSide) {
  struct CASE {
    const char* what;
    std::vector<STEP> steps;
  };
  const CASE cases[] = {
      {"a move over the view reaches it right after the pointer left the interface",
       {{Kind::Move, 0, true, kUi}, {Kind::Move, 0, false, kView}, {Kind::Press, kLeft, false, kView}}},
      {"a quick click on a button, then one on the map: a click on each",
       {{Kind::Press, kLeft, true, kUi},
        {Kind::Release, kLeft, true, kUi},
        {Kind::Move, 0, false, kView},
        {Kind::Press, kLeft, false, kView},
        {Kind::Release, kLeft, false, kView}}},
      {"a drag begun on the map stays the map's over the interface",
       {{Kind::Press, kLeft, false, kView},
        {Kind::Move, 0, true, kView},
        {Kind::Wheel, 0, true, kView},
        {Kind::Release, kLeft, true, kView},
        {Kind::Move, 0, true, kUi}}},
      {"a press on a window of the interface keeps the map out until it is let go",
       {{Kind::Press, kLeft, true, kUi},
        {Kind::Move, 0, false, kUi},
        {Kind::Press, kRight, false, kUi},
        {Kind::Release, kRight, false, kUi},
        {Kind::Release, kLeft, false, kUi},
        {Kind::Move, 0, false, kView}}},
      {"a release whose press nobody saw reaches no view",
       {{Kind::Release, kLeft, false, kUi}, {Kind::Move, 0, false, kView}}},
  };
  for (const CASE& c : cases) {
    PointerRoute route;
    int i = 0;
    for (const STEP& s : c.steps) {
      Target got = kUi;
      const POINT at{10 * i, 5 * i};
      switch (s.kind) {
        case Kind::Move: got = route.Move(at, s.overInterface); break;
        case Kind::Press: got = route.Press(s.button, at, s.overInterface); break;
        case Kind::Release: got = route.Release(s.button, at); break;
        case Kind::Wheel: got = route.Wheel(s.overInterface); break;
      }
      EXPECT_EQ(got, s.want) << c.what << ", step " << i;
      ++i;
    }
  }
}

TEST(PointerRouteTest, EachButtonChangeWaitsForAFrameOfTheSideThatTookIt) {
  PointerRoute route;
  // A move waits for nothing.
  route.Move(POINT{5, 5}, true);
  EXPECT_FALSE(route.WaitsForFrame());
  // The interface's press: the events after it wait for its frame, which
  // sees the button down at the press's point.
  route.Press(kLeft, POINT{20, 30}, true);
  EXPECT_TRUE(route.WaitsForInterfaceFrame());
  PointerRoute::InterfacePointer p = route.BeginInterfaceFrame();
  EXPECT_FALSE(route.WaitsForFrame());
  EXPECT_TRUE(p.inside);
  EXPECT_EQ(p.at.x, 20);
  EXPECT_EQ(p.at.y, 30);
  EXPECT_TRUE(p.down[kLeft]);
  route.Release(kLeft, POINT{21, 30});
  EXPECT_TRUE(route.WaitsForInterfaceFrame());
  EXPECT_FALSE(route.BeginInterfaceFrame().down[kLeft]);
  // The second click of a double click, however many frames later, is seen
  // as one in the frame of its press.
  route.Press(kLeft, POINT{21, 30}, true, true);
  p = route.BeginInterfaceFrame();
  EXPECT_TRUE(p.pressed[kLeft]);
  EXPECT_TRUE(p.doubleClicked[kLeft]);
  route.Release(kLeft, POINT{21, 30});
  EXPECT_FALSE(route.BeginInterfaceFrame().doubleClicked[kLeft]);
  // The view's press waits for the view's frame, not the interface's.
  route.Press(kLeft, POINT{300, 200}, false);
  EXPECT_TRUE(route.WaitsForViewFrame());
  EXPECT_FALSE(route.WaitsForInterfaceFrame());
  route.ViewFrameShown();
  EXPECT_FALSE(route.WaitsForFrame());
  route.Release(kLeft, POINT{300, 200});
  EXPECT_TRUE(route.WaitsForViewFrame());
  route.StopWaiting();
  EXPECT_FALSE(route.WaitsForFrame());
}

TEST(PointerRouteTest, TheInterfaceSeesAClickShorterThanAFrameAndThePointerWhereItLeft) {
  PointerRoute route;
  EXPECT_FALSE(route.BeginInterfaceFrame().inside);
  route.Press(kRight, POINT{40, 50}, true);
  route.Release(kRight, POINT{40, 50});
  route.Move(POINT{45, 52}, true);
  PointerRoute::InterfacePointer p = route.BeginInterfaceFrame();
  EXPECT_TRUE(p.down[kRight]) << "pressed since the last frame";
  EXPECT_EQ(p.at.x, 45);
  EXPECT_FALSE(route.BeginInterfaceFrame().down[kRight]);
  // Leaving the window: gone, unless a button is held (the drag goes on).
  route.Leave();
  EXPECT_FALSE(route.BeginInterfaceFrame().inside);
  route.Press(kLeft, POINT{60, 60}, false);
  route.Leave();
  EXPECT_TRUE(route.BeginInterfaceFrame().inside);
  // Outside the window a wheel turn reaches no view.
  route.Release(kLeft, POINT{-5, 60});
  route.Leave();
  EXPECT_EQ(route.Wheel(false), kUi);
}

// Double clicks counted by the times the presses were made, whenever the
// program reads them: within the double-click time and square of the last
// press of the same button, on the same clock; the press after a double
// click begins a new one.
TEST(DoubleClicksTest, ASecondPressIsADoubleClickByWhenAndWhereItWasMade) {
  struct PRESS {
    int button;
    POINT at;
    uint32_t ms;
    int clock;
    bool doubleClick;
  };
  struct CASE {
    const char* what;
    std::vector<PRESS> presses;
  };
  const uint32_t limit = plat::GetDoubleClickTime();
  const CASE cases[] = {
      {"two quick presses", {{kLeft, {10, 10}, 1000, 1, false}, {kLeft, {10, 10}, 1150, 1, true}}},
      {"the second at the double-click time", {{kLeft, {10, 10}, 1000, 1, false}, {kLeft, {10, 10}, 1000 + limit, 1, true}}},
      {"the second just too late", {{kLeft, {10, 10}, 1000, 1, false}, {kLeft, {10, 10}, 1001 + limit, 1, false}}},
      {"a third press begins again, a fourth doubles it",
       {{kLeft, {10, 10}, 0, 1, false}, {kLeft, {10, 10}, 100, 1, true}, {kLeft, {10, 10}, 200, 1, false},
        {kLeft, {10, 10}, 300, 1, true}}},
      {"within the square", {{kLeft, {10, 10}, 0, 1, false}, {kLeft, {12, 8}, 100, 1, true}}},
      {"out of the square", {{kLeft, {10, 10}, 0, 1, false}, {kLeft, {13, 10}, 100, 1, false}}},
      {"another button", {{kLeft, {10, 10}, 0, 1, false}, {kRight, {10, 10}, 100, 1, false}}},
      {"another clock", {{kLeft, {10, 10}, 0, 1, false}, {kLeft, {10, 10}, 100, 0, false}}},
      {"the clock wrapping round", {{kLeft, {10, 10}, 0xFFFFFFA0u, 1, false}, {kLeft, {10, 10}, 0x20, 1, true}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    plat::win::DoubleClicks clicks;
    for (size_t i = 0; i < c.presses.size(); ++i) {
      const PRESS& p = c.presses[i];
      EXPECT_EQ(clicks.Press(p.button, p.at, p.ms, p.clock), p.doubleClick) << "press " << i;
    }
  }
}

class PointerGrabTest : public wintest::WinTest {};

TEST_F(PointerGrabTest, AReleaseGoesToTheWindowThePressWentToWhenThePointerLeftIt) {
  HWND map = MakeWindow("map");
  plat::MoveWindow(map, 0, 0, 200, 200, true);
  HWND bar = MakeWindow("bar");
  plat::MoveWindow(bar, 250, 0, 100, 40, true);
  const POINT inMap{100, 100}, inBar{300, 20};
  EXPECT_EQ(plat::win::InjectMouse(WM_LBUTTONDOWN, inMap, MK_LBUTTON), map);
  // Let go over the other window: the press's window gets it.
  EXPECT_EQ(plat::win::InjectMouse(WM_LBUTTONUP, inBar, 0, 0, map), map);
  // Without the press's window, or over it, the window under the pointer.
  EXPECT_EQ(plat::win::InjectMouse(WM_LBUTTONUP, inBar, 0), bar);
  EXPECT_EQ(plat::win::InjectMouse(WM_LBUTTONUP, inMap, 0, 0, map), map);
  // A move is never grabbed.
  EXPECT_EQ(plat::win::InjectMouse(WM_MOUSEMOVE, inBar, 0, 0, map), bar);
  // A press's window that a modal dialog has disabled gets nothing.
  plat::EnableWindow(map, false);
  EXPECT_EQ(plat::win::InjectMouse(WM_LBUTTONUP, inBar, 0, 0, map), nullptr);
}

}  // namespace
