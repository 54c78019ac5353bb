// The quest files: levels.cfg in every version and the mission texts, read and
// written, and saves that fail without losing the old files.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "platform/base/paths.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/quest_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;

// Uses EXPECT and not ASSERT because the function returns a value, and ASSERT only works in void
// functions.
std::string QuestFileBytes(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(plat::ReadWholeFile(gwtest::DataDir() + "/lorewright/quest/" + name, bytes)) << name;
  return bytes;
}

// The input files of one format version. A null mission means that no texts are loaded with it,
// and golden is the stem for the dump and for both saved files.
struct VersionCase {
  const char* levels;
  const char* mission;
  const char* golden;
};

// Owns the game framework and every server a test makes, so tests never destroy them.
class QuestFiles : public lwtest::LwTest {
 protected:
  qRPGFrameWork* game = lwtest::MakeGameFrameWork();
  std::vector<qQuestServer*> servers;

  // The servers were loaded against the framework, so they end before it does.
  void TearDown() override {
    for (qQuestServer* s : servers) s->Destroy();
    game->Destroy();
    LwTest::TearDown();
  }
  qQuestServer* NewServer() {
    servers.push_back(new qQuestServer());
    return servers.back();
  }
  // Feeds the texts to the server directly, without files on disk. The result is not checked here;
  // tests look at the quests and the log instead.
  qQuestServer* Load(const std::string& levels, const std::string& mission = "") {
    qQuestServer* s = NewServer();
    lwtest::LoadQuestText(s, game, levels, mission);
    return s;
  }
  // The fixtures of a version, read into a new server.
  qQuestServer* LoadVersion(const VersionCase& c) { return Load(QuestFileBytes(c.levels), c.mission ? QuestFileBytes(c.mission) : ""); }
  // Gives null both when the name is unknown and when the object is no quest, so callers check
  // before they use it.
  qRPGQuest* Quest(qQuestServer* s, const char* name) { return dynamic_cast<qRPGQuest*>(s->FindObject(name, false)); }
};

const VersionCase kVersions[] = {
    {"levels_v0.cfg", nullptr, "v0"},
    {"levels_v1.cfg", nullptr, "v1"},
    {"levels_v2.cfg", "mission.txt", "v2"},
};

TEST_F(QuestFiles, EveryVersionLoadsAsItsGolden) {
  for (const VersionCase& c : kVersions) {
    // The log is part of the golden text, so it must hold only the lines of this version.
    ClearLog();
    qQuestServer* s = LoadVersion(c);
    lwtest::ExpectGolden(std::string("quest/") + c.golden + ".dump",
                         lwtest::DumpQuests(s, game) + "log:\n" + LogDump());
  }
}

TEST_F(QuestFiles, SavesAreGoldenInTheNewestVersionAndLoadBackToTheSameFiles) {
  // Every version, once written, reads back to exactly what it was: the
  // designer's data survive any number of OKs.
  for (const VersionCase& c : kVersions) {
    // A new folder for each version, so no file or backup of the previous one is left.
    gwtest::TempDir dir;
    // Makes the text folder and an empty mission file for the save to replace.
    dir.Write("text/mission.txt", "");
    qQuestServer* first = LoadVersion(c);
    // Quests hold items as ids and the file holds names, so the save needs the game to translate
    // them.
    ASSERT_TRUE(first->Save(QUEST_LEVELS_FILE, game));
    ASSERT_TRUE(first->SaveMissionTexts(QUEST_MISSION_FILE));
    const std::string levels = dir.Read("levels.cfg"), mission = dir.Read("text/mission.txt");
    lwtest::ExpectGolden(std::string("quest/") + c.golden + ".saved.cfg", levels);
    lwtest::ExpectGolden(std::string("quest/") + c.golden + ".saved.txt", mission);
    qQuestServer* second = NewServer();
    // Reads the two files just written, under their default names.
    ASSERT_TRUE(second->Load(game));
    // The first writing may change an old version's text, but from then on reading and writing
    // must give the same bytes.
    EXPECT_EQ(second->FormatLevelsCfg(game), levels) << c.levels;
    EXPECT_EQ(second->GetDescriptions().Format(), mission) << c.levels;
    // Read once more from what the second server writes: nothing moves.
    qQuestServer* third = Load(second->FormatLevelsCfg(game), second->GetDescriptions().Format());
    EXPECT_EQ(lwtest::DumpQuests(third, game), lwtest::DumpQuests(second, game)) << c.levels;
  }
}

