// The object framework: ids, names, finds, clones, texts and the host requests.
#include <cstring>
#include <string>

#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/rpg/script_host.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;
using lwtest::TestObject;

// Each test works on a new framework whose objects are made through the creators that types puts
// in place, so that Make can hand them out as TestObject. Names, ids, texts and the attached host
// all belong to that one framework. It is destroyed before the base class is torn down, and types
// goes later still, as a member, so the objects are gone before their creators are.
class FrameWork : public lwtest::LwTest {
 protected:
  lwtest::TestTypes types;
  qRPGFrameWork* fw = new qRPGFrameWork();
  void TearDown() override {
    fw->Destroy();
    LwTest::TearDown();
  }
  // Makes a template, not a clone, and enters its name in the name table if one is given. The cast
  // holds only for types whose creator makes a TestObject. A type without a creator gives null,
  // which is passed on.
  TestObject* Make(int type, const char* name = nullptr) {
    auto* o = static_cast<TestObject*>(fw->CreateObject(type, true));
    if (o && name) o->SetName(name, true);
    return o;
  }
};

TEST_F(FrameWork, IdsFollowTheLastObjectAndTheArrayStaysSorted) {
  std::vector<qRPGBaseObject*> objs;
  for (int i = 0; i < 9; ++i) objs.push_back(Make(TYPE_OBJECT));
  EXPECT_EQ(objs[0]->GetId(), 1);
  EXPECT_STREQ(objs[0]->GetName(), "unnamed");
  EXPECT_FALSE(objs[0]->IsJustCreated());
  EXPECT_TRUE(fw->CreateObject(TYPE_OBJECT, false)->IsJustCreated());  // id 10
  // The hole left by id 5 is not filled: the next id is that of the last object plus one, 10 + 1 =
  // 11.
  EXPECT_TRUE(fw->DestroyObject(objs[4]));
  EXPECT_EQ(Make(TYPE_OBJECT)->GetId(), 11);
  qRPGBaseObject* last = fw->FindById(11);
  ASSERT_NE(last, nullptr);
  // With 11 gone the last object is 10 again, so 11 is given out a second time. An id kept after
  // its object was destroyed can therefore name another object.
  fw->DestroyObject(last);
  EXPECT_EQ(Make(TYPE_OBJECT)->GetId(), 11);  // the last id comes back
  struct Case {
    int id;
    bool found;
  } cases[] = {{1, true}, {5, false}, {9, true}, {11, true}, {12, false}, {0, false}, {-3, false}};
  for (const Case& c : cases) {
    qRPGBaseObject* p = fw->FindById(c.id);
    EXPECT_EQ(p != nullptr, c.found) << c.id;
    if (p) {
      EXPECT_EQ(p->GetId(), c.id);
    }
  }
  for (int i = 1; i < fw->GetObjectsCount(); ++i) EXPECT_LT(fw->GetObjectAt(i - 1)->GetId(), fw->GetObjectAt(i)->GetId());
}

TEST_F(FrameWork, TypesWithoutAClassMakeNothingAndAreReported) {
  qScopedRPGObjectCreator noWeapons(TYPE_WEAPON, nullptr);
  for (int type : {int{TYPE_HEROBASE}, int{TYPE_WEAPON}, int{TYPE_CNT}, -1, 14}) EXPECT_EQ(fw->CreateObject(type, true), nullptr);
  EXPECT_EQ(CountReports("NewObject"), 5);
  EXPECT_EQ(fw->GetObjectsCount(), 0);
}

TEST_F(FrameWork, PlainObjectsAreMadeByTheLibraryItself) {
  qScopedRPGObjectCreator plain(TYPE_OBJECT, nullptr);
  // Plain objects go through the creator table too; without an entry there is nothing to fall back
  // on.
  EXPECT_EQ(fw->CreateObject(TYPE_OBJECT, true), nullptr);
}

