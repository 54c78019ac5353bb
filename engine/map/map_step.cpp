// The map's frame step (game clock, frames per second, camera, input, the
// message pump), the pause of game time, and the calls through which the
// engine runs the map's script.
#include <thread>

#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/input/input_map.h"
#include "engine/map/map.h"
#include "engine/media/net.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "platform/base/clock.h"
#include "platform/base/instance_lock.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

namespace {

// The longest real time one frame step gives the game clock: a stall (a
// load, a dialog, a breakpoint) costs at most this much game time.
constexpr uint32_t kMaxFrameMs = 71;
// The real time between two counts of frames per second.
constexpr uint32_t kFpsPeriodMs = 1000;
// The flagged list is compacted when the clock is a multiple of this.
constexpr int32_t kCompactPeriod = 8;

// Waits until the timer reads something else than `last`, and returns that
// reading. The wait yields the processor instead of spinning: a first
// yield, then sleeps of a millisecond (under the manual clock a sleep
// advances the clock by as much).
uint32_t WaitForNextTick(uint32_t last) {
  uint32_t now = plat::TimeGetTime();
  if (now != last) return now;
  if (!plat::IsManualClock()) {
    std::this_thread::yield();
    now = plat::TimeGetTime();
  }
  while (now == last) {
    plat::SleepMs(1);
    now = plat::TimeGetTime();
  }
  return now;
}

}  // namespace

bool MAP::Step() {
  // 1.
  if (!TestFlag(MAP_TIME_PAUSED) && GameClock % kCompactPeriod == 0 && GlobalSpriteCollector)
    GlobalSpriteCollector->CompactFlag80List();
  // 2. A load asked for during the last frame runs before the clock moves.
  if (TestFlag(MAP_LOAD_REQUESTED)) {
    SetFlag(MAP_LOAD_REQUESTED, false);
    Load(STRING(requestedMap_));
  }
  // 3.
  const uint32_t reading = WaitForNextTick(LastTick);
  const uint32_t elapsed = reading - LastTick;
  // 4. A fresh reading: it can be later than the one that ended the wait.
  PreviousTick = LastTick;
  LastTick = plat::TimeGetTime();
  PreviousGameClock = GameClock;
  // 5.
  const uint32_t d = elapsed > kMaxFrameMs ? kMaxFrameMs : elapsed;
  GameClock = WrapAdd(GameClock, TruncToInt(float(d) * speed_));
  frameTime_ = LastTick;
  // 6.
  ++frameCounter_;
  if (LastTick - fpsTick_ >= kFpsPeriodMs) {
    fpsTick_ = LastTick;
    fps_ = frameCounter_;
    frameCounter_ = 0;
  }
  // 7.
  ScrollByEdges();
  // 8. The boss key is a one-frame action: the update clears what the last
  // pump's messages set, so the key counts when it was set before the update
  // (keyboard) or by it (joystick).
  const bool bossBefore = input_.Get(IA_BOSS) != 0;
  input_.Update();
  if (bossBefore || input_.Get(IA_BOSS)) mapFlags_ ^= MAP_QUIT;
  // 9.
  if (PumpMessages()) return true;
  // 10.
  if (drawnFrames_ == 0) input_.Reset();
  // 11.
  return TestFlag(MAP_QUIT);
}

bool MAP::PumpMessages() {
  // Another copy of the program (or of the other edition, in this data
  // tree) that was started asks this one to come to the front.
  const bool asked = instanceLock_ && instanceLock_->TakeFrontRequest();
  if ((asked || (treeLock_ && treeLock_->TakeFrontRequest())) && window_) {
    plat::SetForegroundWindow(window_);
    plat::ShowWindow(window_, SW_SHOWNORMAL);
  }
  MSG msg;
  while (plat::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return true;
    if (window_ && !(GlobalGraph && GlobalGraph->IsGDIMode()) &&
        plat::TranslateAccelerator(window_, accelerators_, &msg))
      continue;
    // The keys of a dialog docked in the map's window (the control panel)
    // go through the dialog manager, as in any dialog: the arrows in its
    // group of slot buttons, Tab, the "&" letters.
    if (window_ && msg.hwnd) {
      const HWND dialog = plat::GetParent(msg.hwnd);
      if (dialog && plat::GetParent(dialog) == window_ && plat::GetClassNameString(dialog) == WC_DIALOG &&
          plat::IsDialogMessage(dialog, &msg))
        continue;
    }
    plat::TranslateMessage(&msg);
    plat::DispatchMessage(&msg);
  }
  return false;
}

void MAP::PauseTime() {
  if (!TestFlag(MAP_TIME_PAUSED)) {
    pausedAt_ = GameClock;
    for (int side = 0; side < 8; ++side) GetPlayer(side)->SetPaused(1);
  }
  SetFlag(MAP_TIME_PAUSED, true);
}

void MAP::ResumeTime() {
  if (TestFlag(MAP_TIME_PAUSED)) {
    // Sprites born during the pause are as old as the pause: 0 afterwards.
    if (GlobalSpriteCollector) {
      int cursor = 0;
      for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s; s = GlobalSpriteCollector->NextFlagged(&cursor))
        if (s->birthTime > pausedAt_) s->birthTime = pausedAt_;
    }
    if (GlobalGraph) GlobalGraph->ShiftEffectTimes(uint32_t(GameClock), uint32_t(pausedAt_));
    GameClock = pausedAt_;
    PreviousGameClock = pausedAt_ - 10;
    for (int side = 0; side < 8; ++side) GetPlayer(side)->SetPaused(0);
  }
  SetFlag(MAP_TIME_PAUSED, false);
}

// ---- The map's script ----

namespace {

int32_t IdOf(SPRITE* sprite) { return sprite ? sprite->GetId() : 0; }

}  // namespace

int MAP::CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b) {
  return CallScriptEventFmt(function, "ppi", IdOf(sprite), a, b);
}

int MAP::CallScriptEventInt(int function, SPRITE* sprite, int32_t a, int32_t b) {
  return script_.CallScriptEventFunction(function, "pii", IdOf(sprite), a, b);
}

int MAP::CallScriptEventFmt(int function, const char* pattern, int32_t a, int32_t b, int32_t c) {
  return script_.Run(function, pattern, a, b, c);
}

int MAP::CallScriptFunction(const STRING& name, const char* pattern, int32_t a, int32_t b, int32_t c) {
  return script_.CallFunction(name, pattern, a, b, c);
}

bool MAP::MAP_SCRIPT_HOST::IsLiveSprite(SpriteHandle handle) {
  map_.checkedHandle_ = handle;
  map_.checkedSprite_ = handle != 0 ? SpriteFromId(handle) : nullptr;
  return map_.checkedSprite_ != nullptr;
}

int MAP::IsNetworkGame() const { return NetInstance && NetInstance->IsGameRunning() ? 1 : 0; }
