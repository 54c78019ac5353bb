// Menu screens: ".men" files written and read back, placed for the screen,
// the legacy layouts, the items a file deletes, and the mouse tracking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/input/input.h"
#include "engine/world/menu.h"
#include "engine/world/stext.h"
#include "tests/draw/draw_world.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

using drawtest::DrawWorld;

namespace {

constexpr int kButton = 100;
constexpr int kText = 101;
constexpr int kHalves = 102;  // a button with left and right halves

void AddMenuTypes(DrawWorld& w) {
  auto menuType = [](int cls) {
    return [cls](VID& v) {
      v.SpriteClass = cls;
      v.SpriteType = U_MENU;
      v.MoveMask = 1;
      v.HalfSize = VECTOR2(20, 10);
      for (int a = 0; a <= 5; ++a) v.NoFrame[a] = v.AnimFrameCount[a] = 1;
    };
  };
  w.AddRecording(kButton, kSortedLayer, menuType(B_FRAME));
  w.AddRecording(kText, kSortedLayer, menuType(B_TEXT));
  w.AddRecording(kHalves, kSortedLayer, [&](VID& v) {
    menuType(B_FRAME)(v);
    for (int a = 8; a <= 11; ++a) v.NoFrame[a] = v.AnimFrameCount[a] = 1;
  });
}

// A sprite of the type at a screen point (menu frames take their place as
// one).
SPRITE* Item(DrawWorld& w, int type, float x, float y, float z = 0.0f) { return w.Put(type, x, y, z); }

// The elements of a chunk type in file order, each as its bytes.
std::vector<std::string> Elements(const std::string& file, const char* type) {
  std::vector<std::string> out;
  RESOURCE res;
  if (res.OpenRead(file.c_str(), FourCC("MENU")) != 0) return out;
  for (int r = res.FindFirst(FourCC(type)); r == 0; r = res.NextElement(FourCC(type))) {
    void* data = nullptr;
    int n = res.SubLoad(&data);
    out.emplace_back(static_cast<char*>(data), size_t(n));
    std::free(data);
  }
  return out;
}

void WriteHead(RESOURCE& res, int32_t version, float sx, float sy, float ox, float oy) {
  res.BeginElement(FourCC("HEAD"));
  res.WriteInt32(version);
  if (version < 15) {
    for (float v : {sx, sy, ox, oy}) res.WriteInt32(int32_t(v));
  } else {
    for (float v : {sx, sy, ox, oy}) res.WriteFloat(v);
  }
  res.EndElement();
}

void WriteInts(RESOURCE& res, const char* chunk, std::initializer_list<int32_t> values) {
  res.BeginElement(FourCC(chunk));
  for (int32_t v : values) res.WriteInt32(v);
  res.EndElement();
}

class MenuFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<DrawWorld>();
    AddMenuTypes(*world_);
  }
  void TearDown() override { world_.reset(); }
  MENU& Menu() { return world_->menu; }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  std::unique_ptr<DrawWorld> world_;
};

TEST_F(MenuFileTest, SavedMenuLoadsAndSavesAgainUnchanged) {
  *world_->GetViewOrigin() = VECTOR2(100, 50);
  SPRITE* button = Item(*world_, kButton, 10, 20, 3);
  button->SetName("start");
  button->PushAct(0, ACT_MOVE, 1, 2, 3);
  SPRITE* text = Item(*world_, kText, 300, 40);
  STRING source = "hello";
  ACTION_ARG arg(&source);
  text->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
  // Left out: a hidden item, an item hanging on another, the cursor.
  Item(*world_, kButton, 50, 50)->flags |= SF_HIDDEN;
  button->AppendLink(Item(*world_, kButton, 60, 60));
  SPRITE* cursor = Item(*world_, kButton, 70, 70);
  MouseCursorSprite = cursor;
  ASSERT_EQ(Menu().SaveToFile("a.men"), 0) << log_.Text();
  MouseCursorSprite = nullptr;
  EXPECT_FALSE(dir_.Exists("a.men.tmp"));

  const std::vector<std::string> head = Elements("a.men", "HEAD");
  ASSERT_EQ(head.size(), 1u);
  ASSERT_EQ(head[0].size(), 20u);
  int32_t version;
  float values[4];
  std::memcpy(&version, head[0].data(), 4);
  std::memcpy(values, head[0].data() + 4, 16);
  EXPECT_EQ(version, 19);
  EXPECT_EQ((std::vector<float>(values, values + 4)), (std::vector<float>{1024, 768, 100, 50}));
  const std::vector<std::string> first = Elements("a.men", "SPR ");
  ASSERT_EQ(first.size(), 3u);  // two items and the terminator
  EXPECT_EQ(first[2], std::string("\xFF\xFF\xFF\xFF", 4));

  // Into a fresh map: the same screen and origin give the same places.
  DrawWorld other;
  AddMenuTypes(other);
  *other.GetViewOrigin() = VECTOR2(100, 50);
  ASSERT_EQ(other.menu.LoadFromFile("a.men"), 0) << log_.Text();
  ASSERT_EQ(other.menu.Count(), 2);
  EXPECT_EQ(other.menu.FindNamed("start")->GetCoor(), button->GetCoor());
  EXPECT_EQ(other.menu.FindNamed("start")->GetStack(0).Count(), 1);
  ASSERT_EQ(other.menu.SaveToFile("b.men"), 0);
  const std::vector<std::string> second = Elements("b.men", "SPR ");
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Sprite ids are given anew at every load; the rest is the same.
    EXPECT_EQ(second[i].substr(4), first[i].substr(4)) << i;
  }
  EXPECT_EQ(Elements("b.men", "HEAD"), head);
}