TEST(ObjectFactory, ATypeJoinsOnceAndOnlyInsideTheTypes) {
  // The library's own plain object class has joined at start-up.
  ASSERT_NE(GetRPGObjectCreator(TYPE_OBJECT), nullptr);
  lwtest::AssertReport last{};
  // There is no fixture here, so the test catches reports itself. The handler writes to a local,
  // so the old one must be back before the test returns.
  auto old = SetAssertReportHandler([&](int level, const char* expr, const char*, int) { last = {level, expr, "", 0}; });
  auto make = [](int, qRPGFrameWork*) -> qRPGBaseObject* { return nullptr; };
  EXPECT_FALSE(RegisterRPGObjectType(TYPE_OBJECT, make));
  EXPECT_EQ(last.expr, "!Creators[ _iType ]");
  EXPECT_FALSE(RegisterRPGObjectType(TYPE_CNT, make));
  EXPECT_FALSE(RegisterRPGObjectType(-1, make));
  {
    // Unlike a registered creator, a scoped one lasts only until its block ends.
    qScopedRPGObjectCreator scoped(TYPE_CAMPAIGN, make);
    EXPECT_EQ(GetRPGObjectCreator(TYPE_CAMPAIGN), make);
  }
  EXPECT_NE(GetRPGObjectCreator(TYPE_CAMPAIGN), make);
  EXPECT_EQ(GetRPGObjectCreator(99), nullptr);
  SetAssertReportHandler(old);
}

TEST_F(FrameWork, TypeNamesAreTheSectionNames) {
  const char* names[] = {"Character", "Character", "Weapon", "Ammo", "Armor",      "Implant",    "Equip",
                         "Objects",   "Quest",     "Map",    "SurviveMap", "Interval", "CampaignMap"};
  for (int t = 0; t < TYPE_CNT; ++t) EXPECT_STREQ(fw->GetTypeName(t), names[t]);
  EXPECT_STREQ(fw->GetTypeName(13), "");
  EXPECT_EQ(CountReports("0"), 1);
}

TEST_F(FrameWork, NamesFindBaseObjectsOnlyAndLogWhatIsMissing) {
  TestObject* pistol = Make(TYPE_WEAPON, "Pistol");
  EXPECT_EQ(fw->FindObject("Pistol", true), pistol);
  // "Empty" is a special name: it finds nothing and logs nothing even when logging is asked for.
  EXPECT_EQ(fw->FindObject("Empty", true), nullptr);
  EXPECT_EQ(Console()->GetLinesCount(), 0);
  EXPECT_EQ(fw->FindObject("Rifle", true), nullptr);
  EXPECT_EQ(CountLog("Object Rifle was not found!!!"), 1);
  EXPECT_EQ(Console()->GetLine(0).m_iLevel, LT_NOTICE);
  EXPECT_EQ(fw->FindObject("Rifle", false), nullptr);
  EXPECT_EQ(Console()->GetLinesCount(), 1);
  qRPGBaseObject* clone = fw->CloneByName("Pistol", true);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetBaseId(), pistol->GetId());
  EXPECT_EQ(fw->FindObject("Pistol", false), pistol);  // never the clone
  EXPECT_EQ(fw->CloneByName("Rifle", false), nullptr);
}

TEST_F(FrameWork, ADuplicateNameKeepsTheFirstObject) {
  TestObject* first = Make(TYPE_OBJECT, "Medkit");
  Make(TYPE_OBJECT, "Medkit");
  EXPECT_EQ(fw->FindObject("Medkit", false), first);
  EXPECT_EQ(CountLog("Base object Medkit has duplicate names"), 1);
  EXPECT_EQ(CountReports("0"), 1);
}

