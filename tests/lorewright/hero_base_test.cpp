// The hero base: its parameter keys and their prefix rule, the seed, the child
// list and the saved parameter lines.
#include <set>
#include <string>
#include <vector>

#include "lorewright/items/hero_base.h"
#include "lorewright/items/weapon.h"
#include "tests/lorewright/support/item_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;

class HeroBase : public lwtest::ItemTest {
 protected:
  qRPGHeroBase* MakeHero(const char* name = "Hero") {
    auto* h = dynamic_cast<qRPGHeroBase*>(fw->CreateObject(TYPE_HERO, true));
    h->SetName(name, true);
    return h;
  }
  qRPGBaseObject* MakeWeapon() { return fw->CreateObject(TYPE_WEAPON, true); }
  static std::vector<qInventoryItemIface*> Children(qRPGHeroBase* h) {
    std::vector<qInventoryItemIface*> v;
    for (int i = 0; i < h->GetChildrenCount(); ++i) v.push_back(h->GetChild(i));
    return v;
  }
};

TEST_F(HeroBase, AKeySelectsTheLowestIndexWhoseKeyItBegins) {
  qRPGHeroBase hero(TYPE_HERO, qRPGHeroBase::HERO_PARAMS_COUNT);
  struct Case {
    const char* key;
    int index;  // -1: no parameter
  } cases[] = {
      {"Heal", 2},        {"Health", 2},          {"Healing", 22},       {"Healingx", -1}, {"Moneyx", -1},
      {"Money", 18},      {"Mo", 18},             {"M", 9},              {"S", 3},         {"S_", 4},
      {"Sp", 5},          {"E", 11},              {"Ex", 15},            {"Intelligence", 1},
      {"CanShowSurvMenu", 41}, {"Lives", 40},     {"heal", -1},          {"", -1},         {"Srand", -1},
      {"Sex", -1},        {"Inv", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(lwtest::KeyIndex(&hero, c.key), c.index) << c.key;
  // The given length decides: "Healing" cut to four characters is "Heal".
  int count = 0, idx[MAX_PARAM_INDICES] = {};
  EXPECT_TRUE(hero.GetParamIndex("Healing", 4, &count, idx));
  EXPECT_EQ(idx[0], 2);
}

TEST_F(HeroBase, ThirtyTwoIndicesHaveKeysAndTheTenOthersNone) {
  std::set<int> keyed;
  for (const qParamKey& k : qRPGHeroBase::HERO_KEYS) {
    EXPECT_EQ(k.m_iCount, 1) << k.m_sKey;
    EXPECT_TRUE(keyed.insert(k.m_aiIndices[0]).second) << k.m_sKey;
  }
  EXPECT_EQ(keyed.size(), 32u);
  std::set<int> unnamed;
  for (int i = 0; i < qRPGHeroBase::HERO_PARAMS_COUNT; ++i)
    if (!keyed.count(i)) unnamed.insert(i);
  EXPECT_EQ(unnamed, (std::set<int>{0, 12, 13, 14, 16, 19, 20, 35, 37, 38}));
  // In index order, so that the lowest index wins and the save follows it.
  for (size_t i = 1; i < 32; ++i)
    EXPECT_LT(qRPGHeroBase::HERO_KEYS[i - 1].m_aiIndices[0], qRPGHeroBase::HERO_KEYS[i].m_aiIndices[0]);
}

TEST_F(HeroBase, ATemplateLoadsFromWeaponCfg) {
  ASSERT_TRUE(Load("hero_base.cfg"));
  lwtest::ExpectGolden("items/hero_base.golden", Result());
  auto* hero = FindAs<qRPGHeroBase>("Ranger");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->GetParam(2), 30);   // Heal
  EXPECT_EQ(hero->GetParam(22), 4);   // Healing
  EXPECT_EQ(hero->GetParam(3), 7);    // S
  EXPECT_EQ(hero->GetSrand(false), 123u);
  EXPECT_EQ(CountLog("Command Moneyx for object Ranger is unknown!!!"), 1);
  EXPECT_EQ(CountLog("Command Srand for object Ranger is unknown!!!"), 0);
}

TEST_F(HeroBase, SaveWritesTheStoredValueOfEveryNamedParameter) {
  ASSERT_TRUE(Load("hero_base.cfg"));
  std::string saved;
  // The hero base's part of the saved hero.
  EXPECT_TRUE(FindAs<qRPGHeroBase>("Ranger")->qRPGHeroBase::Save(saved));
  lwtest::ExpectGolden("items/hero_base_save.golden", saved);

  // A hero whose parameters are all 0: exactly 32 lines "key=0".
  std::string zero;
  EXPECT_TRUE(MakeHero("Zero")->qRPGHeroBase::Save(zero));
  std::vector<std::string> lines;
  for (size_t p = 0, e; (e = zero.find("\r\n", p)) != std::string::npos; p = e + 2) lines.push_back(zero.substr(p, e - p));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines.front(), "Intelligence=0");
  EXPECT_EQ(lines.back(), "CanShowSurvMenu=0");
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], std::string(qRPGHeroBase::HERO_KEYS[i].m_sKey) + "=0");
  EXPECT_EQ(zero.find('\n') - 1, zero.find('\r'));  // CR LF line ends
}

