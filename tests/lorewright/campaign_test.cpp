// Campaign maps: "CampaignMap" sections of campaign.cfg made here, read into a
// framework, and the weighted bonus draw against the runtime generator.
#include <string>

#include "lorewright/campaign/campaign.h"
#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/utils/random.h"
#include "tests/lorewright/support/draws.h"
#include "tests/lorewright/support/lw_test.h"

namespace {

using namespace lw;

class Campaign : public lwtest::LwTest {
 protected:
  void SetUp() override {
    LwTest::SetUp();
    parser.SetMainFramework(fw);
    parser.SetTargetFramework(fw);
  }
  void TearDown() override {
    fw->Destroy();
    LwTest::TearDown();
  }
  // Reads the text with three plain objects A, B and C in front of it.
  qCampaign* Load(const std::string& text) {
    parser.LoadText("campaign.cfg", "Objects=A\nObjects=B\nObjects=C\n" + text);
    qRPGBaseObject* p = fw->FindObject("Map", false);
    return p ? dynamic_cast<qCampaign*>(p) : nullptr;
  }
  int Id(const char* name) { return fw->FindObject(name, false)->GetId(); }

  qRPGFrameWork* fw = new qRPGFrameWork();
  qIniParser parser;
};

TEST_F(Campaign, BonusesAndWeightsFillOneEntryPerSpriteTypeRun) {
  qCampaign* map = Load(
      "CampaignMap=Map\n"
      "Bonuses_17=A Empty\n"
      "Bonuses_17=B\n"     // the same number in a row: the same entry
      "Random=1 0 3\n"
      "Bonuses_18=C Missing\n"
      "Random=5 5\n"
      "Bonuses_17=C\n"     // after another number: a second entry for 17
      "Random=9\n");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(cast_to<qCampaignIface>(static_cast<qInventoryItemIface*>(map)), static_cast<qCampaignIface*>(map));
  ASSERT_EQ(map->GetEntryCount(), 3);
  struct Want {
    int vid;
    std::vector<int> bonuses, weights;
  } want[] = {{17, {Id("A"), 0, Id("B")}, {1, 0, 3}}, {18, {Id("C"), 0}, {5, 5}}, {17, {Id("C")}, {9}}};
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(map->GetEntryVid(e), want[e].vid);
    const auto& b = map->GetBonuses(e);
    const auto& w = map->GetWeights(e);
    EXPECT_EQ(std::vector<int>(b.m_aiValues, b.m_aiValues + b.m_iCount), want[e].bonuses) << e;
    EXPECT_EQ(std::vector<int>(w.m_aiValues, w.m_aiValues + w.m_iCount), want[e].weights) << e;
  }
  EXPECT_EQ(map->GetCreatorFW(), fw);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Console()->GetLinesCount(), 0);
}

TEST_F(Campaign, DrawsFollowTheWeightsAndTheFirstEntryOfASpriteType) {
  qCampaign* map = Load(
      "CampaignMap=Map\n"
      "Bonuses_17=A Empty B\nRandom=1 0 3\n"
      "Bonuses_18=C\nRandom=0\n"
      "Bonuses_17=C\nRandom=4\n");
  ASSERT_NE(map, nullptr);
  // Each draw is RandomCrt(3): 0 gives A, 1 to 3 give B; the Empty bonus's
  // weight of 0 never takes the draw below zero.
  lwtest::ExpectDrawsByGenerator(
      4, 64, [&] { return map->GetRandomBonus(17); }, [&](int r) { return r == 0 ? Id("A") : Id("B"); });
  // Weights of only zeros, and a sprite type without an entry, draw nothing.
  SrandCrt(7);
  EXPECT_EQ(map->GetRandomBonus(18), 0);
  EXPECT_EQ(map->GetRandomBonus(99), 0);
  const int next = RandCrt();
  SrandCrt(7);
  EXPECT_EQ(RandCrt(), next);
  EXPECT_EQ(Console()->GetLinesCount(), 0);
}