TEST_F(FrameWork, EqualHashesResolveToTheObjectOfThatName) {
  // "ab" and "bR" both hash to 1650.
  ASSERT_EQ(qRPGFrameWork::HashName("ab"), qRPGFrameWork::HashName("bR"));
  // Times sixteen plus the next letter gives both sums: 97 * 16 + 98 and 98 * 16 + 82 are 1650. An
  // entry found by hash alone could be either object, so the name itself has to be compared.
  TestObject* ab = Make(TYPE_OBJECT, "ab");
  TestObject* bR = Make(TYPE_OBJECT, "bR");
  EXPECT_EQ(fw->FindObject("ab", false), ab);
  EXPECT_EQ(fw->FindObject("bR", false), bR);
  fw->CheckHashes();
  EXPECT_EQ(CountLog("Objects bR and ab have equal hashes 1650, 1650"), 1);
  // Destroying one leaves the other's entry alone.
  fw->DestroyObject(bR);
  EXPECT_EQ(fw->FindObject("ab", false), ab);
  EXPECT_EQ(fw->FindObject("bR", false), nullptr);
}

TEST_F(FrameWork, ARenamedObjectIsFoundByItsNewNameOnly) {
  TestObject* o = Make(TYPE_OBJECT, "Old");
  // SetName has to drop the entry for the old name; otherwise Old would still find the object and,
  // once it is destroyed, point at freed memory.
  o->SetName("New", true);
  EXPECT_EQ(fw->FindObject("New", false), o);
  EXPECT_EQ(fw->FindObject("Old", false), nullptr);
  fw->DestroyObject(o);  // no entry is left pointing at it
  EXPECT_TRUE(fw->GetRegisteredNames().empty());
  TestObject* p = Make(TYPE_OBJECT, "Old");
  EXPECT_EQ(fw->FindObject("Old", false), p);
}

TEST_F(FrameWork, CheckHashesCoversQuestTextKeys) {
  TestObject* q = Make(TYPE_QUEST, "1_2_0");
  // A quest's string 2 is a text key and shares the hash check with object names, so ab clashes
  // with bR although no object is called ab.
  q->SetStrParam(2, "ab");
  Make(TYPE_OBJECT, "bR");
  fw->CheckHashes();
  EXPECT_EQ(CountLog("Objects bR and ab have equal hashes 1650, 1650"), 1);
}

TEST_F(FrameWork, DestroyObjectChecksWhatItIsGiven) {
  EXPECT_FALSE(fw->DestroyObject(nullptr));
  EXPECT_EQ(CountReports("_pObject"), 1);
  // The stray object has the same id as One but was never added. Matching by id alone would accept
  // it.
  TestObject stray(TYPE_OBJECT, 0);
  stray.SetId(1);
  Make(TYPE_OBJECT, "One");  // id 1, but not the stray object
  EXPECT_FALSE(fw->DestroyObject(&stray));
  EXPECT_EQ(CountReports("pos >= 0"), 1);
  // Quests may be destroyed as templates without this report. The template One below is destroyed
  // too, but the report marks it.
  TestObject* quest = Make(TYPE_QUEST, "1_1_0");
  EXPECT_TRUE(fw->DestroyObject(quest));
  EXPECT_EQ(CountReports("!m_apItems[ _iNum ]->IsBaseObject() || bIsQuest"), 0);
  EXPECT_TRUE(fw->DestroyObject(fw->FindObject("One", false)));
  EXPECT_EQ(CountReports("!m_apItems[ _iNum ]->IsBaseObject() || bIsQuest"), 1);
  TestObject* unnamed = Make(TYPE_LEVEL);
  EXPECT_TRUE(fw->DestroyObject(unnamed));
  EXPECT_EQ(CountReports("0"), 1);  // a base object that had no name entry
  EXPECT_EQ(fw->GetObjectsCount(), 0);
}

