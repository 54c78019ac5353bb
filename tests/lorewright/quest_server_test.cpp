// The quest server as the editor uses it: finding, counting, numbering new
// quests, subquests and levels, deleting, and the links between quests.
#include <string>
#include <vector>

#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/quest_support.h"

namespace {

using namespace lw;

// Builds small sets of quests and checks how the quest server numbers, finds, links and deletes
// them. The fixture starts a test with a fresh server; Add creates objects and names them, and the
// names, shaped level_quest_subquest, carry the numbers that the server works with. The order
// given to Add matters, because walk order decides positions and which quest counts as last. Names
// and Named read the state back, while reports and log lines show how refused calls were handled.
// TearDown destroys whatever server points to, so a test that replaces it must destroy the old one
// first.
class QuestServer : public lwtest::LwTest {
 protected:
  qQuestServer* server = new qQuestServer();
  void TearDown() override {
    server->Destroy();
    LwTest::TearDown();
  }
  // Quests in the given walk order ("Map=" names make levels).
  void Add(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      // Searching from position 0 makes this a prefix test: Level001 gives 0 and becomes a level,
      // 1_2_0 gives npos and becomes a quest.
      bool level = n.rfind("Level", 0) == 0;
      auto* q = dynamic_cast<qRPGQuest*>(server->CreateObject(level ? TYPE_LEVEL : TYPE_QUEST, true));
      q->SetName(n.c_str(), true);
    }
  }
  // Keeps the order of the walk, so back() is the quest that comes last in it.
  std::vector<std::string> Names(int type = TYPE_QUEST) {
    std::vector<std::string> v;
    for (qRPGQuest* q : server->Walk(type)) v.push_back(q->GetName());
    return v;
  }
  // An unknown name gives null, which the deletion test relies on to show that a quest is gone.
  qRPGQuest* Named(const char* name) { return dynamic_cast<qRPGQuest*>(server->FindObject(name, false)); }
};

TEST_F(QuestServer, AnswersItsOwnIdAndTheFrameworksFaces) {
  qQuestServerIface* iface = nullptr;
  CreateQuestServer(&iface);
  ASSERT_NE(iface, nullptr);
  // This downcast holds because the factory makes a qQuestServer. The pointer is needed below to
  // compare each face with the matching base part of the same object.
  auto* s = static_cast<qQuestServer*>(iface);
  EXPECT_EQ(cast_to<qQuestServerIface>(iface), iface);
  EXPECT_EQ(cast_to<qRPGFrameWorkIface>(iface), static_cast<qRPGFrameWorkIface*>(s));
  EXPECT_EQ(cast_to<qRPGDataIface>(iface), static_cast<qRPGDataIface*>(s));
  EXPECT_EQ(cast_to<qQuestServerIface>(cast_to<qRPGDataIface>(iface)), iface);
  EXPECT_TRUE(Reports().empty());
  // An id the server does not answer gives null and one report, so the check for no reports has to
  // come before this call.
  EXPECT_EQ(iface->CastTo(IID_qQuestIface), nullptr);
  EXPECT_EQ(CountReports("0"), 1);
  // Destroy through the framework's face ends the whole server.
  cast_to<qRPGDataIface>(iface)->Destroy();
}

// The first candidate is the number of main quests plus one. If any quest or subquest holds that
// number, the new quest goes after the highest one: with 1, 2 and 4 present the count gives 4,
// which is taken, so the result is 5. The level goes into the name and does not affect the number.
TEST_F(QuestServer, NewQuestNumbersFromTheQuestsThatExist) {
  struct Case {
    std::vector<std::string> existing;
    int level;
    const char* expected;
  } cases[] = {
      {{}, 0, "0_1_0"},
      {{"1_1_0", "1_2_0"}, 0, "0_3_0"},
      {{"1_1_0", "1_1_1", "2_2_0", "2_2_1"}, 3, "3_3_0"},
      // Gaps from a file: count + 1 is in use, so the new quest comes last.
      {{"1_1_0", "1_2_0", "1_4_0"}, 1, "1_5_0"},
      {{"1_2_0", "1_3_0"}, 1, "1_4_0"},
      // Count + 1 is free (only a subquest of 1 exists besides): it is taken.
      {{"1_1_0", "1_1_3", "2_4_0"}, 2, "2_3_0"},
      // A number held only by subquests is in use too.
      {{"1_1_0", "1_2_1"}, 1, "1_3_0"},
  };
  for (const Case& c : cases) {
    // A new server for each row keeps the quests of earlier rows out of the count.
    server->Destroy();
    server = new qQuestServer();
    Add(c.existing);
    qQuestIface* q = server->NewQuest(c.level);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(ToQuest(q)->GetName(), c.expected);
    EXPECT_EQ(q->GetLevelNum(), c.level);
    EXPECT_EQ(q->GetSubQuestNum(), 0);
    EXPECT_EQ(server->FindObject(c.expected, false), ToQuest(q)) << c.expected;
    EXPECT_EQ(Names().back(), c.expected);
  }
  // In the fourth row the count points at 4 while 1_4_0 exists. No duplicate message may appear,
  // so the number has to be tested before the name is given.
  EXPECT_EQ(CountLog(std::string("Base object 1_4_0 has duplicate names")), 0);
}

