// The hero: hit points kept as a share of the maximum, money, experience and
// level through the script hooks, the changed flags, the dirty-item list, the
// values answered beyond the stored parameters, damage, medkits and equipment
// use with a recording body, and copying a hero.
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "lorewright/hero/hero.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/equip.h"
#include "tests/lorewright/support/hero_fixture.h"

namespace {

using namespace lw;

class Hero : public lwtest::HeroTest {
 protected:
  // Reads the items with the host attached; heroes made afterwards have the
  // maximum hit points the host gives.
  void WithHost(int maxHp) {
    host.addon[qRPGHero::PARAM_MAXHP] = maxHp;
    LoadItems(true);
    hero = NewHero();
    ASSERT_NE(hero, nullptr);
    ClearReports();
  }
  void WithoutHost() {
    LoadItems(false);
    hero = NewHero();
    ASSERT_NE(hero, nullptr);
    ClearReports();
  }
  void SetMaxHp(int maxHp) {
    host.addon[qRPGHero::PARAM_MAXHP] = maxHp;
    hero->RecalcAll();
  }
  // Empties the hero's changed flags and those of its inventories.
  void Drain() {
    while (hero->PopChanged()) {
    }
    hero->PopViewChanged();
  }
  qInventoryItemIface* Give(const char* name, int inv) {
    qRPGBaseObject* obj = Clone(name);
    EXPECT_NE(hero->GetInv(inv)->AddItemDefault(obj, nullptr) & ITEM_ADDEDFULL, 0) << name;
    return obj;
  }

