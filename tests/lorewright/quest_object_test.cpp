// The quest object: its numbers, links, per-state data, lists, texts and saved
// state, in a quest server as the editor holds it.
#include <string>
#include <vector>

#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/quest_support.h"

namespace {

using namespace lw;

class QuestObject : public lwtest::LwTest {
 protected:
  // The test framework makes a new fixture for each test, so every test starts with an empty
  // server.
  qQuestServer* server = new qQuestServer();
  void TearDown() override {
    server->Destroy();
    LwTest::TearDown();
  }
  // The server makes and keeps the quest, so tests never delete the pointer. The name is what
  // gives the quest its numbers: "1_1_2" makes it subquest 2 of quest 1.
  qRPGQuest* Make(const char* name, int timeLine = 0, int type = TYPE_QUEST) {
    auto* q = dynamic_cast<qRPGQuest*>(server->CreateObject(type, true));
    q->SetName(name, true);
    q->SetTimeLine(timeLine);
    return q;
  }
};

TEST_F(QuestObject, QuestNamesGiveTheThreeNumbersAndLevelNamesDoNot) {
  // Reading goes from left to right and stops at the first part that is no number. "7_8" sets two
  // numbers and leaves the subquest at 9, "x_1_2" sets none, blanks before a number and a minus
  // sign are taken, and text after the third number is ignored. For a level the name is not read
  // at all.
  struct Case {
    const char* name;
    int type;
    int level, quest, sub;
  } cases[] = {
      {"2_5_3", TYPE_QUEST, 2, 5, 3},   {"7_8", TYPE_QUEST, 7, 8, 9},      {"x_1_2", TYPE_QUEST, 1, 1, 9},
      {" 4_ 5_-6", TYPE_QUEST, 4, 5, -6}, {"3_4_5extra", TYPE_QUEST, 3, 4, 5}, {"Level002", TYPE_LEVEL, 1, 1, 9},
      {"2_5_3", TYPE_LEVEL, 1, 1, 9},
  };
  for (const Case& c : cases) {
    auto* q = dynamic_cast<qRPGQuest*>(server->CreateObject(c.type, true));
    // Numbers a name does not give keep what they were.
    q->SetLevelNum(1);
    q->SetQuestNum(1);
    q->SetSubQuestNum(9);
    q->SetName(c.name, false);
    EXPECT_EQ(q->GetLevelNum(), c.level) << c.name;
    EXPECT_EQ(q->GetQuestNum(), c.quest) << c.name;
    EXPECT_EQ(q->GetSubQuestNum(), c.sub) << c.name;
    EXPECT_STREQ(q->GetName(), c.name);
  }
  EXPECT_EQ(CountReports("_eType == TYPE_QUEST || _eType == TYPE_LEVEL"), 0);
  // Any type but quest or level is reported by the constructor itself, once.
  qRPGQuest wrong(TYPE_WEAPON);
  EXPECT_EQ(CountReports("_eType == TYPE_QUEST || _eType == TYPE_LEVEL"), 1);
}

TEST_F(QuestObject, AQuestIsAnItemOfTheQuestKindWithSeventeenParameters) {
  qRPGQuest* q = Make("1_1_0");
  EXPECT_EQ(q->GetItemKind(), ITEM_KIND_QUEST);
  EXPECT_EQ(q->GetParamsCount(), QP_CNT);
  for (int p = 0; p < QP_CNT; ++p)
    EXPECT_EQ(q->IsListParam(p), p == QP_STARTING_QUESTS || p == QP_END_QUESTS || p == QP_ADD_ITEM_MAIN || p == QP_REM_ITEM)
        << p;
  // Values given to a list parameter are appended, duplicates and all.
  q->SetParam(QP_ADD_ITEM_MAIN, 5);
  q->SetParam(QP_ADD_ITEM_MAIN, 5);
  q->SetParam(QP_REM_ITEM, 6);
  EXPECT_EQ(q->GetItemsCount(0), 2);
  EXPECT_EQ(q->GetItem(0, 1), 5);
  EXPECT_EQ(q->GetItem(1, 0), 6);
  q->ClearItems(0);
  q->AddItem(7, 8);  // any list but 0 takes
  EXPECT_EQ(q->GetItemsCount(0), 0);
  // List 7 ended up in list 1, which now holds 6 and 8.
  EXPECT_EQ(q->GetItemsCount(1), 2);
  EXPECT_TRUE(Reports().empty());
  // Reading is stricter than adding: list numbers other than 0 and 1 are reported and give 0.
  EXPECT_EQ(q->GetItemsCount(2), 0);
  EXPECT_EQ(q->GetItem(-1, 0), 0);
  EXPECT_EQ(CountReports("0"), 2);
  // The list is valid here but the index is one past its two entries. This call and the two after
  // it add one report each to the two before, which makes five.
  EXPECT_EQ(q->GetItem(1, 2), 0);
  EXPECT_EQ(q->GetStartingQuest(0), 0);
  EXPECT_EQ(q->GetEndQuest(-1), 0);
  EXPECT_EQ(Reports().size(), 5u);
  q->SetParam(QP_SND_BEGUN, 4);
  EXPECT_EQ(q->GetSkillValue(QP_SND_BEGUN), 4);
}

TEST_F(QuestObject, JumpsKeepToTheTimeLineWhenCheckedAndResolveKeysLazily) {
  qRPGQuest* a = Make("1_1_0", 2);
  qRPGQuest* same = Make("1_1_1", 2);
  qRPGQuest* later = Make("1_1_2", 3);
  qRPGQuest* earlier = Make("1_1_3", 1);
  // Quest a stands at time 2. With the check on, a JT_NEXT target must be strictly later and a
  // JT_LINE target strictly earlier, so equal times are refused for both. Without the check any
  // time is taken, and null clears a link even with it.
  struct Case {
    int type;
    qRPGQuest* target;
    bool check;
    bool stored;
  } cases[] = {
      {JT_NEXT, later, true, true},   {JT_NEXT, same, true, false},  {JT_NEXT, earlier, true, false},
      {JT_LINE, earlier, true, true}, {JT_LINE, same, true, false},  {JT_LINE, later, true, false},
      {JT_NEXT, earlier, false, true}, {JT_LINE, nullptr, true, true},
  };
  for (const Case& c : cases) {
    // A refused target must leave the earlier link in place, so the cases build on each other:
    // after the first, JT_NEXT stays at "later" through the next two.
    qQuestIface* before = a->GetJump(c.type);
    EXPECT_EQ(a->SetJump(c.type, c.target, c.check), c.stored);
    EXPECT_EQ(a->GetJump(c.type), c.stored ? static_cast<qQuestIface*>(c.target) : before);
  }
  EXPECT_FALSE(a->SetJump(JT_COUNT, later, false));
  EXPECT_EQ(a->GetJump(-1), nullptr);
  EXPECT_EQ(CountReports("_eType >= JT_NEXT && _eType < JT_COUNT"), 2);

  // A key that names no quest yet is looked for again at the next request.
  a->SetJumpKey(JT_NEXT, 3004);
  ClearReports();
  EXPECT_EQ(a->GetJump(JT_NEXT), nullptr);
  EXPECT_EQ(CountLog("Invaild Quest 3 4 0!"), 1);
  EXPECT_EQ(CountReports("ret"), 1);
  // The new quest's numbers fit the key, so the next GetJump finds it without the link being set
  // again.
  qRPGQuest* target = Make("1_3_4", 5);
  EXPECT_EQ(a->GetJump(JT_NEXT), target);
  EXPECT_EQ(a->GetJumpKey(JT_NEXT), 3004);
  // A target that goes away leaves no link behind.
  server->DestroyObject(later);
  EXPECT_TRUE(a->SetJump(JT_LINE, earlier, true));
  server->DestroyObject(earlier);
  EXPECT_EQ(a->GetJump(JT_LINE), nullptr);
}

TEST_F(QuestObject, PerStateDataIsKeptPerRowAndConditionAndGuardedOutsideThem) {
  qRPGQuest* q = Make("1_1_0");
  // The rows are indexed by state value. Row 3 is QS_BEGUN and QS_COMPLETED together and has an
  // empty name, while rows 5 to 7 have none at all.
  const char* rows[] = {"QS_NOTBEGUN", "QS_BEGUN", "QS_COMPLETED", "", "QS_FAILED", nullptr, nullptr, nullptr};
  for (int r = 0; r < QUEST_STATE_ROWS; ++r) EXPECT_STREQ(q->GetQuestStateName(r), rows[r]) << r;
  const char* conds[] = {"CSI_TAKE", "CSI_DEATH", "CSI_BIRTH", "CSI_HAVE"};
  for (int c = 0; c < CSI_CNT; ++c) EXPECT_STREQ(q->GetItemActionName(c), conds[c]);
  EXPECT_TRUE(Reports().empty());

  int x, y, z, radius;
  EXPECT_FALSE(q->GetFlagmanCoord(4, &x, &y, &z, &radius));
  q->SetFlagmanCoord(4, 0, 0, 7, 0);  // any value set makes the trigger set
  EXPECT_TRUE(q->GetFlagmanCoord(4, &x, &y, &z, &radius));
  EXPECT_EQ(z, 7);
  q->SetChangeStateItem(1, 3, "RedKey");
  EXPECT_STREQ(q->GetChangeStateItem(1, 3), "RedKey");
  EXPECT_EQ(q->GetChangeStateItem(1, 2), nullptr);
  // An empty name clears the entry, which then reads as null and not as an empty string.
  q->SetChangeStateItem(1, 3, "");
  EXPECT_EQ(q->GetChangeStateItem(1, 3), nullptr);

  // Rows and conditions outside the tables are reported and change nothing.
  q->SetFlagmanCoord(8, 1, 1, 1, 1);
  q->SetFlagmanCoord(-1, 1, 1, 1, 1);
  q->SetChangeStateItem(0, 4, "x");
  EXPECT_FALSE(q->GetFlagmanCoord(8, &x, &y, &z, &radius));
  EXPECT_EQ(q->GetChangeStateItem(-1, 0), nullptr);
  EXPECT_EQ(q->GetChangeStateItemVid(0, CSI_CNT), 0);
  EXPECT_EQ(q->GetQuestStateName(8), nullptr);
  EXPECT_EQ(q->GetItemActionName(4), nullptr);
  // Each of the eight calls above is reported once, the setters as well as the getters.
  EXPECT_EQ(Reports().size(), 8u);
}

TEST_F(QuestObject, MainInfoTextsLiveInTheServersTextTable) {
  qRPGQuest* main = Make("1_1_0");
  main->SetCurTime(5);
  qRPGQuest* s1 = Make("1_1_1", 2);
  qRPGQuest* s2 = Make("1_1_2", 4);
  qRPGQuest* s3 = Make("1_1_3", 4);
  qRPGQuest* s4 = Make("1_1_4", 6);
  EXPECT_EQ(main->GetMainInfo(false), nullptr);
  main->SetMainInfo("Main text", false);
  // The quest keeps only a key made from its name; the text itself is stored in the server under
  // that key.
  EXPECT_STREQ(main->GetStrParam(QSP_MAIN_INFO), "1_1_0Coment2");
  EXPECT_STREQ(main->GetMainInfo(false), "Main text");
  main->SetMainInfo("Long text", true);
  EXPECT_STREQ(main->GetStrParam(QSP_DESCRIPTION), "1_1_0Description");
  EXPECT_STREQ(main->GetMainInfo(true), "Long text");
  EXPECT_STREQ(server->GetDescriptions().GetFirstLine("1_1_0Coment2"), "Main text");

  // The current info: the latest text on the time line up to CurTime; ties go
  // to the first in position order.
  s1->SetMainInfo("At two", false);
  // The third quest's text is set before the second's, so the tie at time 4 shows that position
  // decides and not the order of setting.
  s3->SetMainInfo("At four, third", false);
  s2->SetMainInfo("At four, second", false);
  s4->SetMainInfo("At six", false);
  // At time 5 the quests at 0, 2 and 4 have been reached and 1_1_4 at 6 has not. Time 4 is the
  // latest, and of its two quests 1_1_2 comes first.
  EXPECT_STREQ(main->GetCurrentInfo(), "At four, second");
  main->SetCurTime(3);
  EXPECT_STREQ(main->GetCurrentInfo(), "At two");
  main->SetCurTime(0);
  EXPECT_STREQ(main->GetCurrentInfo(), "Main text");
  EXPECT_EQ(s1->GetCurrentInfo(), nullptr);  // only a main quest has one
  // A key whose text is gone gives no text.
  server->SetDescription("1_1_0Coment2", nullptr);
  EXPECT_EQ(main->GetMainInfo(false), nullptr);
}

TEST_F(QuestObject, SavedStateWritesOnlyWhatIsSetAndComesBack) {
  qRPGQuest* q = Make("1_2_3");
  qRPGQuest* idle = Make("1_2_4");
  q->RestoreState();  // nothing saved yet
  // Restoring with nothing saved is reported and leaves the state at 0.
  EXPECT_EQ(CountReports("m_iOldState >= 0"), 1);
  EXPECT_EQ(q->GetState(), 0);
  q->SetState(QS_BEGUN | QS_COMPLETED, false);
  q->SetCurTime(7);
  std::string out;
  // SaveState appends to the string, so several quests can write into one. It also keeps the
  // values in the quest for RestoreState.
  q->SaveState(&out);
  idle->SaveState(&out);
  // The two state bits add up to 3. The idle quest, with state and time both 0, writes nothing,
  // not even its name.
  EXPECT_EQ(out, "Quest=1_2_3\r\nState=3\r\nCurTime=7\r\n\r\n");
  q->SetParam(QP_EXT_INFO_QUEST, 2001);
  q->SetState(0, false);
  q->SetCurTime(0);
  q->RestoreState();
  EXPECT_EQ(q->GetState(), 3);
  EXPECT_EQ(q->GetCurTime(), 7);
  // The value was set after saving, so restoring takes it back to the 0 it had then.
  EXPECT_EQ(q->GetSkillValue(QP_EXT_INFO_QUEST), 0);
}

}  // namespace
