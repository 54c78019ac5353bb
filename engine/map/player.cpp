#include "engine/map/player.h"

#include <cmath>
#include <cstdlib>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/input/input_map.h"
#include "engine/map/group.h"
#include "engine/map/map.h"
#include "engine/map/message.h"
#include "engine/render/graph.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

namespace {

// The default relations of sides 0 to 3 to sides 0 to 3; every other entry
// is neutral.
constexpr int kDefaultRelations[4][4] = {{2, 1, 0, 0}, {1, 2, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 2}};

// The joystick counts as pushed beyond this, the slider and the z rotation
// as turned for an attack beyond 900.
constexpr int kJoystickDeadZone = 100;
constexpr int kAttackAxis = 900;
// The man walks backwards when the pointer lies more than this off his
// facing (of 256).
constexpr int kBackwardsAngle = 80;
// An attack above the man's head by more than 80 is aimed 60 above it.
constexpr float kAimCeiling = 80.0f;
constexpr float kAimLowered = 60.0f;
// A man under command 1 with no key held stops when he made less than 20
// units of way on both axes in more than 500 ms.
constexpr int kIdleCheckMs = 500;
constexpr float kIdleDistance = 20.0f;
// The free-place search starts this long after the last trail entry.
constexpr int kStuckMs = 2000;
constexpr int kSearchStep = 5;
constexpr int kSearchRadius = 40;
// The weapon swap that '[' and ']' ask for: the type 251 takes the pictures
// of 350 or 351.
constexpr int kSwitchTarget = 251;
constexpr int kSwitchSource1 = 350;
constexpr int kSwitchSource2 = 351;
constexpr int kKeyLeftBracket = '[';
constexpr int kKeyRightBracket = ']';
// The flag-word bit 16 of a linked sprite that lets the swap go through
// while it shows animation 8.
constexpr uint32_t kLinkSwapReady = 0x10000;
constexpr int kLinkBusyAnimation = 8;
// A hero whose type has this mask bit is dropped.
constexpr uint32_t kHeroDropMask = 4;
// The panel: font type 4, no icon, 398 x 388, five rows of five seconds,
// placed 242 and 92 pixels in from the screen's lower-right corner.
constexpr int kPanelFont = 4;
constexpr int kPanelIcon = -1;
constexpr float kPanelX = 398.0f;
constexpr float kPanelY = 388.0f;
constexpr int kPanelRows = 5;
constexpr uint32_t kPanelLineMs = 5000;
constexpr float kPanelRight = 242.0f;
constexpr float kPanelBottom = 92.0f;
// Group members that take a group's command: a non-zero behave without the
// frightened-civilian bit.
constexpr int kFrightenedBehave = 0x20;

int Trunc(float v) { return TruncToInt(v); }

bool IsMoveHeld(INPUT& input) {
  return input.Get(IA_MOVE_UP) || input.Get(IA_MOVE_DOWN) || input.Get(IA_MOVE_LEFT) || input.Get(IA_MOVE_RIGHT);
}

// The heading the four move keys add, in the order they are tested; -1 when
// none is held.
int KeyHeading(INPUT& input) {
  const bool up = input.Get(IA_MOVE_UP), down = input.Get(IA_MOVE_DOWN);
  const bool left = input.Get(IA_MOVE_LEFT), right = input.Get(IA_MOVE_RIGHT);
  if (up && right) return 36;
  if (up && left) return 216;
  if (down && right) return 88;
  if (down && left) return 164;
  if (left) return 192;
  if (right) return 64;
  if (down) return 128;
  if (up) return 0;
  return -1;
}

// The map's release resets its players and its sprite-deletion notice
// reaches them through these entries.
[[maybe_unused]] const bool kPlayerHooks = [] {
  MapWorld.PlayerForget = [](PLAYER* player, SPRITE* sprite) { player->OnSpriteDelete(sprite); };
  MapWorld.PlayerReset = [](PLAYER* player) { player->Reset(); };
  return true;
}();

}  // namespace

// ---- PLAYER -------------------------------------------------------------------

int PLAYER::DefaultRelation(int from, int to) {
  from &= 7;
  to &= 7;
  return from < 4 && to < 4 ? kDefaultRelations[from][to] : kRelationNeutral;
}

PLAYER::PLAYER(int side) : side_(side & 7) { SetDefaultRelations(); }

PLAYER::~PLAYER() { PLAYER::Reset(); }

void PLAYER::SetDefaultRelations() {
  for (int i = 0; i < 8; ++i) relation_[i] = DefaultRelation(side_, i);
}