  qRPGHero* hero = nullptr;
};

TEST_F(Hero, HitPointsAreAShareOfTheMaximum) {
  WithHost(100);
  EXPECT_EQ(hero->GetSkillValue(qRPGHero::PARAM_MAXHP), 100);
  EXPECT_EQ(hero->GetHp(), 0);  // a new hero has none
  struct Case {
    int maxHp, setHp;
    bool result;
    int share, hp;
    int reports;
  } cases[] = {
      {100, 80, true, 80000, 80, 0},
      {100, 30000, true, 20000000, 20000, 1},  // capped at 20000, not at the maximum
      {3, 1, true, 33333, 1, 0},
      {3, 2, true, 66666, 2, 0},
      {0, 5, false, 66666, 0, 0},  // no maximum: nothing stored
  };
  for (const Case& c : cases) {
    ClearReports();
    SetMaxHp(c.maxHp);
    EXPECT_EQ(hero->SetHp(c.setHp), c.result) << c.setHp;
    EXPECT_EQ(hero->GetHpShare(), c.share) << c.setHp;
    EXPECT_EQ(hero->GetHp(), c.hp) << c.setHp;
    EXPECT_EQ(hero->GetSkillValue(qRPGHero::SKILL_HP), c.hp) << c.setHp;
    EXPECT_EQ(CountReports("0"), c.reports) << c.setHp;
  }
  // Setting the same share again changes nothing.
  SetMaxHp(100);
  hero->SetHp(50);
  EXPECT_FALSE(hero->SetHp(50));
}

TEST_F(Hero, AddingHitPointsStopsAtTheMaximumUnlessIgnored) {
  WithHost(100);
  hero->SetHpListener(&hpListener);
  hero->SetHp(80);
  calls.clear();
  EXPECT_TRUE(hero->AddHp(50, false));
  EXPECT_EQ(hero->GetHp(), 100);
  EXPECT_FALSE(hero->AddHp(50, false));  // full: nothing rose
  hero->SetHp(80);
  EXPECT_TRUE(hero->AddHp(50, true));
  EXPECT_EQ(hero->GetHp(), 130);
  EXPECT_EQ(hero->GetHpShare(), 130000);
  EXPECT_EQ(calls, (lwtest::CallLog{"Hp.OnHpChanged 100", "Hp.OnHpChanged 80", "Hp.OnHpChanged 130"}));
  EXPECT_TRUE(Reports().empty());
  hero->AddHp(-5, false);
  EXPECT_EQ(CountReports("_iHpToAdd >= 0"), 1);
  hero->RestoreHp();
  EXPECT_EQ(hero->GetHp(), 100);
}

TEST_F(Hero, HitPointsPerMilleAndDamageBelowZero) {
  WithHost(40);
  hero->SetHp(33);
  EXPECT_EQ(hero->GetSkillValue(qRPGHero::SKILL_HP_PERMILLE), 825);
  hero->AddHp(20, true);
  EXPECT_EQ(hero->GetSkillValue(qRPGHero::SKILL_HP_PERMILLE), 1000);  // at most 1000
  hero->SetHp(10);
  EXPECT_EQ(hero->ApplyDamage(30), 0);
  EXPECT_EQ(hero->GetHp(), -19);  // (-50000 * 40 + 50000) / 100000
  EXPECT_EQ(hero->GetHpShare(), -50000);
  SetMaxHp(0);
  EXPECT_EQ(hero->GetSkillValue(qRPGHero::SKILL_HP_PERMILLE), 0);
  hero->ApplyDamage(5);
  EXPECT_EQ(CountReports("MaxHp"), 1);
  EXPECT_EQ(hero->GetHpShare(), -50000);
}

TEST_F(Hero, MoneyGoesThroughTheScriptHookAndCannotGoBelowZero) {
  WithHost(100);
  hero->SetBody(&body);
  host.moneyBonus = 5;
  hero->SetParam(qRPGHero::PARAM_MONEY, 20);
  EXPECT_FALSE(hero->GiveMoney(-30, false));
  EXPECT_EQ(hero->GetMoney(), 20);
  EXPECT_TRUE(hero->GiveMoney(-20, false));
  EXPECT_EQ(hero->GetMoney(), 0);
  EXPECT_TRUE(host.calls.empty());  // payments ask no hook
  EXPECT_TRUE(hero->GiveMoney(10, false));
  EXPECT_EQ(hero->GetMoney(), 15);
  EXPECT_TRUE(hero->GiveMoney(10, true));  // silent: neither hook nor body
  EXPECT_EQ(hero->GetMoney(), 25);
  EXPECT_EQ(host.calls, std::vector<std::string>{"OnGetMoney %d%d " + std::to_string(hero->GetId()) + " 10"});
  EXPECT_EQ(calls, lwtest::CallLog{"Body.OnParamGrown 18 15"});
  EXPECT_FALSE(hero->GiveMoney(0, false));
}

TEST_F(Hero, ExperienceSetsTheLevelFromTheScriptsThresholds) {
  WithHost(100);
  hero->SetBody(&body);
  host.expBonus = 10;
  // Level n needs n * 100.
  EXPECT_TRUE(hero->GiveExperience(240, true));
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_EXP), 250);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_LEVEL), 2);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_NEXT_LEVEL_EXP), 300);
  EXPECT_EQ(calls, lwtest::CallLog{"Body.OnParamGrown 15 250"});
  // The thresholds are asked once each and kept for all heroes.
  const size_t asked = host.calls.size();
  qRPGHero* other = NewHero("Other");
  other->SetParam(qRPGHero::PARAM_EXP, 250);
  EXPECT_EQ(other->GetParam(qRPGHero::PARAM_LEVEL), 2);
  EXPECT_EQ(host.calls.size(), asked);
  // Level 1000 and above are looked up as 999.
  EXPECT_EQ(hero->GetExpToGetLevel(1500), 99900);
  EXPECT_EQ(host.calls.back(), "GetExpToGetLevel %d 999");
  EXPECT_EQ(hero->GetExpToGetLevel(999), 99900);
  EXPECT_EQ(hero->GetLevelForExp(-5), 0);
  // Forgetting the script caches asks again.
  fw->ResetScriptCaches();
  host.expPerLevel = 10;
  EXPECT_EQ(hero->GetLevelForExp(250), 25);
}

TEST_F(Hero, WithoutAScriptHostEveryThresholdIsZero) {
  WithoutHost();
  hero->SetParam(qRPGHero::PARAM_EXP, 5);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_LEVEL), 999);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_NEXT_LEVEL_EXP), 0);
  EXPECT_EQ(hero->GetExpToGetLevel(1500), 0);
  hero->SetParam(qRPGHero::PARAM_EXP, -1);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_LEVEL), 0);
  // Without a host the maximum hit points are 0.
  EXPECT_EQ(hero->GetSkillValue(qRPGHero::PARAM_MAXHP), 0);
  EXPECT_FALSE(hero->SetHp(10));
  EXPECT_TRUE(hero->GiveExperience(5, true));
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(Hero, MoneyAndExperienceOnAnUnchangedHeroOnlyChangeTheView) {
  WithoutHost();
  Drain();
  hero->SetParam(qRPGHero::PARAM_MONEY, 5);
  EXPECT_FALSE(hero->PopChanged());
  EXPECT_TRUE(hero->PopViewChanged());
  hero->SetParam(qRPGHero::PARAM_EXP, 7);
  EXPECT_FALSE(hero->PopChanged());
  // Other parameters change the hero.
  hero->SetParam(qRPGHero::PARAM_RANK, 2);
  EXPECT_TRUE(hero->PopChanged());
  EXPECT_FALSE(hero->PopChanged());
  // A changed inventory answers when the hero itself has not changed.
  Give("Key", INV_MAIN);
  EXPECT_TRUE(hero->PopChanged());
  EXPECT_FALSE(hero->PopChanged());
}