TEST_F(FrameWork, FindWalksObjectsThatPassEveryFlaggedTest) {
  TestObject* a = Make(TYPE_WEAPON, "A");
  a->SetVid(0, 100);
  a->SetVidParam(0, 2);
  TestObject* b = Make(TYPE_WEAPON, "B");
  b->SetVid(0, 100);
  b->SetItemKind(3);
  qRPGBaseObject* c = fw->CloneObject(a);
  TestObject* d = Make(TYPE_AMMO, "D");
  // Flag 1 asks for templates and 2 for clones, so 0 finds nothing. The others narrow the search:
  // 32 by type, 16 by item kind, 4 by vid and 8 by the vid's parameter as well. The first number
  // serves whichever of type, kind or vid is asked for; the second goes with flag 8.
  struct Case {
    int flags, a, b;
    std::vector<qRPGBaseObject*> want;
  } cases[] = {
      {0, 0, 0, {}},
      {1, 0, 0, {a, b, d}},
      {2, 0, 0, {c}},
      {3, 0, 0, {a, b, c, d}},
      {1 | 32, TYPE_WEAPON, 0, {a, b}},
      {3 | 32, TYPE_WEAPON, 0, {a, b, c}},
      {1 | 16, 3, 0, {b}},
      {3 | 4, 100, 0, {a, b, c}},
      {3 | 4 | 8, 100, 2, {a, b, c}},  // b's picture number is -1: any number
      {3 | 4 | 8, 100, 5, {b}},
  };
  for (const Case& k : cases) {
    std::vector<qRPGBaseObject*> got;
    for (qRPGBaseObject* p = fw->BeginFind(k.flags, k.a, k.b); p; p = fw->FindNext()) got.push_back(p);
    EXPECT_EQ(got, k.want) << "flags " << k.flags;
    EXPECT_EQ(fw->FindNext(), nullptr);
  }
  EXPECT_EQ(fw->FindBaseObjectByVid(100, -1), a);
  // A number of -1 in the call matches any object, but b's own -1 does not match 0 here, unlike in
  // the walk above. Once b is set to 0 it is found.
  EXPECT_EQ(fw->FindBaseObjectByVid(100, 0), nullptr);
  EXPECT_EQ(fw->FindBaseObjectByVid(100, -1), a);
  b->SetVidParam(0, 0);
  EXPECT_EQ(fw->FindBaseObjectByVid(100, 0), b);
}

TEST_F(FrameWork, ListsAndTextSections) {
  EXPECT_EQ(fw->GetListEntry(17, 0), nullptr);
  ASSERT_TRUE(fw->ParseListCommand("ListOfRanks"));
  for (int i = 1; i <= 10; ++i) fw->AddListLine(("Rank " + std::to_string(i)).c_str());
  EXPECT_STREQ(fw->GetListEntry(17, 0), "Rank 1");
  // An index past the end gives the last line: 99 of ten lines gives Rank 10. A negative index, or
  // a parameter with no list, gives null.
  EXPECT_STREQ(fw->GetListEntry(17, 99), "Rank 10");
  EXPECT_EQ(fw->GetListEntry(17, -1), nullptr);
  EXPECT_EQ(fw->GetListEntry(5, 0), nullptr);
  ASSERT_TRUE(fw->ParseListCommand("ListOfHeroSkills"));
  fw->AddListLine("Intelligence");
  // One line is held, so index 3 falls back to it by the same rule.
  EXPECT_STREQ(fw->GetListEntry(48, 3), "Intelligence");
  EXPECT_FALSE(fw->ParseListCommand("ListOfThings"));

  Make(TYPE_HERO, "Hero");
  Make(TYPE_WEAPON, "Pistol");
  EXPECT_TRUE(fw->BeginDescription("Hero"));
  EXPECT_EQ(fw->GetListMode(), qRPGFrameWork::LIST_HERO_TEXTS);
  fw->AddListLine("Hero text");
  EXPECT_TRUE(fw->BeginDescription("Pistol"));
  fw->AddListLine("Pistol text");
  EXPECT_TRUE(fw->BeginDescription("1_2_3_Coment2"));
  EXPECT_TRUE(fw->BeginDescription("Description_x"));
  EXPECT_EQ(fw->GetListMode(), qRPGFrameWork::LIST_DESCRIPTIONS);
  EXPECT_FALSE(fw->BeginDescription("Nothing"));
  ASSERT_TRUE(fw->ParseListCommand("VidDirs"));
  EXPECT_TRUE(fw->BeginDescription("3_4"));
  fw->AddListLine("<skip>");
  fw->AddListLine("vid\\dir");
  ASSERT_TRUE(fw->ParseListCommand("MouseTips"));
  EXPECT_TRUE(fw->BeginDescription("7_1"));
  fw->AddListLine("tip");
  // The skip line is passed over, so the first line given is the second one stored.
  EXPECT_STREQ(fw->GetVidDirFirstLine(3, 4), "vid\\dir");
  ASSERT_NE(fw->GetVidDirLinesFor(1, 7, 1), nullptr);
  EXPECT_STREQ(fw->GetVidDirLinesFor(1, 7, 1)[0], "tip");
  EXPECT_EQ(fw->GetVidDirLines(2, "7_1"), nullptr);
  EXPECT_EQ(CountReports("0"), 1);
  EXPECT_STREQ(fw->GetObjectText("Pistol"), "Pistol text");
  EXPECT_STREQ(fw->GetTextById(1)[0], "Hero text");
  EXPECT_EQ(fw->GetTextById(2), nullptr);

  // No section was opened here, so the line has nowhere to go and is reported.
  qRPGFrameWork other;
  other.AddListLine("nowhere");
  EXPECT_EQ(CountReports("0"), 2);
}

