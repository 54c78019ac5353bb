// Weapons: keys, the kind from the first valid Class, the ammunition link that
// clones share, the "new" flag and the add-on parameters.
#include <string>

#include "lorewright/items/ammo.h"
#include "lorewright/items/weapon.h"
#include "tests/lorewright/support/item_fixture.h"

namespace {

using namespace lw;

// Adds nothing to ItemTest. GoogleTest builds a fresh fixture for each test, so a test that needs
// the objects of weapon.cfg has to load them itself.
class Weapon : public lwtest::ItemTest {};

// The first table entry that begins with the given text wins, so short keys depend on the table's
// order: "D" gives Damage (3 and 4) although DeathPush begins with it too, and "De" is needed to
// reach 21. Text longer than an entry, as "Damagex", or in another case, as "class", selects
// nothing. One key may fill several parameters, and not always neighbours: BulletCount sets 13 and
// 15, while 14 belongs to ShotWAV.
TEST_F(Weapon, KeysAreTriedInTableOrderWithThePrefixRule) {
  qRPGWeapon w;
  struct Case {
    const char* key;
    std::vector<int> indices;  // empty: no parameter
  } cases[] = {
      {"Class", {1}},        {"Cl", {1}},           {"Cli", {6}},          {"Level", {2}},
      {"Damage", {3, 4}},    {"Dam", {3, 4}},       {"D", {3, 4}},         {"DamageRadius", {5}},
      {"DamageR", {5}},      {"Reload", {7, 8}},    {"AimRange", {9}},     {"TypeAnimationTors", {11}},
      {"BulletCount", {13, 15}}, {"VIDBullet", {12}}, {"S", {14}},         {"ShotWAV", {14}},
      {"She", {19}},         {"FlameVid", {20}},    {"DeathPush", {21}},   {"De", {21}},
      {"Explosive", {22}},   {"Damagex", {}},       {"AmmoName", {}},      {"class", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lwtest::KeyIndices(&w, c.key), c.indices) << c.key;
}

TEST_F(Weapon, ASnippetOfWeaponCfgLoads) {
  ASSERT_TRUE(Load("weapon.cfg"));
  lwtest::ExpectGolden("items/weapon.golden", Result());
  auto* pistol = FindAs<qRPGWeapon>("Pistol");
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->GetItemKind(), 2);
  EXPECT_EQ(pistol->GetParam(3), 10);
  EXPECT_EQ(pistol->GetParam(4), 20);
  EXPECT_EQ(pistol->GetParam(13), 3);
  EXPECT_EQ(pistol->GetParam(14), 9);
  EXPECT_EQ(pistol->GetParam(15), 7);
  EXPECT_EQ(pistol->GetAmmo(), FindAs<qRPGAmmo>("Shells"));
  // A report carries the text of the condition that failed, so one link was set during the load
  // while another was already there.
  EXPECT_EQ(CountReports("m_pAmmo == 0"), 1);
  auto* knife = FindAs<qRPGWeapon>("Knife");
  ASSERT_NE(knife, nullptr);
  EXPECT_EQ(knife->GetItemKind(), 0);
  EXPECT_EQ(knife->GetAmmo(), nullptr);
  // A missing ammunition name is logged as a missing object, yet AmmoName still counts as a known
  // command, hence no "unknown" line below.
  EXPECT_EQ(CountLog("Object Nothing was not found!!!"), 1);
  EXPECT_EQ(CountLog("Command AmmoName for object Knife is unknown!!!"), 0);
}

// Values outside the valid range are reported and skipped until one is accepted; after that, Class
// no longer touches the kind and is not checked either. So 7, 2, 4 gives kind 2 with one report
// for the 7, and 3, 9 gives kind 3 with none for the 9.
TEST_F(Weapon, OnlyTheFirstValidClassSetsTheKind) {
  struct Case {
    std::vector<int> classes;
    int kind;
    int reports;
  } cases[] = {
      {{}, ITEM_KIND_NONE, 0}, {{0}, 0, 0},       {{5}, 5, 0},        {{7, 2, 4}, 2, 1},
      {{-1}, ITEM_KIND_NONE, 1}, {{6, 6}, ITEM_KIND_NONE, 2}, {{3, 9}, 3, 0},
  };
  for (const Case& c : cases) {
    ClearReports();
    qRPGWeapon w;
    for (int cls : c.classes) w.SetParam(qRPGWeapon::PARAM_CLASS, cls);
    EXPECT_EQ(w.GetItemKind(), c.kind);
    EXPECT_EQ(CountReports("0"), c.reports);
  }
}

TEST_F(Weapon, ClonesShareTheTemplatesAmmunitionAndTakeTheirKindFromClass) {
  ASSERT_TRUE(Load("weapon.cfg"));
  // Loading the file leaves a report of its own, which would spoil the check for no reports at the
  // end.
  ClearReports();
  auto* pistol = FindAs<qRPGWeapon>("Pistol");
  auto* clone = dynamic_cast<qRPGWeapon*>(Clone("Pistol"));
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(clone->IsBaseObject());
  EXPECT_EQ(clone->GetBaseId(), pistol->GetBaseId());
  EXPECT_EQ(clone->GetAmmo(), pistol->GetAmmo());
  // The kind is not copied: the clone takes it from the stored Class, which
  // is the last one the file gave.
  EXPECT_EQ(clone->GetParam(qRPGWeapon::PARAM_CLASS), 4);
  // The template itself has kind 2 from its first Class, so a template and its clone can differ in
  // kind.
  EXPECT_EQ(clone->GetItemKind(), 4);
  EXPECT_EQ(clone->GetParam(4), 20);
  EXPECT_EQ(clone->GetCost(), 300);
  // A template without ammunition gives its clones none, without a report.
  auto* knife = dynamic_cast<qRPGWeapon*>(Clone("Knife"));
  ASSERT_NE(knife, nullptr);
  EXPECT_EQ(knife->GetAmmo(), nullptr);
  EXPECT_EQ(knife->GetItemKind(), 0);
  EXPECT_TRUE(Reports().empty());
}

// The clone is made while Shells still exists, so both weapons hold the link when it is destroyed
// and both must read null afterwards.
TEST_F(Weapon, AnAmmunitionGoneLeavesNoDanglingLink) {
  ASSERT_TRUE(Load("weapon.cfg"));
  auto* clone = dynamic_cast<qRPGWeapon*>(Clone("Pistol"));
  fw->DestroyObject(Find("Shells"));
  EXPECT_EQ(FindAs<qRPGWeapon>("Pistol")->GetAmmo(), nullptr);
  EXPECT_EQ(clone->GetAmmo(), nullptr);
}

// Vest is found by name but is armour, so the link stays null and a report is made, where a name
// that is not found is logged.
TEST_F(Weapon, AmmoNameOfAnObjectThatIsNoAmmunitionIsReported) {
  LoadText("Armor=Vest\nWeapon=Gun\nAmmoName=Vest\n");
  auto* gun = FindAs<qRPGWeapon>("Gun");
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->GetAmmo(), nullptr);
  EXPECT_EQ(CountReports("_pAmmo"), 1);
}

