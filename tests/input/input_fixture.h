// A small world for the input record: the map's side of the input, whose
// pause state, menu, player and unit the test sets, a renderer (not opened)
// with a viewport and a zoom, and a headless window at (100, 50) on the
// screen whose messages go to the record under test. The key bindings start empty; controllers are scripted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/input_world.h"
#include "engine/render/graph.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/input/dinput.h"
#include "platform/input/headless/headless_input.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace inputtest {

// What the test world's menu, player and unit are.
struct FakeMenu {
  bool hasItem = false;
};
struct FakePlayer {
  bool paused = false;
};
struct FakeUnit {
  VECTOR2 screen;
};

class TestMap : public INPUT_WORLD {
 public:
  int paused = 0;
  FakeMenu menu;
  FakePlayer player;
  FakeUnit unit;
  bool hasUnit = false;
  bool hasMap = true;
  VECTOR2 origin;
  std::vector<VECTOR2> cursorMoves;

  bool HasMap() override { return hasMap; }
  bool IsTimePaused() override { return paused != 0; }
  bool MenuHasCurrentItem() override { return menu.hasItem; }
  bool IsCurrentPlayerPaused() override { return player.paused; }
  VECTOR2 ScreenToMapSimple(const VECTOR2& p) override { return p + origin; }
  bool GetCurrentUnitScreenPosition(VECTOR2* at) override {
    if (hasUnit) *at = unit.screen;
    return hasUnit;
  }
  void MoveMouseCursor(const VECTOR2& p) override { cursorMoves.push_back(p); }
};

class InputTest : public ::testing::Test {
 protected:
  static constexpr int kLeft = 100;
  static constexpr int kTop = 50;

  void SetUp() override {
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    plat::SetScreenSize(1280, 1024);
    ASSERT_TRUE(plat::SetInputBackend("headless"));
    plat::headlessinput::Reset();
    qInputMap::Clear();
    WNDCLASSA wc{};
    if (!plat::GetClassInfo(nullptr, "InputView", &wc)) {
      wc.lpfnWndProc = &InputTest::WindowProc;
      wc.lpszClassName = "InputView";
      wc.style = CS_DBLCLKS;
      plat::RegisterClass(wc);
    }
    window_ = plat::CreateWindowEx(0, "InputView", "input", WS_POPUP | WS_VISIBLE, kLeft, kTop, 640, 480, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    plat::SetActiveWindow(window_);
    plat::SetFocus(window_);
    plat::headless::PumpMessages();

    GRAPH_PARAMS params;
    params.fullScreen = 0;
    params.screenWidth = 640;
    params.screenHeight = 480;
    graph_ = std::make_unique<GRAPH>(params);
    graph_->SetViewPort(VECTOR2(20, 10), VECTOR2(600, 400));
    GlobalGraph = graph_.get();
    SetInputWorld(&map_);
    Current() = &input_;
    input_.Reset();
  }

  void TearDown() override {
    INPUT::JoystickRelease();
    INPUT::EnableJoystick(1);  // the flag back to its start value (nothing to set up: no window)
    INPUT::JoystickRelease();
    Current() = nullptr;
    SetInputWorld(nullptr);
    GlobalGraph = nullptr;
    graph_.reset();
    if (window_) plat::DestroyWindow(window_);
    plat::StopWindowSystem();
    plat::headlessinput::Reset();
    qInputMap::Clear();
    SetEdition(Edition::First);
  }

  // The record the window's messages go to, and what the last hit test said.
  static INPUT*& Current() {
    static INPUT* current = nullptr;
    return current;
  }
  static bool& LastHitTest() {
    static bool last = false;
    return last;
  }
  std::vector<VECTOR2>& CursorMoves() { return map_.cursorMoves; }

  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (Current()) {
      const bool handled = Current()->ProcessMessage(hwnd, msg, wp, lp);
      if (msg == WM_NCHITTEST) LastHitTest() = handled;
      if (handled) return 1;
    }
    return plat::DefWindowProc(hwnd, msg, wp, lp);
  }

  void Pump() { plat::headless::PumpMessages(); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  TestMap map_;
  std::unique_ptr<GRAPH> graph_;
  HWND window_ = nullptr;
  INPUT input_;
};

}  // namespace inputtest