TEST_F(Hero, TheFlagsOfTheHeroClass) {
  WithoutHost();
  for (int i = 0; i < qRPGHero::PARAMS_COUNT; ++i) {
    const bool addon = i == 16 || i == 19 || i == 20;
    const bool all = (i >= 1 && i <= 11) || i == 25 || i == 30 || i == 32;
    EXPECT_EQ(hero->IsAddonParam(i), addon) << i;
    EXPECT_EQ(hero->IsRecalcAllParam(i), all) << i;
  }
  // The parent-bonus entries cover the 47 indices of any parameter table.
  hero->SetParentBonusFlag(46, true);
  EXPECT_TRUE(hero->CheckSkillNum(46));
  EXPECT_FALSE(hero->CheckSkillNum(45));
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(hero->CheckSkillNum(47));
  hero->SetParentBonusFlag(-1, true);
  EXPECT_EQ(CountReports("_iSkillNum >= 0 && _iSkillNum < MAX_RPGPARAMSCOUNT"), 2);
}

TEST_F(Hero, TheUsableBackpackCellsFollowParameter19) {
  WithHost(100);
  EXPECT_EQ(Server(hero)->GetCellInv(INV_MAIN)->GetActiveCellsCnt(), 100);
  host.addon[qRPGHero::PARAM_MAIN_CELLS] = 50;
  hero->RecalcAll();
  EXPECT_EQ(Server(hero)->GetCellInv(INV_MAIN)->GetActiveCellsCnt(), 50);
}

TEST_F(Hero, TheDirtyListKeepsOneStatePerKind) {
  WithoutHost();
  std::vector<qRPGBaseObject*> kinds;
  for (int k = 1; k < ITEM_GAMEOBJ_CNT; ++k) {
    qRPGBaseObject* e = Clone("Drone");
    const char* name = qInventoryItem::ITEM_GAMEOBJ_NAMES[k];
    e->ParseItemKind("GameObj", 1, &name);
    kinds.push_back(e);
  }
  ASSERT_EQ(kinds.size(), 11u);
  for (qRPGBaseObject* e : kinds) hero->SetDirtyItem(e, DS_PUT_IN);
  EXPECT_EQ(hero->GetDirtyCount(), 11);  // the eleventh is reported and kept
  EXPECT_EQ(CountReports("m_aiDirtyItems.size() < 10"), 1);
  // The same kind again replaces its entry.
  hero->SetDirtyItem(kinds[0], DS_TAKEN_OUT);
  EXPECT_EQ(hero->GetDirtyCount(), 11);
  EXPECT_EQ(hero->TakeDirtyState(ITEM_FLASH), DS_TAKEN_OUT);
  EXPECT_EQ(hero->TakeDirtyState(ITEM_FLASH), DS_NONE);
  EXPECT_EQ(hero->TakeDirtyState(ITEM_BACKPACK), DS_PUT_IN);
  EXPECT_EQ(hero->GetDirtyCount(), 9);
  ClearReports();
  hero->SetDirtyItem(kinds[0], DS_NONE);
  hero->SetDirtyItem(Clone("Pistol"), DS_USED);
  EXPECT_EQ(CountReports("_iState != DS_NONE"), 1);
  EXPECT_EQ(CountReports("_pObj->GetType() == TYPE_EQUIP"), 1);
}

