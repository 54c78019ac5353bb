/*
 * Keeps the production queue in three parallel arrays, with `current` as a 1-based index into them
 * and the unit's timer holding what is left of the running entry. Orders come in as action codes;
 * QueueUnit takes the money and appends, StartNext chooses the entry to run, and each command step
 * calls Step, which hands over to ProduceUnit once the timer has run out. Panel edits that move
 * the running entry write the timer back to queue_time before they touch the arrays, then let the
 * choice be made again. Deletions and script callbacks can remove the depot itself, so ProduceUnit
 * and ChangeSide look its id up again before going on.
 */
#include "engine/units/depo.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/units/engine.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// The engine's script callbacks that depots raise (entries of
// MapEventFunctions).
constexpr int kEventDepoAttacked = 13;
constexpr int kEventDepoFree = 14;
constexpr int kEventBuildingCapture = 15;
constexpr int kEventUnitCreated = 23;

// The attacked mark is cleared when the clock passes a multiple of 16384 ms.
constexpr int32_t kAttackedMarkPeriod = ~16383;

// The order in which a depot offers its items: these numbers first, group
// by group; every other number behind them.
constexpr int kItemOrder[] = {5, 10, 20, 25, 80, 85, 45, 30, 35, 82, 97, 90, 75, 62};

const char kCantCreate[] = "Depo can't create unit";
const char kEmptyQueue[] = "numunit>0";

void RaiseEvent(int event, SPRITE* sprite, SPRITE* other) {
  if (GlobalWorld && sprite) GlobalWorld->CallScriptEvent(MapEventFunctions[event], sprite, other ? other->GetId() : 0, 0);
}

// The first sprite of the link chain that holds the sprite.
const SPRITE* ChainRoot(const SPRITE* s) {
  while (s->GetParent()) s = s->GetParent();
  return s;
}

}  // namespace

DEPO::DEPO(VID* v, VECTOR3 c, DIRECTION d, SPRITE* parent) : UNIT(v, c, d, parent) {}

DEPO::~DEPO() = default;

// ---- prices and times ----

int DEPO::Cost(int type) {
  if (!GlobalWorld || !GlobalWorld->IsVidLoaded(type)) return 0;
  return GlobalWorld->GetVid(type)->GetWeaponTime();
}

int DEPO::BuildTime(int type) const {
  // A price times a rate from the data: kept within 32 bits.
  const int64_t t = int64_t(Cost(type)) * GameConstants.buildTimePerPrice;
  // A price of 50000 at a rate of 50000 gives 2500000000, which is cut to 2147483647; a negative
  // product becomes 0.
  return int(std::clamp<int64_t>(t, 0, INT32_MAX));
}

int DEPO::OwnerMoney() const { return GlobalWorld ? GlobalWorld->GetSideMoney(SPRITE::GetSide()) : 0; }

void DEPO::AddOwnerMoney(int amount) const {
  if (GlobalWorld) GlobalWorld->AddSideMoney(SPRITE::GetSide(), amount);
}

// ---- action codes ----

int DEPO::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_BUILD_UNIT:
      // The order is used up whether or not it could be queued.
      if (GlobalWorld && GlobalWorld->IsVidLoaded(var1)) {
        QueueUnit(var1);
        // Called even when the order was refused: with an entry already running it returns at
        // once.
        StartNext();
      }
      return 0;
    case ACT_KEEP_WORK:
      if (GetCommand() == kCommandBuild && queue_count > 0) {
        PushActBottom(0, ACT_BUILD_UNIT, queue_type[0], 0, 0);
        SetCommandOnly(CMD_NONE, nullptr);
      }
      return 0;
    case ACT_SAVE_DATA:
      // The check keeps repeated saves from piling up stop entries on the stack.
      if (!HasAct(0, ACT_STOP_STACK)) PushActBottom(0, ACT_STOP_STACK, 0, 0, 0);
      return UNIT::Action(code, var1, var2, var3);
    case ACT_LOAD_DATA:
    case ACT_LOAD_OLD_RECORD: {
      // The base class loads first, because the side to notify and the items to sort are read from
      // the unit afterwards.
      const int result = UNIT::Action(code, var1, var2, var3);
      if (GlobalWorld) GlobalWorld->NotifySide(SPRITE::GetSide(), this);
      OrderItemList();
      return result;
    }
    case ACT_DAMAGE:
      OnDamage(var1, var2);
      return UNIT::Action(code, var1, var2, var3);
    case ACT_SET_SIDE:
      ChangeSide(var1);
      return 0;
    case ACT_COMMAND_STEP:
      Step();
      return 0;
    default:
      return UNIT::Action(code, var1, var2, var3);
  }
}