TEST_F(FrameWork, JoinLinesKeepsInnerEmptyLinesAndDropsTrailingOnes) {
  const char* lines[] = {"a", "", "b", "", nullptr};
  // A count of -1 reads up to the closing null pointer. Breaks stand between lines and never after
  // the last one.
  EXPECT_STREQ(fw->JoinLines(lines, -1), "a\r\n\r\nb");
  EXPECT_STREQ(fw->JoinLines(lines, 1), "a");
  const char* lead[] = {"", "x", nullptr};
  EXPECT_STREQ(fw->JoinLines(lead, -1), "\r\nx");
  EXPECT_STREQ(fw->JoinLines(nullptr, -1), "");
}

TEST_F(FrameWork, HeroParametersAsTexts) {
  lwtest::TestTypes::paramsByType[TYPE_HERO] = 42;
  TestObject* hero = Make(TYPE_HERO, "Hero");
  fw->ParseListCommand("ListOfRanks");
  fw->AddListLine("Private");
  fw->AddListLine("Sergeant");
  // Parameter 15 is shown together with 38 as 70/100, 17 picks a line of the rank list counted
  // from 0, so 1 is Sergeant, and 18 is written as money.
  hero->SetParam(15, 70);
  hero->SetParam(38, 100);
  hero->SetParam(17, 1);
  hero->SetParam(18, 250);
  hero->SetParam(3, 12);
  struct Case {
    int param;
    const char* text;
  } cases[] = {{14, ""}, {15, "70/100"}, {17, "Sergeant"}, {18, "$250"}, {3, "12"}};
  for (const Case& c : cases) EXPECT_STREQ(fw->FormatHeroParam(hero, c.param), c.text) << c.param;
  EXPECT_TRUE(Reports().empty());
  EXPECT_STREQ(fw->FormatHeroParam(nullptr, 3), "");
  // An object that is no hero is reported, yet its value is still written out.
  EXPECT_STREQ(fw->FormatHeroParam(Make(TYPE_OBJECT), 3), "0");
  EXPECT_EQ(CountReports("_pObj"), 1);
  EXPECT_EQ(CountReports("_pObj->GetType() == TYPE_HERO"), 1);
}

