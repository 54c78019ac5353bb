// SPRITE::Action: the one channel through which the command step, scripts,
// the editor, the map loader and other sprites tell a sprite to do something
// or ask it something. One action line {code, var1, var2, var3} in, one int
// out; the low byte of the code chooses the action. Sprites named by the
// variables are sprite ids, resolved (and so checked) here; floats travel in
// thousandths.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_referrers.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/world_host.h"

namespace {


// Answers of the acceleration query for an unlimited rate.
constexpr int kUnlimitedAnswer = 999999;
// ACT_DESTROY_UNIT by type without a point: the reach of its search.
constexpr float kWholeMapRadius = 40000.0f;
// ACT_GET_ITEM_TYPE without a mask: every type bit.
constexpr int kAnyTypeMask = 0xffffff;
// ACT_BUILD_UNIT with type 0 builds a unit type from the list.
constexpr int kBuildMask = static_cast<int>(U_UNIT);
// The class whose new sprites are checked for collisions when built.
constexpr int kCollidingClass = B_UNIT;
// How often a new sprite's COLLISION event may run when it is built.
constexpr int kBuildCollisions = 3;
// Marker for a ACT_COOR_ATTACK on air units: the height it aims above ground.
constexpr float kAirHeight = 80.0f;
constexpr float kGroundAimHeight = 19.0f;
// The approximate count of the LinkVid chain of types, for a chain that
// loops back to itself.
constexpr int kLinkVidDepth = 16;

// The texts are the program's own; the Russian word is code page 1251.
const char kNoAct[] = "Action() have not this act";
const char kSyncBuild[] = "(synchro)in ACT_BUILD_UNIT \xF0\xE0\xE7\xED\xFB\xE5 propImportantForSync";
const char kSyncRandom[] = "(synchro)in ACT_RANDOM, not propImportantForSync";
const char kSyncPause[] = "(synchro)in ACT_PAUSE, not propImportantForSync";
const char kSyncItem[] = "(synchro)in ACT_GET_ITEM_TYPE, not propImportantForSync";

float Thousandths(int v) { return float(v) / 1000.0f; }
int ToThousandths(float v) { return TruncToInt(v * 1000.0f); }
int IdOf(const SPRITE* s) { return s ? s->GetId() : 0; }
bool IsNetworkGame() { return GlobalWorld && GlobalWorld->IsNetworkGame(); }
bool IsVidLoaded(int number) { return GlobalWorld && GlobalWorld->IsVidLoaded(number); }

// Below -1: the tokens that name marker goals of saved commands.
int32_t NextMarkerToken() {
  static int32_t next = -2;
  int32_t t = next;
  next = next <= -0x7ffffff0 ? -2 : next - 1;
  return t;
}

}  // namespace

const char kInvalidQuestText[] = "SPRITE::Invalid quest number %i_%i! sprite[%i] coor: %i %i";

bool SPRITE::CheckStackNumber(int i, const char* what) const {
  if (i >= 0 && i <= 3) return true;
  Error(ERR_INVALID, what, i);
  return false;
}

void SPRITE::SynchroWarning(const char* text) const {
  if (IsNetworkGame() && !(vid->Flags & VF_SYNC)) Error(ERR_GENERAL, text, 0);
}

int SPRITE::SetPause(int t) {
  flags &= ~SF_PAUSEWAIT;
  if (t == 0 && !IsCommand(CMD_PAUSE)) return 0;
  timer = t;
  return SetCommand(t ? CMD_PAUSE : CMD_NONE, nullptr);
}