void PLAYER::Reset() {
  unit_.Set(nullptr);
  hero_.Set(nullptr);
  money_ = kStartMoney;
  controlMode_ = kControlEightWay;
  paused_ = 0;
  trailCount_ = 0;
  steppingBack_ = 0;
  stepBackTarget_ = VECTOR3();
  lastTrailTime_ = 0;
  previousPointer_ = VECTOR2();
  weaponDirection_ = DIRECTION(0);
  checkPosition_ = VECTOR2();
  checkTime_ = 0;
  SetDefaultRelations();
}

void PLAYER::OnSpriteDelete(SPRITE* sprite) {
  while (sprites_.Remove(sprite) == 0) {
  }
  if (unit_.Get() == sprite) unit_.Set(nullptr);
  if (hero_.Get() == sprite) hero_.Set(nullptr);
}

bool PLAYER::Save(STREAM& stream) const {
  // A unit whose record the save does not write (deleted, kept for undo)
  // is none in the file.
  SPRITE* unit = GetUnit();
  if (unit && GlobalMap && !GlobalMap->WritesRecordOf(unit)) unit = nullptr;
  return stream.WriteInt32(unit ? unit->GetId() : 0);
}

bool PLAYER::Load(STREAM& stream) {
  int32_t id = 0;
  if (!stream.ReadInt32(id)) {
    if (ErrorLog) ErrorLog->Error("PLAYER", ERR_LOAD, "player record cut short", side_);
    return false;
  }
  // -1 ends lists elsewhere; here it, like 0 and ids the map did not read,
  // is no unit.
  SetUnit(id == -1 || !GlobalMap ? nullptr : GlobalMap->GetSpriteById(id));
  return true;
}

void PLAYER::SetUnit(SPRITE* unit) {
  unit_.Set(unit);
  trailCount_ = 0;
}

STRING PLAYER::GetUnitsText() {
  SPRITE* hero = GetHero();
  if (!hero || !GlobalMap) return STRING();
  return GlobalMap->GetGameText("Units", IntToString(hero->GetVid()->Number), "");
}

int PLAYER::GetQuestState(int, int) const { return 0; }

bool PLAYER::SetQuest(int, int, int) { return true; }

void PLAYER::SelectGroupTarget() {
  if (!GlobalMap) return;
  GROUP& head = GlobalMap->GetGroups();
  for (GROUP* g = head.First(); g; g = head.Next(g)) {
    bool idle = false;
    int command = 0, side = 0;
    SPRITE* goal = nullptr;
    for (int i = 0; i < g->Count(); ++i) {
      SPRITE* s = (*g)[i];
      const int c = s->GetCommand();
      if (c == CMD_NONE) idle = true;
      if ((c == CMD_ATTACK || c == CMD_ATTACK_PLACE) && s->GetGoal() && s->GetGoal()->GetVid() != &EmptyVid) {
        command = c;
        goal = s->GetGoal();
        side = s->GetSide();
      }
    }
    if (!goal || !idle) continue;
    for (int i = 0; i < g->Count(); ++i) {
      SPRITE* s = (*g)[i];
      if (s->GetCommand() == CMD_NONE && s->GetSide() == side && s->GetBehave() != 0 &&
          !(s->GetBehave() & kFrightenedBehave))
        s->SetCommand(command, goal);
    }
  }
}

VECTOR3 PLAYER::AimPoint(INPUT& input, const VECTOR2& pointer) const {
  (void)input;
  const float z = GlobalMap ? GlobalMap->GetGridZ(pointer) : 0.0f;
  VECTOR2 aim = pointer;
  // In a network game the aim leads the pointer by its last frame's move.
  if (GlobalMap && GlobalMap->IsNetworkGame()) aim = pointer + (pointer - previousPointer_);
  return VECTOR3(aim.x, aim.y, z);
}

void PLAYER::StopIdleMan(SPRITE* unit) {
  if (!unit->IsCommand(CMD_GOTO)) {
    unit->StopCommand();
    return;
  }
  if (GameClock - checkTime_ <= kIdleCheckMs) return;
  const VECTOR2 moved = unit->GetCoor2() - checkPosition_;
  if (std::fabs(moved.x) < kIdleDistance && std::fabs(moved.y) < kIdleDistance) {
    unit->StopCommand();
  } else {
    checkPosition_ = unit->GetCoor2();
    checkTime_ = GameClock;
  }
}

