// The civil robot's behaviour: the four action codes it handles itself, its
// step with the decision that picks its mood, and what each mood does.
#include "engine/foundation/game_clock.h"
#include "engine/units/civ_robot.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_referrers.h"
#include "engine/world/vid.h"

namespace {

// The head's animation of a fleeing or startled robot.
constexpr int kHeadStartled = 11;

}  // namespace

int CIV_ROBOT::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ANI_SALUT:
      // Clicked: the head greets at once, unless the robot is fighting.
      if (animation != ANI_FIGHT) {
        if (SPRITE* head = DlgGetLink()) head->ChangeAnimation(ANI_SALUT);
      }
      return 0;
    case ACT_MOVE_TO:
      // var1 is the id of the sprite to stand before; a gone or unknown
      // sprite asks nothing.
      if (var1 != 0) {
        if (SPRITE* s = SpriteFromId(var1); s && !s->IsDead()) GoBeside(s, kBeforeTarget);
      }
      return 0;
    case ACT_DAMAGE:
      if (var1 > 0) AlarmNeighbours();
      // The unit takes the damage; the creature's own alarm is not raised.
      UNIT::Action(code, var1, var2, var3);
      return 0;
    case ACT_COMMAND_STEP:
      Step();
      return 0;
    default:
      return CREATURE::Action(code, var1, var2, var3);
  }
}

void CIV_ROBOT::AlarmNeighbours() {
  if (!GlobalSpriteCollector) return;
  for (SPRITE* s = GlobalSpriteCollector->FirstInRect(coor.x, coor.y, kAlarmBoxX, kAlarmBoxY); s;
       s = GlobalSpriteCollector->NextInBox()) {
    if (!s->IsClass(B_CIV_ROBOT) || !(DistanceTo(s) < kAlarmRadius)) continue;
    if (auto* robot = dynamic_cast<CIV_ROBOT*>(s)) {
      robot->alarm[0] = 1;
      robot->alarm[1] = 1;
    }
  }
}

void CIV_ROBOT::GoBeside(const SPRITE* s, float along) {
  const VECTOR2 d = s->GetDirection().GetVector() * along;
  const VECTOR3& at = s->GetCoor();
  MoveToPoint(VECTOR3(at.x + d.x, at.y + d.y, at.z));
}

void CIV_ROBOT::Step() {
  // 1.
  if (IsDying()) return;
  // 2.
  RetryRegion();
  // 3. Arrived.
  if (IsArrived()) StopCommand();
  // 4.
  if (evadeTurn > 0) {
    TurnToward(dir - kLookTurn, GetElapsed());
    --evadeTurn;
  } else if (evadeTurn < 0) {
    TurnToward(dir + kLookTurn, GetElapsed());
    ++evadeTurn;
  } else if (goal && IsCommand(CMD_GOTO)) {
    DIRECTION toward = GetDirectionToSprite(goal);
    if (speed < 0.0f) toward = toward + 128;
    TurnToward(toward, GetElapsed());
    if (dir == toward) SetLinkAnimation(ANI_GO);
  }
  // 5.
  if (animation == ANI_WOUND) SetLinkAnimation(ANI_STAND);
  // 6. Busy commands: walking to a goal, attacking.
  if (IsCommand(CMD_GOTO) || IsCommand(CMD_ATTACK)) return;
  // 7.
  if ((GameClock & kDecideWindowMask) > stepTime) alarm[1] = 1;
  // 8.
  if (alarm[1]) {
    Decide();
    alarm[0] = 0;
  }
  // 9.
  StateStep();
}

