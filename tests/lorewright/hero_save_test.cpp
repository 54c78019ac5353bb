// The hero's file form: the item entry of an inventory line, reading
// the hero's own keys (inventory lines, the mode lists, "Sex", "CurWeapon"),
// and the saved hero, which reads back into a fresh framework and saves to the
// same text.
#include <ostream>
#include <string>
#include <vector>

#include "lorewright/hero/hero.h"
#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/implant.h"
#include "tests/lorewright/support/hero_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;
using lwtest::NameOf;

TEST(ItemSpec, PartsInAnyOrderWithTheirDefaults) {
  struct Case {
    const char* text;
    bool good;
    const char* name;
    int pieces, x, y;
    uint32_t seed;
    int state;
  } cases[] = {
      {"Clip", true, "Clip", 0, -1, -1, 0, -1},
      {"Clip[50]<0,0>", true, "Clip", 50, 0, 0, 0, -1},
      {"Booster(4711)<1,0>", true, "Booster", 0, 1, 0, 4711, -1},
      {"Vest{50000}", true, "Vest", 0, -1, -1, 0, 50000},
      {"Clip{7}(3)<2,1>[9]", true, "Clip", 9, 2, 1, 3, 7},
      {"Clip[0]", true, "Clip", 0, -1, -1, 0, -1},       // 0 keeps the object's count
      {"Vest{}", true, "Vest", 0, -1, -1, 0, 0},          // empty braces: state 0
      {"Clip[]<>()", true, "Clip", 0, -1, -1, 0, -1},     // other empty parts: defaults
      {"Clip(-5)", true, "Clip", 0, -1, -1, 0xFFFFFFFBu, -1},
      {"Clip< 2,3>", true, "Clip", 0, 2, 3, 0, -1},
      // Malformed: the part keeps its default and the answer is false.
      {"Clip<2>", false, "Clip", 0, -1, -1, 0, -1},       // no comma: no cell
      {"Clip<,>", false, "Clip", 0, -1, -1, 0, -1},
      {"Clip<a,1>", false, "Clip", 0, -1, -1, 0, -1},
      {"Clip[5", false, "Clip", 0, -1, -1, 0, -1},        // never closed
      {"Clip]5[", false, "Clip]5", 0, -1, -1, 0, -1},     // closed before it opens
      {"Clip[x]", false, "Clip", 0, -1, -1, 0, -1},
      {"Clip[5x]", false, "Clip", 0, -1, -1, 0, -1},
      {"Booster(seed)", false, "Booster", 0, -1, -1, 0, -1},
      {"Vest{half}", false, "Vest", 0, -1, -1, 0, -1},
      {"[5]", false, "", 5, -1, -1, 0, -1},               // no name
      {"", false, "", 0, -1, -1, 0, -1},
  };
  for (const Case& c : cases) {
    qItemSpec spec;
    EXPECT_EQ(ParseItemSpec(c.text, &spec), c.good) << c.text;
    EXPECT_EQ(spec.m_sName, c.name) << c.text;
    EXPECT_EQ(spec.m_iPieces, c.pieces) << c.text;
    EXPECT_EQ(spec.m_iX, c.x) << c.text;
    EXPECT_EQ(spec.m_iY, c.y) << c.text;
    EXPECT_EQ(spec.m_uSeed, c.seed) << c.text;
    EXPECT_EQ(spec.m_iState, c.state) << c.text;
  }
  qItemSpec spec;
  EXPECT_FALSE(ParseItemSpec(nullptr, &spec));
  EXPECT_FALSE(ParseItemSpec("Clip", nullptr));
}

