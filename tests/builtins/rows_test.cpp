// Every built-in of the map's own groups, row by row in both editions: the
// values it takes from the stack (the arguments of its row, and not one
// more), the kind and name of its result, and one effect on the small map.
// Then one script that declares every built-in with a handler and calls each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/units/engine.h"
#include "engine/units/region.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "platform/base/paths.h"
#include "platform/win/keyboard.h"
#include "tests/builtins/row_cases.h"

namespace builtintest {

using namespace rowcase;


// Each case stands alone: whatever an earlier built-in must have left behind, such as a search
// under way or a current menu item, is made by the case's own setup. The order of the rows
// therefore carries no meaning, and a new one can go anywhere.
std::vector<RowCase> Rows() {
  return {
      {65, {I(W::kTank), I(300), I(310), I(5), I(70), P(Nobody)}, Sprite(), nullptr,
       [](W&, SPRITE* s) {
         // The arguments are the type, x, y, z and direction, then a sprite value, here none. All
         // the numbers differ, so a mixed-up order shows.
         EXPECT_EQ(s->GetVid()->Number, W::kTank);
         EXPECT_EQ(s->GetCoor(), VECTOR3(300, 310, 5));
         EXPECT_EQ(s->GetDirection().GetValue(), 70);
       }},
      {66, {I(9)}, Sprite(), [](W& w) { w.players[1].SetUnit(w.tanks[1]); },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.tanks[1]) << "side 9 is side 1"; }},
      {68, {I(int32_t(U_OBJECT)), I(1)}, Sprite(), nullptr, [](W& w, SPRITE* s) { EXPECT_EQ(s, w.scouts[1]); }},
      {69, {}, Sprite(),
       [](W& w) {
         // Built-in 69 continues the search that 68 began, so the setup runs 68 first, with -1 in
         // place of a side so that the scouts of both sides match.
         w.GetScript().PushInt(int32_t(U_OBJECT));
         w.GetScript().PushInt(-1);
         w.ExternFunction(w.GetScript(), 68);
         // Takes 68's own result, side 0's scout, off the stack. Left there, it would lie below
         // what the tested call pushes.
         w.GetScript().PopInt();
       },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.scouts[1]) << "after side 0's scout, side 1's"; }},
      {70, {I(W::kTank), I(1002), I(1003), P(Nobody)}, Sprite(), nullptr,
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.tanks[1]); }},
      {71, {I(W::kScout), I(1102), I(998)}, Sprite(), nullptr, [](W& w, SPRITE* s) { EXPECT_EQ(s, w.scouts[1]); }},
      {72, {I(W::kTank), I(950), I(950), I(200), P(Nobody)}, Sprite(), nullptr,
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.tanks[1]); }},
      {74, {I(990), I(990), I(1010), I(1010)}, Sprite(), nullptr,
       [](W&, SPRITE* s) {
         // The limits are wider than the box of 990 to 1010 because the search answers by cells,
         // not by exact position.
         EXPECT_LT(s->GetX(), 1280.0f);
         EXPECT_GE(s->GetX(), 768.0f) << "a sprite of the box's cells";
       }},
      {75, {}, Sprite(),
       [](W& w) {
         // 75 has no arguments and relies on the box 74 was given. The first sprite found is
         // dropped, so the tested call has to give the second.
         for (int v : {0, 0, 4000, 200}) w.GetScript().PushInt(v);
         w.ExternFunction(w.GetScript(), 74);
         w.GetScript().PopInt();
       },
       [](W&, SPRITE* s) { EXPECT_LT(s->GetY(), 256.0f) << "the next sprite of the same box"; }},
      {76, {}, Sprite(), nullptr, [](W& w, SPRITE* s) { EXPECT_EQ(s, w.region) << "the last listed sprite"; }},
      {77, {}, Sprite(),
       [](W& w) {
         // 76 gives the last listed sprite and sets the place from which 77 goes on. The region
         // was listed last, so the step after it leads back to tank 1.
         w.ExternFunction(w.GetScript(), 76);
         w.GetScript().PopInt();
       },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.tanks[1]); }},
      {80, {P(Tank0), I(88), I(40), I(0), I(0)}, Int(0), nullptr,
       [](W& w, SPRITE*) { EXPECT_EQ(w.tanks[0]->GetHp(), 40); }},
      {81, {P(Tank0), I(130), I(140)}, Int(51), nullptr, nullptr},
      {82, {P(Tank0), I(40), I(500), I(ACT_ANY), I(ACT_ANY)}, None(),
       [](W& w) {
         // Two acts that differ only in their code, 40 and 41, show whether the change picks its
         // target by code.
         w.tanks[0]->PushAct(0, 40, 100, 1, 2);
         w.tanks[0]->PushAct(0, 41, 100, 1, 2);
       },
       [](W& w, SPRITE*) {
         // The act with code 40 goes from 100 to 500, while its 1 and 2 stay as they were pushed,
         // since both ACT_ANY arguments name no value.
         EXPECT_TRUE(w.tanks[0]->GetStack(0)[0] == ACT(40, 500, 1, 2));
         EXPECT_TRUE(w.tanks[0]->GetStack(0)[1] == ACT(41, 100, 1, 2)) << "other codes stay";
       }},
      {83, {P(Scout1)}, Int(W::kScout), nullptr, nullptr},
      {84, {P(Scout1)}, None(), nullptr, [](W& w, SPRITE*) { EXPECT_EQ(w.GetVid(W::kScout)->GetSpriteCount(), 1); }},
      {85, {P(Tank1)}, Int(1000), nullptr, nullptr},
      {86, {P(Scout0)}, Int(100), nullptr, nullptr},
      {87, {P(Tank0)}, Int(7), [](W& w) { w.tanks[0]->SetZ(7.9f); }, nullptr},
      {88, {P(Scout0)}, Int(64), nullptr, nullptr},
      {89, {P(Tank0)}, Int(3), [](W& w) { w.tanks[0]->ChangeAnimation(3); }, nullptr},
      {90, {P(Tank0), I(100), I(300)}, Int(DIRECTION(0.0f, 200.0f).GetValue()), nullptr, nullptr},
      // The integer list, then each line as the code + 60 and its values.
      {91, {P(Tank0)}, Text("\x01" "5\x01-7\x02" "d1,2,3;"),
       [](W& w) {
         // These give the expected text: 5 and -7 each follow a byte 1, and the act follows a byte
         // 2 as d1,2,3; where d is 100, the code 40 plus 60. The literals are split after each
         // escape because 5 and d are hex digits and would otherwise be read as part of it.
         w.tanks[0]->AppendInt(5);
         w.tanks[0]->AppendInt(-7);
         w.tanks[0]->PushAct(0, ACT_PAUSE, 1, 2, 3);
       },
       nullptr},
      {92, {P(Tank1), S("\x01" "12\x02" "d7,8,9;")}, None(), nullptr,
       [](W& w, SPRITE*) {
         // The reverse of case 91: the text is taken apart again, 12 into the integer list and
         // d7,8,9; into one act. The count is asserted before the act is read, so an empty stack
         // fails the case and is not indexed.
         EXPECT_TRUE(w.tanks[1]->HasInt(12));
         ASSERT_EQ(w.tanks[1]->GetStack(0).Count(), 1);
         EXPECT_TRUE(w.tanks[1]->GetStack(0)[0] == ACT(ACT_PAUSE, 7, 8, 9));
       }},
      {99, {}, Sprite(), [](W& w) { w.menu.SetCurrentItem(w.buttons[1]); },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.buttons[1]); }},
      {100, {I(W::kButton), I(999999), I(140), I(390)}, Sprite(), nullptr,
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.buttons[1]); }},
      {101, {S("screen.men")}, None(), [](W& w) { ASSERT_EQ(w.menu.SaveToFile("screen.men"), 0); },
       [](W& w, SPRITE*) { EXPECT_EQ(w.menu.Count(), 6) << "the file's three items added"; }},
      {102, {S("")}, None(), [](W& w) { w.menu.Add(w.buttons[0]); },
       [](W& w, SPRITE*) { EXPECT_EQ(w.menu.Count(), 3) << "the repeated entry dropped"; }},
      {103, {}, Int(W::kButton), [](W& w) { w.menu.SetCurrentItem(w.buttons[2]); }, nullptr},
      {104, {}, Int(1), [](W& w) { w.menu.SetCurrentItem(w.buttons[1]); }, nullptr},
      {105, {I(W::kButton), I(0), I(5), I(0), I(0), I(0)}, None(), nullptr,
       [](W& w, SPRITE*) {
         EXPECT_EQ(w.buttons[0]->GetAnimation(), 5);
         EXPECT_EQ(w.buttons[2]->GetAnimation(), 5);
         EXPECT_NE(w.buttons[1]->GetAnimation(), 5) << "direction index 1 does not match 0";
       }},
      {106, {I(W::kButton), I(3), I(60), I(300), I(20)}, Sprite(), nullptr,
       [](W& w, SPRITE* s) {
         // The index 3 and the step 20 both shape the result: y is 300 + 20 = 320, the height is
         // 20, and the direction is 3 * 64 = 192. The menu's three items become four.
         EXPECT_EQ(s->GetCoor(), VECTOR3(60, 320, 20));
         EXPECT_EQ(s->GetDirection().GetValue(), 192);
         EXPECT_EQ(w.menu.Count(), 4);
       }},
      {107, {}, Sprite(),
       [](W& w) {
         // The click flag says only that a click took place; the item it belongs to is the current
         // one, so the setup needs both.
         w.menu.SetCurrentItem(w.buttons[0]);
         w.menu.SetFlags(MENU::MENU_LEFT_CLICK);
       },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.buttons[0]); }},
      {108, {}, Sprite(),
       [](W& w) {
         // The same for the right button, on another item, so an answer fixed to the first one
         // would fail.
         w.menu.SetCurrentItem(w.buttons[2]);
         w.menu.SetFlags(MENU::MENU_RIGHT_CLICK);
       },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.buttons[2]); }},
      {109, {S("start")}, Sprite(), [](W& w) { w.buttons[2]->SetName("start"); },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.buttons[2]); }},
      {110, {S("maps\\next.map")}, None(), nullptr,
       [](W& w, SPRITE*) {
         // What counts is the request: the flag is raised and the name is kept for whoever carries
         // out the load. No such map is there in this test.
         EXPECT_TRUE(w.TestFlag(MAP_LOAD_REQUESTED));
         EXPECT_EQ(w.GetRequestedMap(), STRING("maps\\next.map"));
       }},
      {111, {S("saved.map")}, None(), nullptr,
       [](W& w, SPRITE*) { EXPECT_TRUE(plat::FileExists(w.Folder() + "/saved.map")); }},
      {112, {S("run.dem")}, None(), nullptr,
       [](W& w, SPRITE*) {
         // The recording stays open after the call, and its file is already on disk.
         EXPECT_TRUE(w.GetDemo().IsOpen());
         EXPECT_TRUE(plat::FileExists(w.Folder() + "/run.dem"));
       }},
      {113, {S("bye")}, None(), nullptr, nullptr},  // the window's message: QuitPostsCloseToTheWindow
      {116, {I(1)}, None(), nullptr, [](W& w, SPRITE*) { EXPECT_TRUE(w.IsTimePaused()); }},
      {117, {S("hello"), I(3), I(4)}, None(), [](W& w) { w.SetCurrentSide(2); },
       [](W& w, SPRITE*) {
         // The message goes to the current side, made 2 by the setup. The size is asserted first
         // because the next lines read the first entry.
         ASSERT_EQ(w.players[2].messages.size(), 1u);
         EXPECT_EQ(w.players[2].messages[0].text, "hello");
         EXPECT_EQ(w.players[2].messages[0].y, 4.0f);
       }},
      {119, {I(1000), I(900)}, None(), nullptr,
       [](W& w, SPRITE*) { EXPECT_EQ(*w.GetViewOrigin(), VECTOR2(1000, 900)) << "no screen: no half screen off"; }},
      {120, {I(VIEW_FOLLOW), I(10), I(20), I(30), I(40)}, None(), nullptr,
       [](W& w, SPRITE*) {
         // The last two numbers, 30 and 40, must form the second look-ahead point.
         EXPECT_EQ(w.GetViewMode(), VIEW_FOLLOW);
         EXPECT_EQ(w.GetLookAheadSecond(), VECTOR2(30, 40));
       }},
      {121, {}, Int(0x14), [](W& w) { w.SetViewport(0x14, VECTOR2(1, 1), VECTOR2(2, 2)); }, nullptr},
      {122, {I(1), I(2), I(300), I(400)}, None(), nullptr,
       [](W& w, SPRITE*) {
         // The two middle arguments are the ones easily swapped: the second is the least y, 2, and
         // the third the greatest x, 300.
         EXPECT_EQ(w.GetBoundsMinY(), 2.0f);
         EXPECT_EQ(w.GetBoundsMaxX(), 300.0f);
       }},
      {123, {I(5)}, None(), nullptr, [](W& w, SPRITE*) { EXPECT_EQ(w.players[0].scriptOn, 1); }},
      {124, {}, Text("maps\\a.map"),
       [](W& w) {
         // Two names are set in turn so that the old and the new can be told apart: 124 must give
         // the one before, a.map.
         w.SetMapFileName("maps\\a.map");
         w.SetMapFileName("maps\\b.map");
       },
       nullptr},
      {126, {}, Text("maps\\b.map"),
       [](W& w) {
         // The same two names as for 124, but here the current one, b.map, is wanted.
         w.SetMapFileName("maps\\a.map");
         w.SetMapFileName("maps\\b.map");
       },
       nullptr},
      {127, {S("419")}, None(), nullptr,
       [](W&, SPRITE*) {
         // Layout names are eight hex digits, so the short 419 has to be padded with zeros on the
         // left. KL_NAMELENGTH leaves room for the closing zero.
         char layout[KL_NAMELENGTH] = {};
         plat::GetKeyboardLayoutName(layout);
         EXPECT_STREQ(layout, "00000419");
       }},
      {128, {I(0)}, None(), nullptr, [](W&, SPRITE*) { EXPECT_FALSE(INPUT::HasJoystick()); }},
      {129, {}, Int(1), [](W& w) { w.SetLoading(true); }, [](W& w, SPRITE*) { w.SetLoading(false); }, BE_LATER},
      {130, {I(IA_ATTACK_COORD), I(0)}, Int(int32_t(1u << IA_ATTACK_COORD)), [](W& w) { w.GetInput().Press(IA_ATTACK_COORD, 1); }, nullptr},
      {131, {I(3), I(2)}, None(), nullptr, [](W&, SPRITE*) { EXPECT_TRUE(InputMap.IsWaitingForKey()); }},
      {132, {I(5)}, None(), nullptr, [](W& w, SPRITE*) { EXPECT_EQ(w.mouse->GetAnimation(), 5); }},
      {133, {I(IA_ATTACK_COORD), I(0)}, None(), [](W& w) { w.GetInput().Press(IA_ATTACK_COORD, 1); },
       [](W& w, SPRITE*) { EXPECT_EQ(w.GetInput().Get(IA_ATTACK_COORD), 0); }},
      {134, {I(10), I(20)}, None(), nullptr,
       [](W& w, SPRITE*) {
         // Asserted first, since back() on an empty list is undefined.
         ASSERT_FALSE(w.mouse->actions.empty());
         EXPECT_TRUE(w.mouse->actions.back() == ACT(63, 10, 20, 0));
       }},
      {135, {S("keys.cfg")}, None(), [](W&) { InputMap.AddMapping(IA_ATTACK_COORD, IM_KEYDOWN, 'F'); },
       [](W& w, SPRITE*) { EXPECT_TRUE(plat::FileExists(w.Folder() + "/keys.cfg")); }},
      {136, {S("keys.cfg")}, None(),
       [](W&) {
         // The mapping is saved and then cleared, so the F found afterwards can only have come
         // from the file that the tested call read.
         InputMap.AddMapping(IA_ATTACK_COORD, IM_KEYDOWN, 'F');
         ASSERT_TRUE(InputMap.Save("keys.cfg"));
         InputMap.Clear();
       },
       [](W&, SPRITE*) { EXPECT_EQ(qInputMap::GetMapping(IA_ATTACK_COORD, 0).key, int('F')); }},
  };
}