void CIV_ROBOT::Decide() {
  alarm[1] = 0;
  target.Set(GlobalSpriteCollector ? GlobalSpriteCollector->FindInRadius(kLookWord, GetCoor2(), kLookRadius, nullptr)
                                   : nullptr);
  const bool seen = target.Get() != nullptr;
  if (seen) NoteReferrer(target.Get()->GetId(), this);
  // Each rule draws only when it is reached, in this order.
  if (state == kStatePassTarget) {
    state = !(flags & SF_MOVING) && IsStackEmpty(0) ? kStatePassRobots : kStatePassTarget;
    return;
  }
  if (state == kStatePassRobots && Random(4) == 0) {
    state = kStateWalk;
    MoveToPointXYZ(coor.x, coor.y + kStrollOff, coor.z);
    return;
  }
  if (state == kStateFlee && Random(1) != 0) return;
  if (alarm[0]) {
    if (Random(4) != 0)
      state = kStateFlee;
    else if (Random(2) != 0)
      state = kStateScared;
    else
      state = kStateWave;
    return;
  }
  if (seen) {
    // A new sight is stared at unless two draws both say no; a robot that
    // already stares keeps staring only on one draw of three.
    const bool stare = state != kStateStare ? !(Random(2) != 0 && Random(2) != 0) : Random(2) == 0;
    if (stare) {
      state = kStateStare;
      return;
    }
  }
  if (seen && Random(1) == 0) {
    state = kStateWatch;
    return;
  }
  if (state == kStateWalk && Random(2) != 0) return;
  if (state == kStateBored && Random(1) == 0) return;
  if (Random(6) == 0) {
    state = kStateBored;
    return;
  }
  if (Random(5) == 0) {
    DlgPlaySFX(kLookSfx);
    state = kStateLookRight;
    return;
  }
  if (Random(4) == 0) {
    DlgPlaySFX(kLookSfx);
    state = kStateLookLeft;
    return;
  }
  state = Random(4) == 0 ? kStatePassTarget : kStateWalk;
}

void CIV_ROBOT::Halt() {
  if (flags & SF_MOVING) StopCommand();
}

void CIV_ROBOT::LookAtTarget() {
  SPRITE* t = target.Get();
  TurnLink(t ? GetDirectionToSprite(t) : dir);
}

void CIV_ROBOT::StateStep() {
  SPRITE* head = DlgGetLink();
  switch (state) {
    case kStateLook:
      Halt();
      if (head) TurnLink(dir);
      return;
    case kStateLookLeft:
      Halt();
      if (head) TurnLink(head->GetDirection() - kLookTurn);
      return;
    case kStateLookRight:
      Halt();
      if (head) TurnLink(head->GetDirection() + kLookTurn);
      return;
    case kStateBored:
      Halt();
      if (head) {
        TurnLink(dir);
        SetLinkAnimation(ANI_LAZY);
      }
      return;
    case kStateWalk:
      if (!(flags & SF_MOVING)) StartMove();
      if (animation == ANI_GO) {
        if (Random(2) == 0)
          TurnToward(dir - kLookTurn, GetElapsed());
        else if (Random(2) == 0)
          TurnToward(dir + kLookTurn, GetElapsed());
        else if (head)
          SetLinkAnimation(ANI_GO);
      }
      if (head) TurnLink(dir);
      return;
    case kStateFlee: {
      if (!(flags & SF_MOVING)) StartMove();
      const float own = vid->MaxSpeed[0];
      if (speed >= own) speed = 2.0f * own;
      if (SPRITE* t = target.Get()) TurnToward(GetDirectionToSprite(t).Opposite(), GetElapsed());
      if (head) {
        TurnLink(dir);
        SetLinkAnimation(kHeadStartled);
      }
      return;
    }
    case kStateStare:
      Halt();
      if (head) {
        LookAtTarget();
        SetLinkAnimation(Random(2) != 0 ? ANI_SALUT : kHeadStartled);
      }
      return;
    case kStateWave:
      Halt();
      if (head) {
        LookAtTarget();
        SetLinkAnimation(ANI_OPEN);
      }
      return;
    case kStateWatch:
      Halt();
      if (head && target.Get()) LookAtTarget();
      return;
    case kStateScared:
      Halt();
      if (head) SetLinkAnimation(ANI_HIT);
      return;
    case kStatePassTarget:
      if (!goal && IsStackEmpty(0)) {
        if (SPRITE* t = FindTarget()) {
          // Behind it first; the line then takes the robot through it to its
          // front. The line names the target by id: it may be gone by then.
          GoBeside(t, -kBehindTarget);
          PushAct(0, ACT_MOVE_TO, t->GetId(), 0, 0);
        } else {
          alarm[1] = 1;
        }
      } else if (!(flags & SF_MOVING) && IsStackEmpty(0)) {
        state = kStatePassRobots;
      }
      if (head) TurnLink(dir);
      return;
    default:
      // 15 waits for its decision; other values do nothing.
      return;
  }
}