class HeroSave : public lwtest::HeroTest {
 protected:
  void SetUp() override {
    HeroTest::SetUp();
    LoadItems(true);
    ClearReports();
  }
  // Reads a hero section and returns the hero of that name.
  qRPGHero* Read(const std::string& text, const char* name) {
    LoadText(text);
    return dynamic_cast<qRPGHero*>(Find(name));
  }
  // The item of an inventory, its cell (-1, -1 in a list) and its piece count.
  struct At {
    std::string name;
    int x, y, pieces;
    bool operator==(const At&) const = default;
    friend void PrintTo(const At& a, std::ostream* os) {
      *os << a.name << "<" << a.x << "," << a.y << ">[" << a.pieces << "]";
    }
  };
  std::vector<At> Items(qRPGHero* hero, int inv) {
    std::vector<At> out;
    qInventory* pInv = hero->GetInv(inv);
    auto* cells = dynamic_cast<qInventory3D*>(pInv);
    for (int i = 0; i < pInv->GetItemsCnt(); ++i) {
      qInventoryItem* item = pInv->GetItem(i);
      int x = -1, y = -1;
      if (cells) cells->FindItemCell(item, &x, &y);
      out.push_back({NameOf(item), x, y, item->GetNumInCell()});
    }
    return out;
  }
  std::string SaveOf(qRPGHero* hero) {
    std::string text;
    EXPECT_TRUE(hero->Save(text));
    return text;
  }
  // Starts over with a fresh framework holding only the items.
  void FreshFrameWork() {
    HeroTest::TearDown();
    HeroTest::SetUp();
    LoadItems(true);
  }
};

TEST_F(HeroSave, InventoryLinesPlaceOrGiveEachItem) {
  qRPGHero* hero = Read(
      "Character=Keeper\n"
      "Intelligence=10\n"
      "Pistols=30\n"
      "Inv=Pistol Clip\n"                       // given: placed and equipped
      "Inv:INV_MAIN=Magnum Shells[7]<2,1>\n"    // placed where it fits, or at the cell
      "Inv:INV_MAIN=Shells<5>\n"                // no comma: where it fits (on the stack)
      "Inv:INV_ARMOR=Vest{50000}\n"
      "Inv:INV_ITEM_IMPLANT1=Booster(4711)\n"
      "Sex=Female\n",
      "Keeper");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(Items(hero, INV_WEAPON_1), (std::vector<At>{{"Pistol", 0, 0, 1}}));
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_1);
  // The clip keeps the template's piece count; the magnum is not equipped.
  EXPECT_EQ(Items(hero, INV_MAIN), (std::vector<At>{{"Clip", 0, 0, Find("Clip")->GetNumInCell()},
                                                   {"Magnum", 1, 0, 1},
                                                   {"Shells", 2, 1, 7 + Find("Shells")->GetNumInCell()}}));
  EXPECT_EQ(Items(hero, INV_ARMOR), (std::vector<At>{{"Vest", 0, 0, 1}}));
  EXPECT_EQ(hero->GetArmor()->GetParam(qRPGArmor::RPGARMOR_HP), 50000);
  qInventoryItemIface* booster = hero->GetFirstItemOf(INV_ITEM_IMPLANT1);
  ASSERT_NE(booster, nullptr);
  EXPECT_EQ(qRPGHeroBase::From(booster)->GetSrand(false), 4711u);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_SEX), 1);
  EXPECT_EQ(g_iSrandVal, 0);
  // Only the cell part without a comma was worth a line.
  EXPECT_EQ(LogDump(), "LT_INPTERR Bad item entry Shells<5> for hero Keeper\n");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(HeroSave, UnknownNamesSeedsOnOtherItemsAndItemsThatDoNotFit) {
  qRPGHero* hero = Read(
      "Character=Keeper\n"
      "Inv:INV_WEAPON_1=Nothing Magnum(5)\n"   // unknown name skipped; the seed reported
      "Inv:INV_NOWHERE=Sawnoff\n"              // an unknown inventory: given
      "Inv:INV_ARMOR=Plate Vest\n"             // the second does not fit
      "Inv:=Key\n"
      "Sex=Male\n",
      "Keeper");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(Items(hero, INV_WEAPON_1), (std::vector<At>{{"Magnum", 0, 0, 1}}));
  EXPECT_EQ(Items(hero, INV_WEAPON_2), (std::vector<At>{{"Sawnoff", 0, 0, 1}}));
  EXPECT_EQ(Items(hero, INV_ARMOR), (std::vector<At>{{"Plate", 0, 0, 1}}));
  EXPECT_EQ(Items(hero, INV_UNIQ), (std::vector<At>{{"Key", 0, 0, 1}}));
  EXPECT_EQ(CountReports("!SrandVal || obj->GetType() == TYPE_IMPLANT"), 1);
  const std::string log = LogDump();
  EXPECT_NE(log.find("Object Nothing was not found!!!"), std::string::npos) << log;
  EXPECT_NE(log.find("Object Vest was not put to hero Keeper!"), std::string::npos) << log;
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_SEX), 0);
}