int SPRITE::Action(int code, int var1, int var2, int var3) {
  // Whatever the action deletes, this sprite included, is freed only after
  // it (and the step that called it) is done.
  DEFERRED_DELETION deferred;
  switch (code & 255) {
    case ANI_SALUT:
      if (animation != ANI_FIGHT) ChangeAnimation(ANI_SALUT);
      return 0;
    case ACT_ATTACK:
      if (SPRITE* target = SpriteFromId(var1)) TryAttack(target);
      return 0;
    case ACT_MOVE:
      MoveToPointXYZ(float(var1), float(var2), float(var3));
      return 0;
    case ACT_MOVE_TO:
      if (SPRITE* target = SpriteFromId(var1)) MoveToSprite(target);
      return 0;
    case ACT_BUILD_UNIT:
      BuildUnit(var1 == 0 ? GetItemType(kBuildMask) : var1, var2, var3);
      return 0;
    case ACT_COOR_ATTACK: {
      bool air = GetWeaponParam0() == int(U_AVIA);
      float lift = air ? kAirHeight : 0.0f;
      float g = GlobalWorld ? GlobalWorld->GetGridZ(VECTOR2(float(var1), float(var2) + lift)) : 0.0f;
      float y = float(TruncToInt(float(var2) + g + lift));
      CommandPoint(CMD_ATTACK_PLACE, VECTOR3(float(var1), y, air ? g + kAirHeight : g + kGroundAimHeight));
      return 0;
    }
    case ACT_RANDOM:
      Fidget();
      return 0;
    case ACT_STOP:
      StopCommand();
      if (var1) speed = 0.0f;
      if (var2) SetCommand(CMD_NONE, nullptr);
      return 0;
    case ACT_PAUSE:
      if (speed != 0.0f) StopCommand();
      SynchroWarning(kSyncPause);
      if (int t = WrapAdd(var1, Random(var2)); t != 0 || IsCommand(CMD_PAUSE)) {
        SetPause(t);
        if (var3 == 1) flags |= SF_PAUSEWAIT;
      } else {
        flags &= ~SF_PAUSEWAIT;
      }
      return 0;
    case ACT_ROTATE:
      SetCommand(CMD_TURN, new SPRITE(coor, DIRECTION(var1 & 255)));
      return 0;
    case ACT_MOVE_ACCURATELY:
      MoveToPointXYZ(float(var1), float(var2), float(var3));
      flags |= SF_JUMPTOGOAL;
      return 0;
    case ACT_FOLLOW: {
      SPRITE* target = var1 ? SpriteFromId(var1) : (GlobalWorld ? GlobalWorld->GetPlayerUnit(0) : nullptr);
      SetCommand(CMD_FOLLOW, target);
      return 0;
    }
    case ACT_STAND_FIRM:
      CommandPoint(CMD_STAND_FIRM, VECTOR3(float(var1), float(var2), float(var3)));
      return 0;
    case 53:
      return GetIntCount();
    case 54:
      AppendInt(var1);
      return 0;
    case 55: {
      if (!exData) return 0;
      LIST<int>& ints = exData->ints;
      int i = ints.Find(var1);
      if (i < 0) return 0;
      ints.DeleteFast(i);  // the last entry moves into its place
      return 1;
    }
    case 56:
      return HasInt(var1) ? 1 : 0;
    case 57:
      if (exData) exData->ints.Clear();
      return 0;
    case 58:
      return GetIntAt(var1);
    case ACT_GET_ITEM_TYPE:
      return GetItemType(var1 ? var1 : kAnyTypeMask);
    case 60:
      SetDirection(DIRECTION(var1 & 255));
      return 0;
    case 61:
      ChangeAnimation(var1);
      return 0;
    case ACT_CHANGE_VID:
      ChangeVid(var1, var2, var3);
      return 0;
    case ACT_CHANGE_COOR:
      SetCoor(VECTOR3(float(var1), float(var2), float(var3)));
      return 0;
    case 70:
      SaveCommand();
      return 0;
    case ACT_GOTO_STACK:
      if (exData) RaiseStackCount(exData->activeStack, WrapAdd(var1, 1));
      frame = lastFrame;
      return 0;
    case ACT_CLEAR_STACK:
      if (CheckStackNumber(var1, "stack in ACT_CLEAR_STACK")) ClearStack(var1);
      return 0;
    case ACT_RESTORE_COMMAND:
      RestoreCommand((code >> 8) & 255, var1);
      return 0;
    case ACT_COPY_STACK:
      CopyStacksTo(var1, SpriteFromId(var2));
      return 0;
    case 76:
      if (!CheckStackNumber(var1, "stack in Action")) return 0;
      return GetStack(var1).Count();
    case ACT_SET_QUEST:
      if (GlobalWorld && !GlobalWorld->SetQuest(var1, var2, var3) && ErrorLog)
        ErrorLog->Log(kInvalidQuestText, var1, var2, vid->Number, TruncToInt(coor.x), TruncToInt(coor.y));
      return 0;
    case 84:
      return birthTime;
    case ACT_DAMAGE:
      return Damage(var1, SpriteFromId(var2));
    case 86:
      Repair();
      return 0;
    case 87:
      return hp;
    case ACT_SET_HP:
      if (var1)
        SetHp(var1);
      else if (var2)
        SetHp(std::max(1, MulDivToInt32(GetMaxHp(), var2, 100)));
      else
        SetHp(0);
      return 0;
    case 89:
      // The level runs far beyond 255 for hit points above the maximum.
      return MulDivToInt32(GetHpLevel(), 100, 255);
    case 90:
      return IdOf(goal);
    case ACT_SET_GOAL_FOR_TELEPORT:
      SetGoal(new SPRITE(VECTOR3(float(var1), float(var2), float(var3)), DIRECTION(0)));
      return 0;
    case 92:
    case 93:
      return parent ? parent->Action(code, var1, var2, var3) : 0;
    case 94:
      return behave;
    case ACT_SET_BEHAVE:
      behave = var1;
      return 0;
    case 96:
      return GetSide();
    case 97:
      SetSide(var1);  // sides outside 0..7 are refused there
      return 0;
    case ACT_SET_INVISIBLE:
      SetInvisible(var1, var2);
      return 0;
    case 100:
      return TruncToInt(GetWeaponParam7());
    case 101:
      return IdOf(link);
    case ACT_SET_LINK: {
      SPRITE* s = SpriteFromId(var1);
      // A sprite above this one in its own chain would close a ring.
      for (SPRITE* p = this; s && p; p = p->parent)
        if (p == s) s = nullptr;
      if (s && !s->parent) InsertLinkFirst(s);
      return 0;
    }
    case 103:
      return IdOf(parent);
    case ACT_SET_UPLINK: {
      SPRITE* s = SpriteFromId(var1);
      if (s && s != this && !parent) {
        bool below = false;
        for (SPRITE* p = s; p; p = p->parent) below |= p == this;
        if (!below) s->InsertLinkFirst(this);
      }
      return 0;
    }
    case 105:
      return timer;
    case 106:
      timer = var1;
      return 0;
    case 107:
      return ToThousandths(speedZ);
    case 108:
      speedZ = Thousandths(var1);
      return 0;
    case 109:
      return ToThousandths(speed);
    case 110:
      if (speed == 0.0f && var1 > 0 && !goal) StartMove();
      speed = Thousandths(var1);
      return 0;
    case 111:
      return GetCommand();
    case 112:
      SetCommand(var1, SpriteFromId(var2));
      return 0;
    case ACT_SET_DEATH_TIMER:
      CreateExData()->lifeLeft = var1;
      return 0;
    case 114:
      return 0;
    case ACT_SET_FLAGMAN_DIALOG:
      if (SPRITE* unit = GlobalWorld ? GlobalWorld->GetCurrentPlayerUnit() : nullptr)
        unit->Action(ACT_SET_DIALOG, var1, var2, 0);
      return 0;
    case 117:
      return int((flags & SF_KILLER_MASK) >> SF_KILLER_SHIFT);
    case 118:
      SetGamma(GAMMA::FromPacked(uint32_t(var1)));
      return 0;
    case 119:
      SetExUserValue(var1);
      return 0;
    case 126: {
      if (!exData) return 0;
      const GAMMA& g = exData->gamma;
      switch (var1) {
        case 1: return g.GetR();
        case 2: return g.GetG();
        case 3: return g.GetB();
        case 4: return g.GetA();
        default: return int(g.ToPacked());
      }
    }
    case 127:
      if (IsVidLoaded(var1)) SetExVid(GlobalWorld->GetVid(var1));
      return 0;
    case 128: {
      if (!exData) return 1000;
      const VECTOR3& s = exData->scale;
      return ToThousandths(var1 == 0 ? s.x : var1 == 1 ? s.y : s.z);
    }
    case 129:
      SetScale(VECTOR3(Thousandths(var1), Thousandths(var2), Thousandths(var3)));
      return 0;
    case 130:
      if (!IsDying()) ChooseMoveAnimation();
      return 0;
    case ACT_SCRIPT_VAR:
      if (GlobalWorld) {
        int value = var3 == 1 ? WrapAdd(GlobalWorld->GetScriptActionVar(var1), var2) : var2;
        GlobalWorld->SetScriptActionVar(var1, value);
      }
      return 0;
    case 132:
      ShowChain(false);
      return 0;
    case 133:
      ShowChain(true);
      return 0;
    case ACT_DESTROY_UNIT:
      if (var1 == -1 && vid != &EmptyVid)
        Delete();
      else
        DestroyByType(var1, var2, var3);
      return 0;
    case ACT_PLAY_SFX:
      PlaySFX(var1);
      return 0;
    case ACT_SCRIPT_EVENT:
      if (var1 >= 0 && GlobalWorld) GlobalWorld->CallScriptEventInt(var1, this, var2, var3);
      return 0;
    case 137:
      push = VECTOR3(Thousandths(var1), Thousandths(var2), Thousandths(var3));
      return 0;
    case 138:
      CreateExData()->speed = Thousandths(var1);
      return 0;
    case 139:
      return AccelerationQuery();
    // The extra-data record goes through a stream that the map file lends
    // for the call; a line or a script, which holds no lent stream, gets the
    // report of a code without an action below.
    case 80:
      if (STREAM* stream = ACTION_ARG::Stream(var1)) {
        SaveExData(*stream);
        return 0;
      }
      break;
    case 81:
      if (STREAM* stream = ACTION_ARG::Stream(var1)) {
        LoadExData(*stream, var2, var3);
        return 0;
      }
      break;
    case 200:
      return 0;
    case 201:
      ChangeAnimation(var1);
      SetDirection(DIRECTION(var2 & 255));
      return 0;
    case 202:
      return animation;
    case 203:
      SetCoor(VECTOR3(float(var1), float(var2), coor.z));
      return 0;
    case 204:
      SetZ(float(var1));
      return 0;
    default:
      break;
  }
  Error(ERR_GENERAL, kNoAct, code);
  return 0;
}