TEST_F(QuestFiles, QuestsMadeInTheEditorLoadBackAsTheyWere) {
  gwtest::TempDir dir;
  dir.Write("text/mission.txt", "");
  qQuestServer* x = NewServer();
  x->NewLevel(0);
  ToQuest(x->NewLevel(2))->SetStrParam(QSP_COMMENT, "Second map");
  qQuestIface* a = x->NewQuest(1);
  qQuestIface* b = x->NewSubQuest(1, 1);
  qQuestIface* c = x->NewSubQuest(1, 1);
  qQuestIface* d = x->NewQuest(2);
  a->SetTimeLine(0);
  b->SetTimeLine(1);
  c->SetTimeLine(3);
  d->SetTimeLine(2);
  ASSERT_TRUE(a->SetJump(JT_NEXT, b, true));
  ASSERT_TRUE(c->SetJump(JT_LINE, b, true));
  qRPGQuest* qa = ToQuest(a);
  // QP_STARTING_QUESTS appears twice, 2 before 1, because it is a list: the values add up in the
  // order given, and that order has to survive the save.
  const int values[][2] = {{QP_ADD_MONEY_MAIN, 10},    {QP_ADD_EXPERIENCE_MAIN, 20}, {QP_DIALOG_NUM_MAIN, 3001},
                           {QP_ADD_MONEY_ALTERNATIVE, 5}, {QP_ADD_EXPERIENCE_ALTERNATIVE, 6},
                           {QP_DIALOG_NUM_ALTERNATIVE, 4002}, {QP_UNNEEDED, 1},  {QP_SND_BEGUN, 8},
                           {QP_SND_COMPLETE, 9},        {QP_SET_INFO_QUEST, 1002}, {QP_ACCOMPLISHED, 1},
                           {QP_WIN_ON_BEGIN, 1},        {QP_STARTING_QUESTS, 2},  {QP_STARTING_QUESTS, 1}};
  for (const auto& v : values) qa->SetParam(v[0], v[1]);
  // Items are added by id. The ids are looked up by name because the names are what the file will
  // contain.
  a->AddItem(0, game->FindObject("RedKey", false)->GetId());
  a->AddItem(0, game->FindObject("Medkit", false)->GetId());
  a->AddItem(1, game->FindObject("Crowbar", false)->GetId());
  a->SetChangeStateItem(QS_BEGUN, CSI_HAVE, "RedKey");
  a->SetFlagmanCoord(QS_FAILED, -5, 6, 7, 8);
  a->SetBeginNext(true);
  b->SetUnactualNext(true);
  qa->SetStrParam(QSP_COMMENT, "Start here");
  // The text has bytes beyond ASCII and a line break inside. The mission file must keep both,
  // whereas levels.cfg turns a break inside a value into a space.
  a->SetMainInfo("\xcd\xe0\xe9\xe4\xe8 \xea\xeb\xfe\xf7\r\nSecond line", false);
  x->SetItemDescription(qa, "Red key");
  ASSERT_TRUE(x->Save(QUEST_LEVELS_FILE, game));
  ASSERT_TRUE(x->SaveMissionTexts(QUEST_MISSION_FILE));

  qQuestServer* y = NewServer();
  ASSERT_TRUE(y->Load(game));
  EXPECT_EQ(lwtest::DumpQuests(y, game), lwtest::DumpQuests(x, game));
  // Compares the text itself as well, so this check does not depend on what the dump shows.
  EXPECT_STREQ(y->GetQuest(1, 0, false, false)->GetMainInfo(false), "\xcd\xe0\xe9\xe4\xe8 \xea\xeb\xfe\xf7\r\nSecond line");
}