TEST_F(HeroSave, AHeroIsNeverCarriedByAHero) {
  // A hero carrying copies of itself would copy them all again with every
  // new copy, so each name on the line doubles the work.
  std::string line = "Inv=Pistol";
  for (int i = 0; i < 12; ++i) line += " Keeper";
  qRPGHero* hero = Read("Character=Keeper\nPistols=30\n" + line + "\nInv:INV_MAIN=Ranger\nStandFirmInv=Keeper Shells\n",
                        "Keeper");
  ASSERT_NE(hero, nullptr);
  int heroes = 0;
  for (int i = 0; i < fw->GetObjectsCount(); ++i) heroes += fw->GetObjectAt(i)->GetType() == TYPE_HERO;
  EXPECT_EQ(heroes, 2);  // the Ranger template and the Keeper
  EXPECT_EQ(Items(hero, INV_WEAPON_1), (std::vector<At>{{"Pistol", 0, 0, 1}}));
  EXPECT_TRUE(Items(hero, INV_MAIN).empty());
  EXPECT_EQ(Names(hero->GetModeInventory(false)), std::vector<std::string>{"Shells"});
  EXPECT_EQ(CountLog("Hero Keeper cannot be carried by hero Keeper"), 13);
  EXPECT_EQ(CountLog("Hero Ranger cannot be carried by hero Keeper"), 1);
}

TEST_F(HeroSave, ModeListsAndTheHeldWeaponSlot) {
  qRPGHero* hero = Read(
      "Character=Keeper\n"
      "Pistols=30\n"
      "StandFirmInv=Pistol Nothing Shells\n"
      "DeathMatchInv=Magnum\n"
      "Inv:INV_WEAPON_1=Pistol\n"
      "Inv:INV_WEAPON_3=Minigun\n"
      "CurWeapon=INV_WEAPON_3\n"
      "CurWeapon=INV_NOWHERE\n",
      "Keeper");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(Names(hero->GetModeInventory(false)), (std::vector<std::string>{"Pistol", "Shells"}));
  EXPECT_EQ(Names(hero->GetModeInventory(true)), std::vector<std::string>{"Magnum"});
  // The minigun's Class is above the pistol's: it becomes the held weapon.
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_3);
}

