// Survival rounds: "Survive.cfg" snippets made here (with weapons as
// "Weapon.cfg" has them) read into a framework, the lists they give, the
// period look-up across a chain of intervals, boss periods, bonus draws,
// weapons per slot, and the spawn schedule with the runtime generator.
#include <string>
#include <vector>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/hero_iface.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/survive/survive.h"
#include "lorewright/utils/random.h"
#include "tests/lorewright/support/draws.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/stub_hero.h"

namespace {

using namespace lw;
using Lists = std::vector<std::vector<int>>;
using List = std::vector<int>;

// A hero whose weapon slots hold what the test puts there.
class SlotHero : public lwtest::StubHero {
 public:
  qInventoryItemIface* held[22] = {};
  std::vector<int> asked;
  qInventoryItemIface* GetFirstItemOf(int _iInvNum) override {
    asked.push_back(_iInvNum);
    return _iInvNum >= 0 && _iInvNum < 22 ? held[_iInvNum] : nullptr;
  }
};

class Survive : public lwtest::LwTest {
 protected:
  void SetUp() override {
    LwTest::SetUp();
    parser.SetMainFramework(fw);
    parser.SetTargetFramework(fw);
    qSurvive::ResetSpawnState();
  }
  void TearDown() override {
    fw->Destroy();
    LwTest::TearDown();
  }
  void Load(const std::string& text) { parser.LoadText("Survive.cfg", text); }
  qSurvive* Get(const char* name) {
    qRPGBaseObject* p = fw->FindObject(name, false);
    return p ? cast_to<qSurvive>(static_cast<qInventoryItemIface*>(p)) : nullptr;
  }
  int Id(const char* name) { return fw->FindObject(name, false)->GetId(); }