TEST_F(FrameWork, TitlesComeFromTheFirstTextThatExists) {
  TestObject* hero = Make(TYPE_HERO, "Character");  // nine letters: "Char" + "r"
  TestObject* item = Make(TYPE_OBJECT, "Medkit");
  TestObject* quest = Make(TYPE_QUEST, "1_1_0");
  EXPECT_STREQ(fw->GetTitle(hero), "Character");  // the name, at last
  EXPECT_STREQ(fw->GetTitle(item), "Medkit");   // the name
  EXPECT_EQ(fw->GetTitle(quest), nullptr);       // a quest never shows its name
  quest->SetStrParam(0, "Quest title");
  EXPECT_STREQ(fw->GetTitle(quest), "Quest title");
  fw->BeginDescription("Charr");
  EXPECT_FALSE(fw->BeginDescription("Charr"));  // no object of that name: nothing
  // The generic key has no object, so BeginDescription refuses it and the entry is put into the
  // hero texts directly.
  fw->GetHeroTexts().Add("Charr");
  fw->GetHeroTexts().AddLine("Generic hero");
  EXPECT_STREQ(fw->GetTitle(hero), "Generic hero");
  fw->BeginDescription("Character");
  // Lines that begin with a tag are passed over in the search for a title. The hero's own text
  // then wins over the generic one.
  fw->AddListLine("<Font=07/>");
  fw->AddListLine("Named hero");
  EXPECT_STREQ(fw->GetTitle(hero), "Named hero");
  fw->BeginDescription("Medkit");
  fw->AddListLine("A medkit");
  EXPECT_STREQ(fw->GetTitle(item), "A medkit");
  EXPECT_EQ(fw->GetTitle(nullptr), nullptr);
  EXPECT_EQ(CountReports("_pObject"), 1);
}

TEST_F(FrameWork, LongDescriptionLinesSurviveBeingShownAndStoredAgain) {
  TestObject* quest = Make(TYPE_QUEST, "2_1_0");
  std::string long1(600, 'x');
  std::string text = long1 + "\r\nshort\r\n\r\n\nlast";
  fw->SetItemDescription(quest, text.c_str());
  // Empty lines vanish on the way in; nothing is cut on the way out.
  std::string shown = fw->GetItemDescription(quest, false);
  EXPECT_EQ(shown, long1 + "\r\nshort\r\nlast");
  fw->SetItemDescription(quest, shown.c_str());
  EXPECT_EQ(std::string(fw->GetItemDescription(quest, false)), shown);
  // A line longer than the reader takes is cut, never overflowed.
  std::string huge(5000, 'y');
  fw->SetDescription("2_1_0", huge.c_str());
  // The 5000 letters are cut at the limit and the rest is dropped, not carried to a second line.
  EXPECT_EQ(std::string(fw->GetItemDescription(quest, false)), std::string(qRPGFrameWork::MAX_DESCRIPTION_LINE, 'y'));
  fw->SetDescription("2_1_0", nullptr);
  EXPECT_STREQ(fw->GetItemDescription(quest, false), "");
  fw->SetDescription(nullptr, "x");
  EXPECT_EQ(CountReports("_sItemName"), 1);
  fw->SetItemDescription(nullptr, "x");
  EXPECT_STREQ(fw->GetItemDescription(nullptr, false), "");
  EXPECT_EQ(CountReports("item"), 2);
  EXPECT_EQ(CountReports("obj"), 1);
}

TEST_F(FrameWork, DescriptionsWithTemplatesExpandPerEntryAndTitle) {
  // Level is tied to parameter 2, so its placeholder becomes 4. The Template line is written once
  // for each of the two info entries.
  TestObject::paramKeys = {{"Level", {2}}};
  TestObject* implant = Make(TYPE_IMPLANT, "Chip");
  implant->SetStrParam(0, "Chip title");
  implant->SetParam(2, 4);
  implant->infoEntries = {"e0", "e1"};
  fw->BeginDescription("Chip");
  fw->AddListLine("Raw first line");
  fw->AddListLine("Level <Level>, cost <Cost>");
  fw->AddListLine("<Template>* <Param>");
  std::string withTemplates = fw->GetItemDescription(implant, true);
  EXPECT_EQ(withTemplates, "Raw first line\r\nLevel 4, cost 0$\r\n* Param:e0\r\n* Param:e1");
  fw->SetDescription("Chip", "<Font=07>\nTitle line\nbody");
  // Asked for with templates, the Font tag comes out closed with a slash; without them the stored
  // tag comes back as it was.
  EXPECT_EQ(std::string(fw->GetItemDescription(implant, true)), "<Font=07/>\r\nTitle line\r\nbody");
  EXPECT_EQ(std::string(fw->GetItemDescription(implant, false)), "<Font=07>\r\nTitle line\r\nbody");
  // The title line (the first not starting with "<") shows the title, which
  // for a hero comes from the hero texts.
  TestObject* hero = Make(TYPE_HERO, "Hero");
  fw->GetHeroTexts().Add("Hero");
  fw->GetHeroTexts().AddLine("The Hero");
  fw->SetDescription("Hero", "<Font=07>\ndescription title\nbody");
  EXPECT_EQ(std::string(fw->GetItemDescription(hero, true)), "<Font=07/>\r\nThe Hero\r\nbody");
}