// ---- The actions that take more than a line ----

int SPRITE::GetItemType(int mask) {
  if (!exData || !GlobalWorld) return -1;
  const LIST<int>& ints = exData->ints;
  auto matches = [&](int number) { return (GlobalWorld->GetVid(number)->SpriteType & uint32_t(mask)) != 0; };
  int count = 0;
  for (int i = 0; i < ints.Count(); ++i) count += matches(ints[i]);
  if (count == 0) return -1;
  SynchroWarning(kSyncItem);
  int r = Random(count - 1);
  for (int i = 0; i < ints.Count(); ++i)
    if (matches(ints[i]) && r-- == 0) return ints[i];
  return -1;
}

void SPRITE::BuildUnit(int type, int x, int y) {
  if (type <= 0 || !IsVidLoaded(type)) {
    Error(ERR_INVALID, "var1 in ACT_BUILD_UNIT", type);
    return;
  }
  VID* built = GlobalWorld->GetVid(type);
  // 1. A negative value is a spread around the sprite: even offsets within it.
  float px = float(x), py = float(y);
  if (x == 0 && y == 0) {
    px = coor.x;
    py = coor.y;
  }
  if (x < 0) px = coor.x + float(int64_t(-int64_t(x)) - 2 * int64_t(Random(int(-int64_t(x)))));
  if (y < 0) py = coor.y + float(int64_t(-int64_t(y)) - 2 * int64_t(Random(int(-int64_t(y)))));
  // 2.
  if (IsNetworkGame() && ((vid->Flags ^ built->Flags) & VF_SYNC)) Error(ERR_CREATE, kSyncBuild, type);
  // 3.
  SPRITE* made = GlobalWorld->CreateSprite(built, VECTOR3(px, py, coor.z), dir, this);
  // A birth event may already have deleted it.
  if (!made || made->IsDead()) return;
  int32_t madeId = made->GetId();
  // 4.
  if (HasAct(0, ACT_STOP_STACK)) CopyStacksTo(0, made);
  if (vid->IsDblLight()) {
    made->SetScale(GetScale());
    made->SetGamma(GetExGamma());
    if (GetTeam() >= 0) made->SetTeam(GetTeam());
  }
  int collision = built->ScriptFunction[SCRIPT_COLLISION];
  if (built->SpriteClass != kCollidingClass || collision < 0 || !GlobalSpriteCollector) return;
  for (int n = 0; n < kBuildCollisions; ++n) {
    // The event may move or delete the new sprite.
    SPRITE* alive = SpriteFromId(madeId);
    if (!alive) return;
    VECTOR3 at = alive->coor;
    SPRITE* other = GlobalSpriteCollector->SpriteAt(built, &at, alive->dir);
    if (!other || other == GroundMarker()) return;
    if (other != alive) GlobalWorld->CallScriptEvent(collision, alive, other->GetId(), 0);
  }
}