TEST_F(QuestFiles, ALineBreakInAValueNeverStartsALineOfItsOwn) {
  qQuestServer* x = NewServer();
  qQuestIface* a = x->NewQuest(1);
  // Text typed with a line break whose second line would read as a quest.
  ToQuest(a)->SetStrParam(QSP_COMMENT, "First\r\nQuest=7_7_7\nTimeLine=9");
  a->SetChangeStateItem(QS_BEGUN, CSI_HAVE, "Red\nKey");
  // Differs from the 9 inside the comment, so the check below would notice if that part were read
  // as a key.
  a->SetTimeLine(2);
  const std::string levels = x->FormatLevelsCfg(game);
  // The search starts with the line break, because the words themselves may stand in the middle of
  // the comment's line.
  EXPECT_EQ(levels.find("\nQuest=7_7_7"), std::string::npos) << levels;
  qQuestServer* y = Load(levels);
  EXPECT_EQ(y->GetQuestCount(), 1);
  EXPECT_EQ(Quest(y, "7_7_7"), nullptr);
  qRPGQuest* q = Quest(y, ToQuest(a)->GetName());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetTimeLine(), 2);
  // The CRLF and the single line feed each become one space.
  EXPECT_STREQ(q->GetStrParam(QSP_COMMENT), "First Quest=7_7_7 TimeLine=9");
}

// Version 0 reads 4 as 3004, which agrees with 3 * 1000 + 4 for quest 1_3_2; later versions take
// the number as the whole key. Before version 2, Coment2 is the text itself, stored under the
// quest's name plus "Coment2". In version 2 it is a key, cut at the first space, and no text is
// stored under "Find".
TEST_F(QuestFiles, FileVersionDecidesWhatNextQuestsAndComent2Hold) {
  struct Case {
    int version;
    int nextKey;
    const char* mainInfoKey;
    const char* mainInfo;
  } cases[] = {
      {0, 3004, "1_3_2Coment2", "Find the key"},
      {1, 4, "1_3_2Coment2", "Find the key"},
      {2, 4, "Find", nullptr},
  };
  for (const Case& c : cases) {
    // The two spaces in the value show that the text is put together again from its words, with
    // one space between them.
    qQuestServer* s = Load("FileVer=" + std::to_string(c.version) + "\nQuest=1_3_2\nNextQuests=4\nComent2=Find the  key\n");
    qRPGQuest* q = Quest(s, "1_3_2");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetJumpKey(JT_NEXT), c.nextKey) << c.version;
    EXPECT_STREQ(q->GetStrParam(QSP_MAIN_INFO), c.mainInfoKey) << c.version;
    if (c.mainInfo) {
      EXPECT_STREQ(q->GetMainInfo(false), c.mainInfo) << c.version;
    } else {
      EXPECT_EQ(q->GetMainInfo(false), nullptr) << c.version;
    }
  }
}