void DEPO::OnDamage(int amount, int sourceId) {
  SPRITE* source = SpriteFromId(sourceId);
  // SF_UNITBIT1 limits the script to one attack event until MoveZ clears the mark; harmless hits
  // and sources that are gone or not hostile do not set it.
  if (amount < 1 || (flags & SF_UNITBIT1) || !source || GetRelation(source->GetSide()) != kRelationHostile) return;
  RaiseEvent(kEventDepoAttacked, this, source);
  flags |= SF_UNITBIT1;
}

void DEPO::ChangeSide(int side) {
  if (side < 0 || side > 7) {
    Error(ERR_INVALID, "side of a depot", side);
    return;
  }
  const int old = SPRITE::GetSide();
  // The old side must forget the depot before SetSide, while GetSide still names it.
  if (GlobalWorld) GlobalWorld->SideForgetSprite(SPRITE::GetSide(), this);
  SetSide(side);
  const int32_t self = GetId();
  if (side != old) RaiseEvent(kEventBuildingCapture, this, nullptr);
  // The capture script may have deleted the depot, and then no member may be touched. The side is
  // read again below because the script may also have changed it.
  if (SpriteFromId(self) != this) return;
  if (GlobalWorld) GlobalWorld->NotifySide(SPRITE::GetSide(), this);
}

void DEPO::OrderItemList() {
  if (!exData) return;
  LIST<int>& items = exData->ints;
  // The rank is the place in kItemOrder, or 14 for a number not listed. Items 62, 7, 5, 9 rank 13,
  // 14, 0, 14 and become 5, 62, 7, 9; the stable sort keeps 7 ahead of 9.
  auto rank = [](int number) {
    const int* at = std::find(std::begin(kItemOrder), std::end(kItemOrder), number);
    return int(at - std::begin(kItemOrder));
  };
  std::vector<int> ordered;
  for (int i = 0; i < items.Count(); ++i) ordered.push_back(items[i]);
  std::stable_sort(ordered.begin(), ordered.end(), [&](int a, int b) { return rank(a) < rank(b); });
  for (int i = 0; i < items.Count(); ++i) items[i] = ordered[size_t(i)];
}

// ---- the queue ----

bool DEPO::QueueUnit(int type) {
  // queue_limit is a field that can change, so the array size is checked as well.
  if (queue_count >= queue_limit || queue_count >= kQueueSize || !GlobalWorld) return false;
  const int cost = Cost(type);
  if (OwnerMoney() < cost) return false;
  AddOwnerMoney(-cost);
  queue_type[queue_count] = uint16_t(type);
  queue_time[queue_count] = BuildTime(type);
  queue_paused[queue_count] = 0;
  ++queue_count;
  return true;
}

void DEPO::StartNext() {
  if (current) return;
  const int last = std::min(queue_limit, kQueueSize);
  // Finds the first entry that is not paused: with pause marks 1, 0, 0 `current` ends at 2. The
  // scan may run on into unused slots, so a result beyond queue_count means there is nothing to
  // build.
  current = 1;
  while (current <= last && queue_paused[current - 1]) ++current;
  if (current > queue_count) {
    current = 0;
    SetCommandOnly(CMD_NONE, nullptr);
    ChangeAnimation(ANI_STAND);
    return;
  }
  SetCommandOnly(kCommandBuild, nullptr);
  const int i = current - 1;
  // An entry interrupted earlier goes on with its stored time; a stored 0 is replaced by the full
  // build time.
  timer = queue_time[i] ? queue_time[i] : BuildTime(queue_type[i]);
}

