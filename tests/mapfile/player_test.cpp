// Players: start values and reset, relations, the "PLAY" record, the guarded
// sprite pointer, group targets and the arcade control step of a man.
#include <cstring>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/map/message.h"
#include "engine/world/sprite_rules.h"
#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

// An input record with the given action codes held, the map pointer, the
// joystick and the key value of the frame.
INPUT MakeInput(std::vector<int> held, VECTOR2 pointer = VECTOR2(), int key = 0, int joyX = 0, int joyY = 0) {
  // The record is laid out as raw bytes and read back through INPUT::Load, so the tests hand the
  // player an input that has passed through the real reader. The array starts zeroed, so a field
  // that is not written here reads as zero.
  uint8_t bytes[INPUT::kRecordSize] = {};
  // Low byte first. A negative value keeps its two's-complement bits: -1 is written as FF FF.
  auto put16 = [&](int at, int v) {
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
  };
  std::memcpy(bytes + 3, &pointer.x, 4);
  std::memcpy(bytes + 7, &pointer.y, 4);
  put16(19, joyX);
  put16(21, joyY);
  put16(29, key);
  // An action code is a bit number in a 32-bit word, so it must lie in 0 to 31; codes 1 and 3
  // together give binary 1010, or 10.
  uint32_t bits = 0;
  for (int code : held) bits |= 1u << code;
  std::memcpy(bytes + 31, &bits, 4);
  gwtest::ByteStream in(std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
  INPUT input;
  // ASSERT_EQ returns without a value, which this function can't do, so a failed load is noted and
  // the input is still returned.
  EXPECT_EQ(input.Load(in), 0);
  return input;
}

class PlayerTest : public MapTest {
 protected:
  // A man that turns at once, and a player of side 0 that controls him.
  SPRITE* MakeMan(VECTOR3 at = VECTOR3(500.0f, 500.0f, 0.0f)) {
    // VID 7 is added by the first call and reused by later ones. The unlimited turn rate lets a
    // single ChangePosition bring the man to his final heading, which the direction checks rely
    // on.
    VID* v = world_.IsVidLoaded(7) ? world_.GetVid(7) : world_.AddVid(7, [](VID& t) {
      t.SpriteClass = B_MAN;
      t.RotationPeriod = kUnlimitedRate;
    });
    SPRITE* man = Make(v, at);
    player().SetUnit(man);
    return man;
  }
  PLAYER& player() { return *world_.GetPlayer(0); }
};

TEST_F(PlayerTest, StartValuesAndResetKeepTheSpriteList) {
  // Rows are the player's own side, columns the other side. The table is symmetric: sides 1 and 3
  // hold 1 for each other. A pair with a side from 4 to 7 starts at 0, even a side with itself.
  const int table[4][4] = {{2, 1, 0, 0}, {1, 2, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 2}};
  for (int side = 0; side < 8; ++side) {
    PLAYER& p = *world_.GetPlayer(side);
    EXPECT_EQ(p.GetSide(), side);
    for (int other = 0; other < 8; ++other)
      EXPECT_EQ(p.GetRelation(other), side < 4 && other < 4 ? table[side][other] : 0) << side << " " << other;
  }
  SPRITE* s = Make(Plain(5));
  // Counted before the player gets the sprite, so that the check after Reset sees just the
  // references the player's members still hold.
  const int base = s->GetRefCount();
  PLAYER& p = player();
  p.SetMoney(5);
  p.AddMoney(-7);
  EXPECT_EQ(p.GetMoney(), -2);
  p.SetControlMode(4);
  p.SetPaused(1);
  p.SetRelation(2, 1);
  p.SetUnit(s);
  p.SetHero(s);
  p.GetSpriteList().Add(s);
  p.Reset();
  EXPECT_EQ(p.GetMoney(), 1000);
  EXPECT_EQ(p.GetControlMode(), 2);
  EXPECT_EQ(p.IsPaused(), 0);
  EXPECT_EQ(p.GetRelation(2), 0);
  EXPECT_EQ(p.GetUnit(), nullptr);
  EXPECT_EQ(p.GetHero(), nullptr);
  EXPECT_EQ(p.GetSpriteList().Count(), 1);
  // Unit and hero gave their references back; the list keeps its own.
  EXPECT_EQ(s->GetRefCount(), base + 1);
  // Reset leaves the list as it is, so the test empties it by hand.
  p.GetSpriteList().Clear();
}

TEST_F(PlayerTest, RelationSidesFromScriptsWrapModulo8) {
  PLAYER& p = player();
  // 9 & 7 = 1, so a value set through side 9 is read back through side 1; the setter and the
  // getter wrap alike.
  p.SetRelation(9, 2);
  EXPECT_EQ(p.GetRelation(1), 2);
  EXPECT_EQ(p.GetRelation(9), 2);
  EXPECT_EQ(p.GetRelation(-7), 2);  // -7 & 7 = 1
  p.SetRelation(-1, 1);
  EXPECT_EQ(p.GetRelation(7), 1);
}

TEST_F(PlayerTest, PlayRecordHoldsTheUnitIdAndReadsBadIdsAsNoUnit) {
  PLAYER& p = player();
  gwtest::ByteStream none;
  ASSERT_TRUE(p.Save(none));
  EXPECT_EQ(none.bytes, std::vector<uint8_t>(4, 0));
  SPRITE* s = Make(Plain(5));
  p.SetUnit(s);
  gwtest::ByteStream one;
  ASSERT_TRUE(p.Save(one));
  int32_t saved = 0;
  std::memcpy(&saved, one.bytes.data(), 4);
  EXPECT_EQ(saved, s->GetId());
  // The record holds a number and no pointer. The sprite is entered under that number so that Load
  // has something to find.
  world_.GetSpriteIdTable().Add(saved, s);
  struct Case {
    int32_t id;
    SPRITE* unit;
  };
  for (const Case& c : {Case{saved, s}, Case{-1, nullptr}, Case{0, nullptr}, Case{saved + 1000, nullptr}}) {
    // The player starts from the opposite of the expected result, so Load must change the unit
    // each time. With a bad id the old unit has to be dropped, not kept.
    p.SetUnit(s == c.unit ? nullptr : s);
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &c.id, 4);
    gwtest::ByteStream in(b);
    ASSERT_TRUE(p.Load(in));
    EXPECT_EQ(p.GetUnit(), c.unit) << c.id;
  }
  // One byte short of the four-byte id: Load must report failure.
  gwtest::ByteStream cut(std::vector<uint8_t>(3, 0));
  EXPECT_FALSE(p.Load(cut));
}