TEST_F(QuestFiles, ChangeStateItemLines) {
  struct Case {
    const char* values;
    bool taken;
    // The indexes that the first two words stand for: QS_BEGUN is 1 and QS_FAILED 4, CSI_TAKE is 0
    // and CSI_HAVE 3.
    int row, cond;
    const char* text;
    // The number at the start of the text, so "12abc" gives 12. It is 0 when there is none or when
    // it is out of range, as with 4096 and -5, though the text is kept then.
    int vid;
    // A single digit after "m" names a monster: "m3" gives 3, while "m33" gives none, which is -1.
    int monster;
    // A monster name with CSI_TAKE is reported, yet the line is still taken.
    int deathReports;
    bool outOfRange;
  } cases[] = {
      {"QS_BEGUN CSI_DEATH m3", true, 1, 1, "m3", 0, 3, 0, false},
      {"QS_BEGUN CSI_TAKE m3", true, 1, 0, "m3", 0, 3, 1, false},
      {"QS_BEGUN CSI_TAKE 512", true, 1, 0, "512", 512, -1, 0, false},
      {"QS_FAILED CSI_HAVE 12abc", true, 4, 3, "12abc", 12, -1, 0, false},
      {"QS_NOTBEGUN CSI_BIRTH m33", true, 0, 2, "m33", 0, -1, 0, false},
      {"QS_COMPLETED CSI_TAKE 4096", true, 2, 0, "4096", 0, -1, 0, true},
      {"QS_COMPLETED CSI_TAKE -5", true, 2, 0, "-5", 0, -1, 0, true},
      {"QS_BEGUN CSI_TAKE Red key", false, 0, 0, nullptr, 0, -1, 0, false},
      {"QS_BEGUN CSI_TAKE", false, 0, 0, nullptr, 0, -1, 0, false},
      {"QS_WRONG CSI_TAKE x", false, 0, 0, nullptr, 0, -1, 0, false},
      {" CSI_TAKE x", false, 0, 0, nullptr, 0, -1, 0, false},
      {"QS_BEGUN CSI_WRONG x", false, 0, 0, nullptr, 0, -1, 0, false},
  };
  for (const Case& c : cases) {
    ClearLog();
    ClearReports();
    qQuestServer* s = Load(std::string("FileVer=2\nQuest=1_1_0\nChangeStateItem=") + c.values + "\n");
    qRPGQuest* q = Quest(s, "1_1_0");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(CountLog("Command ChangeStateItem for object 1_1_0 is unknown!!!"), c.taken ? 0 : 1) << c.values;
    EXPECT_EQ(CountReports("ItemAction == CSI_DEATH"), c.deathReports) << c.values;
    EXPECT_EQ(q->GetNamedMonsterId(), c.monster) << c.values;
    // Counts the marks over the whole range, so a mark on a wrong number fails as well as an
    // absent one.
    int marked = 0;
    for (int v = 0; v < qQuestServer::MAX_VID_USED; ++v) marked += s->IsVidUsed(v);
    EXPECT_EQ(marked, c.vid ? 1 : 0) << c.values;
    // Building a std::string from a null pointer is undefined, so rejected lines use an empty text
    // here.
    EXPECT_EQ(CountLog("Sprite type " + std::string(c.text ? c.text : "") + " of ChangeStateItem in 1_1_0 is out of range"),
              c.outOfRange ? 1 : 0)
        << c.values;
    // A rejected line stores nothing, so its row and cond are only fillers.
    if (!c.taken) continue;
    EXPECT_STREQ(q->GetChangeStateItem(c.row, c.cond), c.text) << c.values;
    EXPECT_EQ(q->GetChangeStateItemVid(c.row, c.cond), c.vid) << c.values;
    if (c.vid) {
      EXPECT_TRUE(s->IsVidUsed(c.vid));
    }
  }
}

