/*
 * Sets up and takes down what a built-in test runs in: the clock, the headless window system, one
 * window and a small map world. Rebuild makes the world, in the constructor and again on request,
 * and hands it the window, so the window has to exist first. The destructor goes the other way and
 * puts shared globals back for the next test.
 */
#include "tests/builtins/builtin_fixture.h"

#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/world/sprite.h"
#include "platform/input/input_backend.h"
#include "platform/win/window.h"

namespace builtintest {

namespace {

constexpr char kWindowClass[] = "BuiltinMapView";

LRESULT MapWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return plat::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

BuiltinTest::BuiltinTest() {
  GameClock = PreviousGameClock = 1000;
  EXPECT_TRUE(plat::StartWindowSystem("headless"));
  WNDCLASSA wc{};
  // Registers the class just when the lookup does not find it, so a registration that is still
  // there is reused.
  if (!plat::GetClassInfo(nullptr, kWindowClass, &wc)) {
    wc.lpfnWndProc = &MapWindowProc;
    wc.lpszClassName = kWindowClass;
    plat::RegisterClass(wc);
  }
  window_ = plat::CreateWindowEx(0, kWindowClass, "map", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
  Rebuild();
}

BuiltinTest::~BuiltinTest() {
  // The world holds the window's handle, so it goes before the window and the window system.
  world_.reset();
  InputMap.Clear();
  if (window_) plat::DestroyWindow(window_);
  plat::StopWindowSystem();
  SetEdition(Edition::First);
  GameClock = PreviousGameClock = 0;
  // A test that set the scripts' sprite bound leaves the next its default.
  ScriptSprites().SetLimit(SCRIPT_SPRITES::kDefaultLimit);
}

BuiltinWorld& BuiltinTest::Rebuild() {
  world_.reset();
  // A map opened afresh, as the designer opens one: the log's and the disk's
  // shares of its scripts start again.
  ScriptLogBudget::Reset();
  ScriptBudget::ResetDisk();
  world_ = std::make_unique<BuiltinWorld>(dir_.path());
  world_->SetWindow(window_);
  return *world_;
}

int BuiltinTest::Call(int code) {
  world_->ExternFunction(world_->GetScript(), code);
  return world_->GetScript().StackCount();
}

unsigned BuiltinTest::NextWindowMessage() {
  MSG msg{};
  // Messages for other windows are taken out and dropped on the way.
  while (plat::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.hwnd == window_) return msg.message;
  return 0;
}

}  // namespace builtintest