TEST_F(HeroBase, SaveReadBackGivesTheSameParameters) {
  ASSERT_TRUE(Load("hero_base.cfg"));
  std::string saved;
  FindAs<qRPGHeroBase>("Ranger")->qRPGHeroBase::Save(saved);
  LoadText("Character=Copy\r\n" + saved);
  auto* copy = FindAs<qRPGHeroBase>("Copy");
  ASSERT_NE(copy, nullptr);
  std::string again;
  copy->qRPGHeroBase::Save(again);
  EXPECT_EQ(again, saved);
}

TEST_F(HeroBase, TheSeedIsMadeOnceFromTheClockAndOnlyWhenAsked) {
  gwtest::ManualClock clock(0xC0001234u);
  qRPGHeroBase* hero = MakeHero();
  EXPECT_EQ(hero->GetSrand(false), 0u);
  EXPECT_EQ(hero->GetSrand(true), 0x00001234u);  // the low 30 bits
  clock.Advance(5000);
  EXPECT_EQ(hero->GetSrand(true), 0x00001234u);
  EXPECT_EQ(hero->GetSrand(false), 0x00001234u);
  hero->SetSrand(77);
  EXPECT_EQ(hero->GetSrand(true), 77u);
  EXPECT_LT(MakeHero("Other")->GetSrand(true), 1u << 30);
}

TEST_F(HeroBase, TheSrandKeyReadsTheSeedAsTheSaveWritesIt) {
  struct Case {
    const char* value;
    uint32_t seed;
  } cases[] = {{"123", 123u}, {"4294967295", 4294967295u}, {"-1", 4294967295u}, {"abc", 0u}, {"+17", 17u}};
  for (const Case& c : cases) {
    LoadText(std::string("Character=Seeded\nSrand=") + c.value + "\n");
    auto* hero = FindAs<qRPGHeroBase>("Seeded");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetSrand(false), c.seed) << c.value;
    for (int i = 0; i < qRPGHeroBase::HERO_PARAMS_COUNT; ++i) EXPECT_EQ(hero->GetParam(i), 0) << c.value;
  }
  // "Srand" is compared exactly, and needs its value.
  LoadText("Character=Seeded\nSrandx=5\nSrand=\n");
  EXPECT_EQ(CountLog("Command Srandx for object Seeded is unknown!!!"), 1);
}