// The line holds a jump type and a quest key. Type 1 sets the line jump. Types 0, 2 and -1 are
// reported but not rejected: 0 still sets the next jump, and the other two set neither. A line
// without exactly two values is logged as unknown.
TEST_F(QuestFiles, LineQuestsTakesTypeOneAndGuardsTheOthers) {
  struct Case {
    const char* values;
    bool taken;
    int reports;
    int nextKey, lineKey;
  } cases[] = {
      {"1 3004", true, 0, 0, 3004},
      {"0 3004", true, 1, 3004, 0},
      {"2 3004", true, 1, 0, 0},
      {"-1 3004", true, 1, 0, 0},
      {"1", false, 0, 0, 0},
      {"1 2 3", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ClearLog();
    ClearReports();
    qQuestServer* s = Load(std::string("FileVer=2\nQuest=1_1_0\nLineQuests=") + c.values + "\n");
    qRPGQuest* q = Quest(s, "1_1_0");
    EXPECT_EQ(CountLog("Command LineQuests for object 1_1_0 is unknown!!!"), c.taken ? 0 : 1) << c.values;
    EXPECT_EQ(CountReports("atoi( _Params[ 0 ] ) > 0 && atoi( _Params[ 0 ] ) < JT_COUNT"), c.reports) << c.values;
    EXPECT_EQ(q->GetJumpKey(JT_NEXT), c.nextKey) << c.values;
    EXPECT_EQ(q->GetJumpKey(JT_LINE), c.lineKey) << c.values;
  }
}

// A key in the file may be shortened, and the first table entry that begins with it wins: "AddMon"
// fits both money keys and gives the main one, and "S" gives StartingQuests before Snd. A longer
// key than the entry or another letter case does not match, so the order of the table is part of
// the file format.
TEST_F(QuestFiles, IntegerKeysMatchByPrefixInTableOrder) {
  qRPGQuest q(TYPE_QUEST);
  struct Case {
    const char* key;
    int index;  // -1: no key
  } cases[] = {
      {"AddMoneyMAIN", QP_ADD_MONEY_MAIN},
      {"AddMon", QP_ADD_MONEY_MAIN},
      {"AddMoneyA", QP_ADD_MONEY_ALTERNATIVE},
      {"AddExperienceALT", QP_ADD_EXPERIENCE_ALTERNATIVE},
      {"Dialog", QP_DIALOG_NUM_MAIN},
      {"S", QP_STARTING_QUESTS},
      {"Snd", QP_SND_BEGUN},
      {"SndC", QP_SND_COMPLETE},
      {"SetInfoQuest", QP_SET_INFO_QUEST},
      {"WinOnBegin", QP_WIN_ON_BEGIN},
      {"Accomplished", QP_ACCOMPLISHED},
      {"EndQuests", QP_END_QUESTS},
      {"Unneeded", QP_UNNEEDED},
      {"AddMoneyMAINX", -1},
      {"ExtInfoQuest", -1},
      {"State", -1},
      {"Comment", -1},
      {"addmoneymain", -1},
      {"", -1},  // a line "=5" names no key
  };
  for (const Case& c : cases) {
    // Index starts at -1, so a match that forgets to set it is noticed.
    int count = 0, index = -1;
    bool found = q.GetParamIndex(c.key, static_cast<int>(std::string(c.key).size()), &count, &index);
    EXPECT_EQ(found, c.index >= 0) << c.key;
    if (found) {
      EXPECT_EQ(count, 1) << c.key;
      EXPECT_EQ(index, c.index) << c.key;
    }
  }
}

TEST_F(QuestFiles, ListKeysAppendEveryValueAndItemNamesResolveInTheGame) {
  // Values may be split by spaces or by "|", and a key that comes again adds to its list instead
  // of replacing it.
  qQuestServer* s = Load(
      "FileVer=2\nQuest=1_1_0\nStartingQuests=2 2 3\nStartingQuests=1\nEndQuests=7|8\n"
      "AddItemMAIN=Crowbar NoSuch Medkit\nRemItem=RedKey\nAddItemMAIN=Crowbar\n");
  qRPGQuest* q = Quest(s, "1_1_0");
  std::vector<int> starting, end, give, take;
  for (int i = 0; i < q->GetStartingQuestsCount(); ++i) starting.push_back(q->GetStartingQuest(i));
  for (int i = 0; i < q->GetEndQuestsCount(); ++i) end.push_back(q->GetEndQuest(i));
  for (int i = 0; i < q->GetItemsCount(0); ++i) give.push_back(q->GetItem(0, i));
  for (int i = 0; i < q->GetItemsCount(1); ++i) take.push_back(q->GetItem(1, i));
  // Duplicates stay and the order is that of the file: 2 2 3 from the first line, then 1 from the
  // second.
  EXPECT_EQ(starting, (std::vector<int>{2, 2, 3, 1}));
  EXPECT_EQ(end, (std::vector<int>{7, 8}));
  // Crowbar has id 3 and Medkit id 1. NoSuch is skipped with a log line, and the second
  // AddItemMAIN line adds another 3.
  EXPECT_EQ(give, (std::vector<int>{3, 1, 3}));
  EXPECT_EQ(take, (std::vector<int>{2}));
  EXPECT_EQ(CountLog("Object NoSuch was not found!!!"), 1);
}

TEST_F(QuestFiles, WriterLeavesOutValuesOfZeroAndBelowAndNamesMissingItemsByTheirBlank) {
  qQuestServer* s = Load("FileVer=2\nQuest=1_1_0\nAddMoneyMAIN=-5\nAddExperienceMAIN=0\nSndBegun=3\n");
  qRPGQuest* q = Quest(s, "1_1_0");
  // No item of the game has id 99 or 98. Each leaves an empty name, so 99 before Medkit gives
  // "AddItemMAIN= Medkit" with a space in front, and 98 alone gives "RemItem=".
  q->AddItem(0, 99);
  q->AddItem(0, game->FindObject("Medkit", false)->GetId());
  q->AddItem(1, 98);
  // The -5 and the 0 are left out, but TimeLine is written even at 0. Lines end in CRLF although
  // the input had plain line feeds.
  EXPECT_EQ(s->FormatLevelsCfg(game),
            "FileVer=2\r\n;************\r\nQuest=1_1_0\r\nLevelNum=1\r\nTimeLine=0\r\nAddItemMAIN= Medkit\r\nRemItem=\r\nSndBegun=3\r\n");
}

TEST_F(QuestFiles, SecondSaveKeepsTheFirstAsBackup) {
  gwtest::TempDir dir;
  qQuestServer* s = Load("FileVer=2\nQuest=1_1_0\n");
  ASSERT_TRUE(s->Save(QUEST_LEVELS_FILE, game));
  const std::string first = dir.Read("levels.cfg");
  // Quest 1_1_0 exists, so the new one becomes 1_2_0 and makes the second file differ from the
  // first.
  s->NewQuest(1);
  ASSERT_TRUE(s->Save(QUEST_LEVELS_FILE, game));
  EXPECT_EQ(dir.Read("levels.cfg.bak"), first);
  EXPECT_NE(dir.Read("levels.cfg"), first);
  EXPECT_NE(dir.Read("levels.cfg").find("Quest=1_2_0"), std::string::npos);

  // A file of another name keeps its own backup: "levels.cfg.bak" still
  // holds the levels file's previous version.
  ASSERT_TRUE(s->Save("other.cfg", game));
  // The first save of this name had no older file to back up. The second finds one, and since no
  // quest changed, the file and its backup are equal.
  ASSERT_TRUE(s->Save("other.cfg", game));
  EXPECT_EQ(dir.Read("levels.cfg.bak"), first);
  EXPECT_EQ(dir.Read("other.cfg.bak"), dir.Read("other.cfg"));
}

// Names in a folder, sorted.
std::vector<std::string> Listing(const std::string& path) {
  // Lists one folder without going into subfolders. The order of directory_iterator is
  // unspecified, hence the sort.
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(path)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(QuestFiles, FailedSaveKeepsTheOldFilesAndIsReported) {
  gwtest::TempDir dir;
  const std::string oldLevels = QuestFileBytes("levels_v2.cfg"), oldMission = QuestFileBytes("mission.txt");
  dir.Write("levels.cfg", oldLevels);
  dir.Write("text/mission.txt", oldMission);
  // The backups cannot be written: a folder stands where each would go.
  dir.Write("levels.cfg.bak/keep", "x");
  // The file inside keeps the folder from being empty, so it cannot simply be replaced, and it
  // shows afterwards that the folder was left alone.
  dir.Write("text/mission.txt.bak/keep", "x");
  qQuestServer* s = NewServer();
  ASSERT_TRUE(s->Load(game));
  // Taken before the edits below, which make sure that a save going through by mistake would
  // change the files.
  const std::string loaded = lwtest::DumpQuests(s, game);
  s->NewQuest(1);
  s->SetDescription("1_1_0", "Changed");

  EXPECT_FALSE(s->Save(QUEST_LEVELS_FILE, game));
  EXPECT_FALSE(s->SaveMissionTexts(QUEST_MISSION_FILE));
  EXPECT_EQ(CountLog("Can't write to file levels.cfg"), 1);
  EXPECT_EQ(dir.Read("levels.cfg"), oldLevels);
  EXPECT_EQ(dir.Read("text/mission.txt"), oldMission);
  EXPECT_EQ(dir.Read("levels.cfg.bak/keep"), "x");
  // No temporary file is left behind.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"levels.cfg", "levels.cfg.bak", "text"}));
  // The text folder is checked on its own, since the listing above shows only its name.
  EXPECT_EQ(Listing(dir.path() + "/text"), (std::vector<std::string>{"mission.txt", "mission.txt.bak"}));

  // The next opening finds every quest as it was.
  qQuestServer* again = NewServer();
  ASSERT_TRUE(again->Load(game));
  // The files still give the quests from before the edits, although s itself holds the changed
  // ones.
  EXPECT_EQ(lwtest::DumpQuests(again, game), loaded);

  // A target whose folder cannot hold a file fails the same way.
  dir.Write("blocked", "a file, not a folder");
  // The folder part of the path is a regular file, so nothing can be created below it.
  EXPECT_FALSE(s->Save("blocked\\levels.cfg", game));
  EXPECT_EQ(dir.Read("blocked"), "a file, not a folder");
  // Without the game framework the items could not be named: nothing is written.
  ClearReports();
  // Uses a name that does not exist yet, so even an empty file would be noticed.
  EXPECT_FALSE(s->Save("other.cfg", nullptr));
  EXPECT_EQ(CountReports("_pMainFramework"), 1);
  EXPECT_FALSE(dir.Exists("other.cfg"));
}

TEST_F(QuestFiles, MissionTextsAreOneFileUnderEitherSpelling) {
  gwtest::TempDir dir;
  dir.Write("levels.cfg", QuestFileBytes("levels_v2.cfg"));
  dir.Write("text/mission.txt", QuestFileBytes("mission.txt"));
  qQuestServer* s = NewServer();
  // Finds the files although the case of the name and the kind of slash differ from those on disk.
  ASSERT_TRUE(s->Load(game, "Levels.CFG", "text\\mission.txt"));
  ToQuest(s->GetQuest(1, 0, false, false))->SetMainInfo("New text", false);
  // The editor has always written the texts under this spelling.
  ASSERT_TRUE(s->SaveMissionTexts("Text/mission.txt"));
  // A writer that took the spelling literally would have made a second folder "Text" beside this
  // one.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"levels.cfg", "text"}));
  // The save went to the file that was loaded, so its old bytes are now the backup.
  EXPECT_EQ(dir.Read("text/mission.txt.bak"), QuestFileBytes("mission.txt"));
  qQuestServer* again = NewServer();
  ASSERT_TRUE(again->Load(game));
  EXPECT_STREQ(again->GetQuest(1, 0, false, false)->GetMainInfo(false), "New text");
}

TEST_F(QuestFiles, MissingFilesLoadNothingAndSayWhich) {
  gwtest::TempDir dir;
  qQuestServer* s = NewServer();
  // Both files are absent and both are logged, so the loader does not stop at the first one it
  // cannot read.
  EXPECT_FALSE(s->Load(game));
  EXPECT_EQ(s->GetObjectsCount(), 0);
  EXPECT_EQ(CountLog("Can't read file levels.cfg"), 1);
  EXPECT_EQ(CountLog("Can't read file text\\mission.txt"), 1);
}

}  // namespace