// A file can hold a quest numbered with the largest int: nothing comes after
// it, so no new quest is made, the set stays as it was and a line is logged.
TEST_F(QuestServer, NoNewQuestAfterTheLargestNumber) {
  // There is one main quest, so the count gives 2, which is in use. The fallback would then have
  // to go past 2147483647, which an int cannot hold.
  Add({"1_2_0", "1_2147483647_1", "1_5_2147483647"});
  EXPECT_EQ(server->NewQuest(1), nullptr);
  EXPECT_EQ(CountLog("NewQuest: quest 2147483647 is the last number there is; no quest comes after it"), 1);
  EXPECT_EQ(server->NewSubQuest(1, 5), nullptr);
  EXPECT_EQ(CountLog("NewSubQuest: quest 5 has a subquest 2147483647, the last number there is"), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"1_2_0", "1_2147483647_1", "1_5_2147483647"}));
  // Below the largest number the next one is still given.
  ASSERT_NE(server->NewSubQuest(1, 2), nullptr);
  EXPECT_EQ(Names().back(), "1_2_1");
}

// Numbering starts one after the subquest that is last in walk order and steps over numbers in
// use. With 1, 3, 2 the last is 2, 3 is taken, and 4 is given. The fourth row asks for level 4
// while the others are on level 1, so a number counts as used whatever its level.
TEST_F(QuestServer, NewSubQuestNumbersAfterTheLastAndSkipsNumbersInUse) {
  struct Case {
    std::vector<std::string> existing;
    int level, quest;
    const char* expected;
  } cases[] = {
      {{"1_2_0", "1_2_1"}, 1, 2, "1_2_2"},
      {{"1_2_0", "1_2_5", "1_2_1"}, 1, 2, "1_2_2"},  // from the last in walk order
      {{"1_2_0", "1_2_2", "1_2_1"}, 1, 2, "1_2_3"},  // out of order: 2 is in use
      {{"1_2_0", "1_2_1", "1_2_3", "1_2_2"}, 4, 2, "4_2_4"},
      {{"1_1_0", "1_2_0", "1_2_1"}, 1, 1, "1_1_1"},
      // A number with no quests (a gap): the new quest is its main quest.
      {{"1_1_0", "1_2_0", "1_4_0"}, 1, 3, "1_3_0"},
      {{"1_2_1"}, 1, 2, "1_2_2"},
  };
  for (const Case& c : cases) {
    server->Destroy();
    server = new qQuestServer();
    Add(c.existing);
    qQuestIface* q = server->NewSubQuest(c.level, c.quest);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(ToQuest(q)->GetName(), c.expected);
    EXPECT_EQ(server->FindObject(c.expected, false), ToQuest(q)) << c.expected;
  }
  EXPECT_EQ(server->NewSubQuest(1, 0), nullptr);
  EXPECT_EQ(CountReports("_iQuestNum > 0"), 1);
  // Just the gap row logs this. In the last row quest 2 has a subquest but no main quest, and that
  // is enough for numbering to go on from it.
  EXPECT_EQ(CountLog("Quest 3 has no quests; the new quest is its main quest"), 1);
}

TEST_F(QuestServer, NewLevelIsNamedAfterItsColumn) {
  qQuestIface* l = server->NewLevel(4);
  // The column counts from 0 and the name from 1, padded to three digits: column 4 becomes
  // Level005.
  EXPECT_STREQ(ToQuest(l)->GetName(), "Level005");
  EXPECT_EQ(l->GetTimeLine(), 4);
  EXPECT_EQ(ToQuest(l)->GetType(), TYPE_LEVEL);
  EXPECT_STREQ(ToQuest(server->NewLevel(0))->GetName(), "Level001");
  EXPECT_EQ(server->GetLevelCount(), 2);
  // The index counts from 0 in creation order, not by column: Level005 was made first, so index 1
  // is Level001.
  EXPECT_EQ(server->GetLevel(1), static_cast<qQuestIface*>(Named("Level001")));
  EXPECT_EQ(server->GetQuestCount(), 0);
  EXPECT_EQ(server->GetLevel(2), nullptr);
  EXPECT_EQ(CountReports("ret"), 1);
}

