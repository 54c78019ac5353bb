// Armour: keys, wear, price, repair and comparison.
#include <string>

#include "lorewright/items/armor.h"
#include "tests/lorewright/support/item_fixture.h"

namespace {

using namespace lw;

// Checks how armour's condition drives its hit points, price, repair and rank. The condition is
// stored in RPGARMOR_HP on a scale where 100000 is full, apart from PARAM_HP, the full hit points.
// Make builds a fresh armour, and most tests then set the condition directly or wear it down with
// TakeDamage before reading the derived values. Reports collects failed checks, so several tests
// also require it to be empty or to hold one expected entry.
class Armor : public lwtest::ItemTest {
 protected:
  // A clone of a fresh armour with the given full hit points, defence and cost.
  qRPGArmor* Make(int hp, int defence = 0, int cost = 0) {
    auto* a = dynamic_cast<qRPGArmor*>(fw->CreateObject(TYPE_ARMOR, true));
    a->SetParam(qRPGArmor::PARAM_HP, hp);
    a->SetParam(qRPGArmor::PARAM_DEFENCE, defence);
    a->SetCost(cost);
    return a;
  }
};

TEST_F(Armor, ASnippetOfWeaponCfgLoads) {
  ASSERT_TRUE(Load("armor.cfg"));
  lwtest::ExpectGolden("items/armor.golden", Result());
  auto* plate = FindAs<qRPGArmor>("Plate");
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->GetParam(qRPGArmor::PARAM_LEVEL), 4);
  EXPECT_EQ(plate->GetParam(qRPGArmor::PARAM_HP), 100);
  EXPECT_EQ(plate->GetParam(qRPGArmor::PARAM_DEFENCE), 30);
  // A new armour is in full condition, and so are its clones.
  EXPECT_EQ(plate->GetParam(qRPGArmor::RPGARMOR_HP), RPG_BASE_HP);
  EXPECT_EQ(Clone("Plate")->GetSkillValue(qRPGArmor::RPGARMOR_HP), RPG_BASE_HP);
  EXPECT_EQ(plate->GetSkillValue(qRPGArmor::PARAM_CUR_HP), 100);
}

TEST_F(Armor, KeysAreTriedInTheirOrder) {
  qRPGArmor a;
  struct Case {
    const char* key;
    int index;
  } cases[] = {{"Level", 1}, {"L", 1},   {"Hp", 2},   {"H", 2},     {"TypeAnimationArmor", 4},
               {"T", 4},     {"Defence", 5}, {"D", 5}, {"Defense", -1}, {"Hpx", -1}};
  for (const Case& c : cases) EXPECT_EQ(lwtest::KeyIndex(&a, c.key), c.index) << c.key;
}

TEST_F(Armor, DamageWearsTheCondition) {
  struct Case {
    int hp;
    int conditionBefore;
    int damage;
    int conditionAfter;
    // The value TakeDamage returns: the condition left, in percent.
    int percent;
  } cases[] = {
      {200, 100000, 50, 75000, 75},
      {200, 100000, 300, 0, 0},
      {200, 1, 0, 1, 1},                 // any condition above 0 is at least 1 %
      {200, 100000, 0, 100000, 100},
      {200, 50000, -100, 100000, 100},   // healing stops at full
      {3, 100000, 1, 66667, 67},
      {200, 100000, 2000000000, 0, 0},   // no overflow for huge damage
  };
  for (const Case& c : cases) {
    qRPGArmor* a = Make(c.hp);
    a->SetParam(qRPGArmor::RPGARMOR_HP, c.conditionBefore);
    EXPECT_EQ(a->TakeDamage(c.damage), c.percent) << c.hp << " " << c.damage;
    EXPECT_EQ(a->GetParam(qRPGArmor::RPGARMOR_HP), c.conditionAfter) << c.hp << " " << c.damage;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Armor, ArmourWithoutHitPointsTakesNoDamage) {
  // Zero hit points would be the divisor of the loss, so the condition stays at 40000, 40 percent
  // is returned and the failed check is reported.
  qRPGArmor* a = Make(0);
  a->SetParam(qRPGArmor::RPGARMOR_HP, 40000);
  EXPECT_EQ(a->ApplyDamage(10), 40);
  EXPECT_EQ(a->GetParam(qRPGArmor::RPGARMOR_HP), 40000);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].expr, "MaxHp");
  EXPECT_EQ(Reports()[0].level, LT_INPTERR);
}