int SPRITE::CopyStacksTo(int which, SPRITE* to) {
  if (!to || to == this) return 0;
  int last = which < 0 ? 3 : 0;
  for (int i = 0; i <= last; ++i) {
    LIST<ACT> lines;
    const LIST<ACT>& mine = GetStack(i);
    for (int j = 0; j < mine.Count() && mine[j].code != ACT_STOP_STACK; ++j) lines.Add(mine[j]);
    if (to->exData || lines.Count()) to->SetStack(i, lines);
  }
  return 0;
}

void SPRITE::SaveCommand() {
  SPRITE_EXDATA* e = CreateExData();
  int32_t token = 0;
  if (goal) {
    // The ledger forgets lines that are gone (cleared or replaced) before a
    // new one is written, so that it never grows beyond the live lines.
    std::vector<SPRITE_EXDATA::HeldGoal>& ledger = e->heldGoals;
    for (size_t k = ledger.size(); k-- > 0;) {
      bool live = false;
      for (const LIST<ACT>& stack : e->stacks)
        for (int j = 0; j < stack.Count() && !live; ++j)
          live = (stack[j].code & 255) == ACT_RESTORE_COMMAND && stack[j].var1 == ledger[k].token;
      if (!live) {
        SPRITE* s = ledger[k].sprite;
        ledger.erase(ledger.begin() + std::ptrdiff_t(k));
        s->Release();
      }
    }
    token = goal->GetId() ? goal->GetId() : NextMarkerToken();
    goal->AddRef();
    ledger.push_back({token, goal});
    NoteReferrer(goal->GetId(), this);
  }
  PushAct(0, ACT_RESTORE_COMMAND + 256 * GetCommand(), token, 0, 0);
}

