// The edge cases of the map's built-ins: walks before they start, no sprite
// and the mouse sprite, Action's result kinds and refusals, menu searches,
// demos, the text form of a sprite, bindings out of range, the network
// game's pause and input, cursors, and file names a script may not use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/units/engine.h"
#include "engine/world/action_arg.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "platform/base/paths.h"
#include "tests/builtins/builtin_fixture.h"

namespace builtintest {
namespace {

class EdgeTest : public BuiltinTest {
 protected:
  // Call's return value serves as the stack depth after the built-in, so n - 1 is the top slot; a
  // built-in that leaves nothing on an empty stack must not be run through here. The name and
  // value are read before PopInt, because top refers into the stack. PopInt then removes the slot
  // whichever of the two kinds it holds, so the depth is back where the caller expects it.
  SPRITE* SpriteResult(int code, std::string* name = nullptr) {
    const int n = Call(code);
    const SCRIPTSTACK& top = Script().StackSlot(n - 1);
    if (name) *name = top.name.c_str();
    SPRITE* s = top.IsSprite() ? SpriteFromId(top.value) : nullptr;
    EXPECT_TRUE(top.IsSprite() || top.value == 0) << "a sprite or int 0";
    Script().PopInt();
    return s;
  }
  // Action (sprite, code, 0, 0, 0), the value left as it is on the stack.
  const SCRIPTSTACK& Action(SPRITE* s, int code) {
    PushSprite(s);
    PushInts({code, 0, 0, 0});
    const int n = Call(80);
    // The reference points into the script's stack. Callers read it first and pop it afterwards,
    // and must not push anything in between.
    return Script().StackSlot(n - 1);
  }
};

TEST_F(EdgeTest, UnitWalkBeforeAnyFirstUnitFindsNothing) {
  // The walk's cursor and mask live in state shared by all built-ins and outlast a single world,
  // so an earlier test could have left them set. They are cleared to get the state before any
  // FirstUnit.
  BuiltinState().unitCursor = 0;
  BuiltinState().unitMask = 0;
  EXPECT_EQ(SpriteResult(69), nullptr) << "the initial mask 0 matches no unit";
  // The walk keeps going from where FirstUnit left it, across a new map.
  PushInts({int32_t(U_OBJECT), -1});
  EXPECT_EQ(SpriteResult(68), world().scouts[0]);
  // The scouts are looked up again through world() after this, since pointers into the old map
  // would be stale. Only the cursor and mask carry over, which is why the next step finds the
  // second scout and not the first.
  Rebuild();
  EXPECT_EQ(SpriteResult(69), world().scouts[1]) << "the cursor and mask outlive a map";
  EXPECT_EQ(SpriteResult(69), nullptr);
}

TEST_F(EdgeTest, UnitWalkOfOneSideStaysOnThatSide) {
  PushInts({int32_t(U_UNIT), 0});
  std::vector<SPRITE*> found;
  // Code 68 starts the walk and 69 continues it with the same mask and side; the first null ends
  // it.
  for (SPRITE* s = SpriteResult(68); s; s = SpriteResult(69)) found.push_back(s);
  // Side 0: two units and the two cars, from the list's end.
  ASSERT_EQ(found.size(), 4u);
  for (SPRITE* s : found) EXPECT_EQ(s->GetSide(), 0);
}

TEST_F(EdgeTest, NoSpriteGivesTheDefaults) {
  struct Case {
    int code;
    int32_t expected;
  };
  // GetSpriteVid, GetX .. GetAnimation, GetDirectionTo: 0; GetDistance: 60000.
  const Case cases[] = {{83, 0}, {85, 0}, {86, 0}, {87, 0}, {88, 0}, {89, 0}, {90, 0}, {81, 60000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Both forms give the same default, and only the log tells them apart: int 0 is accepted
    // quietly as no sprite, while a live sprite's id pushed as a plain int is reported once.
    for (bool forged : {false, true}) {
      log_.Clear();
      if (forged)
        Script().PushInt(world().tanks[0]->GetId());  // an int that is no sprite value: reported
      else
        Script().PushInt(0);
      // These two built-ins also take a map point, which has to lie above the sprite on the stack.
      if (c.code == 81 || c.code == 90) PushInts({10, 10});
      EXPECT_EQ(IntResult(c.code), c.expected);
      EXPECT_EQ(log_.Count("this variable is not unit"), forged ? 1 : 0);
    }
  }
  // A sprite value whose sprite is gone is no sprite either.
  const int32_t id = world().scouts[0]->GetId();
  world().scouts[0]->Delete();
  Script().PushSprite(id, "stale");
  EXPECT_EQ(IntResult(85), 0);
  Script().PushInt(0);
  Call(91);
  EXPECT_EQ(std::string(Script().PopString().c_str()), "") << "GetStack of none";
}

TEST_F(EdgeTest, MouseSpriteIsNoSpriteForActionAndDelete) {
  RecordingMouse* mouse = world().mouse;
  const SCRIPTSTACK& result = Action(mouse, 88);
  EXPECT_EQ(result.value, 0);
  EXPECT_TRUE(mouse->actions.empty());
  Script().PopInt();
  PushSprite(mouse);
  Call(84);
  EXPECT_EQ(SpriteFromId(mouse->GetId()), mouse) << "DeleteSprite leaves the cursor";
  // Other built-ins see the cursor as a sprite.
  PushSprite(mouse);
  EXPECT_EQ(IntResult(83), BuiltinWorld::kCursor);
}

TEST_F(EdgeTest, ActionResultKinds) {
  BuiltinWorld& w = world();
  // An animation code changes the animation and gives 0.
  const SCRIPTSTACK& animation = Action(w.tanks[0], 3);
  EXPECT_EQ(animation.value, 0);
  EXPECT_FALSE(animation.IsSprite());
  EXPECT_EQ(w.tanks[0]->GetAnimation(), 3);
  Script().PopInt();
  // The animation is still 3 from the step above, so a negative code that was taken as an
  // animation would show up here.
  const SCRIPTSTACK& negative = Action(w.tanks[0], -5);
  EXPECT_EQ(negative.value, 0);
  EXPECT_EQ(w.tanks[0]->GetAnimation(), 3) << "a negative animation names none";
  Script().PopInt();

  // 121 gives a text.
  w.AddType(50, B_TEXT, U_SPRITE, 1);
  SPRITE* label = w.CreateSprite(w.GetVid(50), VECTOR3(500, 500, 0), DIRECTION(0), nullptr);
  ASSERT_NE(label, nullptr);
  STRING source("score: 10");
  // The text travels to action 120 as a handle in an int argument. Both source and lent stay in
  // scope past the call, so the handle is valid while the action uses it; 121 then reads the text
  // back.
  ACTION_ARG lent(&source);
  label->Action(120, lent.Handle(), 0, 0);
  const SCRIPTSTACK& text = Action(label, 121);
  EXPECT_TRUE(text.IsString());
  EXPECT_EQ(std::string(text.text.c_str()), "score: 10");
  Script().PopString();

  // 90, 101, 103, 154-156 give sprites named "return Action"; 0 stays int 0.
  struct Case {
    SPRITE* sprite;
    int code;
    SPRITE* expected;
  };
  // The goal and the link set up here are what the table reads back: 90 gives the goal, 101 on the
  // scout gives the tank it was linked to, and 103 on that tank gives the scout.
  w.tanks[0]->SetGoal(w.tanks[1]);
  w.scouts[1]->InsertLinkFirst(w.tanks[1]);
  const Case cases[] = {
      {w.tanks[0], 90, w.tanks[1]},  {w.tanks[1], 90, nullptr},   {w.scouts[1], 101, w.tanks[1]},
      {w.tanks[0], 101, nullptr},    {w.tanks[1], 103, w.scouts[1]}, {w.cars[1], 154, w.cars[0]},
      {w.cars[0], 155, w.cars[1]},   {w.cars[0], 156, w.cars[1]},  {w.cars[1], 156, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const SCRIPTSTACK& r = Action(c.sprite, c.code);
    EXPECT_EQ(r.IsSprite(), c.expected != nullptr);
    if (c.expected) {
      EXPECT_EQ(SpriteFromId(r.value), c.expected);
      EXPECT_STREQ(r.name.c_str(), "return Action");
    } else {
      EXPECT_EQ(r.value, 0);
    }
    Script().PopInt();
  }
  // Any other value is an int, even one that is a sprite's id.
  const SCRIPTSTACK& side = Action(w.tanks[1], 96);
  EXPECT_FALSE(side.IsSprite());
  EXPECT_EQ(side.value, 1);
}

TEST_F(EdgeTest, ADestroyEventStillSeesItsSprite) {
  BuiltinWorld& w = world();
  // The script copies what it reads into globals, because after Delete only the script's variables
  // can still be asked. Were the sprite already gone when the event runs, both reads would give 0,
  // the default for no sprite.
  ASSERT_TRUE(w.Compile("extern GetX(int s) 85;\nextern GetSpriteVid(int s) 83;\nint x, type;\n"
                        "F0010_DESTROY(int s) { x = GetX(s); type = GetSpriteVid(s); }\n"));
  // The event function must be bound after compiling and before the deletion, or nothing would
  // call it.
  w.BindScriptFunctions(w.GetScript());
  w.tanks[1]->Delete();
  EXPECT_EQ(w.GetScript().GetVariableInt("x", nullptr), 1000) << log_.Text();
  EXPECT_EQ(w.GetScript().GetVariableInt("type", nullptr), BuiltinWorld::kTank);
}

TEST_F(EdgeTest, CarCouplingRefusesMovesAndAttacks) {
  ENGINE* car = world().cars[0];
  car->SetCommandBits(kTrainCouple);
  for (int code : {ACT_ATTACK, ACT_MOVE, ACT_MOVE_TO, ACT_PATROL, 150, 151}) {
    SCOPED_TRACE(code);
    PushSprite(car);
    // The same four arguments serve every code; what counts is that the result is 0 and that the
    // coupling command is left untouched, as a move or attack that got through could replace it.
    PushInts({code, world().tanks[1]->GetId(), 900, 0});
    EXPECT_EQ(IntResult(80), 0);
    EXPECT_EQ(car->GetCommand(), kTrainCouple) << "the coupling goes on";
  }
  // Other actions still reach the car, and other commands refuse nothing.
  EXPECT_EQ(Action(car, 88).value, 0);
  Script().PopInt();
  // With the command cleared, the hit points are set to 33 and read back from the car itself,
  // which proves the action arrived and did not just return.
  car->SetCommandBits(0);
  PushSprite(car);
  PushInts({ACT_SET_HP, 33, 0, 0});
  Call(80);
  Script().PopInt();
  EXPECT_EQ(car->GetHp(), 33);
}

// The direction argument has three forms here: 999999 accepts any direction, 999000 plus a byte
// names that byte, and a small number is an index. Index 1 of the button's four directions is 1 x
// 256 / 4 = 64, so 1 and 999064 both find the second button.
TEST_F(EdgeTest, MenuFindByTypeDirectionAndDistance) {
  BuiltinWorld& w = world();
  struct Case {
    const char* name;
    int type;
    int direction;
    int x, y;
    SPRITE* expected;
    const char* log;
  };
  const Case cases[] = {
      {"unknown type", BuiltinWorld::kMissing, 999999, 50, 400, nullptr, "Invalid nvid for MenuFind 99"},
      {"type without sprites", BuiltinWorld::kFlatButton, 999999, 50, 400, nullptr, nullptr},
      {"a tie keeps the earlier item", BuiltinWorld::kButton, 999999, 100, 400, w.buttons[0], nullptr},
      {"nearest", BuiltinWorld::kButton, 999999, 240, 300, w.buttons[2], nullptr},
      {"direction index", BuiltinWorld::kButton, 1, 240, 300, w.buttons[1], nullptr},
      {"direction byte", BuiltinWorld::kButton, 999064, 0, 0, w.buttons[1], nullptr},
      {"no item of that direction", BuiltinWorld::kButton, 3, 0, 0, nullptr, nullptr},
      {"a unit type is no item", BuiltinWorld::kTank, 999999, 100, 100, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    PushInts({c.type, c.direction, c.x, c.y});
    std::string name;
    EXPECT_EQ(SpriteResult(100, &name), c.expected);
    // The name is empty when nothing is found, because the result is then a plain int 0 and not a
    // named sprite.
    EXPECT_EQ(name, c.expected ? "return MenuFind" : "");
    EXPECT_EQ(log_.Count("Invalid nvid"), c.log ? 1 : 0) << log_.Text();
    EXPECT_TRUE(!c.log || log_.Contains(c.log));
  }
}

TEST_F(EdgeTest, MenuCreateDirectionOfTheIndex) {
  struct Case {
    int type;
    int index;
    int expected;
  };
  // (index x 256 / directions) & 255; a type without directions has one.
  const Case cases[] = {{BuiltinWorld::kButton, 1, 64}, {BuiltinWorld::kButton, 5, 64},
                        {BuiltinWorld::kButton, -1, 192}, {BuiltinWorld::kFlatButton, 3, 0},
                        {BuiltinWorld::kFlatButton, 2147483647, 0}};
  // For the button's four directions, index 5 gives 320, and 320 & 255 = 64; index -1 gives -64,
  // which masks to 192. With one direction the result is a multiple of 256, so its low byte is 0
  // even for the largest int, where the product no longer fits 32 bits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    PushInts({c.type, c.index, 10, 20, 0});
    SPRITE* s = SpriteResult(106);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetDirection().GetValue(), c.expected);
  }
  log_.Clear();
  PushInts({BuiltinWorld::kMissing, 0, 10, 20, 0});
  EXPECT_EQ(SpriteResult(106), nullptr);
  EXPECT_TRUE(log_.Contains("Invalid nvid for MenuCreate 99"));
}

TEST_F(EdgeTest, MenuActionActsOnTheMatchingItemsOnly) {
  BuiltinWorld& w = world();
  PushInts({BuiltinWorld::kButton, 999000, ACT_SET_HP, 7, 0, 0});  // direction byte 0: buttons 0 and 2
  Call(105);
  EXPECT_EQ(w.buttons[0]->GetHp(), 7);
  // The second button faces byte 64, so it keeps its 100 hit points while the action's 7 reaches
  // the other two.
  EXPECT_EQ(w.buttons[1]->GetHp(), 100);
  EXPECT_EQ(w.buttons[2]->GetHp(), 7);
  log_.Clear();
  PushInts({BuiltinWorld::kMissing, 999999, 3, 0, 0, 0});
  Call(105);
  EXPECT_TRUE(log_.Contains("Invalid nvid for MenuAction 99"));
}

TEST_F(EdgeTest, ClickFlagsGiveTheCurrentItemOnly) {
  BuiltinWorld& w = world();
  // The two halves each remove one condition: first an item without click flags, then click flags
  // without an item. Neither may yield a sprite.
  w.menu.SetCurrentItem(w.buttons[1]);
  w.menu.SetFlags(0);
  EXPECT_EQ(SpriteResult(107), nullptr);
  EXPECT_EQ(SpriteResult(108), nullptr);
  w.menu.SetCurrentItem(nullptr);
  w.menu.SetFlags(MENU::MENU_LEFT_CLICK | MENU::MENU_RIGHT_CLICK);
  EXPECT_EQ(SpriteResult(107), nullptr);
  EXPECT_EQ(SpriteResult(99), nullptr);
  EXPECT_EQ(IntResult(103), 0);
  EXPECT_EQ(IntResult(104), 0);
}

TEST_F(EdgeTest, RecordDemoWhileRecordingTakesItsArgumentOnly) {
  Script().PushString("first.dem");
  Call(112);
  ASSERT_TRUE(world().GetDemo().IsOpen());
  // The 77 lies under the file name as a marker. A depth of 1 and a 77 on top show that the name
  // was taken and nothing else was taken or added.
  Script().PushInt(77);
  Script().PushString("second.dem");
  EXPECT_EQ(Call(112), 1);
  EXPECT_EQ(Script().PopInt(), 77) << "the file name is taken";
  EXPECT_FALSE(dir_.Exists("second.dem"));
}

TEST_F(EdgeTest, SetStackReadsTheIntegerListThenTheStack) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> ints;
    std::vector<ACT> lines;
  };
  // Byte 1 stands before each integer, byte 2 closes the list, and each stack item is a letter for
  // the action code, three numbers and a semicolon; d is 40 and e is 41. An item with two numbers
  // ends the reading, so the valid one after it is dropped as well. The literals are split after
  // each hex escape because the escape would otherwise swallow the digits or the d that follow.
  const Case cases[] = {
      {"list and stack", "\x01" "4\x01" "9\x02" "d1,2,3;", {4, 9}, {ACT(40, 1, 2, 3)}},
      {"no byte 2: the whole text is the stack", "d1,2,3;e4,5,6;", {}, {ACT(40, 1, 2, 3), ACT(41, 4, 5, 6)}},
      {"no byte 2, numbers after byte 1", "\x01" "8", {8}, {}},
      {"empty", "", {}, {}},
      {"broken item ends the stack", "\x02" "d1,2;e4,5,6;", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case keeps integers and stack lines of the previous one from being
    // counted.
    BuiltinWorld& w = Rebuild();
    SPRITE* s = w.tanks[1];
    PushSprite(s);
    Script().PushString(c.text.c_str());
    Call(92);
    ASSERT_EQ(s->GetIntCount(), int(c.ints.size()));
    for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(s->GetIntAt(int(i)), c.ints[i]);
    ASSERT_EQ(s->GetStack(0).Count(), int(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_TRUE(s->GetStack(0)[int(i)] == c.lines[i]);
    EXPECT_EQ(std::string(BuiltinState().text.c_str()), c.text) << "the text stays in the shared buffer";
  }
}

TEST_F(EdgeTest, GetStackAndSetStackCarryAStateOver) {
  BuiltinWorld& w = world();
  w.tanks[0]->AppendInt(3);
  w.tanks[0]->PushAct(0, ACT_MOVE, 10, 20, 0);
  w.tanks[0]->PushAct(0, ACT_PAUSE, 500, 0, 0);
  ASSERT_TRUE(w.Compile("extern GetStack(int s) 91;\nextern SetStack(int s, string t) 92;\n"
                        "copy(int from, int to, int n) { SetStack(to, GetStack(from)); }\n"));
  w.Run("copy", "ppi", w.tanks[0]->GetId(), w.scouts[1]->GetId(), 0);
  EXPECT_TRUE(w.scouts[1]->HasInt(3));
  ASSERT_EQ(w.scouts[1]->GetStack(0).Count(), 2);
  EXPECT_TRUE(w.scouts[1]->GetStack(0)[1] == ACT(ACT_PAUSE, 500, 0, 0));
}

TEST_F(EdgeTest, WaitKeyRefusesBindingsOutsideTheTable) {
  struct Case {
    int action, slot;
    bool waits;
  };
  // The cases mark the edges of a table of 32 actions with 4 slots each: 31/3 is the last pair
  // accepted. The largest ints would overflow if they were multiplied into an index before the
  // range check.
  const Case cases[] = {{0, 0, true}, {31, 3, true}, {32, 0, false}, {0, 4, false}, {-1, 0, false}, {5, -1, false},
                        {2147483647, 2147483647, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + "/" + std::to_string(c.slot));
    // The wait from the case before has to be dropped, since 32/0 expects no waiting straight
    // after 31/3 has started it.
    InputMap.Clear();
    log_.Clear();
    PushInts({c.action, c.slot});
    Call(131);
    EXPECT_EQ(InputMap.IsWaitingForKey(), c.waits);
    EXPECT_EQ(log_.Count("no binding slot"), c.waits ? 0 : 1) << log_.Text();
  }
}

TEST_F(EdgeTest, PauseInANetworkGameOnlyAsks) {
  BuiltinWorld& w = world();
  w.network = 1;
  PushInts({1});
  Call(116);
  // The request is the argument plus one, 2 for pause and 1 for resume, and the local clock does
  // not change with it.
  EXPECT_EQ(w.GetNetworkPauseRequest(), 2);
  EXPECT_FALSE(w.IsTimePaused());
  PushInts({0});
  Call(116);
  EXPECT_EQ(w.GetNetworkPauseRequest(), 1);
  // Alone, the clock pauses and the cursor shows index 0.
  w.network = 0;
  // The cursor is moved off index 0 first, so that the 0 read after the pause is the pause's own
  // doing.
  w.mouse->ChangeAnimation(4);
  PushInts({1});
  Call(116);
  EXPECT_TRUE(w.IsTimePaused());
  EXPECT_EQ(w.mouse->GetAnimation(), 0);
  PushInts({0});
  Call(116);
  EXPECT_FALSE(w.IsTimePaused());
}

TEST_F(EdgeTest, InputOfANetworkGameIsThePlayers) {
  BuiltinWorld& w = world();
  w.network = 1;
  // Side 2 is the current one, and the sides 9 and -1 fall back to it: both find the key that only
  // player 2 has pressed. Side 3 is a real player and gets its own input, where that key is not
  // set.
  w.SetCurrentSide(2);
  w.players[3].GetInput().Press(IA_ATTACK_COORD, 1);
  w.players[2].GetInput().Press(IA_MOVE_UP, 1);
  struct Case {
    int code, side;
    bool set;
  };
  const Case cases[] = {{IA_ATTACK_COORD, 3, true}, {IA_ATTACK_COORD, 2, false}, {IA_MOVE_UP, 9, true},
                        {IA_MOVE_UP, -1, true},      {IA_MOVE_UP, 3, false}};
  for (const Case& c : cases) {
    PushInts({c.code, c.side});
    EXPECT_EQ(IntResult(130) != 0, c.set) << c.code << " side " << c.side;
  }
  PushInts({IA_ATTACK_COORD, 3});
  Call(133);
  // The clearing call names side 3, and the press made for that player above is gone afterwards.
  EXPECT_EQ(w.players[3].GetInput().Get(IA_ATTACK_COORD), 0);
  EXPECT_EQ(w.GetInput().Get(IA_ATTACK_COORD), 0);
}

TEST_F(EdgeTest, SetCursorModes) {
  // The steps build on each other: 7 loads the cursors and sets the animation that the last check
  // still expects, -1 unloads them, and 257 and 256 switch the system cursor off and on.
  RecordingMouse* mouse = world().mouse;
  PushInts({7});
  Call(132);
  EXPECT_FALSE(mouse->AreCursorsUnloaded()) << "an index loads the cursors";
  EXPECT_EQ(mouse->GetAnimation(), 7);
  PushInts({-1});
  Call(132);
  EXPECT_TRUE(mouse->AreCursorsUnloaded());
  PushInts({257});
  Call(132);
  EXPECT_FALSE(mouse->IsSystemCursor());
  PushInts({256});
  Call(132);
  EXPECT_TRUE(mouse->IsSystemCursor());
  PushInts({400});
  Call(132);
  EXPECT_EQ(mouse->GetAnimation(), 7) << "outside the table: no cursor";
}

// File names a script gives stay inside the data tree: each refusal logs one
// line, leaves no file and changes nothing.
TEST_F(EdgeTest, FileNamesOutsideTheDataTreeAreRefused) {
  struct Case {
    int code;
    const char* builtin;
  };
  const Case cases[] = {{101, "MenuLoad"},     {102, "MenuDelete"},   {110, "LoadMap"},      {111, "SaveMap"},
                        {112, "RecordDemo"},   {135, "SaveInputMap"}, {136, "LoadInputMap"}};
  gwtest::TempDir outside;
  // This path lies in a second temporary folder, so a file written there would have left the data
  // tree and can be looked for afterwards.
  const std::string absolute = outside.path() + "/victim.file";
  // The names cover parent steps with either separator, an absolute path, a drive letter, and a
  // path that enters one folder and climbs two, ending one level above where it started.
  const std::string names[] = {"..\\victim.file", "../victim.file", absolute, "C:\\victim.file", "sub\\..\\..\\x"};
  for (const Case& c : cases) {
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(c.builtin) + " " + name);
      // Each pair of built-in and name gets its own world, so a load request, an open demo or a
      // changed menu can only come from the call under test.
      BuiltinWorld& w = Rebuild();
      log_.Clear();
      Script().PushString(name.c_str());
      EXPECT_EQ(Call(c.code), 0);
      EXPECT_EQ(log_.Count(std::string(c.builtin) + " refuses the file"), 1) << log_.Text();
      EXPECT_FALSE(plat::FileExists(absolute));
      EXPECT_FALSE(plat::FileExists(outside.path() + "/../victim.file"));
      EXPECT_FALSE(w.TestFlag(MAP_LOAD_REQUESTED));
      EXPECT_FALSE(w.GetDemo().IsOpen());
      // The menu still has the three items it was built with, so MenuLoad added none and
      // MenuDelete removed none.
      EXPECT_EQ(w.menu.Count(), 3);
    }
  }
}

}  // namespace
}  // namespace builtintest