TEST_F(MenuFileTest, EmptyMenuWritesTheHeadAndTheTerminator) {
  ASSERT_EQ(Menu().SaveToFile("empty.men"), 0);
  EXPECT_EQ(Elements("empty.men", "HEAD").size(), 1u);
  EXPECT_EQ(Elements("empty.men", "SPR "), (std::vector<std::string>{std::string("\xFF\xFF\xFF\xFF", 4)}));
  DrawWorld other;
  EXPECT_EQ(other.menu.LoadFromFile("empty.men"), 0);
  EXPECT_EQ(other.menu.Count(), 0);
}

TEST_F(MenuFileTest, ItemsKeepTheirOffsetFromTheScreenCentre) {
  world_->screen = VECTOR2(800, 600);
  *world_->GetViewOrigin() = VECTOR2(40, 30);
  SPRITE* a = Item(*world_, kButton, 100, 100);
  SPRITE* b = Item(*world_, kButton, 700, 20, 5);
  const VECTOR3 pa = a->GetCoor(), pb = b->GetCoor();
  ASSERT_EQ(Menu().SaveToFile("small.men"), 0);

  DrawWorld big;
  AddMenuTypes(big);
  big.screen = VECTOR2(1024, 768);
  *big.GetViewOrigin() = VECTOR2(40, 30);
  ASSERT_EQ(big.menu.LoadFromFile("small.men"), 0);
  ASSERT_EQ(big.menu.Count(), 2);
  EXPECT_EQ(big.menu[0]->GetCoor(), pa + VECTOR3(112, 84, 0));
  EXPECT_EQ(big.menu[1]->GetCoor(), pb + VECTOR3(112, 84, 0));
}

TEST_F(MenuFileTest, OlderLayoutsLoad) {
  {
    // Version 14: integer head, 28-byte records, one stack and the integer
    // list as extra data; an unknown type is skipped.
    RESOURCE res;
    ASSERT_EQ(res.Create("v14.men", FourCC("MENU")), 0);
    WriteHead(res, 14, 800, 600, 0, 0);
    for (int type : {kButton, 777, kButton}) {
      res.BeginElement(FourCC("SPR "));
      res.WriteInt32(type == 777 ? 5 : 6);
      res.WriteInt32(type);
      res.WriteFloat(type == 777 ? 1.0f : 30.0f);
      res.WriteFloat(40);
      res.WriteFloat(0);
      res.WriteInt32(0);
      res.WriteInt32(2);
      res.WriteInt32(0);  // stack: no lines
      res.WriteInt32(0);  // integer list: empty
      res.EndElement();
    }
    WriteInts(res, "SPR ", {-1});
    ASSERT_EQ(res.Close(), 0);
    // Version 9 with "SPR " elements: integer positions, one stack only.
    ASSERT_EQ(res.Create("v9.men", FourCC("MENU")), 0);
    WriteHead(res, 9, 800, 600, 0, 0);
    WriteInts(res, "SPR ", {8, kButton, 50, 60, 0, 0, 0, 0});
    WriteInts(res, "SPR ", {-1});
    ASSERT_EQ(res.Close(), 0);
  }
  {
    // Records back to back in one "SPRI" chunk, positions as integers.
    RESOURCE res;
    ASSERT_EQ(res.Create("old.men", FourCC("MENU")), 0);
    WriteHead(res, 9, 800, 600, 0, 0);
    res.BeginElement(FourCC("SPRI"));
    for (int x : {10, 20}) {
      for (int32_t v : {x, kButton, x, 7, 0, 0, 1}) res.WriteInt32(v);
    }
    res.WriteInt32(-1);
    res.EndElement();
    ASSERT_EQ(res.Close(), 0);
  }
  world_->screen = VECTOR2(800, 600);
  ASSERT_EQ(Menu().LoadFromFile("v14.men"), 0);
  ASSERT_EQ(Menu().Count(), 2);
  EXPECT_EQ(Menu()[0]->GetCoor(), VECTOR3(30, 40, 0));
  EXPECT_EQ(Menu()[0]->GetSide(), 2);
  EXPECT_TRUE(log_.Contains("can't load sprite, this vid not exist"));
  ASSERT_EQ(Menu().LoadFromFile("old.men"), 0);
  ASSERT_EQ(Menu().Count(), 4);
  EXPECT_EQ(Menu()[2]->GetCoor(), VECTOR3(10, 7, 0));
  EXPECT_EQ(Menu()[3]->GetCoor(), VECTOR3(20, 7, 0));
  EXPECT_EQ(Menu()[3]->GetSide(), 1);

  ASSERT_EQ(Menu().LoadFromFile("v9.men"), 0);
  ASSERT_EQ(Menu().Count(), 5);
  SPRITE* v9 = Menu()[4];
  EXPECT_EQ(v9->GetCoor(), VECTOR3(50, 60, 0));

  // Deleting by a file finds its items by positions read for its version.
  EXPECT_EQ(Menu().DeleteFromFile("v9.men"), 0);
  EXPECT_EQ(Menu().Count(), 4);
  EXPECT_LT(Menu().Find(v9), 0);
  EXPECT_EQ(Menu().DeleteFromFile("old.men"), 1);  // no "SPR " chunk in it
  EXPECT_TRUE(log_.Contains("'SPR ' in MENU::DeleteFromFile"));
  EXPECT_EQ(Menu().DeleteFromFile("v14.men"), 0);
  EXPECT_EQ(Menu().Count(), 2);
}