TEST_F(Campaign, DifferentCountsOfBonusesAndWeightsAreReportedOnEachDraw) {
  qCampaign* map = Load("CampaignMap=Map\nBonuses_5=A B C\nRandom=1 2\n");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetRandomBonus(5), 0);
  EXPECT_EQ(map->GetRandomBonus(5), 0);
  EXPECT_EQ(CountLog("Error in campaign.cfg for vid 5 - different number of parameters!"), 2);
}

TEST_F(Campaign, WhatDoesNotFitTheTablesIsDroppedWithAReport) {
  std::string text = "CampaignMap=Map\nRandom=7\n";  // no entry to add to yet
  for (int vid = 1; vid <= MAX_CAMPAIGN_VIDS; ++vid) text += "Bonuses_" + std::to_string(vid) + "=A\nRandom=1\n";
  std::string many = "Bonuses_40=";
  std::string weights = "Random=";
  for (int i = 0; i < MAX_CAMPAIGN_BONUSES; ++i) {
    many += " B";
    weights += " 2";
  }
  text += many + "\n" + weights + "\n";
  // A 41st entry goes whole, with its weights and the lines that continue it.
  text += "Bonuses_41=C\nRandom=3\nBonuses_41=C\nRandom=3\nBonuses_40=C\nRandom=3\n";
  qCampaign* map = Load(text);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->GetEntryCount(), MAX_CAMPAIGN_VIDS);
  EXPECT_EQ(map->GetEntryVid(0), 1);
  EXPECT_EQ(map->GetWeights(0).m_iCount, 1);
  EXPECT_EQ(map->GetEntryVid(MAX_CAMPAIGN_VIDS - 1), 40);
  // Entry 40 kept its first bonus and weight and filled up to 99 of each.
  const qCampaign::qValueList& bonuses = map->GetBonuses(MAX_CAMPAIGN_VIDS - 1);
  const qCampaign::qValueList& w = map->GetWeights(MAX_CAMPAIGN_VIDS - 1);
  ASSERT_EQ(bonuses.m_iCount, MAX_CAMPAIGN_BONUSES);
  ASSERT_EQ(w.m_iCount, MAX_CAMPAIGN_BONUSES);
  EXPECT_EQ(bonuses.m_aiValues[0], Id("A"));
  EXPECT_EQ(w.m_aiValues[0], 1);
  EXPECT_EQ(bonuses.m_aiValues[98], Id("B"));
  EXPECT_EQ(w.m_aiValues[98], 2);
  for (int e = 0; e < MAX_CAMPAIGN_VIDS; ++e)
    for (int k = 0; k < map->GetBonuses(e).m_iCount; ++k) EXPECT_NE(map->GetBonuses(e).m_aiValues[k], Id("C"));
  EXPECT_EQ(CountLog("Error in campaign.cfg - Random before any Bonuses_ line, dropped!"), 1);
  EXPECT_EQ(CountLog("Error in campaign.cfg for vid 40 - more than 99 bonuses, value 2 dropped!"), 1);
  EXPECT_EQ(CountLog("Error in campaign.cfg for vid 40 - more than 99 weights, value 2 dropped!"), 1);
  EXPECT_EQ(CountLog("Error in campaign.cfg for vid 41 - more than 40 sprite types, dropped!"), 1);
  EXPECT_EQ(CountLog("Error in campaign.cfg for vid 40 - more than 40 sprite types, dropped!"), 1);
}

TEST_F(Campaign, AnotherTypeIsReportedAtConstruction) {
  qCampaign* map = new qCampaign(TYPE_OBJECT, nullptr);
  EXPECT_EQ(CountReports("_eType == TYPE_CAMPAIGN"), 1);
  EXPECT_EQ(Reports()[0].level, LT_CRIT);
  map->Destroy();
}

}  // namespace