TEST_F(Hero, WeaponSlotFillAndTheHeldWeaponsAmmunition) {
  WithoutHost();
  hero->SetParam(7, 30);  // Pistols
  qInventoryItemIface* clips = Give("Clip", INV_MAIN);
  clips->SetNumInCell(50);
  Give("Pistol", INV_WEAPON_1);
  Give("Blaster", INV_WEAPON_5);
  EXPECT_EQ(hero->GetSkillValue(qRPGHero::SKILL_WEAPON_AMMO), 0);  // nothing held
  ASSERT_TRUE(hero->SelectWeapon(INV_WEAPON_1, false));
  EXPECT_EQ(hero->GetSkillValue(qRPGHero::SKILL_WEAPON_AMMO), 50);
  struct Case {
    int index, fill;
  } cases[] = {{45, 500000}, {46, -1}, {47, -1}, {48, -1}, {49, 1000000}};
  for (const Case& c : cases) EXPECT_EQ(hero->GetSkillValue(c.index), c.fill) << c.index;
  // A large MaxInv: the product is taken in 64 bits.
  qRPGBaseObject* clipTemplate = Find("Clip");
  clipTemplate->SetMaxInv(5000);
  clips->SetNumInCell(3000);
  EXPECT_EQ(hero->GetSkillValue(45), 600000);
  // MaxInv 0 from the data divides by nothing.
  clipTemplate->SetMaxInv(0);
  EXPECT_EQ(hero->GetSkillValue(45), 0);
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // Indices 42 and 43 are no parameters of the hero.
  EXPECT_EQ(hero->GetSkillValue(42), 0);
  EXPECT_EQ(CountReports("_iParamNum >= 0 && _iParamNum < m_iParamsCount"), 1);
}

TEST_F(Hero, ArmourAndResistanceTakeTheirShareOfDamage) {
  WithHost(100);
  AttachParties(hero);
  hero->SetParam(qRPGHero::PARAM_S_ARMOR, 10);
  hero->RestoreHp();
  qInventoryItemIface* vest = Give("Vest", INV_ARMOR);
  calls.clear();
  // Vest: Defence 50, Hp 200.
  EXPECT_EQ(hero->TakeDamage(40), 20);
  EXPECT_EQ(vest->GetParam(qRPGArmor::RPGARMOR_HP), 80000);
  EXPECT_EQ(hero->GetHp(), 80);
  hero->SetDamageFactor(0.5f);
  EXPECT_EQ(hero->TakeDamage(21), 6);  // 11, halved by the vest
  hero->SetDamageFactor(1.0f);
  host.addon[qRPGHero::PARAM_RESIST] = 50;
  hero->RecalcAll();
  EXPECT_EQ(hero->TakeDamage(20), 5);
  hero->SetInvulnerable(true);
  EXPECT_EQ(hero->TakeDamage(50), 0);
  hero->SetInvulnerable(false);
  EXPECT_EQ(calls, (lwtest::CallLog{"Hp.OnHpChanged 80", "Hp.OnHpChanged 74", "Hp.OnHpChanged 69"}));
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // The armour breaks: the body hears of it; in a game mode with bit 0 or 1
  // the broken armour leaves the hero and the game.
  calls.clear();
  host.hostValue = 1;
  hero->TakeDamage(1000);
  EXPECT_EQ(calls.front(), "Body.Notify 38 1");
  EXPECT_EQ(hero->GetArmor(), nullptr);
  EXPECT_EQ(hero->GetInv(INV_ARMOR)->GetItemsCnt(), 0);
  EXPECT_LT(hero->GetHp(), 0);
  ClearReports();
  hero->TakeDamage(0);
  EXPECT_EQ(CountReports("_iDamage > 0"), 1);
}

TEST_F(Hero, ResistanceOutsideZeroToHundredIsReportedAndHeld) {
  WithHost(100);
  hero->RestoreHp();
  host.addon[qRPGHero::PARAM_RESIST] = 150;
  hero->RecalcAll();
  EXPECT_EQ(hero->TakeDamage(10), 0);  // not -5: damage never heals
  EXPECT_EQ(hero->GetHp(), 100);
  EXPECT_EQ(CountReports("resist >= 0 && resist <= 100"), 1);
}

TEST_F(Hero, AnyDamageFactorGivesAWholeDamage) {
  WithHost(100);
  hero->RestoreHp();
  struct Case {
    float factor;
    int damage;
  } cases[] = {{1e12f, INT_MAX}, {-1e12f, INT_MIN}, {std::numeric_limits<float>::quiet_NaN(), 0}, {2.0f, 20}};
  for (const Case& c : cases) {
    hero->SetDamageFactor(c.factor);
    EXPECT_EQ(hero->TakeDamage(10), c.damage) << c.factor;
  }
}