TEST_F(MenuFileTest, BrokenFilesFailWithAReport) {
  {
    RESOURCE res;
    ASSERT_EQ(res.Create("nohead.men", FourCC("MENU")), 0);
    WriteInts(res, "SPR ", {-1});
    res.Close();
    ASSERT_EQ(res.Create("nosprites.men", FourCC("MENU")), 0);
    WriteHead(res, 19, 800, 600, 0, 0);
    res.Close();
  }
  dir_.Write("junk.men", "not a resource file at all");
  struct Case {
    const char* file;
    const char* report;
  };
  const Case cases[] = {{"missing.men", "missing.men"},
                        {"junk.men", "junk.men"},
                        {"nohead.men", "'HEAD'in menu"},
                        {"nosprites.men", "'SPR ' or 'SPRI' in menu"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Menu().LoadFromFile(c.file), 1) << c.file;
    EXPECT_TRUE(log_.Contains(c.report)) << c.file;
  }
  EXPECT_EQ(Menu().DeleteFromFile("nohead.men"), 1);
  EXPECT_EQ(Menu().DeleteFromFile("missing.men"), 1);
  EXPECT_EQ(Menu().Count(), 0);
  // A save that cannot create its file leaves no file and fails.
  EXPECT_EQ(Menu().SaveToFile("no/such/folder/x.men"), 1);
}

TEST_F(MenuFileTest, DeleteFromFileLeavesMovedItems) {
  world_->screen = VECTOR2(800, 600);
  Item(*world_, kButton, 100, 100);
  Item(*world_, kButton, 200, 100);
  Item(*world_, kText, 300, 100);
  ASSERT_EQ(Menu().SaveToFile("m.men"), 0);
  // The same screen bigger now: the loaded items stand where the file puts them.
  world_->screen = VECTOR2(1024, 768);
  ASSERT_EQ(Menu().LoadFromFile("m.men"), 0);
  ASSERT_EQ(Menu().Count(), 6);
  SPRITE* moved = Menu()[4];
  moved->SetCoor(moved->GetCoor() + VECTOR3(1, 0, 0));
  EXPECT_EQ(Menu().DeleteFromFile("m.men"), 0);
  // Left: the three first items (placed for the old screen) and the moved one.
  ASSERT_EQ(Menu().Count(), 4);
  EXPECT_GE(Menu().Find(moved), 0);
}

TEST_F(MenuFileTest, SelectionQueries) {
  SPRITE* first = Item(*world_, kButton, 10, 10);
  SPRITE* second = Item(*world_, kText, 20, 10);
  first->SetName("ok");
  second->SetName("ok");
  EXPECT_EQ(Menu().FindNamed("ok"), first);
  EXPECT_EQ(Menu().FindNamed("cancel"), nullptr);
  EXPECT_EQ(Menu().GetSelectedVidNumber(), 0);
  EXPECT_EQ(Menu().GetSelectedDirection(), 0);
  Menu().SetCurrentItem(second);
  EXPECT_EQ(Menu().GetSelectedVidNumber(), kText);
  delete second;
  EXPECT_EQ(Menu().GetCurrentItem(), nullptr);
  EXPECT_EQ(Menu().GetSelectedVidNumber(), 0);
}

