// Implants: the shared generator, keys, the kind from Class, rolling from a
// seed (reproducible, and read back alike after a save), the full name, the
// cost, the description entries, and the guards for a generator state of 0
// and for a MinMax range without values.
#include <set>
#include <string>

#include "lorewright/items/implant.h"
#include "tests/lorewright/support/item_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;

class Implant : public lwtest::ItemTest {
 protected:
  // A clone of the template rolled from the given global seed, as the hero
  // loader makes one (the global seed is set around the clone and cleared).
  qRPGImplant* CloneWithSeed(const char* name, int32_t seed) {
    g_iSrandVal = seed;
    auto* p = dynamic_cast<qRPGImplant*>(Clone(name));
    g_iSrandVal = 0;
    return p;
  }
  static std::vector<int> Skills(qRPGImplant* p) {
    std::vector<int> v;
    for (int i = 0; i < qRPGImplant::RPGHERO_FOR_IMPLANTS_PARAMS_COUNT; ++i) v.push_back(p->GetParam(i));
    return v;
  }
};

TEST_F(Implant, TheGeneratorIsTheMinimalStandardWithMultiplier48271) {
  g_iSrandVal = 1;
  for (int32_t expected : {48271, 182605794, 1291394886, 1914720637, 2078669041}) EXPECT_EQ(ImplantRandStep(), expected);
  EXPECT_EQ(g_iSrandVal, 2078669041);
  g_iSrandVal = 12345;
  for (int32_t expected : {595905495, 1558181227, 1498755989}) EXPECT_EQ(ImplantRandStep(), expected);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Implant, AStateThatWouldStayZeroIsReportedAndStartsAgainFromOne) {
  // 0, and the multiples of 2^31 - 1, would give 0 for ever.
  for (int32_t state : {0, 2147483647, -2147483647}) {
    ClearReports();
    g_iSrandVal = state;
    EXPECT_EQ(ImplantRandStep(), 48271) << state;
    EXPECT_EQ(CountReports("g_iSrandVal"), 1) << state;
    EXPECT_EQ(Reports()[0].level, LT_ERR);
  }
  // Any other state, negative ones too, gives a value in 1 .. 2^31 - 2.
  for (int32_t state : {-1, -2147483647 - 1, 2147483646, 44488, -44488}) {
    g_iSrandVal = state;
    for (int i = 0; i < 3; ++i) {
      int32_t v = ImplantRandStep();
      EXPECT_GT(v, 0) << state;
      EXPECT_LT(v, 2147483647) << state;
    }
  }
}