TEST_F(Hero, AWaitingMedkitIsUsedWhenItsTimeComes) {
  WithHost(100);
  AttachParties(hero);
  qInventoryItemIface* medkit = Give("Medkit", INV_ITEM_3);
  hero->RestoreHp();
  body.time = 1000;
  calls.clear();
  EXPECT_FALSE(hero->Update());
  EXPECT_TRUE(calls.empty());  // healthy: no medkit wanted
  hero->SetHp(15);             // 150 per mille: at or below 20 %
  calls.clear();
  hero->Update();
  EXPECT_EQ(hero->GetUseMedTime(), 4000);
  EXPECT_EQ(calls, (lwtest::CallLog{"Body.Notify 166 1", "Body.Notify 166 1"}));
  EXPECT_EQ(CountLog("2: m_iUseMedTime = 4000"), 1);
  calls.clear();
  body.time = 5000;
  hero->Update();
  EXPECT_EQ(hero->GetUseMedTime(), 0);
  EXPECT_EQ(CountLog("1: m_iUseMedTime = 0"), 1);
  EXPECT_EQ(hero->GetHp(), 40);
  EXPECT_EQ(medkit->GetNumInCell(), 4);
  EXPECT_EQ(calls, (lwtest::CallLog{"Hp.OnHpChanged 40", "Body.Notify 165 1", "Hp.OnHpEvent 1393"}));
  // Medkits leave the dirty list alone; other equipment is recorded as used.
  EXPECT_EQ(hero->TakeDirtyState(ITEM_MEDKIT), DS_PUT_IN);
  hero->UseEquip(Clone("Drone"));
  EXPECT_EQ(hero->TakeDirtyState(ITEM_DRONE), DS_USED);
  EXPECT_TRUE(Reports().empty()) << LogDump();
  hero->UseEquip(Clone("Pistol"));
  EXPECT_EQ(CountReports("_pObj && _pObj->GetType() == TYPE_EQUIP"), 1);
  // Without a body nothing waits.
  hero->SetBody(nullptr);
  EXPECT_FALSE(hero->Update());
}

TEST_F(Hero, AMedkitAbsorbsAFatalBlowAndTheNextStackMovesUp) {
  WithHost(100);
  AttachParties(hero);
  qInventoryItemIface* last = Give("Medkit", INV_ITEM_3);
  last->SetNumInCell(1);
  qInventoryItemIface* spare = Give("Medkit", INV_MAIN);
  // Low on hit points: the medkit starts waiting.
  hero->SetHp(5);
  hero->Update();
  EXPECT_EQ(hero->GetUseMedTime(), 3000);
  hero->ApplyDamage(10);
  int damage = 30;
  EXPECT_TRUE(hero->CheckMedkit(&damage));
  EXPECT_EQ(damage, 0);
  EXPECT_EQ(hero->GetHp(), 25);  // from 0
  // The last piece went; the spare stack took its place.
  EXPECT_FALSE(last->IsInInventory());
  EXPECT_EQ(spare->GetInventoryNum(), INV_ITEM_3);
  hero->SetHp(5);
  hero->ApplyDamage(10);
  damage = 41;  // more than MaxDamageAutoUse
  EXPECT_FALSE(hero->CheckMedkit(&damage));
  EXPECT_EQ(damage, 41);
}

TEST_F(Hero, ACloneCopiesTheTemplatesValuesAndItems) {
  WithoutHost();
  auto* ranger = dynamic_cast<qRPGHero*>(Find("Ranger"));
  ranger->SetItemTaker(&ground);
  ranger->SetBody(&body);
  ranger->AddItem(Find("Pistol"));
  ASSERT_EQ(ranger->GetCurWeaponSlot(), INV_WEAPON_1);
  ranger->SetAutoEquip(false);
  qRPGHero* clone = CloneRanger();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetParam(1), 10);
  EXPECT_EQ(clone->GetMoney(), 1000);
  EXPECT_EQ(clone->GetBaseId(), ranger->GetId());
  EXPECT_NE(clone->GetClone() & CT_LOADED, 0);
  EXPECT_EQ(clone->GetGroundHost(), &ground);
  EXPECT_EQ(clone->GetBody(), &body);
  EXPECT_EQ(clone->GetFrameWork(), fw);
  EXPECT_EQ(Names(clone->GetInv(INV_WEAPON_1)), std::vector<std::string>{"Pistol"});
  EXPECT_NE(clone->GetInv(INV_WEAPON_1)->GetItem(0), ranger->GetInv(INV_WEAPON_1)->GetItem(0));
  EXPECT_EQ(clone->GetCurWeaponSlot(), INV_WEAPON_1);
  EXPECT_FALSE(clone->IsAutoEquip());
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // Only a hero copies from a hero.
  clone->CopyFrom(Find("Pistol"));
  EXPECT_EQ(CountReports("_BaseObj->GetType() == this->GetType()"), 2);
}

}  // namespace