void PLAYER::ChangePosition(INPUT& input) {
  const int mode = controlMode_;
  SPRITE* unit = GetUnit();
  if (mode == kControlNone || !unit) return;
  const VECTOR2 pointer = input.GetCursorPtr();
  const int elapsed = GameClock - PreviousGameClock;
  const int jx = input.Get(IM_JOY_X), jy = input.Get(IM_JOY_Y);
  const bool joystick = std::abs(jy) > kJoystickDeadZone || std::abs(jx) > kJoystickDeadZone;

  if (mode != kControlAimOnly) {
    if (input.Get(IA_MOVE_TO_COORD)) {
      const bool backwards =
          mode == kControlDrive && unit->GetDirection().Difference(unit->GetDirectionTo(pointer)) > kBackwardsAngle;
      unit->flags = backwards ? unit->flags | SF_REVERSE : unit->flags & ~SF_REVERSE;
      const float z = unit->GetZ();
      unit->Action(ACT_MOVE, Trunc(pointer.x), Trunc(pointer.y + z), Trunc(z));
      checkPosition_ = unit->GetCoor2();
      checkTime_ = GameClock;
    }
    if (IsMoveHeld(input) && unit->IsCommand(CMD_GOTO)) unit->SetCommand(CMD_NONE, nullptr);
  }

  VECTOR3 aim = AimPoint(input, pointer);
  if (input.Get(IA_ATTACK_COORD) || std::abs(input.Get(IM_JOY_SLIDER)) > kAttackAxis ||
      std::abs(input.Get(IM_JOY_RZ)) > kAttackAxis) {
    if (aim.z > unit->GetZ() + kAimCeiling) aim.z = unit->GetZ() + kAimLowered;
    unit->Action(ACT_COOR_ATTACK, Trunc(aim.x), Trunc(aim.y), Trunc(aim.z));
  }

  if (mode != kControlAimOnly) {
    DIRECTION heading = mode == kControlDrive ? unit->GetDirection() : DIRECTION(0);
    const int keys = KeyHeading(input);
    if (joystick)
      heading += DirectionFromXY(float(jx), float(jy));
    else if (keys >= 0)
      heading += DIRECTION(keys);
    else
      StopIdleMan(unit);
    if (mode == kControlDrive) {
      if (input.Get(IA_MOVE_DOWN) || jy > kJoystickDeadZone) {
        unit->flags |= SF_REVERSE;
        heading.Reverse();
      } else if (!unit->IsCommand(CMD_GOTO)) {
        unit->flags &= ~SF_REVERSE;
      }
    } else {
      unit->flags &= ~SF_REVERSE;
    }
    if (keys >= 0 || joystick) {
      if (mode == kControlDrive)
        unit->TurnToward(heading, elapsed);
      else
        unit->SteerAround(heading, elapsed);
      if (mode != kControlDrive || input.Get(IA_MOVE_UP) || input.Get(IA_MOVE_DOWN)) unit->StartMove();
    }
  }

  PLAYER* current = GlobalMap ? GlobalMap->GetCurrentPlayer() : nullptr;
  const int currentMode = current ? current->GetControlMode() : kControlNone;
  if (currentMode == kControlAimOnly || currentMode == kControlDrive)
    KeepTrail(input, unit);
  else
    trailCount_ = 0;

  TurnWeapon(unit, aim, elapsed);
  if (SPRITE* hero = GetHero(); hero && hero->TestVidMask(kHeroDropMask)) hero_.Set(nullptr);
  previousPointer_ = pointer;
}

void PLAYER::KeepTrail(INPUT& input, SPRITE* unit) {
  const VECTOR3 at = unit->GetCoor();
  const int jy = input.Get(IM_JOY_Y);
  const bool moved = (trailCount_ == 0 || at != trail_[trailCount_ - 1].position ||
                      unit->GetDirection() != trail_[trailCount_ - 1].direction) &&
                     at != stepBackTarget_;
  const int forward = !input.Get(IA_MOVE_DOWN) && jy <= kJoystickDeadZone && unit->GetSpeedXY() >= 0.0f;
  if (moved && !steppingBack_) {
    if (trailCount_ == kTrailLength) {
      for (int i = 1; i < kTrailLength; ++i) trail_[i - 1] = trail_[i];
      --trailCount_;
    }
    trail_[trailCount_++] = PLAYER_ITEM{at, unit->GetDirection(), forward, GameClock};
    lastTrailTime_ = GameClock;
    return;
  }
  if (!(input.Get(IA_MOVE_DOWN) || input.Get(IA_MOVE_UP) || std::abs(jy) > kJoystickDeadZone ||
        unit->GetSpeedXY() != 0.0f))
    return;
  if (trailCount_ > 0 && trail_[trailCount_ - 1].time != PreviousGameClock &&
      (trail_[trailCount_ - 1].forward != forward || steppingBack_)) {
    steppingBack_ = 1;
    const PLAYER_ITEM last = trail_[--trailCount_];
    unit->SetDirection(last.direction);
    unit->SetCoor(last.position);
    stepBackTarget_ = last.position;
    return;
  }
  steppingBack_ = 0;
  if (GameClock - lastTrailTime_ > kStuckMs) FindFreePlace(unit);
}