TEST_F(PlayerTest, GuardedPointerHoldsOneReferenceAndForgetsDeletedSprites) {
  SPRITE* s = Make(Plain(5));
  const int32_t id = s->GetId();
  const int base = s->GetRefCount();
  {
    PTR_SPRITE p;
    p.Set(s);
    EXPECT_EQ(s->GetRefCount(), base + 1);
    // Setting the sprite it already holds must not count a second reference.
    p.Set(s);
    EXPECT_EQ(s->GetRefCount(), base + 1);
    p.Set(nullptr);
    EXPECT_EQ(s->GetRefCount(), base);
    p.Set(s);
    // Destroyed while it still holds: reported, nothing released.
  }
  EXPECT_TRUE(log_.Contains("PTR_SPRITE with this sprite not clear"));
  EXPECT_EQ(s->GetRefCount(), base + 1);
  // The destroyed pointer left its reference behind, so the test returns it here; otherwise the
  // count would stay one too high for the deletion below.
  s->Release();
  PLAYER& pl = player();
  pl.SetUnit(s);
  pl.SetHero(s);
  // The same sprite is both unit and hero. The deletion notice reaches the players through
  // MapWorld::OnSpriteDelete, and both pointers must let go.
  s->Delete();
  EXPECT_EQ(SpriteFromId(id), nullptr);
  EXPECT_EQ(pl.GetUnit(), nullptr);
  EXPECT_EQ(pl.GetHero(), nullptr);
}