  qRPGFrameWork* fw = new qRPGFrameWork();
  qIniParser parser;
};

TEST_F(Survive, CommandsFillThePerPeriodLists) {
  Load(
      "Objects=Medkit\n"
      "SurviveMap=Arena\n"
      "Monsters=101 102\n"
      "Mon=103\n"  // a key that begins a known key selects it
      "MonstCount=5 -3\n"
      "MonstCount=7\n"
      "Periods=30 40\n"
      "Pauses=5|5\n"
      "WithoutMenu=0 1\n"
      "BonusRandom=1 3\n"
      "Bonuses=Empty Medkit\n"
      "BossColor=10 20 30\n"
      "BossSize=3\nBossHpCoeff=250\nScoresCoeff=4\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetMonsterVids(), (Lists{{101, 102}, {103}}));
  EXPECT_EQ(s->GetMonsterCounts(), (Lists{{5, -3}, {7}}));
  EXPECT_EQ(s->GetPeriods(), (List{30, 40}));
  EXPECT_EQ(s->GetPauses(), (List{5, 5}));
  EXPECT_EQ(s->GetWithoutMenu(), (List{0, 1}));
  EXPECT_EQ(s->GetBonusWeights(), (List{1, 3}));
  EXPECT_EQ(s->GetBonuses(), (List{0, Id("Medkit")}));
  EXPECT_EQ(s->GetBossColor(1), 20);
  EXPECT_EQ(s->GetBossSize(), 3);
  EXPECT_EQ(s->GetBossHpCoeff(), 250);
  EXPECT_EQ(s->GetScoresCoeff(), 4);
  EXPECT_EQ(s->GetPeriodsCnt(), 2);
  EXPECT_EQ(s->GetTotalLength(), 80);
  EXPECT_EQ(s->GetMonsterVidsCnt(0), 2);
  EXPECT_EQ(s->GetMonstersCount(0, 1), 3);
  EXPECT_EQ(s->GetMonsterVid(1, 0), 103);
  EXPECT_EQ(s->IsWithoutMenu(1), 1);
  EXPECT_EQ(s->GetWeaponSlotCnt(), 5);
  EXPECT_EQ(s->GetNothing(), 0);
  // "Empty" is no missing object: nothing is logged for it.
  EXPECT_EQ(Console()->GetLinesCount(), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Survive, MissingNamesAndMalformedColoursAreLogged) {
  Load("SurviveMap=Arena\nBossBonuses=Nobody\nAddWeapon=Empty Ghost\nBossColor=1 2\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetBossBonuses(), (List{0}));
  EXPECT_EQ(s->GetWeapons(), (Lists{{0, 0}}));
  EXPECT_EQ(CountLog("Survive: Object Nobody was not found!"), 1);
  EXPECT_EQ(CountLog("Object Nobody was not found!!!"), 1);
  EXPECT_EQ(CountLog("Survive: Object Ghost was not found!"), 1);
  EXPECT_EQ(CountLog("Survive: Object Empty was not found!"), 0);
  EXPECT_EQ(CountLog("Command BossColor for object Arena is unknown!!!"), 1);
  EXPECT_EQ(s->GetBossColor(0), 0);
}

TEST_F(Survive, PauseBossAddsABossPeriod) {
  Load("SurviveMap=Arena\nMonsters=1\nMonsters=2\nMonstCount=4\nMonstCount=6\nPeriods=30 40\nPauses=5 5\n"
       "WithoutMenu=0 0\nBossVid=77\nPauseBoss=60\nBossBonuses=Arena\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetPeriodsCnt(), 3);
  EXPECT_EQ(s->GetPeriods(), (List{30, 40, 60}));
  EXPECT_EQ(s->GetPauses(), (List{5, 5, 0}));
  EXPECT_EQ(s->GetMonsterVids(), (Lists{{1}, {2}, {77}}));
  EXPECT_EQ(s->GetMonsterCounts(), (Lists{{4}, {6}, {-1}}));
  EXPECT_EQ(s->GetWithoutMenu(), (List{0, 0, 1}));
  EXPECT_EQ(s->GetBossPeriods(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(s->GetPauseBoss(), 60);
  EXPECT_TRUE(s->IsBossPeriod(2));
  EXPECT_FALSE(s->IsBossPeriod(1));
  EXPECT_FALSE(s->IsBossPeriod(-1));
  // In the boss period the bonus is the first boss bonus.
  EXPECT_EQ(s->GetBonus(2), Id("Arena"));
  EXPECT_EQ(s->GetBossBonusCnt(2), 1);
  EXPECT_EQ(s->GetBossBonus(2, 0), Id("Arena"));
  EXPECT_EQ(s->GetTotalLength(), 140);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Survive, FindPeriodWalksThePeriodsAndTheIntervalsAfterThem) {
  Load("SurviveMap=Arena\nPeriods=30 40\nPauses=5 5\n"
       "Interval=Second\nPeriods=10\nPauses=0\n"
       "SurviveMap=Other\nPeriods=20\nPauses=0\n");
  qSurvive* arena = Get("Arena");
  qSurvive* second = Get("Second");
  ASSERT_NE(arena, nullptr);
  ASSERT_NE(second, nullptr);
  struct Case {
    int time;
    qSurvive* interval;
    int period, since, passed;
  } cases[] = {{0, arena, 0, 0, 0},    {34, arena, 0, 34, 0}, {35, arena, 1, 0, 0},  {79, arena, 1, 44, 0},
               {80, second, 0, 0, 1},  {81, second, 0, 1, 1}, {90, nullptr, -1, 0, 0}, {-5, nullptr, -1, 0, 0}};
  for (const Case& c : cases) {
    qSurviveIface* interval = reinterpret_cast<qSurviveIface*>(1);
    int period = 7, passed = 7;
    EXPECT_EQ(arena->FindPeriod(c.time, &interval, &period, &passed), c.since) << c.time;
    EXPECT_EQ(interval, c.interval ? static_cast<qSurviveIface*>(c.interval) : nullptr) << c.time;
    EXPECT_EQ(period, c.period) << c.time;
    EXPECT_EQ(passed, c.passed) << c.time;
  }
  // The last interval has nothing after it.
  qSurviveIface* interval = nullptr;
  int period = 0;
  EXPECT_EQ(second->FindPeriod(11, &interval, &period, nullptr), 0);
  EXPECT_EQ(period, -1);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Survive, IntervalsChainByTheirIds) {
  Load("SurviveMap=A\nPeriods=10 10\nPauses=0 0\nInterval=A1\nPeriods=5\nPauses=0\nInterval=A2\nPeriods=5 5 5\nPauses=0 0 0\n"
       "SurviveMap=B\nPeriods=1\nPauses=0\nInterval=B1\nPeriods=2\nPauses=0\n");
  qSurvive *a = Get("A"), *a1 = Get("A1"), *a2 = Get("A2"), *b = Get("B"), *b1 = Get("B1");
  ASSERT_TRUE(a && a1 && a2 && b && b1);
  EXPECT_EQ(a->GetNextInterval(), a1);
  EXPECT_EQ(a1->GetNextInterval(), a2);
  EXPECT_EQ(a2->GetNextInterval(), nullptr);  // the next object is a map
  EXPECT_EQ(b->GetNextInterval(), b1);
  EXPECT_EQ(a->GetPrevInterval(), nullptr);
  EXPECT_EQ(a2->GetPrevInterval(), static_cast<qSurviveIface*>(a1));
  // Stepping down passes over the map B to A's last interval.
  EXPECT_EQ(b1->GetPrevInterval(), static_cast<qSurviveIface*>(a2));
  // Counting stops at the first object that is no interval.
  EXPECT_EQ(a2->GetGlobalPeriod(2), 3);
  EXPECT_EQ(a1->GetGlobalPeriod(0), 0);
  EXPECT_EQ(b1->GetGlobalPeriod(1), 1);
}

TEST_F(Survive, BonusesAreDrawnByWeight) {
  Load("Objects=Small\nObjects=Big\nSurviveMap=Arena\nBonuses=Small Big\nBonusRandom=1 3\n"
       "SurviveMap=NoWeights\nBonuses=Small\nBonusRandom=0\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  lwtest::ExpectDrawsByGenerator(
      4, 48, [&] { return s->GetBonus(0); }, [&](int r) { return r == 0 ? Id("Small") : Id("Big"); });
  EXPECT_EQ(Get("NoWeights")->GetBonus(-1), 0);
}

TEST_F(Survive, PeriodsOutsideTheListsAreReportedAndReadNothing) {
  Load("SurviveMap=Arena\nMonsters=1 2\nMonstCount=3\nPeriods=30\nPauses=5\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  struct Case {
    int value;
    const char* report;
  } cases[] = {{s->GetPeriodLen(1), "_iPeriod < m_aiPeriodsLen.size()"},
               {s->GetPauseLen(7), "_iPeriod < m_aiPeriodsLen.size()"},
               {s->GetMonsterVidsCnt(4), "!m_aiMonstVids.size() || _iPeriod < m_aiMonstVids.size()"},
               {s->GetMonsterVid(0, 2), "_iMonstersNum < GetMonsterVidsCnt( _iPeriod )"},
               {s->GetBossBonus(0, 0), "_iNum < m_aiBossBonus.size()"},
               {s->GetBossColor(3), "_iIndex >= 0 && _iIndex < 3"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, 0) << c.report;
    EXPECT_GE(CountReports(c.report), 1) << c.report;
  }
  // The counts have one kind fewer than the sprite types: that kind counts 0.
  ClearReports();
  EXPECT_EQ(s->GetMonstersCount(0, 1), 0);
  EXPECT_EQ(s->GetMonsterVid(0, 1), 2);
  EXPECT_EQ(s->GetPeriodLen(-1), 0);
  EXPECT_EQ(s->GetMonsterVidsCnt(-1), 0);
  EXPECT_EQ(s->GetMonsterVid(-1, 0), 0);
  EXPECT_EQ(s->IsWithoutMenu(3), 0);
}

TEST_F(Survive, TheNextWeaponIsTheSmallestBetterOneOfTheChain) {
  Load("Weapon=Pistol\nClass=1\nWeapon=Magnum\nClass=1\nWeapon=Rifle\nClass=2\n"
       "SurviveMap=Arena\nPeriods=10\nPauses=0\nAddWeapon=Magnum\n"
       "Interval=First\nPeriods=10 10\nPauses=0 0\nAddWeapon=Rifle Pistol\nAddWeapon=Empty\n"
       "Interval=Second\nPeriods=10\nPauses=0\nAddWeapon=Rifle Magnum\n");
  qSurvive* second = Get("Second");
  ASSERT_NE(second, nullptr);
  SlotHero hero;
  struct Case {
    const char* held;  // in slot 0 (inventory 2)
    int slot;
    const char* want;
  } cases[] = {{nullptr, 0, "Pistol"}, {"Pistol", 0, "Magnum"}, {"Magnum", 0, nullptr},
               {nullptr, 1, "Rifle"},  {"Rifle", 1, nullptr}};
  for (const Case& c : cases) {
    hero.held[2 + c.slot] = c.held ? fw->FindObject(c.held, false) : nullptr;
    const int want = c.want ? Id(c.want) : 0;
    EXPECT_EQ(second->GetNextWeapon(0, c.slot, &hero, fw), want) << (c.held ? c.held : "-") << " " << c.slot;
    hero.held[2 + c.slot] = nullptr;
  }
  EXPECT_EQ(hero.asked, (List{2, 2, 2, 3, 3}));
  // The map's own weapons are not searched: Magnum is the best there, but
  // only the intervals offer weapons below it.
  EXPECT_EQ(Get("Arena")->FindWeapon(0, 0, &hero, fw), Id("Magnum"));
  EXPECT_EQ(Get("First")->FindWeapon(1, 0, &hero, fw), 0);
  EXPECT_EQ(Get("First")->FindWeapon(2, 0, &hero, fw), 0);
  // "Empty" in a weapon list is id 0, which names no object.
  for (const auto& r : Reports()) EXPECT_EQ(r.expr, "wpn");
  ClearReports();
  EXPECT_EQ(second->GetNextWeapon(0, 5, &hero, fw), 0);
  EXPECT_EQ(CountReports("_iNum >= 0 && _iNum < 5"), 1);
  EXPECT_EQ(second->GetNextWeapon(0, 0, nullptr, fw), 0);
  EXPECT_EQ(CountReports("_pHero"), 1);
}

TEST_F(Survive, SpreadingTenMonstersOverAHundredSeconds) {
  Load("SurviveMap=Arena\nMonsters=5 6\nMonstCount=-10 3\nPeriods=100\nPauses=0\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  SrandCrt(12345);
  std::vector<int> spawnSeconds;
  int total = 0;
  for (int sec = 1; sec <= 100; ++sec) {
    const int k = s->GetMonstersToSpawn(0, sec * 1000, 0);
    for (int i = 0; i < k; ++i) spawnSeconds.push_back(sec);
    total += k;
  }
  EXPECT_EQ(total, 10);
  // About one every ten seconds; the schedule never runs ahead of or behind
  // the even spread by a monster.
  ASSERT_EQ(spawnSeconds.size(), 10u);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(spawnSeconds[static_cast<size_t>(i)], 10 * (i + 1), 1) << i;
  EXPECT_LE(spawnSeconds.back(), 99);  // the rest comes by the last second
  // A kind with a count of 0 or more is what the host lacks; no host has none.
  EXPECT_EQ(s->GetMonstersToSpawn(0, 5000, 1), 3);
  EXPECT_EQ(s->HostAdjustedCount(0, 5000, 1), 3);
  // Past the period nothing more.
  EXPECT_EQ(s->GetMonstersToSpawn(0, 100000, 0), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Survive, TheBossComesAtOnceAndALoneMonsterAfterAQuarter) {
  Load("SurviveMap=Arena\nMonsters=5\nMonstCount=-1\nPeriods=40\nPauses=0\nBossVid=9\nPauseBoss=30\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetMonstersToSpawn(1, 0, 0), 1);  // the boss period: the boss at once
  EXPECT_EQ(s->GetMonstersToSpawn(1, 1000, 0), 0);
  qSurvive::ResetSpawnState();
  int spawnedAt = -1;
  for (int sec = 0; sec < 40 && spawnedAt < 0; ++sec)
    if (s->GetMonstersToSpawn(0, sec * 1000, 0) == 1) spawnedAt = sec;
  EXPECT_EQ(spawnedAt, 11);  // the first second past a quarter of 40
}

TEST_F(Survive, APeriodOfNoLengthSpreadsNothing) {
  Load("SurviveMap=Arena\nMonsters=5\nMonstCount=-4\nPeriods=0\nPauses=0\n");
  qSurvive* s = Get("Arena");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SpreadMonsters(0, 0, 0), 0);
  EXPECT_EQ(CountReports("PeriodLength > 0"), 1);
  EXPECT_EQ(s->GetMonstersToSpawn(0, 0, 0), 0);  // the time is already past the period
}

TEST_F(Survive, AnotherTypeIsReportedAtConstruction) {
  qSurvive* s = new qSurvive(TYPE_WEAPON, nullptr);
  EXPECT_EQ(CountReports("_eType == TYPE_SURVIVEMAP || _eType == TYPE_SURVIVEINTERVAL"), 1);
  s->Destroy();
}

}  // namespace