void PLAYER::FindFreePlace(SPRITE* unit) {
  const VECTOR3 from = unit->GetCoor();
  bool found = false;
  for (int radius = kSearchStep; radius <= kSearchRadius && !found; radius += kSearchStep) {
    for (int d = 0; d < 256 && !found; d += 2) {
      const VECTOR2 step = DIRECTION(d).GetVector() * float(radius);
      const VECTOR3 candidate(from.x + step.x, from.y + step.y, from.z);
      if (unit->GetBlockerAt(candidate)) continue;
      stepBackTarget_ = candidate;
      unit->SetCoor(candidate);
      found = true;
    }
  }
  if (ErrorLog) ErrorLog->Log("%u ChangePosition", uint32_t(GameClock));
}

void PLAYER::TurnWeapon(SPRITE* unit, const VECTOR3& aim, int elapsed) {
  SPRITE* link = unit->GetLink();
  if (!link || unit->IsDying()) return;
  if (unit->GetSpeedXY() == 0.0f && unit->GetAnimation() == ANI_GO) unit->ChangeAnimation(ANI_STAND);
  const WEAPON* weapon = link->GetVid()->Weapon;
  const bool idle = link->GetDirection() == weaponDirection_ && !link->IsCommand(CMD_ATTACK_PLACE) &&
                    !link->IsCommand(CMD_ATTACK_PLACE + 1);
  if (idle || (weapon && weapon->IsFlag1()))
    link->TurnToward(link->GetDirectionTo(VECTOR2(aim.x, aim.y + aim.z)), elapsed);
  weaponDirection_ = link->GetDirection();
}

// ---- PLAYER_ARCADE ----------------------------------------------------------------

int PLAYER_ARCADE::PendingVidSwitch = 0;

PLAYER_ARCADE::PLAYER_ARCADE(int side)
    : PLAYER(side),
      message_(std::make_unique<MESSAGE>(kPanelFont, kPanelIcon, kPanelX, kPanelY, kPanelRows, kPanelLineMs)) {
  // The players are made with the map, before the renderer: the panel is
  // placed for a 640 x 480 screen until the map places it for the real one.
  PlaceMessage(GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2(640.0f, 480.0f));
  message_->SetDirection(1);
}

void PLAYER_ARCADE::PlaceMessage(const VECTOR2& screen) {
  message_->SetPlace(screen.x - kPanelRight, screen.y - kPanelBottom);
}

PLAYER_ARCADE::~PLAYER_ARCADE() { message_.reset(); }

void PLAYER_ARCADE::OnSpriteDelete(SPRITE* sprite) {
  message_->OnSpriteDelete(sprite);
  PLAYER::OnSpriteDelete(sprite);
}

void PLAYER_ARCADE::AddMessage(const STRING& text, float x, float y) { message_->AddLine(text, x, y); }

void PLAYER_ARCADE::Tact(INPUT& input) {
  if (IsPaused() || GetControlMode() == kControlNone) return;
  SelectGroupTarget();
  message_->Tact();
  SPRITE* unit = GetUnit();
  if (!unit || !unit->IsClass(B_MAN)) return;
  ChangePosition(input);
  const int key = input.Get(IM_KEYDOWN);
  if (key == kKeyLeftBracket) PendingVidSwitch = 1;
  if (key == kKeyRightBracket) PendingVidSwitch = 2;
  unit = GetUnit();
  SPRITE* link = unit ? unit->GetLink() : nullptr;
  if (!link) return;
  if (link->GetAnimation() == kLinkBusyAnimation && !(link->flags & kLinkSwapReady)) return;
  if (PendingVidSwitch && GlobalMap) {
    const int source = PendingVidSwitch == 1 ? kSwitchSource1 : kSwitchSource2;
    GlobalMap->CopyVid(GlobalMap->GetVid(kSwitchTarget), GlobalMap->GetVid(source));
  }
  PendingVidSwitch = 0;
}