TEST_F(Weapon, TheNewFlagIsTakenOnce) {
  qRPGWeapon w;
  EXPECT_TRUE(w.TakeNewFlag());
  EXPECT_FALSE(w.TakeNewFlag());
}

TEST_F(Weapon, DamageReloadAndAimAreAddOnsOfTheCarryingHero) {
  lwtest::FormulaHost host;
  host.result = 5;
  fw->SetScriptHost(&host);
  auto* hero = fw->CreateObject(TYPE_HERO, true);
  auto* w = dynamic_cast<qRPGWeapon*>(fw->CreateObject(TYPE_WEAPON, true));
  // Each parameter gets its own value, so a read from a wrong index shows: 3 must give 103 + 5 =
  // 108, and 5 plain 105.
  for (int i = 1; i < qRPGWeapon::PARAMS_COUNT; ++i) w->SetParam(i, 100 + i);
  w->AddParent(hero);
  for (int i = 1; i < qRPGWeapon::PARAMS_COUNT; ++i) {
    bool addon = i == 3 || i == 4 || i == 7 || i == 8 || i == 9;
    EXPECT_EQ(w->GetSkillValue(i), 100 + i + (addon ? 5 : 0)) << i;
    EXPECT_EQ(w->IsAddonParam(i), addon) << i;
    EXPECT_EQ(w->IsRecalcAllParam(i), i == 1 || i == 4) << i;
  }
  ASSERT_FALSE(host.calls.empty());
  const lwtest::FormulaHost::Call& last = host.calls.back();
  // The formula call passes the weapon's id first and the carrier's second.
  EXPECT_EQ(last.func, 2);
  EXPECT_EQ(last.format, "%d%d%d");
  EXPECT_EQ(last.a, w->GetId());
  EXPECT_EQ(last.b, hero->GetId());
  w->RemoveParent(hero, false);
  // The host is a local of this test, so the framework must let go of it before the test returns.
  fw->SetScriptHost(nullptr);
}

}  // namespace