TEST_F(QuestServer, QuestsAreFoundByNumberPositionAndKey) {
  Add({"Level001", "1_2_0", "1_3_0", "1_2_5", "2_2_1", "1_3_1", "Level002"});
  EXPECT_EQ(server->GetQuestCount(), 2);
  EXPECT_EQ(server->GetLevelCount(), 2);
  // The main quest is counted as well: 1_2_0, 1_2_5 and 2_2_1 make three, across two levels.
  EXPECT_EQ(server->GetSubQuestCount(2), 3);
  EXPECT_EQ(server->GetSubQuestCount(4), 0);
  struct Case {
    // With byPos set, sub is a place in walk order among the quests of that number; otherwise it
    // is the subquest number itself. For quest 2 and sub 1, the place gives 1_2_5 and the number
    // gives 2_2_1.
    int number, sub;
    bool byPos;
    const char* expected;
  } cases[] = {
      {2, 1, true, "1_2_5"}, {2, 1, false, "2_2_1"}, {2, 2, true, "2_2_1"}, {3, 0, false, "1_3_0"},
      {3, 1, true, "1_3_1"}, {2, 3, true, nullptr},  {2, 2, false, nullptr},
  };
  for (const Case& c : cases) {
    qQuestIface* q = server->GetQuest(c.number, c.sub, c.byPos, false);
    EXPECT_EQ(q, c.expected ? static_cast<qQuestIface*>(Named(c.expected)) : nullptr) << c.number << " " << c.sub;
  }
  EXPECT_TRUE(Reports().empty());
  // The last argument turns on the log line and the report for a miss; the misses in the table
  // passed false and stayed silent.
  EXPECT_EQ(server->GetQuest(2, 3, true, true), nullptr);
  EXPECT_EQ(CountLog("Invaild Quest 2 3 1!"), 1);
  EXPECT_EQ(CountReports("ret"), 1);

  EXPECT_EQ(server->MakeQuestKey(12, 0), 12000);
  // A key is the quest number times 1000 plus the subquest number, so 1_2_5 gives 2 * 1000 + 5.
  // The level is not part of it.
  EXPECT_EQ(server->GetQuestKey(Named("1_2_5")), 2005);
  EXPECT_EQ(server->GetQuestByKey(2005), Named("1_2_5"));
  EXPECT_EQ(server->GetQuestByKey(3001), Named("1_3_1"));
  EXPECT_EQ(server->GetQuestByKey(3004), nullptr);
  EXPECT_EQ(CountLog("Invaild Quest 3 4 0!"), 1);

  // The index is the place in walk order, not the subquest number: 2_2_1 stands third among the
  // quests numbered 2.
  EXPECT_EQ(server->GetSubQuestIndex(Named("2_2_1")), 2);
  EXPECT_EQ(server->GetSubQuestIndex(Named("1_3_1")), 1);
  EXPECT_EQ(server->GetSubQuestIndex(Named("1_2_0")), 0);
}

