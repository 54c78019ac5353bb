// The game-time side of quests, run by a fake game host: state changes and
// their effects, the level check, the triggers, the quest bonus, the level
// start and saved quest states.
#include <string>
#include <vector>

#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/quest_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;
using Calls = std::vector<std::string>;

// Each test works on three parts: a small game framework whose items are named in the quest lines,
// a quest server, and a fake host that records what the quests ask of it in host.calls. The
// framework lives for the whole test, while the server is replaced with each Load.
class QuestGame : public lwtest::LwTest {
 protected:
  qRPGFrameWork* game = lwtest::MakeGameFrameWork();  // Medkit 1, RedKey 2, Crowbar 3
  qQuestServer* server = nullptr;
  lwtest::FakeQuestHost host;

  void SetUp() override {
    LwTest::SetUp();
    host.hero.fw = game;
    Reset();
  }
  // The server goes before the game, because its quests were loaded against that game's items.
  void TearDown() override {
    server->Destroy();
    game->Destroy();
    LwTest::TearDown();
  }
  // The null test covers the call from SetUp, when there is no server yet. The recorded calls are
  // emptied, but the other host fields, such as hero.held, hasProfile and campaignLevel, keep
  // their values, so a test that loads several cases has to set them again for each one.
  void Reset() {
    if (server) server->Destroy();
    server = new qQuestServer();
    server->SetPlayer(&host);
    host.calls.clear();
  }
  // Replaces the server, so a pointer got from Q before this call must not be used afterwards.
  // TakeChanged clears the changed mark that loading may have left; the next TakeChanged then
  // tells about the test's own steps.
  void Load(const std::string& levels) {
    Reset();
    lwtest::LoadQuestText(server, game, "FileVer=2\n" + levels);
    server->TakeChanged();
  }
  // Gives null when the name is unknown or the object is no qRPGQuest. The tests use the result
  // unchecked, so a misspelt name crashes the test instead of failing an expectation. Levels can
  // be fetched this way too, by their map name.
  qRPGQuest* Q(const char* name) { return dynamic_cast<qRPGQuest*>(server->FindObject(name, false)); }
};