TEST_F(RowsTest, EveryRowPopsItsArgumentsPushesItsResultAndActs) { RunRows(Rows()); }

// Every row of either edition has its handler and a case here or in
// rows_more_test.cpp; the program start and the text files (114, 200-211)
// and the sprite-type properties (177, 178) have tests of their own.
TEST_F(RowsTest, EveryRowHasAHandlerAndACase) {
  // These codes are tested elsewhere and count as covered. A built-in added to the engine's table
  // fails this test until it has a case in one of the two tables or its code is listed here.
  std::vector<int> covered = {114, 177, 178, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211};
  for (const RowCase& c : Rows()) covered.push_back(c.code);
  for (const RowCase& c : MoreRows()) covered.push_back(c.code);
  for (Edition edition : {Edition::First, Edition::Later}) {
    // The edition is set before the rows are counted, as BuiltinCount and BuiltinAt answer for the
    // edition in force; a row found in just one of them is still checked.
    SetEdition(edition);
    for (int i = 0; i < BuiltinCount(); ++i) {
      const BUILTIN_ROW* row = BuiltinAt(i);
      EXPECT_NE(row->handler, nullptr) << row->name;
      EXPECT_NE(std::find(covered.begin(), covered.end(), row->code), covered.end()) << row->name;
    }
  }
}