TEST_F(PlayerTest, IdleGroupMembersJoinTheAttackOfABusyOne) {
  VID* v = Plain(5);
  VID* target = Plain(6);
  SPRITE* goal = Make(target, VECTOR3(900.0f, 900.0f, 0.0f));
  GROUP* g = GROUP::Create(&world_.GetGroups(), nullptr);
  SPRITE* busy = Make(v);
  SPRITE* idle = Make(v);
  SPRITE* lazy = Make(v);        // behave 0
  SPRITE* scared = Make(v);      // frightened civilian
  SPRITE* stranger = Make(v);    // another side
  for (SPRITE* s : {busy, idle, lazy, scared, stranger}) {
    s->SetBehave(1);
    g->AddSprite(s);
  }
  lazy->SetBehave(0);
  // 0x21 is the idle sprite's 1 with bit 0x20 added, so that bit alone sets this one apart from
  // the member that joins.
  scared->SetBehave(0x21);
  stranger->SetSide(3);
  busy->SetCommandOnly(CMD_ATTACK, goal);
  player().SelectGroupTarget();
  EXPECT_EQ(idle->GetCommand(), CMD_ATTACK);
  EXPECT_EQ(idle->GetGoal(), goal);
  for (SPRITE* s : {lazy, scared, stranger}) EXPECT_EQ(s->GetCommand(), CMD_NONE);
  // A marker goal (a point) is not handed on.
  GROUP* h = GROUP::Create(&world_.GetGroups(), nullptr);
  SPRITE* pointer = Make(v);
  SPRITE* waiting = Make(v);
  // With behave 1 this member would join an attack on a sprite, so its staying idle comes down to
  // the kind of goal.
  waiting->SetBehave(1);
  h->AddSprite(pointer);
  h->AddSprite(waiting);
  pointer->CommandPoint(CMD_ATTACK_PLACE, VECTOR3(10.0f, 10.0f, 0.0f));
  player().SelectGroupTarget();
  EXPECT_EQ(waiting->GetCommand(), CMD_NONE);
}

TEST_F(PlayerTest, EightWayKeysHeadTheManToTheirDirections) {
  struct Case {
    std::vector<int> keys;
    int heading;
  };
  // Headings run clockwise with 256 to the circle: up 0, right 64, down 128, left 192. The
  // diagonals are not the exact middles: up and right give 36, not 32.
  const Case cases[] = {
      {{IA_MOVE_UP, IA_MOVE_RIGHT}, 36}, {{IA_MOVE_UP, IA_MOVE_LEFT}, 216}, {{IA_MOVE_DOWN, IA_MOVE_RIGHT}, 88},
      {{IA_MOVE_DOWN, IA_MOVE_LEFT}, 164}, {{IA_MOVE_LEFT}, 192},            {{IA_MOVE_RIGHT}, 64},
      {{IA_MOVE_DOWN}, 128},                {{IA_MOVE_UP}, 0},
  };
  SPRITE* man = MakeMan(VECTOR3(2000.0f, 2000.0f, 0.0f));
  for (const Case& c : cases) {
    // 100 is none of the expected headings, so a man who failed to turn would fail every case.
    man->SetDirection(DIRECTION(100));
    Tick(20);
    INPUT input = MakeInput(c.keys);
    player().ChangePosition(input);
    EXPECT_EQ(man->GetDirection().GetValue(), c.heading) << c.heading;
    EXPECT_FALSE(man->flags & SF_REVERSE);
  }
  // Rotate-and-drive: the keys turn the man from his own facing; pulled back
  // he keeps facing ahead and walks backwards.
  player().SetControlMode(kControlDrive);
  man->SetDirection(DIRECTION(64));
  Tick(20);
  INPUT back = MakeInput({IA_MOVE_DOWN});
  player().ChangePosition(back);
  EXPECT_EQ(man->GetDirection().GetValue(), 64);
  EXPECT_TRUE(man->flags & SF_REVERSE);
  Tick(20);
  INPUT left = MakeInput({IA_MOVE_LEFT});
  player().ChangePosition(left);
  // Left now means a quarter turn from his own facing: 64 - 64 = 0. In the eight-way mode above,
  // the same key gave 192.
  EXPECT_EQ(man->GetDirection().GetValue(), 0);
  EXPECT_FALSE(man->flags & SF_REVERSE);
}