TEST_F(QuestGame, BeginAndCompleteAtOnceRunBothInOrder) {
  // StartingQuests=2 names a subquest of the same quest, while SetInfoQuest=1002 packs quest
  // number times 1000 plus subquest number, which is 1_1_2. That quest then gets 1000, the packed
  // number of 1_1_0, as its info quest.
  Load(
      "Quest=1_1_0\nAddItemMAIN=Medkit RedKey\nRemItem=Crowbar\nAddExperienceMAIN=50\nAddMoneyMAIN=100\n"
      "DialogNumMAIN=5001\nSndBegun=12\nSndComplete=7\nStartingQuests=2\nSetInfoQuest=1002\n"
      "Quest=1_1_1\nTimeLine=1\n"
      "Quest=1_1_2\nTimeLine=2\n");
  // A refused item takes the other path: the hero gets a copy in hand, and the rest of the bonus
  // still follows.
  host.hero.refused = {"RedKey"};
  EXPECT_TRUE(Q("1_1_0")->SetState(QS_BEGUN | QS_COMPLETED, true));
  // The whole list is compared, so the order counts as well: items given, item removed (Crowbar is
  // number 3), experience, money, dialog, then the begin sound before the complete sound.
  EXPECT_EQ(host.calls, (Calls{"hero add Medkit taken", "given Medkit x1", "hero add RedKey refused",
                               "hero hand RedKey copy", "request 4 0", "hero remove 3", "hero experience 50",
                               "hero money 100", "dialog 5001", "sound 12", "sound 7"}));
  EXPECT_EQ(Q("1_1_0")->GetState(), 3);
  EXPECT_EQ(Q("1_1_2")->GetState(), QS_BEGUN);  // a starting quest
  EXPECT_EQ(Q("1_1_1")->GetState(), 0);
  EXPECT_EQ(Q("1_1_2")->GetSkillValue(QP_EXT_INFO_QUEST), 1000);
  EXPECT_EQ(Q("1_1_0")->GetCurTime(), 2);  // the main quest follows its subquests
  EXPECT_EQ(CountLog("QS set from OnQuestBegin 1 - 2 - 1"), 1);
  EXPECT_EQ(CountLog("QS queststate was set 1 0 3"), 1);
  EXPECT_TRUE(server->TakeChanged());
  EXPECT_FALSE(server->TakeChanged());
  // The copy in the hero's hand is a new object of the game.
  ASSERT_EQ(host.hero.takenItems.size(), 1u);
  EXPECT_FALSE(host.hero.takenItems[0]->IsBaseObject());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(QuestGame, AClosedQuestChangesOnlyBackToZeroAndSaysSo) {
  // State 33 is 32 + 1, closed and begun.
  Load("Quest=1_1_0\nState=33\n");
  qRPGQuest* q = Q("1_1_0");
  // Adding QS_COMPLETED asks for 33 | 2 = 35. The log names this wanted state, while the quest
  // stays at 33 and the server is not marked as changed.
  EXPECT_FALSE(q->AddState(QS_COMPLETED, false));
  EXPECT_EQ(q->GetState(), QS_CLOSED | QS_BEGUN);
  EXPECT_FALSE(server->TakeChanged());
  EXPECT_EQ(CountLog("QS queststate was not set 1 0 35"), 1);
  // Setting the state the quest already has returns false as well: the result tells whether
  // anything changed.
  EXPECT_FALSE(q->SetState(q->GetState(), false));
  EXPECT_TRUE(q->SetState(0, false));
  EXPECT_EQ(q->GetState(), 0);
  EXPECT_TRUE(server->TakeChanged());
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(QuestGame, TheLevelCheckFollowsTheProfilesCampaignLevel) {
  struct Case {
    int timeLine;
    bool profile;
    int level;
    bool changes;
  } cases[] = {
      {2, true, 1, true}, {2, true, 2, false}, {3, true, 2, true}, {5, true, 2, true},
      {6, true, 3, true}, {6, true, 2, false}, {0, true, 1, true}, {9, false, 0, true},
  };
  for (const Case& c : cases) {
    Load("Map=Level001\nTimeLine=0\nMap=Level002\nTimeLine=3\nMap=Level003\nTimeLine=6\nQuest=1_1_0\nTimeLine=" +
         std::to_string(c.timeLine) + "\n");
    host.hasProfile = c.profile;
    host.campaignLevel = c.level;
    // The log outlives a Load; without this, messages from earlier cases would be counted again.
    ClearLog();
    // The second argument asks for the level check.
    EXPECT_EQ(Q("1_1_0")->SetState(QS_FAILED, true), c.changes) << c.timeLine << " " << c.level;
    EXPECT_EQ(Q("1_1_0")->GetState(), c.changes ? QS_FAILED : 0);
    EXPECT_EQ(CountLog("QS queststate 1 0 was not set due to level"), c.changes ? 0 : 1);
    // Without the check the level plays no part.
    EXPECT_TRUE(Q("1_1_0")->SetState(QS_COMPLETED, false));
  }
}

TEST_F(QuestGame, FlagmanTriggersFireWithinTheirRadius) {
  // A coordinate line holds the state, x, y, a third coordinate and the radius. The row with 9
  // still fires at exactly 50 away, so the third coordinate plays no part and the radius itself
  // counts as inside. Rows with State= show that a state already held, or a closed quest, stops
  // the trigger. The row with the extreme int values guards the distance sum: an overflow there
  // could wrap round to a small distance and fire.
  struct Case {
    const char* sub;  // the subquest's own lines
    const char* main;  // extra lines of the main quest
    int x, y;
    int state;
    int fired;
  } cases[] = {
      {"SetFlagmanCoord=QS_COMPLETED 100 100 0 50\n", "", 140, 120, QS_COMPLETED, 1},  // 40 + 20/2 = 50
      {"SetFlagmanCoord=QS_COMPLETED 100 100 0 50\n", "", 140, 125, 0, 0},             // 40 + 25/2 = 52
      {"SetFlagmanCoord=QS_COMPLETED 100 100 9 50\n", "", 150, 100, QS_COMPLETED, 1},
      {"SetFlagmanCoord=QS_FAILED 100 100 0 50\nState=4\n", "", 100, 100, QS_FAILED, 0},
      {"SetFlagmanCoord=QS_NOTBEGUN 100 100 0 50\n", "", 100, 100, 0, 1},  // fires, adds nothing
      {"SetFlagmanCoord=QS_BEGUN 100 100 0 50\nState=32\n", "", 100, 100, QS_CLOSED, 0},
      {"SetFlagmanCoord=QS_BEGUN 100 100 0 50\n", "", -2147483647 - 1, 2147483647, 0, 0},
      // The main quest's line is closed: its LineQuests target lies before CurTime.
      {"SetFlagmanCoord=QS_BEGUN 100 100 0 50\n", "LineQuests=1 1002\nCurTime=5\n", 100, 100, 0, 0},
      {"SetFlagmanCoord=QS_BEGUN 100 100 0 50\n", "LineQuests=1 1002\nCurTime=4\n", 100, 100, QS_BEGUN, 1},
  };
  for (const Case& c : cases) {
    Load(std::string("Quest=1_1_0\n") + c.main + "Quest=1_1_1\nTimeLine=1\n" + c.sub + "Quest=1_1_2\nTimeLine=4\n");
    ClearLog();
    server->CheckFlagmanCoor(c.x, c.y);
    EXPECT_EQ(Q("1_1_1")->GetState(), c.state) << c.sub << c.main << c.x << "," << c.y;
    int fired = 0;
    // The last number of the log line depends on the case, so every possible row is tried and the
    // counts are added up.
    for (int r = 0; r < QUEST_STATE_ROWS; ++r)
      fired += CountLog("QS set from CheckFlagmanCoor 1 - 1 - " + std::to_string(r));
    EXPECT_EQ(fired, c.fired) << c.sub << c.main;
  }
}

TEST_F(QuestGame, ItemAndMonsterTriggersAndNumberingGaps) {
  // The last field of a condition takes three forms here: an item name, an item number such as
  // 512, or m3 for the named monster 3.
  Load(
      "Quest=1_1_0\n"
      "Quest=1_1_1\nChangeStateItem=QS_COMPLETED CSI_TAKE RedKey\n"
      "Quest=1_1_2\nChangeStateItem=QS_BEGUN CSI_BIRTH 512\n"
      "Quest=1_1_3\nChangeStateItem=QS_FAILED CSI_DEATH m3\n"
      "Quest=1_2_0\n"
      "Quest=1_4_0\n"  // a gap: no quest 3
      "Quest=1_4_1\nChangeStateItem=QS_COMPLETED CSI_TAKE Medkit\n");
  server->CheckStateItemName(CSI_TAKE, "redkey");  // names are compared exactly
  server->CheckStateItemVid(CSI_BIRTH, 513);       // no condition names it
  server->CheckNamedMonster(4);
  // The states are joined with |, so the result is 0 just when none of the three quests has
  // changed.
  EXPECT_EQ(Q("1_1_1")->GetState() | Q("1_1_2")->GetState() | Q("1_1_3")->GetState(), 0);
  server->CheckStateItemName(CSI_TAKE, "RedKey");
  server->CheckStateItemVid(CSI_BIRTH, 512);
  server->CheckNamedMonster(3);
  EXPECT_EQ(Q("1_1_1")->GetState(), QS_COMPLETED);
  EXPECT_EQ(Q("1_1_2")->GetState(), QS_BEGUN);
  EXPECT_EQ(Q("1_1_3")->GetState(), QS_BEGUN);  // a named monster begins the quest
  EXPECT_EQ(CountLog("QS set from CheckNamedMonster 1 - 3 - 1"), 1);
  // Quests past a gap in the numbering are checked too.
  server->CheckStateItemName(CSI_TAKE, "Medkit");
  EXPECT_EQ(Q("1_4_1")->GetState(), QS_COMPLETED);
  EXPECT_TRUE(Reports().empty());
  // A number held only by subquests has no main quest to ask.
  Load("Quest=1_1_0\nQuest=1_3_1\n");
  // The coordinates do not matter, as no quest here has a condition. Number 2, which has no quests
  // at all, adds no report; number 3 does.
  server->CheckFlagmanCoor(0, 0);
  EXPECT_EQ(CountReports("Quest"), 1);
  EXPECT_EQ(CountLog("Invaild Quest 3 0 0!"), 1);
}

TEST_F(QuestGame, BeginningAQuestClosesTheWayToItAndBeginsWhatFollows) {
  Load(
      "Quest=1_1_0\n"
      "Quest=1_1_1\nTimeLine=1\nNextQuests=1002\n"
      "Quest=1_1_2\nTimeLine=2\nUnneeded=1\nNextQuests=1003\nWinOnBegin=1\n"
      "Quest=1_1_3\nTimeLine=3\n"
      "Quest=1_1_4\nTimeLine=1\n");
  EXPECT_TRUE(Q("1_1_2")->AddState(QS_BEGUN, false));
  EXPECT_EQ(Q("1_1_1")->GetState(), QS_CLOSED);
  EXPECT_EQ(Q("1_1_2")->GetState(), QS_BEGUN | QS_CLOSED);  // closed by its follower's beginning
  EXPECT_EQ(Q("1_1_3")->GetState(), QS_BEGUN);
  EXPECT_EQ(Q("1_1_4")->GetState(), 0);
  EXPECT_EQ(Q("1_1_0")->GetState(), QS_BEGUN);
  EXPECT_EQ(Q("1_1_0")->GetCurTime(), 3);
  EXPECT_EQ(host.calls, (Calls{"win"}));
}

TEST_F(QuestGame, QuestInfoComesFromTheExtInfoQuestOrTheCurrentText) {
  Load("Quest=1_1_0\nCurTime=1\nQuest=1_1_1\nTimeLine=1\nQuest=1_2_0\nExtInfoQuest=1001\n");
  server->SetDescription("1_1_1", "Sub text");
  // CurTime=1 makes 1_1_1 the current subquest of 1_1_0, so this text is what the main quest
  // shows, while 1_1_1 itself shows its description.
  Q("1_1_1")->SetMainInfo("Main info", false);
  EXPECT_STREQ(server->GetQuestInfo(Q("1_2_0")), "Sub text");
  EXPECT_STREQ(server->GetQuestInfo(Q("1_1_0")), "Main info");
  EXPECT_STREQ(server->GetQuestInfo(Q("1_1_1")), "Sub text");
  // 9009 means quest 9, subquest 9, which does not exist; the answer is null and one report.
  Q("1_2_0")->SetParam(QP_EXT_INFO_QUEST, 9009);
  EXPECT_EQ(server->GetQuestInfo(Q("1_2_0")), nullptr);
  EXPECT_EQ(CountReports("buff"), 1);
}

TEST_F(QuestGame, ALevelStartMovesQuestsOnAndCanBeTakenBack) {
  Load(
      "Quest=1_1_0\nState=1\n"
      "Quest=1_1_1\nState=1\nUnactualNext=1\n"
      "Quest=1_1_2\nState=1\nBeginNext=1\nNextQuests=1003\n"
      "Quest=1_1_3\n"
      "Quest=1_1_4\nChangeStateItem=QS_BEGUN CSI_HAVE RedKey\n"
      "Quest=1_1_5\nChangeStateItem=QS_BEGUN CSI_HAVE Medkit\n"
      "Quest=1_1_6\nState=33\nUnactualNext=1\n");
  // The index is the item's number in the game framework. Medkit, number 1, is not held, so 1_1_5
  // must not begin.
  host.hero.held[2] = 1;  // RedKey
  // The states are pushed before the quests move on; otherwise the pop below would bring back the
  // moved ones.
  server->OnBeginNewLevel();
  EXPECT_TRUE(server->IsStatePushed());
  EXPECT_TRUE(server->TakeChanged());
  EXPECT_EQ(Q("1_1_1")->GetState(), QS_BEGUN | QS_CLOSED);
  EXPECT_EQ(Q("1_1_3")->GetState(), QS_BEGUN);
  EXPECT_EQ(Q("1_1_4")->GetState(), QS_BEGUN);
  EXPECT_EQ(Q("1_1_5")->GetState(), 0);
  EXPECT_EQ(Q("1_1_6")->GetState(), QS_BEGUN | QS_CLOSED);
  EXPECT_EQ(CountLog("OnBeginNewLevel() - end"), 1);
  // Taking the level back restores the states it started from.
  server->PopCurState(nullptr);
  EXPECT_EQ(Q("1_1_1")->GetState(), QS_BEGUN);
  EXPECT_EQ(Q("1_1_3")->GetState(), 0);
  EXPECT_EQ(Q("1_1_4")->GetState(), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(QuestGame, SavedQuestStatesGoToAFileAndComeBack) {
  gwtest::TempDir dir;
  // The quests stand out of order here, but the file lists them by number. 1_1_0 has nothing to
  // save and is left out, and so is the level, although its state is 1.
  Load("Quest=1_2_0\nState=1\nCurTime=4\nQuest=1_1_0\nQuest=1_1_1\nState=2\nExtInfoQuest=2000\nMap=Level001\nState=1\n");
  server->PopCurState(nullptr);  // nothing pushed yet: nothing happens
  EXPECT_EQ(CountLog("ResetQuestSystem: PopCurState()"), 0);
  server->PushCurState("state.sav");
  EXPECT_EQ(dir.Read("state.sav"),
            "Quest=1_1_1\r\nState=2\r\nExtInfoQuest=2000\r\n\r\nQuest=1_2_0\r\nState=1\r\nCurTime=4\r\n\r\n");
  server->CloseAllQuests();
  EXPECT_EQ(Q("1_1_0")->GetState(), QS_CLOSED);
  EXPECT_EQ(Q("Level001")->GetState(), QS_BEGUN);  // levels are not quests of a number
  // Unlike CloseAllQuests, this reaches the levels too. It also wipes the values, so what is found
  // after the pop must come from the file.
  server->ResetQuests();
  EXPECT_EQ(Q("1_2_0")->GetState() | Q("1_1_1")->GetState() | Q("Level001")->GetState(), 0);
  EXPECT_EQ(Q("1_1_1")->GetSkillValue(QP_EXT_INFO_QUEST), 0);
  // Closing and resetting changed quests as well; dropping their mark leaves the next check to the
  // pop alone.
  server->TakeChanged();
  server->PopCurState("state.sav");
  EXPECT_TRUE(server->TakeChanged());
  EXPECT_EQ(Q("1_1_1")->GetState(), QS_COMPLETED);
  EXPECT_EQ(Q("1_1_1")->GetSkillValue(QP_EXT_INFO_QUEST), 2000);
  EXPECT_EQ(Q("1_2_0")->GetCurTime(), 4);
  EXPECT_EQ(Q("1_1_0")->GetState(), 0);
  // Three quests and one level: loading the states updates the objects that are there and adds
  // none.
  EXPECT_EQ(server->GetObjectsCount(), 4);
}

TEST_F(QuestGame, WithoutAGameTheBonusIsReportedAndNothingElseBreaks) {
  Load("Quest=1_1_0\nAddMoneyMAIN=5\nSndBegun=3\n");
  // The quest still begins without a player; the bonus is reported once and dropped.
  server->SetPlayer(nullptr);
  EXPECT_TRUE(Q("1_1_0")->AddState(QS_BEGUN, true));
  EXPECT_EQ(CountReports("m_pPlayer"), 1);
  server->SetPlayer(&host);
  host.hasHero = false;
  // Here the player is set but has no hero, a separate check with its own report, and again
  // nothing reaches the host.
  server->GiveQuestBonus(Q("1_1_0"));
  EXPECT_EQ(CountReports("Hero"), 1);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