// ---- The mouse tracking ----

enum : int { LeftHeld = 35, LeftUp = 55, LeftDown = 56, RightUp = 60, RightDown = 61 };

struct Step {
  const char* what;
  float x, y;
  std::vector<int> codes;
  int current;    // index of the expected current item, -1 for none
  int animation;  // of item 0
  int flags;
  bool soundPlayed;  // of item 0
};

TEST_F(MenuFileTest, UpdateFollowsTheMouseThroughAClick) {
  SPRITE* button = Item(*world_, kButton, 100, 100);
  const Step steps[] = {
      {"away", 10, 10, {}, -1, 0, 0, false},
      {"over", 100, 100, {}, 0, 2, 0, false},
      {"pressed", 100, 100, {LeftDown, LeftHeld}, 0, 4, 0, false},
      {"held", 100, 100, {LeftHeld}, 0, 4, 0, false},
      {"released: switched on", 100, 100, {LeftUp}, 0, 3, MENU::MENU_LEFT_CLICK, true},
      {"resting over it", 100, 100, {}, 0, 3, 0, false},
      {"right button", 100, 100, {RightDown}, 0, 3, 0, false},
      {"right released", 100, 100, {RightUp}, 0, 3, MENU::MENU_RIGHT_CLICK, false},
      {"away again", 300, 300, {}, -1, 1, 0, false},
      {"pressed elsewhere", 300, 300, {LeftDown, LeftHeld}, -1, 1, 0, false},
      {"released over it: no click", 100, 100, {LeftUp}, 0, 1, 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    INPUT input;
    input.SetMousePos(VECTOR2(s.x, s.y));
    for (int code : s.codes) input.Press(code, 1);
    Menu().Update(&input);
    EXPECT_EQ(Menu().GetCurrentItem(), s.current < 0 ? nullptr : button);
    EXPECT_EQ(button->GetAnimation(), s.animation);
    EXPECT_EQ(Menu().GetFlags(), s.flags);
    EXPECT_EQ(Menu().IsActive(), s.flags & 1);
    EXPECT_EQ(Menu().IsFlag2(), (s.flags & 2) ? 1 : 0);
    if (s.soundPlayed) {
      EXPECT_TRUE(button->flags & SF_SOUNDPLAYED);
    }
    // An item under the mouse takes the button-down codes for itself.
    if (s.current >= 0) {
      EXPECT_EQ(input.Get(LeftDown), 0);
      EXPECT_EQ(input.Get(RightDown), 0);
    }
  }
}

TEST_F(MenuFileTest, UpdateChoosesTheHigherItemAndTheHalfUnderTheMouse) {
  SPRITE* low = Item(*world_, kButton, 100, 100, 0);
  SPRITE* high = Item(*world_, kHalves, 105, 100 + 2, 2);  // drawn 2 higher: overlaps low
  SPRITE* flat = Item(*world_, kButton, 108, 100, 0);       // same height as low, later
  SPRITE* still = Item(*world_, kButton, 100, 100, 9);
  still->ChangeAnimation(ANI_OPEN);  // not interactive
  INPUT input;
  input.SetMousePos(VECTOR2(104, 100));
  Menu().Update(&input);
  EXPECT_EQ(Menu().GetCurrentItem(), high);
  EXPECT_EQ(high->GetAnimation(), 8);  // over its right half: its x lies to the right
  EXPECT_EQ(low->GetAnimation(), 0);
  EXPECT_EQ(still->GetAnimation(), ANI_OPEN);
  input.SetMousePos(VECTOR2(110, 100));
  Menu().Update(&input);
  EXPECT_EQ(high->GetAnimation(), 9);
  // A press shows only from the first eight states: over a half the item
  // keeps showing that half.
  input.Press(LeftDown, 1);
  input.Press(LeftHeld, 1);
  Menu().Update(&input);
  EXPECT_EQ(high->GetAnimation(), 9);
  EXPECT_EQ(GetMenuPressedItem(), high);

  // At equal heights the earlier item wins.
  delete high;
  delete still;
  INPUT plain;
  plain.SetMousePos(VECTOR2(104, 100));
  Menu().Update(&plain);
  EXPECT_EQ(Menu().GetCurrentItem(), low);
  EXPECT_EQ(flat->GetAnimation(), 0);
  EXPECT_EQ(GetMenuPressedItem(), nullptr);
}

}  // namespace