TEST_F(Implant, ImplantKeysComeBeforeTheHeroKeys) {
  qRPGImplant p(nullptr);
  struct Case {
    const char* key;
    std::vector<int> indices;
  } cases[] = {
      {"Class", {42}},   {"C", {42}},      {"Ca", {41}},     {"Level", {43}},  {"L", {43}},
      {"Li", {40}},      {"NumSkill", {44}}, {"N", {44}},    {"MinMax", {45, 46}}, {"M", {45, 46}},
      {"Min", {45, 46}}, {"Minu", {9}},    {"Money", {18}},  {"Heal", {2}},    {"Srand", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lwtest::KeyIndices(&p, c.key), c.indices) << c.key;
}

TEST_F(Implant, ClassGivesTheItemKindOnce) {
  struct Case {
    std::vector<int> classes;
    int kind;
  } cases[] = {{{1}, 6}, {{2}, 7}, {{3}, 8}, {{0}, ITEM_KIND_NONE}, {{4}, ITEM_KIND_NONE}, {{4, 2, 1}, 7}};
  for (const Case& c : cases) {
    qRPGImplant p(nullptr);
    for (int cls : c.classes) p.SetParam(qRPGImplant::PARAM_CLASS, cls);
    EXPECT_EQ(p.GetItemKind(), c.kind);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Implant, ASnippetOfWeaponCfgLoads) {
  ASSERT_TRUE(Load("implant.cfg"));
  lwtest::ExpectGolden("items/implant.golden", Result());
  auto* booster = FindAs<qRPGImplant>("Booster");
  ASSERT_NE(booster, nullptr);
  EXPECT_EQ(booster->GetParam(qRPGImplant::PARAM_LEVEL), 4);
  EXPECT_EQ(booster->GetParam(qRPGImplant::PARAM_NUMSKILL), 2);
  EXPECT_EQ(booster->GetItemKind(), 6);
  EXPECT_EQ(FindAs<qRPGImplant>("Plain")->GetParam(40), 1);
  EXPECT_EQ(CountLog("Implant Broken: MinMax 9 4 holds no values; 4 9 is used"), 1);
  EXPECT_EQ(FindAs<qRPGImplant>("Broken")->GetSrand(false), 99u);
}

TEST_F(Implant, ACloneRollsFromItsSeedWithTheSameResultEveryTime) {
  ASSERT_TRUE(Load("implant.cfg"));
  ClearReports();
  qRPGImplant* a = CloneWithSeed("Booster", 1000);
  qRPGImplant* b = CloneWithSeed("Booster", 1000);
  ASSERT_TRUE(a && b);
  // Two of Health, Strength and Speed from 3..6; the fixed skill kept; the
  // skill given as -1 rolled.
  EXPECT_EQ(Skills(a), (std::vector<int>{0, 2, 0, 4, 0, 4, 5, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Skills(b), Skills(a));
  EXPECT_EQ(a->GetParam(qRPGImplant::PARAM_NUMSKILL), 0);
  EXPECT_EQ(a->GetSrand(false), 1000u);
  // 1000 + 2 * 40 + 4 * 50 + 4 * 30 (Accuracy costs nothing).
  EXPECT_EQ(a->GetCost(), 1400);
  EXPECT_STREQ(a->GetStrParam(0), "Implant I2S4S4A5");
  EXPECT_EQ(a->GetItemKind(), 6);
  EXPECT_EQ(a->GetBaseId(), Find("Booster")->GetId());
  // The template itself never rolls.
  EXPECT_EQ(Find("Booster")->GetParam(qRPGImplant::PARAM_NUMSKILL), 2);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Implant, EverySeedRollsExactlyTheAskedNumberOfMarkedSkillsInRange) {
  ASSERT_TRUE(Load("implant.cfg"));
  std::set<std::vector<int>> seen;
  for (int32_t seed = 1; seed <= 60; ++seed) {
    qRPGImplant* p = CloneWithSeed("Booster", seed * 7919);
    std::vector<int> s = Skills(p);
    int rolled = 0;
    for (int i : {2, 3, 5}) {
      if (s[static_cast<size_t>(i)] == 0) continue;
      ++rolled;
      EXPECT_GE(s[static_cast<size_t>(i)], 3);
      EXPECT_LE(s[static_cast<size_t>(i)], 6);
    }
    EXPECT_EQ(rolled, 2) << seed;
    for (int i : {0, 4, 7, 8, 9, 10, 11}) EXPECT_EQ(s[static_cast<size_t>(i)], 0) << seed;
    EXPECT_EQ(s[1], 2);
    EXPECT_GE(s[6], 3);
    EXPECT_LE(s[6], 6);
    seen.insert(s);
  }
  EXPECT_GT(seen.size(), 10u);
}

TEST_F(Implant, AnUnseededCloneTakesTheClockSeedPlusTheCounterAndKeepsIt) {
  ASSERT_TRUE(Load("implant.cfg"));
  gwtest::ManualClock clock(0x40000500u);  // seed 0x500 after the 30-bit mask
  const int32_t before = GetUnseededImplantRolls();
  auto* a = dynamic_cast<qRPGImplant*>(Clone("Booster"));
  auto* b = dynamic_cast<qRPGImplant*>(Clone("Booster"));
  EXPECT_EQ(GetUnseededImplantRolls(), before + 2);
  EXPECT_EQ(g_iSrandVal, 0);  // the clones set it and cleared it
  EXPECT_EQ(a->GetSrand(false), 0x500u + static_cast<uint32_t>(before) + 1);
  EXPECT_EQ(b->GetSrand(false), 0x500u + static_cast<uint32_t>(before) + 2);
  // Read back with the seed it keeps (as a saved hero is), a clone rolls the
  // same skills and gets the same name and cost.
  for (qRPGImplant* p : {a, b}) {
    qRPGImplant* again = CloneWithSeed("Booster", static_cast<int32_t>(p->GetSrand(false)));
    EXPECT_EQ(Skills(again), Skills(p));
    EXPECT_STREQ(again->GetStrParam(0), p->GetStrParam(0));
    EXPECT_EQ(again->GetCost(), p->GetCost());
    EXPECT_EQ(again->GetSrand(false), p->GetSrand(false));
  }
  EXPECT_EQ(GetUnseededImplantRolls(), before + 2);
}

TEST_F(Implant, AGlobalSeedNotSetByTheImplantGoesOnToTheNext) {
  ASSERT_TRUE(Load("implant.cfg"));
  g_iSrandVal = 1000;
  auto* a = dynamic_cast<qRPGImplant*>(Clone("Booster"));
  const int32_t after = g_iSrandVal;
  EXPECT_NE(after, 1000);
  auto* b = dynamic_cast<qRPGImplant*>(Clone("Booster"));
  EXPECT_EQ(a->GetSrand(false), 1000u);
  EXPECT_EQ(b->GetSrand(false), static_cast<uint32_t>(after));
}

TEST_F(Implant, NoMoreSkillsAreRolledThanThereAreCandidates) {
  ASSERT_TRUE(Load("implant.cfg"));
  LoadText(
      "Implant=RandItems_2\nPistols=1\nImplant=Lonely\nClass=2\nNumSkill=3\nMinMax=1 1\n"
      "Implant=Zero\nClass=2\nNumSkill=0\nAccuracy=-1\nMinMax=1 1\nCost=5\n"
      "Implant=ZeroClass\nClass=0\nNumSkill=2\nAccuracy=-1\n");
  ClearReports();
  qRPGImplant* lonely = CloneWithSeed("Lonely", 5);
  EXPECT_EQ(Skills(lonely), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(lonely->GetItemKind(), 7);
  // Nothing is rolled, and the cost stays, when NumSkill or Class is 0; the
  // -1 stays too (and is reported when the name is built).
  for (const char* name : {"Zero", "ZeroClass"}) {
    ClearReports();
    qRPGImplant* p = CloneWithSeed(name, 5);
    EXPECT_EQ(p->GetParam(6), -1) << name;
    EXPECT_EQ(p->GetCost(), Find(name)->GetCost()) << name;
    EXPECT_EQ(CountReports("val >= 0"), 1) << name;
    EXPECT_STREQ(p->GetStrParam(0), "Implant ") << name;
  }
}

TEST_F(Implant, ARangeWithoutValuesIsUsedInOrder) {
  ASSERT_TRUE(Load("implant.cfg"));
  // MinMax 5 4 would divide by zero; 9 4 would take a negative modulus.
  LoadText("Implant=Empty\nClass=1\nNumSkill=3\nMinMax=5 4\nImplant=Single\nClass=1\nNumSkill=3\nMinMax=7 7\n");
  EXPECT_EQ(CountLog("Implant Empty: MinMax 5 4 holds no values; 4 5 is used"), 1);
  EXPECT_EQ(CountLog("Implant Single: MinMax 7 7 holds no values; 7 7 is used"), 0);
  for (int32_t seed : {1, 2, 3, 99}) {
    for (const char* name : {"Empty", "Broken"}) {
      qRPGImplant* p = CloneWithSeed(name, seed);
      for (int i : {2, 3, 5}) {
        int v = p->GetParam(i);
        if (v == 0) continue;
        EXPECT_GE(v, 4) << name;
        EXPECT_LE(v, name[0] == 'E' ? 5 : 9) << name;
      }
    }
    qRPGImplant* single = CloneWithSeed("Single", seed);
    EXPECT_EQ(Skills(single), (std::vector<int>{0, 0, 7, 7, 0, 7, 0, 0, 0, 0, 0, 0}));
  }
  // The stored values of the template stay as the file gave them.
  EXPECT_EQ(Find("Empty")->GetParam(qRPGImplant::PARAM_MIN), 5);
  EXPECT_EQ(Find("Empty")->GetParam(qRPGImplant::PARAM_MAX), 4);
}

TEST_F(Implant, ATemplateSeedThatWouldStallTheGeneratorStillRolls) {
  ASSERT_TRUE(Load("implant.cfg"));
  // A saved hero may carry any seed: "(2147483647)" would leave the generator
  // at 0 for ever and the roll would never end.
  qRPGImplant* p = CloneWithSeed("Booster", 2147483647);
  ASSERT_NE(p, nullptr);
  int rolled = 0;
  for (int i : {2, 3, 5}) rolled += p->GetParam(i) != 0;
  EXPECT_EQ(rolled, 2);
  EXPECT_GE(CountReports("g_iSrandVal"), 1);
}

TEST_F(Implant, WithoutTheCostTableTheCostStays) {
  LoadText(
      "[ListOfHeroSkills]\nImplant\nIntelligence\nHealth\n"
      "Implant=RandItems_1\nHealth=1\nImplant=Chip\nClass=1\nNumSkill=1\nMinMax=2 2\nCost=70\n");
  ClearReports();
  qRPGImplant* p = CloneWithSeed("Chip", 3);
  EXPECT_EQ(p->GetParam(2), 2);
  EXPECT_EQ(p->GetCost(), 70);
  EXPECT_EQ(CountReports("templt"), 1);
  EXPECT_EQ(CountLog("Object ImplantSkillsCost was not found!!!"), 1);
  EXPECT_STREQ(p->GetStrParam(0), "Implant H2");
}

TEST_F(Implant, TheFullNameNeedsTheSkillList) {
  LoadText("Implant=Chip\nHealth=3\n");
  ClearReports();
  qRPGImplant* p = CloneWithSeed("Chip", 3);
  EXPECT_EQ(p->GetStrParam(0), nullptr);
  EXPECT_EQ(CountReports("FullName"), 1);
  // A list whose entries run out gives the last entry for the higher skills;
  // an empty entry gives no letter but keeps the value.
  fw->ParseListCommand("ListOfHeroSkills");
  for (const char* line : {"Implant", "", "Health"}) fw->AddListLine(line);
  LoadText("Implant=Chip2\nIntelligence=1\nStrength=4\n");
  ClearReports();
  qRPGImplant* q = CloneWithSeed("Chip2", 3);
  EXPECT_STREQ(q->GetStrParam(0), "Implant 1H4");
  EXPECT_EQ(CountReports("!SkillName.IsEmpty()"), 1);
}

TEST_F(Implant, DescriptionEntriesNameEachSkillThatIsNotZero) {
  ASSERT_TRUE(Load("implant.cfg"));
  qRPGImplant* p = CloneWithSeed("Booster", 1000);
  ClearReports();
  EXPECT_EQ(p->GetInfoParamsCount(), 4);
  struct Case {
    const char* key;
    int entry;
    const char* out;
  } cases[] = {
      {"ParamVal", 0, "+2"},   {"ParamName", 0, "Intelligence"}, {"ParamVal", 1, "+4"}, {"ParamName", 1, "Strength"},
      {"ParamName", 3, "Accuracy"}, {"ParamV", 2, "+4"}, {"Param", 2, "+4"}, {"Other", 0, ""},
      {"ParamValue", 0, ""},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    p->FormatInfoParam(c.key, static_cast<int>(std::string(c.key).size()), out, c.entry);
    EXPECT_EQ(out, std::string("x") + c.out) << c.key << " " << c.entry;
  }
  EXPECT_TRUE(Reports().empty());
  std::string out;
  p->FormatInfoParam("ParamVal", 8, out, 4);
  EXPECT_EQ(out, "");
  EXPECT_EQ(CountReports("i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT"), 1);

  // The framework's description builder expands a template line once per entry.
  fw->SetDescription("Booster", "Neural booster\r\n<Template><ParamName> <ParamVal>\r\nCost: <Cost>");
  EXPECT_STREQ(fw->GetItemDescription(p, true),
               "Neural booster\r\nIntelligence +2\r\nStrength +4\r\nSpeed +4\r\nAccuracy +5\r\nCost: 1400$");
}

}  // namespace