void DEPO::StopProduction() {
  // Nothing is refunded here; RemoveQueued pays its entry back before it calls this.
  queue_count = 0;
  current = 0;
  SetCommandOnly(CMD_NONE, nullptr);
  ChangeAnimation(ANI_STAND);
}

void DEPO::Step() {
  if (IsDying()) return;
  if (animation == ANI_WOUND) ChangeAnimation(ANI_STAND);
  if (!current || queue_paused[current - 1]) {
    if (animation != ANI_STAND) ChangeAnimation(ANI_STAND);
    SetCommandOnly(CMD_NONE, nullptr);
    // Raised on every step that finds no entry to work on, and last, since the script may delete
    // the depot.
    RaiseEvent(kEventDepoFree, this, nullptr);
    return;
  }
  if (timer <= 0)
    ProduceUnit();
  else if (animation != ANI_STOP_MOVE)
    ChangeAnimation(ANI_STOP_MOVE);
}

void DEPO::ClearExit(VID* type) {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return;
  VECTOR3 at = coor;
  // Whatever would collide with the new unit goes; never the ground, the
  // mouse cursor, the depot or its own chain, and the clearing stops as
  // soon as a deletion leaves the same blocker in place.
  for (SPRITE* blocker = index->SpriteAt(type, &at, dir); blocker; blocker = index->SpriteAt(type, &at, dir)) {
    if (blocker == GroundMarker()) return;
    const SPRITE* root = ChainRoot(blocker);
    if (root == ChainRoot(this) || dynamic_cast<const MOUSE*>(root)) return;
    const int32_t id = blocker->GetId();
    blocker->Delete();
    if (SpriteFromId(id) == blocker || index->SpriteAt(type, &at, dir) == blocker) return;
  }
}

void DEPO::ProduceUnit() {
  if (!current || !GlobalWorld) return;
  const int entry = current - 1;
  const int number = queue_type[entry];
  VID* type = GlobalWorld->GetVid(number);
  const int32_t self = GetId();
  // 1.
  ClearExit(type);
  // Deleting the blockers may have taken the depot with them.
  if (SpriteFromId(self) != this) return;
  // 2.
  SPRITE* made = GlobalWorld->CreateSprite(type, coor, dir, this);
  if (SpriteFromId(self) != this) return;
  if (!made) {
    // The entry stays queued and `current` and the timer are unchanged, so the next step tries
    // again.
    DlgError(ERR_GENERAL, kCantCreate, number);
    return;
  }
  const int32_t madeId = made->GetId();
  // 3.
  if (queue_count <= 0) {
    DlgError(ERR_GENERAL, kEmptyQueue, queue_count);
    current = 0;
    return;
  }
  // 4.
  if (ENGINE* car = ENGINE::AsEngine(made)) car->train_number = train_counter;
  // 5.
  RemoveEntry(entry);
  // StartNext returns early while `current` is set, and the index no longer names the entry just
  // removed.
  current = 0;
  // 6.
  made->SetFlagBit0();
  RaiseEvent(kEventUnitCreated, made, nullptr);
  // The creation script may have deleted the new unit, so it is found again by its id.
  if (SpriteFromId(madeId) == made) made->PlaySFX(kSfxUnitOut);
  if (SpriteFromId(self) != this) return;
  // 7.
  if (queue_count == 0 && IsStackEmpty(0)) {
    // The run ends when both the queue and stack 0 are empty. Three cars queued while
    // train_counter is 4 all get number 4; the third is marked complete and the counter goes to 5.
    if (ENGINE* car = ENGINE::AsEngine(SpriteFromId(madeId))) car->train_complete = 1;
    ++train_counter;
  } else {
    StartNext();
  }
}

// Closes the gap by moving later entries down one slot. Money and `current` are left to the
// callers.
void DEPO::RemoveEntry(int entry) {
  if (!IsEntry(entry)) return;
  for (int i = entry; i + 1 < queue_count; ++i) {
    queue_type[i] = queue_type[i + 1];
    queue_time[i] = queue_time[i + 1];
    queue_paused[i] = queue_paused[i + 1];
  }
  --queue_count;
}