TEST_F(HeroBase, TheChildArrayGrowsByEightSlots) {
  qRPGHeroBase* hero = MakeHero();
  EXPECT_EQ(hero->GetChildrenCapacity(), 0);
  std::vector<qRPGBaseObject*> weapons;
  for (int i = 0; i < 9; ++i) {
    weapons.push_back(MakeWeapon());
    weapons.back()->AddParent(hero);
    EXPECT_EQ(hero->GetChildrenCount(), i + 1);
    EXPECT_EQ(hero->GetChildrenCapacity(), i < 8 ? 8 : 16) << i;
  }
  EXPECT_EQ(Children(hero), std::vector<qInventoryItemIface*>(weapons.begin(), weapons.end()));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(HeroBase, ChildrenAreReportedButKeptWhenAddedTwiceOrWhenTheyAreParents) {
  // A parent taken as a child closes a circle: recomputing must still end.
  qRPGHeroBase* hero = MakeHero();
  qRPGBaseObject* w = MakeWeapon();
  hero->AddChild(w);
  hero->AddChild(w);
  EXPECT_EQ(CountReports("(*m_apChildren[ i ]) != _pObject"), 1);
  EXPECT_EQ(Children(hero), (std::vector<qInventoryItemIface*>{w, w}));

  qRPGHeroBase* implant = MakeHero("Parent");
  hero->AddParent(implant);  // hero becomes the parent's child
  hero->AddChild(implant);   // and the parent the hero's child
  EXPECT_EQ(CountReports("_pObject != GetParent( i )"), 1);
  EXPECT_EQ(hero->GetChildrenCount(), 3);
  hero->RecalcAll();
  implant->RecalcAll();

  ClearReports();
  hero->AddChild(nullptr);
  EXPECT_EQ(CountReports("_pObject"), 1);
  EXPECT_EQ(hero->GetChildrenCount(), 3);
}

TEST_F(HeroBase, RemovingAChildKeepsTheOrderOfTheOthers) {
  qRPGHeroBase* hero = MakeHero();
  qRPGBaseObject* a = MakeWeapon();
  qRPGBaseObject* b = MakeWeapon();
  qRPGBaseObject* c = MakeWeapon();
  for (qRPGBaseObject* w : {a, b, c}) w->AddParent(hero);
  b->RemoveParent(hero, false);
  EXPECT_EQ(Children(hero), (std::vector<qInventoryItemIface*>{a, c}));
  EXPECT_EQ(b->GetParent(0), nullptr);
  EXPECT_EQ(hero->GetChildrenCapacity(), 8);

  // Not a child: reported, the list stays.
  EXPECT_EQ(hero->RemoveChild(b), 2);
  EXPECT_EQ(CountReports("num >= 0"), 1);
  EXPECT_EQ(Children(hero), (std::vector<qInventoryItemIface*>{a, c}));
}

// A child that records the order in which RecalcAll reaches it.
class RecordingChild : public lwtest::TestObject {
 public:
  RecordingChild(std::vector<int>* log, int tag) : TestObject(TYPE_WEAPON, 4), log_(log), tag_(tag) {}
  void RecalcAll() override {
    log_->push_back(tag_);
    TestObject::RecalcAll();
  }

 private:
  std::vector<int>* log_;
  int tag_;
};

TEST_F(HeroBase, RecalcAllReachesEveryChildInListOrder) {
  qRPGHeroBase* hero = MakeHero();
  std::vector<int> order;
  RecordingChild first(&order, 1), second(&order, 2), third(&order, 3);
  hero->AddChild(&second);
  hero->AddChild(&first);
  hero->AddChild(&third);
  hero->RecalcAll();
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  for (RecordingChild* c : {&first, &second, &third}) hero->RemoveChild(c);
}

TEST_F(HeroBase, DestroyingTheHeroDetachesItsChildren) {
  qRPGHeroBase* hero = MakeHero();
  qRPGBaseObject* a = MakeWeapon();
  qRPGBaseObject* b = MakeWeapon();
  a->AddParent(hero);
  b->AddParent(hero);
  EXPECT_TRUE(fw->DestroyObject(hero));
  // Only the framework's report that a base object went; the children let go
  // of their parent without any.
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].expr, "!m_apItems[ _iNum ]->IsBaseObject() || bIsQuest");
  EXPECT_EQ(a->GetParent(0), nullptr);
  EXPECT_EQ(b->GetParent(0), nullptr);
}

TEST_F(HeroBase, AChildDestroyedFirstLeavesTheList) {
  qRPGHeroBase* hero = MakeHero();
  qRPGBaseObject* a = MakeWeapon();
  qRPGBaseObject* b = MakeWeapon();
  a->AddParent(hero);
  b->AddParent(hero);
  fw->DestroyObject(a);
  ClearReports();
  EXPECT_EQ(Children(hero), (std::vector<qInventoryItemIface*>{b}));
  // The framework goes last: every object in any order, nothing dangling
  // (AddressSanitizer watches).
}

TEST_F(HeroBase, AChildThatDoesNotKnowItsParentStillLeavesAtDestruction) {
  // Added as a child without being given the parent: the child's RemoveParent
  // finds nothing, and the list must still empty.
  auto* hero = new qRPGHeroBase(TYPE_HERO, qRPGHeroBase::HERO_PARAMS_COUNT);
  qRPGBaseObject* w = MakeWeapon();
  hero->AddChild(w);
  hero->AddChild(w);
  hero->Destroy();
  EXPECT_EQ(CountReports("ret"), 2);
}

}  // namespace