TEST_F(QuestServer, DeletingAQuestClearsEveryLinkToItAndItsTexts) {
  qRPGFrameWork* game = lwtest::MakeGameFrameWork();
  // Links are written as keys: 1001 is 1_1_1 and 1003 is 1_1_3. The last two quests name the same
  // text, which sets up the sharing check below.
  lwtest::LoadQuestText(server, game,
                        "FileVer=2\n"
                        "Quest=1_1_0\nTimeLine=0\nNextQuests=1001\nComent2=1_1_0Coment2\n"
                        "Quest=1_1_1\nTimeLine=1\nNextQuests=1003\n"
                        "Quest=1_1_3\nTimeLine=2\nLineQuests=1 1001\nComent2=1_1_3Coment2\n"
                        "Quest=1_1_4\nTimeLine=3\nLineQuests=1 1001\nNextQuests=1003\nComent2=1_1_3Coment2\n",
                        "<1_1_1>\nTitle\n<1_1_1Coment2>\nOwn text\n<1_1_3Coment2>\nShared text\n");
  qRPGQuest* sub = Named("1_1_1");
  sub->SetMainInfo("Own text", false);
  // Resolve some links first; the others stay keys until asked for.
  ASSERT_EQ(Named("1_1_0")->GetJump(JT_NEXT), sub);
  ASSERT_EQ(Named("1_1_3")->GetJump(JT_LINE), sub);
  // This is the largest time line among quests whose next link leads here, or -1 if there are
  // none. 1_1_3 is next for 1_1_1 at 1 and 1_1_4 at 3, which gives 3. Line links do not count, or
  // 1_1_1 would not give 0.
  EXPECT_EQ(server->GetMaxPrevTimeLine(sub), 0);
  EXPECT_EQ(server->GetMaxPrevTimeLine(Named("1_1_3")), 3);
  EXPECT_EQ(server->GetMaxPrevTimeLine(Named("1_1_0")), -1);

  // The pointer sub must not be used after this. Links already resolved to it and links still held
  // as keys both have to be cleared.
  server->DeleteQuest(sub);
  EXPECT_EQ(Named("1_1_1"), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"1_1_0", "1_1_3", "1_1_4"}));
  for (const char* n : {"1_1_0", "1_1_3", "1_1_4"}) {
    EXPECT_EQ(Named(n)->GetJumpKey(JT_LINE), 0) << n;
    EXPECT_EQ(Named(n)->GetJump(JT_LINE), nullptr) << n;
  }
  EXPECT_EQ(Named("1_1_0")->GetJump(JT_NEXT), nullptr);
  EXPECT_EQ(Named("1_1_4")->GetJump(JT_NEXT), Named("1_1_3"));
  // Its title and own text go; a text another quest still names stays.
  EXPECT_EQ(server->GetDescriptions().Find("1_1_1"), nullptr);
  EXPECT_EQ(server->GetDescriptions().Find("1_1_1Coment2"), nullptr);
  // 1_1_4 still names this text, so deleting 1_1_3 must leave it in place.
  server->DeleteQuest(Named("1_1_3"));
  EXPECT_NE(server->GetDescriptions().Find("1_1_3Coment2"), nullptr);
  EXPECT_EQ(Named("1_1_4")->GetJump(JT_NEXT), nullptr);

  // The cleared links leave no NextQuests or LineQuests lines behind, so a saved file cannot point
  // at a deleted quest.
  EXPECT_EQ(server->FormatLevelsCfg(game),
            "FileVer=2\r\n"
            ";************\r\nQuest=1_1_0\r\nLevelNum=1\r\nTimeLine=0\r\nComent2=1_1_0Coment2\r\n"
            ";************\r\nQuest=1_1_4\r\nLevelNum=1\r\nTimeLine=3\r\nComent2=1_1_3Coment2\r\n");
  server->DeleteQuest(nullptr);
  EXPECT_EQ(CountReports("_pQuest"), 1);
  game->Destroy();
}

TEST_F(QuestServer, ReachabilityFollowsNextQuestsAndEndsOnCycles) {
  Add({"1_1_0", "1_1_1", "1_1_2", "1_1_3"});
  qRPGQuest *a = Named("1_1_0"), *x = Named("1_1_1"), *b = Named("1_1_2"), *other = Named("1_1_3");
  a->SetJump(JT_NEXT, x, false);
  x->SetJump(JT_NEXT, b, false);
  EXPECT_TRUE(server->IsJumpReachable(a, b, true));
  EXPECT_FALSE(server->IsJumpReachable(b, a, true));
  // With false the search can run against the links, so a is found from b although the links lead
  // from a to b.
  EXPECT_TRUE(server->IsJumpReachable(b, a, false));
  EXPECT_FALSE(server->IsJumpReachable(a, other, true));
  // A quest does not reach itself without following a link; once the cycle below is closed, it
  // does.
  EXPECT_FALSE(server->IsJumpReachable(a, a, true));
  // A cycle read from a file ends the walk instead of hanging it.
  b->SetJump(JT_NEXT, a, false);
  EXPECT_FALSE(server->IsJumpReachable(a, other, true));
  EXPECT_TRUE(server->IsJumpReachable(a, a, true));
}

TEST_F(QuestServer, CheckCurLevelAlwaysRefuses) {
  Add({"Level001"});
  EXPECT_FALSE(server->CheckCurLevel(Named("Level001")));
  EXPECT_EQ(CountReports("0"), 1);
  EXPECT_FALSE(server->CheckCurLevel(nullptr));
  // Reports add up over the test, so this counts both calls. The null level adds a report of its
  // own.
  EXPECT_EQ(CountReports("0"), 2);
  EXPECT_EQ(CountReports("_pCurLevel"), 1);
}

}  // namespace