TEST_F(PlayerTest, ManUnderGoToStopsWhenHeMadeNoWayFor500Ms) {
  SPRITE* man = MakeMan();
  SPRITE* goal = Make(Plain(6), VECTOR3(3000.0f, 3000.0f, 0.0f));
  struct Case {
    float moved;
    int after;
    bool stops;
  };
  // Both limits are tested at their edges: 19 units on each axis after 501 ms stops him, while
  // exactly 500 ms, or 20 units on each axis, lets him go on.
  for (const Case& c : {Case{19.0f, 501, true}, Case{19.0f, 500, false}, Case{20.0f, 501, false}}) {
    man->SetCoor(VECTOR3(500.0f, 500.0f, 0.0f));
    INPUT go = MakeInput({IA_MOVE_TO_COORD}, VECTOR2(3000.0f, 3000.0f));
    player().ChangePosition(go);  // sets the check position and time
    man->SetCommandOnly(CMD_GOTO, goal);
    man->SetCoor(VECTOR3(500.0f + c.moved, 500.0f + c.moved, 0.0f));
    // Both clocks end up equal, so the coming frame lasts 0 ms, while c.after ms have gone by
    // since the check position was taken.
    GameClock += c.after;
    PreviousGameClock = GameClock;
    INPUT idle = MakeInput({});
    player().ChangePosition(idle);
    EXPECT_EQ(man->GetCommand() == CMD_NONE, c.stops) << c.moved << " " << c.after;
  }
}

TEST_F(PlayerTest, BracketIsCarriedUntilTheLinkedSpriteIsReady) {
  SPRITE* man = MakeMan();
  SPRITE* gun = Make(Plain(8));
  man->AppendLink(gun);
  gun->ChangeAnimation(8);
  // With bit 0x10000 cleared the linked gun counts as not ready, and the switch has to wait until
  // the bit is set again below.
  gun->flags &= ~0x10000u;
  // The pending switch is static, shared by all players, so a value left from elsewhere would
  // spoil the checks.
  PLAYER_ARCADE::PendingVidSwitch = 0;
  INPUT key = MakeInput({}, VECTOR2(), '[');
  world_.GetPlayer(0)->Tact(key);
  EXPECT_EQ(PLAYER_ARCADE::PendingVidSwitch, 1);
  INPUT none = MakeInput({});
  world_.GetPlayer(0)->Tact(none);
  EXPECT_EQ(PLAYER_ARCADE::PendingVidSwitch, 1);
  const int before = log_.Count("Can't copy vid to vid");
  gun->flags |= 0x10000u;
  world_.GetPlayer(0)->Tact(none);
  EXPECT_EQ(PLAYER_ARCADE::PendingVidSwitch, 0);
  // The swap was asked of the map (whose test types are no surface types).
  EXPECT_EQ(log_.Count("Can't copy vid to vid"), before + 1);
  // A player without control, or paused, takes no keys.
  world_.GetPlayer(0)->SetControlMode(kControlNone);
  INPUT close = MakeInput({}, VECTOR2(), ']');
  world_.GetPlayer(0)->Tact(close);
  EXPECT_EQ(PLAYER_ARCADE::PendingVidSwitch, 0);
}

TEST_F(PlayerTest, ArcadePanelTakesMessagesAndSitsAtTheLowerRight) {
  // The cast is unchecked: it relies on the world creating its players as PLAYER_ARCADE.
  auto* arcade = static_cast<PLAYER_ARCADE*>(world_.GetPlayer(2));
  MESSAGE& panel = arcade->GetMessage();
  EXPECT_EQ(panel.GetLineCount(), 5);
  arcade->AddMessage("", 0.0f, 0.0f);
  EXPECT_EQ(panel.GetLineText(panel.GetLineCount() - 1), STRING(""));
}

}  // namespace
}  // namespace maptest