// The table's case for 113 checks only the stack, so the effect on the window is tested here. The
// text is pushed by hand because Call is given nothing but the code.
TEST_F(RowsTest, QuitPostsCloseToTheWindow) {
  world().GetScript().PushString("bye");
  Call(113);
  EXPECT_EQ(NextWindowMessage(), unsigned(WM_CLOSE));
}

// The parameter list of a row's declaration and the values of a call.
std::string Declaration(const BUILTIN_ROW& row) {
  // A row with code 241 and the arguments "is" gives extern B241(int a0, string a1) 241; and a
  // line end. Any letter but s becomes an int, so a sprite is passed as a number.
  std::string params;
  for (size_t i = 0; row.arguments[i]; ++i) {
    if (i) params += ", ";
    params += (row.arguments[i] == 's' ? "string a" : "int a") + std::to_string(i);
  }
  // The name is made from the code, so declaration and call agree without using the row's own
  // name.
  return "extern B" + std::to_string(row.code) + "(" + params + ") " + std::to_string(row.code) + ";\n";
}

// Walks the same argument letters as Declaration, so the two always agree in number and kind.
// Texts are empty and all else is 0, which for a sprite means none.
std::string CallOf(const BUILTIN_ROW& row) {
  std::string values;
  for (size_t i = 0; row.arguments[i]; ++i) {
    if (i) values += ", ";
    values += row.arguments[i] == 's' ? "\"\"" : "0";
  }
  return "  B" + std::to_string(row.code) + "(" + values + ");\n";
}