SPRITE* SPRITE::TakeSavedGoal(int32_t token, bool* held) {
  // A marker whose line was replayed or forged is gone, and the command
  // goes without goal.
  *held = false;
  if (token && exData) {
    std::vector<SPRITE_EXDATA::HeldGoal>& ledger = exData->heldGoals;
    for (size_t k = 0; k < ledger.size(); ++k)
      if (ledger[k].token == token) {
        SPRITE* s = ledger[k].sprite;
        ledger.erase(ledger.begin() + std::ptrdiff_t(k));
        *held = true;
        return s;
      }
  }
  return SpriteFromId(token);
}

void SPRITE::RestoreCommand(int command, int32_t token) {
  // The saved goal's reference is given back after the command has taken it.
  bool held = false;
  SPRITE* target = TakeSavedGoal(token, &held);
  SetCommand(command, target);
  if (held) target->Release();
}

void SPRITE::Fidget() {
  SynchroWarning(kSyncRandom);
  int turn = 0;
  if (Random(4) == 0) {
    ChangeAnimation(ANI_STAND);
  } else if (Random(4) == 0) {
    ChangeAnimation(ANI_LAZY);
  } else if (animation == ANI_L_ROTATE) {
    if (Random(2) != 0) turn = -64;
  } else if (animation == ANI_R_ROTATE) {
    if (Random(2) != 0) turn = 64;
  } else if (Random(3) != 0) {
    // nothing
  } else {
    turn = Random(1) != 0 ? -64 : 64;
  }
  if (turn) TurnToward(DIRECTION(dir.GetValue() + turn), GetElapsed());
}