TEST_F(FrameWork, TextsAreSavedAndAFailedSaveIsReported) {
  gwtest::TempDir dir;
  Make(TYPE_QUEST, "1_1_0");
  fw->SetDescription("1_1_0", "Find the key.");
  ASSERT_TRUE(fw->SaveTexts("mission.txt"));
  EXPECT_EQ(dir.Read("mission.txt"), "<1_1_0>\r\nFind the key.\r\n");
  EXPECT_FALSE(fw->SaveTexts("missing/mission.txt"));
  EXPECT_FALSE(fw->SaveTexts(nullptr));
  EXPECT_EQ(CountReports("_sFileName"), 1);
}

TEST_F(FrameWork, LoadedFilesRecordTheirVersions) {
  fw->GetLastFileVersion();
  EXPECT_EQ(CountReports("m_iIniFilesCnt > 0"), 1);
  fw->AddLoadedFile("levels.cfg", 0);
  fw->AddLoadedFile("Weapon.cfg", 3);
  fw->AddLoadedFile("levels.cfg", 2);
  EXPECT_EQ(fw->GetFileVersion("levels.cfg"), 2);
  EXPECT_EQ(fw->GetFileVersion("LEVELS.CFG"), 0);
  EXPECT_EQ(fw->GetLastFileVersion(), 3);  // a file read again keeps its place
  // Two files are held already, so 60 more make 62; the table takes 50 and refuses 12.
  for (int i = 0; i < 60; ++i) fw->AddLoadedFile(("f" + std::to_string(i)).c_str(), i);
  EXPECT_EQ(fw->GetLoadedFilesCount(), qRPGFrameWork::MAX_LOADED_FILES);
  EXPECT_EQ(CountReports("m_iIniFilesCnt < MAX_LOADED_FILES"), 12);
}

// Records calls and answers with fixed values that differ from the framework's answers without a
// host, so a test can tell whether a request got through.
class FakeHost : public qScriptHost {
 public:
  std::vector<std::string> calls;
  int CallScriptFunction(int f, const char* fmt, int a, int b, int c) override {
    calls.push_back("call " + std::to_string(f) + fmt + std::to_string(a) + "," + std::to_string(b) + "," +
                    std::to_string(c));
    return 5;
  }
  int FindScriptFunction(const char* name) override { return std::strcmp(name, "GetAddonSkillFormulaForHero") ? -1 : 9; }
  const char* GetText(const char* s, const char* k) override { return std::strcmp(s, "items") ? nullptr : k; }
  void Notify(int v, int a) override { calls.push_back("notify " + std::to_string(v) + "," + std::to_string(a)); }
  int GetValue() override { return 77; }
  void Update() override { calls.push_back("update"); }
  int Query(int a, int b) override { return a * b; }
};