TEST_F(RowsTest, OneScriptDeclaresAndCallsEveryBuiltin) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    SCOPED_TRACE(edition == Edition::First ? "first edition" : "later edition");
    // Done after the edition is set, so that the map the script runs on is made under that
    // edition.
    Rebuild();
    std::string source;
    std::string body;
    for (int i = 0; i < BuiltinCount(); ++i) {
      const BUILTIN_ROW* row = BuiltinAt(i);
      if (!row->handler) continue;
      // Declarations and calls are gathered apart, because all the externs must stand before main
      // and the calls inside it.
      source += Declaration(*row);
      body += CallOf(*row);
    }
    source += "main() {\n" + body + "  return 5;\n}\n";
    // An assert, since running main makes no sense if the script did not compile; the log then
    // tells why.
    ASSERT_TRUE(world().Compile(source)) << log_.Text();
    // Drops what the compiler wrote, so the searches below see only messages from the run.
    log_.Clear();
    // The 5 comes from the last statement of main, so it shows that the script got through all the
    // calls.
    EXPECT_EQ(world().Run("main"), 5);
    const std::string log = log_.Text();
    EXPECT_EQ(log.find("stack error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unknown extern"), std::string::npos) << log;
    EXPECT_EQ(log.find("pop "), std::string::npos) << log;
    // InputMap is global and some of the calls change it, so it is emptied before the next edition
    // or test.
    InputMap.Clear();
  }
}

}  // namespace builtintest