TEST_F(HeroSave, ASavedHeroReadsBackAndSavesToTheSameText) {
  qRPGHero* hero = Read(
      "Character=Keeper\n"
      "Intelligence=10\n"
      "Pistols=30\n"
      "Money=250\n"
      "Srand=987654\n"
      "Inv:INV_ITEM_IMPLANT1=Booster(4711)\n"
      "Inv:INV_ITEM_IMPLANT2=Brain\n"
      "Inv:INV_MAIN=Clip[50]<0,0> Shells[3]<4,2> Drone{40000}\n"
      "Inv:INV_WEAPON_1=Pistol\n"
      "Inv:INV_WEAPON_2=Sawnoff\n"
      "Inv:INV_ARMOR=Vest{50000}\n"
      "Inv:INV_ITEM_3=Medkit[2]\n"
      "Inv:INV_UNIQ=Key\n"
      "Sex=Female\n"
      "CurWeapon=INV_WEAPON_1\n",
      "Keeper");
  ASSERT_NE(hero, nullptr);
  // A weapon of a higher Class in slot 2 would be held; the pistol is.
  hero->SelectWeapon(INV_WEAPON_1, false);
  const std::string first = SaveOf(hero);
  const std::string implantLines = "Inv:INV_ITEM_IMPLANT1=Booster<0,0>(4711)\r\nInv:INV_ITEM_IMPLANT2=Brain<0,0>\r\n";
  EXPECT_NE(first.find("Sex=Female\r\nSrand=987654\r\n" + implantLines + "Inv:INV_MAIN=Clip[50]<0,0>"),
            std::string::npos)
      << first;
  EXPECT_EQ(first.rfind("Character=Keeper\r\n", 0), 0u) << first;
  EXPECT_NE(first.find("Inv:INV_ARMOR=Vest<0,0>{50000}\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("Drone<"), std::string::npos) << first;
  EXPECT_NE(first.find(">{40000}"), std::string::npos) << first;
  EXPECT_NE(first.find("Inv:INV_ITEM_3=Medkit[2]<0,0>{0}\r\n"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.size() - std::string("CurWeapon=INV_WEAPON_1\r\n").size()),
            "CurWeapon=INV_WEAPON_1\r\n");
  EXPECT_TRUE(Reports().empty());

  FreshFrameWork();
  qRPGHero* again = Read(first, "Keeper");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SaveOf(again), first);
  EXPECT_EQ(again->GetCurWeaponSlot(), INV_WEAPON_1);
  EXPECT_EQ(qRPGHeroBase::From(again->GetFirstItemOf(INV_ITEM_IMPLANT1))->GetSrand(false), 4711u);
}

TEST_F(HeroSave, AFullPackKeepsItsCountWhenTheTemplateStartsWithFewerPieces) {
  // MaxBay read before MaxInv: a new copy of the darts starts with 1 piece.
  const std::string darts = "Ammo=Darts\nMaxBay=20\nMaxInv=100\n\n";
  qRPGHero* hero = Read(darts + "Character=Keeper\nInv:INV_MAIN=Darts[20]<0,0>\n", "Keeper");
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(Find("Darts")->GetNumInCell(), 1);
  EXPECT_EQ(Items(hero, INV_MAIN), (std::vector<At>{{"Darts", 0, 0, 20}}));
  const std::string first = SaveOf(hero);
  EXPECT_NE(first.find("Inv:INV_MAIN=Darts[20]<0,0>\r\n"), std::string::npos) << first;

  FreshFrameWork();
  qRPGHero* again = Read(darts + first, "Keeper");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Items(again, INV_MAIN), (std::vector<At>{{"Darts", 0, 0, 20}}));
  EXPECT_EQ(SaveOf(again), first);
}

TEST_F(HeroSave, AHeroWithoutASeedGetsOneOnceAndFullItemsCarryNoParts) {
  gwtest::ManualClock clock(0x40000123);
  qRPGHero* hero = NewHero("Plain");
  qRPGBaseObject* vest = Clone("Vest");
  ASSERT_NE(hero->GetInv(INV_ARMOR)->AddItemDefault(vest, nullptr) & ITEM_ADDEDFULL, 0);
  const std::string first = SaveOf(hero);
  EXPECT_NE(first.find("Sex=Male\r\nSrand=291\r\nInv:INV_ARMOR=Vest<0,0>\r\n"), std::string::npos) << first;
  clock.Advance(5000);
  EXPECT_EQ(SaveOf(hero), first);
  EXPECT_EQ(first.find("CurWeapon"), std::string::npos);
}

}  // namespace