// ---- healing and the attacked mark ----

void DEPO::MoveZ() {
  // With the previous frame at 16380 and the clock at 16400, the masked clock is 16384 and the
  // mark is cleared; in the next frame 16400 is no longer below 16384.
  if (PreviousGameClock < (GameClock & kAttackedMarkPeriod)) flags &= ~SF_UNITBIT1;
  Heal(GameConstants.depotHeal);
}

// ---- the production panel ----

void DEPO::SaveRunningTime() {
  if (current >= 1 && current <= queue_count) queue_time[current - 1] = timer;
}

void DEPO::Restart() {
  // Without this StartNext would keep the entry already running.
  current = 0;
  StartNext();
}

int DEPO::GetProgress(int entry) const {
  if (!IsEntry(entry) || !GlobalWorld || !GlobalWorld->IsVidLoaded(queue_type[entry])) return kNoProgress;
  const uint32_t cost = uint32_t(Cost(queue_type[entry]));
  const uint32_t rate = uint32_t(GameConstants.buildTimePerPrice);
  // A type built in under a second costs nothing, and a missing rate is 0.
  if (cost == 0 || rate == 0) return kNoProgress;
  // Only the running entry counts down in the timer; its queue_time slot is out of date until
  // SaveRunningTime.
  const uint32_t remaining = uint32_t(entry == current - 1 ? timer : queue_time[entry]);
  // At cost 200 and rate 10 the full time is 2000, so 500 remaining gives 127500 / 200 / 10 = 63.
  // The product is taken in 64 bits so that it cannot overflow.
  return int(std::min<uint64_t>(uint64_t(remaining) * 255 / cost / rate, kNoProgress));
}

void DEPO::RemoveQueued(int entry) {
  if (!IsEntry(entry)) return;
  SaveRunningTime();
  // The refund reads the type from the slot, so it comes before RemoveEntry overwrites it.
  AddOwnerMoney(Cost(queue_type[entry]));
  RemoveEntry(entry);
  if (queue_count == 0)
    StopProduction();
  else
    Restart();
}

void DEPO::ReplaceQueued(int entry, int type) {
  if (!IsEntry(entry) || !GlobalWorld || !GlobalWorld->IsVidLoaded(type)) return;
  // When the running entry itself is replaced its remaining time is of no use: the slot gets the
  // new type's full time below.
  if (entry != current - 1) SaveRunningTime();
  AddOwnerMoney(Cost(queue_type[entry]));
  AddOwnerMoney(-Cost(type));
  queue_type[entry] = uint16_t(type);
  queue_time[entry] = BuildTime(type);
  if (current != 1) Restart();
}

int DEPO::TogglePause(int entry) {
  if (!IsEntry(entry)) return 0;
  queue_paused[entry] = queue_paused[entry] ? 0 : 1;
  const int running = current - 1;
  // Restarts only if the choice changes: the running entry is paused, or an entry ahead of it, or
  // any while none runs, is released. With entry 2 running, releasing entry 0 restarts, while
  // pausing entry 4 does not.
  const bool restart = queue_paused[entry] ? entry == running : (current == 0 || entry < running);
  if (restart) {
    SaveRunningTime();
    Restart();
  }
  return queue_paused[entry];
}

int DEPO::IsPaused(int entry) const { return IsEntry(entry) ? queue_paused[entry] : 0; }

void DEPO::SwapQueue(int i, int j) {
  if (!IsEntry(i) || !IsEntry(j) || i == j) return;
  const bool running = current - 1 == i || current - 1 == j;
  // Saved before the swap, so that the remaining time moves along with its entry.
  if (running) SaveRunningTime();
  std::swap(queue_type[i], queue_type[j]);
  std::swap(queue_time[i], queue_time[j]);
  std::swap(queue_paused[i], queue_paused[j]);
  if (running) Restart();
}

void DEPO::MoveUp(int entry) {
  if (entry >= 1 && entry < queue_count) SwapQueue(entry, entry - 1);
}

void DEPO::MoveDown(int entry) {
  if (entry >= 0 && entry + 1 < queue_count) SwapQueue(entry, entry + 1);
}