int SPRITE::AccelerationQuery() const {
  float a = vid->Acceleration[0], s = vid->Acceleration[1];
  // Negated as a float: a type's rate beyond the range of int answers the
  // largest int, not the negation of the smallest.
  auto slowing = [&] { return s == kUnlimitedRate ? -kUnlimitedAnswer : TruncToInt(-s * 1000000.0f); };
  if (flags & SF_MOVING) {
    if (std::fabs(GetBaseSpeed()) > std::fabs(speed))
      return a == kUnlimitedRate ? kUnlimitedAnswer : TruncToInt(a * 1000000.0f);
    if (IsClass(B_CANNON) && speed > GetBaseSpeed()) return slowing();
    return 0;
  }
  return speed != 0.0f ? slowing() : 0;
}

int SPRITE::Damage(int amount, SPRITE* source) {
  // 1.
  if (hp >= GetMaxHp() && amount < 0) return 1;
  // 2.
  if (IsDying()) return 0;
  // 3.
  int handled = 0;
  int function = vid->ScriptFunction[SCRIPT_DAMAGE];
  if (function >= 0 && GlobalWorld) handled = GlobalWorld->CallScriptEvent(function, this, IdOf(source), amount);
  if (dead_) return 0;
  // 4.
  if (!handled) {
    if (!vid->IsIndestructible()) SetHp(int(uint32_t(hp) - uint32_t(amount)));
    if (amount < 0 && hp > GetMaxHp()) hp = GetMaxHp();
  }
  if (dead_) return 0;
  // 5.
  if (amount > 0 && !handled) {
    if (HasAnimationFrames(vid, ANI_HIT) && (animation == ANI_STAND || animation == ANI_GO))
      ChangeAnimation(ANI_HIT);
    else
      FireAnimationEvent(ANI_HIT, source);
  }
  // 6.
  if (amount > 0 && source && !dead_ && IsDying())
    flags = (flags & ~SF_KILLER_MASK) | (uint32_t(source->GetSide()) << SF_KILLER_SHIFT);
  return 0;
}

void SPRITE::Repair() {
  VID* wreck = vid->ChildVidPtr[ANI_WOUND];
  if (wreck && link) link->DeleteLinkOfVid(wreck);
  hp = GetMaxHp();
  if (HasLinkVidChild())
    link->Action(86, 0, 0, 0);
  else
    CreateLinkVid();
}

void SPRITE::SetInvisible(int on, int noGrid) {
  for (SPRITE* s = this; s; s = s->link) {
    if (on)
      s->flags |= SF_INVISIBLE;
    else
      s->flags &= ~SF_INVISIBLE;
  }
  if (GlobalSpriteCollector) GlobalSpriteCollector->RemoveFromCell(this);
  if (IsBuildsGridZ() && GlobalWorld) GlobalWorld->ClearSpriteGrid(this);
  if (noGrid)
    flags |= SF_NOGRID;
  else
    flags &= ~SF_NOGRID;
  if (GlobalSpriteCollector) GlobalSpriteCollector->InsertIntoCell(this);
  if (IsBuildsGridZ() && GlobalWorld) GlobalWorld->SetSpriteGrid(this);
}