TEST_F(Armor, CurrentHitPointsFollowTheCondition) {
  qRPGArmor* a = Make(200);
  struct Case {
    int condition, cur;
  } cases[] = {{100000, 200}, {75000, 150}, {1, 0}, {0, 0}, {50001, 100}};
  for (const Case& c : cases) {
    a->SetParam(qRPGArmor::RPGARMOR_HP, c.condition);
    EXPECT_EQ(a->GetSkillValue(qRPGArmor::PARAM_CUR_HP), c.cur) << c.condition;
  }
}

TEST_F(Armor, PriceAndRepairFollowTheCondition) {
  struct Case {
    int cost;
    int condition;
    int money;
    // The price is the cost times the whole percent of condition, and the repair cost is the rest
    // of the cost. With 100 of the 250 needed, Repair restores 25000 * 100 / 250 = 10000, so 75000
    // becomes 85000.
    int price, repairCost, used, conditionAfter;
  } cases[] = {
      {1000, 75000, 100, 750, 250, 100, 75000 + 25000 * 100 / 250},
      {1000, 75000, 500, 750, 250, 250, 100000},
      {1000, 75000, 250, 750, 250, 250, 100000},
      {1000, 100000, 50, 1000, 0, 0, 100000},
      {1000, 0, 1000, 0, 1000, 1000, 100000},
      {1000, 75999, 0, 750, 250, 0, 75999},      // whole percent, rounded down
      {1000, 75000, -40, 750, 250, 0, 75000},    // money below zero buys nothing
      {0, 10000, 10, 0, 0, 0, 100000},           // nothing to pay: whole at once
  };
  for (const Case& c : cases) {
    qRPGArmor* a = Make(200, 0, c.cost);
    a->SetParam(qRPGArmor::RPGARMOR_HP, c.condition);
    // Price and repair cost are read before Repair, which changes the condition they depend on.
    EXPECT_EQ(a->GetPrice(), c.price) << c.cost << " " << c.condition;
    EXPECT_EQ(a->GetRepairCost(), c.repairCost) << c.cost << " " << c.condition;
    // Repair returns the money it used, not what it was offered: 500 offered against a cost of 250
    // uses 250.
    EXPECT_EQ(a->Repair(c.money), c.used) << c.cost << " " << c.condition << " " << c.money;
    EXPECT_EQ(a->GetParam(qRPGArmor::RPGARMOR_HP), c.conditionAfter) << c.cost << " " << c.condition;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Armor, StackPricesFollowTheConditionToo) {
  qRPGArmor* a = Make(200, 0, 1000);
  a->SetParam(qRPGArmor::RPGARMOR_HP, 50000);
  EXPECT_EQ(a->GetStackPrice(), 500);
  // Half condition halves both stack prices, 1000 to 500.
  EXPECT_EQ(a->GetStackSellPrice(), 500);
}

TEST_F(Armor, TheBetterArmourHasTheGreaterDefenceTimesHitPoints) {
  // Neither armour has its condition set here; the ranking relies on new armour being in full
  // condition.
  qRPGArmor* first = Make(100, 50);
  qRPGArmor* second = Make(200, 30);
  EXPECT_TRUE(second->SortsAfter(first));   // 60 against 50
  EXPECT_FALSE(first->SortsAfter(second));
  // The comparison is strict, so an armour does not sort after itself.
  EXPECT_FALSE(first->SortsAfter(first));
  second->TakeDamage(100);                  // half condition: 30
  EXPECT_TRUE(first->SortsAfter(second));
  // A null item gives false and one report.
  EXPECT_FALSE(first->SortsAfter(nullptr));
  EXPECT_EQ(CountReports("_pItem"), 1);
}

TEST_F(Armor, DefenceIsAnAddOnOfTheWearer) {
  lwtest::FormulaHost host;
  host.result = 7;
  // The host answers 7 to the formula call, and this is added to the armour's own defence of 20.
  fw->SetScriptHost(&host);
  qRPGArmor* a = Make(100, 20);
  EXPECT_EQ(a->GetSkillValue(qRPGArmor::PARAM_DEFENCE), 27);
  // An unset level reads 0; the host's 7 is not added to it.
  EXPECT_EQ(a->GetSkillValue(qRPGArmor::PARAM_LEVEL), 0);
  EXPECT_EQ(host.calls.back().func, 3);
  EXPECT_EQ(host.calls.back().b, -1);  // no parent
  EXPECT_TRUE(a->IsRecalcAllParam(qRPGArmor::PARAM_LEVEL));
  EXPECT_TRUE(a->IsRecalcAllParam(qRPGArmor::PARAM_DEFENCE));
  EXPECT_FALSE(a->IsRecalcAllParam(qRPGArmor::PARAM_HP));
  // The host is a local of this test, so the framework must let go of it before it is destroyed.
  fw->SetScriptHost(nullptr);
}

}  // namespace