TEST_F(FrameWork, HostRequestsPassThroughOnlyWhenAHostIsAttached) {
  // Without a host each request gives its empty answer, -1 for a function and 0 or null elsewhere,
  // and the two calls without a result do nothing.
  EXPECT_EQ(fw->CallScriptFunction(1, "%d", 2), 0);
  EXPECT_EQ(fw->FindScriptFunction("GetAddonSkillFormulaForHero"), -1);
  EXPECT_EQ(fw->GetText("items", "Aimrange0"), nullptr);
  EXPECT_EQ(fw->GetHostValue(), 0);
  EXPECT_EQ(fw->HostQuery(3, 4), 0);
  fw->NotifyHost(3);
  fw->HostUpdate();
  FakeHost host;
  fw->SetScriptHost(&host);
  EXPECT_EQ(fw->CallScriptFunction(1, "%d%d", 2, 3), 5);
  EXPECT_EQ(fw->FindScriptFunction("GetAddonSkillFormulaForHero"), 9);
  EXPECT_STREQ(fw->GetText("items", "Aimrange0"), "Aimrange0");
  EXPECT_EQ(fw->GetHostValue(), 77);
  EXPECT_EQ(fw->HostQuery(3, 4), 12);
  fw->NotifyHost(3);
  fw->HostUpdate();
  // Arguments left out arrive as 0, and the format goes through as it is, unfilled.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"call 1%d%d2,3,0", "notify 3,0", "update"}));
  int a, b, c;
  fw->SetTriple(1, 2, 3);
  fw->GetTriple(&a, &b, &c);
  EXPECT_EQ(a * 100 + b * 10 + c, 123);
  fw->SetPlayerName("Ivan");
  EXPECT_STREQ(fw->GetPlayerName(), "Ivan");
  // The host is a local, while the framework lives until TearDown, so it is detached first.
  fw->SetScriptHost(nullptr);
}

TEST_F(FrameWork, HeroesTakeTheBonusAndTheirFormulasFromTheHost) {
  lwtest::TestTypes::paramsByType[TYPE_HERO] = 42;
  TestObject::addonParams = {16};
  FakeHost host;
  fw->SetScriptHost(&host);
  // Answers kept from an earlier host would hide the fake one, so the caches are cleared after it
  // is attached and again when it goes.
  fw->ResetScriptCaches();
  TestObject* hero = Make(TYPE_HERO, "Hero");
  // Parameter 16 is listed as one with an add-on; its own value is 0 and the fake host's 5 comes
  // on top.
  EXPECT_EQ(hero->GetSkillValue(16), 5);  // the hero formula's add-on
  TestObject* other = Make(TYPE_OBJECT, "Thing");
  fw->SetHeroesBonusParam(3);
  EXPECT_EQ(hero->GetParam(3), 10);
  // The bonus of 10 goes to the hero and not to the plain object.
  EXPECT_EQ(other->GetParam(3), 0);
  EXPECT_EQ(fw->GetSkillById(hero->GetId(), 3), 10);
  EXPECT_EQ(fw->GetSkillById(99, 3), 0);
  fw->SetScriptHost(nullptr);
  fw->ResetScriptCaches();
}

TEST_F(FrameWork, BothFacesReachOneFrameWorkAndEitherDestroysIt) {
  for (int face : {0, 1}) {
    qRPGFrameWorkIface* p = nullptr;
    CreateRPGFrameWork(&p);
    ASSERT_NE(p, nullptr);
    qRPGDataIface* data = cast_to<qRPGDataIface>(p);
    ASSERT_NE(data, nullptr);
    // The two faces lie at different addresses in one object, so going from one to the other needs
    // cast_to; a pointer cast by way of void would give a wrong address.
    EXPECT_NE(static_cast<void*>(data), static_cast<void*>(p));
    EXPECT_EQ(p->GetDataIface(), data);
    EXPECT_EQ(cast_to<qRPGFrameWorkIface>(data), p);
    EXPECT_EQ(p->CastTo(IID_qQuestServerIface), nullptr);
    EXPECT_EQ(CountReports("0"), 1);
    ClearReports();
    p->CreateObject(TYPE_OBJECT, true)->SetName("x", true);
    if (face == 0)
      p->Destroy();
    else
      data->Destroy();
  }
}

TEST_F(FrameWork, AParentDestroyedFirstLeavesItsChildAnEmptySlot) {
  TestObject* parent = Make(TYPE_OBJECT, "Parent");
  TestObject* child = Make(TYPE_OBJECT, "Child");
  child->AddParent(parent);
  ASSERT_EQ(child->GetParent(0), parent);
  fw->DestroyObject(parent);
  // The slot is set to null when the parent goes, so the child is not left with a dangling
  // pointer.
  EXPECT_EQ(child->GetParent(0), nullptr);
  fw->DestroyObject(child);  // under AddressSanitizer: no use of the parent
}

}  // namespace