void SPRITE::ShowChain(bool show) {
  // Hiding twice, or showing what is shown, would take the chain out of (or
  // put it into) the index twice.
  if (show == !(flags & SF_HIDDEN)) return;
  if (show)
    flags &= ~SF_HIDDEN;
  else
    flags |= SF_HIDDEN;
  if (!GlobalSpriteCollector || vid == &EmptyVid) return;
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  index->NoteHidden(this, !show);
  // A member may be hidden or shown on its own, and may outlive its own
  // head while the chain's head is hidden (it closes up under that head):
  // the members below are each put in or taken out only where they are not
  // there already, or a sprite would stand twice in a list and be taken out
  // once when it is deleted. A sprite whose type marks its height in the
  // height grid takes the marks out with it and puts them back when shown,
  // so that the ground under a hidden (deleted, kept for undo) building is
  // the ground without it.
  for (SPRITE* s = this; s; s = s->link) {
    const bool grid = s->IsBuildsGridZ() && GlobalWorld;
    if (show && !index->Indexes(s)) {
      index->Insert(s);
      if (grid) GlobalWorld->SetSpriteGrid(s);
    } else if (!show && index->Indexes(s)) {
      index->Remove(s);
      if (grid) GlobalWorld->ClearSpriteGrid(s);
    }
  }
}

void SPRITE::DestroyByType(int type, int x, int y) {
  if (type <= 0 || !IsVidLoaded(type) || !GlobalSpriteCollector) {
    Error(ERR_INVALID, "var1 in ACT_DESTROY_UNIT", type);
    return;
  }
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (x || y) {
    if (SPRITE* s = index->Find(type, VECTOR2(float(x), float(y)), nullptr)) s->Delete();
    return;
  }
  // Each deleted sprite leaves the index, so the next search finds the
  // next one; one that stays (a marker, a dead one) ends the loop.
  SPRITE* last = nullptr;
  while (SPRITE* s = index->FindInRadius(type, VECTOR2(0.0f, 0.0f), kWholeMapRadius, nullptr)) {
    if (s == last || s->IsDead()) break;
    last = s;
    s->Delete();
  }
}

void SPRITE::ChangeVid(int number, int ani, int direction) {
  if (!IsVidLoaded(number)) return;
  VID* next = GlobalWorld->GetVid(number);
  if (next->Number == vid->Number) return;
  // 1.
  if (this != MouseCursorSprite && next->SpriteClass != vid->SpriteClass) Error(ERR_INVALID, "ACT_CHANGE_VID", number);
  // 2. The LinkVid children, down the chain of link types.
  VID* t = vid->LinkVidPtr;
  for (int n = 0; t && link && n < kLinkVidDepth; ++n, t = t->LinkVidPtr) link->DeleteLinkOfVid(t);
  // 3.
  flags &= ~SF_FIREHOLD;
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (index) index->Remove(this);
  vid->RemoveSprite(GetSide());
  next->AddSprite(GetSide());
  vid = next;
  // 4. A negative animation is never stored: it would index the type's
  // tables; ChangeAnimation below reports it.
  dir = DIRECTION(0);
  animation = ANI_STAND;
  firstFrame = frame = 0;
  lastFrame = vid->AnimFrameCount[ANI_STAND] - 1;
  // 5.
  if (!exData) {
    if (vid->NeedsStep) CreateExData();
  } else {
    exData->lifeLeft = vid->LifeTime;
    exData->speed = vid->MaxSpeed[0];
  }
  // 6.
  if (index && GlobalSpriteCollector == index) index->Insert(this);
  CreateLinkVid();
  ChangeAnimation(ani);
  SetDirection(DIRECTION(direction & 255));
}
