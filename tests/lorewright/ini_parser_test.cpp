// The typed text reader: fixture files for each read mode and rule, loaded
// into a framework whose dump and log lines are compared with golden files;
// the line grammar and template expansion as tables.
#include <string>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/hero_iface.h"
#include "lorewright/rpg/item_taker.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/rpg/script_host.h"
#include "tests/lorewright/support/fake_inventory.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/stub_hero.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;
using lwtest::TestObject;


// Each test gets a new framework, set on the parser as both main and target, so whatever a file
// creates can be looked up straight through fw.
class IniParser : public lwtest::LwTest {
 protected:
  void SetUp() override {
    LwTest::SetUp();
    // The key table is static and shared by every TestObject, so it is filled before a test
    // creates any. Level and Hp both mean index 2, while Damage spans two indices: "Damage=5  6"
    // puts 5 at index 3 and 6 at index 4.
    TestObject::paramKeys = {{"Level", {2}}, {"Damage", {3, 4}}, {"Monsters", {0}}, {"Hp", {2}}};
    TestObject::listParams = {0};
    parser.SetMainFramework(fw);
    parser.SetTargetFramework(fw);
  }
  // The parser still holds the framework's address after this, so nothing may be parsed once
  // Destroy has run.
  void TearDown() override {
    fw->Destroy();
    LwTest::TearDown();
  }
  bool Load(const std::string& name) { return parser.LoadFile(name.c_str()); }
  // Objects and log go into one string, so a golden file fails on a changed message as well as on
  // a changed value.
  std::string Result() { return lwtest::DumpFrameWork(fw) + "log:\n" + LogDump(); }

  // The fixtures' folder is the data tree the parser reads from.
  gwtest::WorkingFolder tree{gwtest::DataDir() + "/lorewright"};
  // Members are built in declaration order, so the data folder and the test types are in place
  // before the framework and the parser are made.
  lwtest::TestTypes types;
  qRPGFrameWork* fw = new qRPGFrameWork();
  qIniParser parser;
};

TEST_F(IniParser, ObjectLinesCommandsAndTheHeader) {
  ASSERT_TRUE(Load("objects.cfg"));
  lwtest::ExpectGolden("objects.golden", Result());
  // A finished load leaves no object open and the mode back at the header, which keeps the next
  // file from adding to this one's last object.
  EXPECT_EQ(parser.GetReadMode(), INI_READ_HEADER);
  EXPECT_EQ(parser.GetCurrentObject(), nullptr);
  // The last line has no line break and is read all the same.
  ASSERT_NE(fw->FindObject("Second", false), nullptr);
  EXPECT_EQ(fw->FindObject("Second", false)->GetParam(2), 1);
}

TEST_F(IniParser, ListsTextSectionsAndSkippedSections) {
  ASSERT_TRUE(Load("objects.cfg"));
  // The golden dump still holds the objects of objects.cfg, but its log part must show only what
  // texts.txt caused.
  ClearReports();
  ClearLog();
  ASSERT_TRUE(Load("texts.txt"));
  lwtest::ExpectGolden("texts.golden", Result());
}

TEST_F(IniParser, ObjectFilesSetOneObjectAndMayRenameIt) {
  ASSERT_TRUE(Load("objects.cfg"));
  ClearLog();
  qRPGBaseObject* hero = fw->FindObject("Hero", false);
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(parser.LoadObjectFile(hero, "object.sav"));
  EXPECT_EQ(hero->GetClone() & CT_LOADED, CT_LOADED);
  // The rename keeps the object itself: the new name finds the same pointer and the old name finds
  // nothing.
  EXPECT_EQ(fw->FindObject("Renamed", false), hero);
  EXPECT_EQ(fw->FindObject("Hero", false), nullptr);
  EXPECT_EQ(hero->GetParam(2), 12);
  // Two one-digit values are checked as one number: 1 at index 3 and 2 at index 4 give 12.
  EXPECT_EQ(hero->GetParam(3) * 10 + hero->GetParam(4), 12);
  EXPECT_EQ(hero->GetParam(0), 8);
  std::string log = LogDump();
  // A bad line does not fail the load. It logs two lines, one with the command and one with the
  // line number, and the messages already use the name the file gave the object.
  EXPECT_EQ(log,
            "LT_INPTERR Command Bogus for object Renamed is unknown!!!\n"
            "LT_INPTERR String 5 in object.sav was not parsed!\n"
            "LT_INPTERR Command Weapon for object Renamed is unknown!!!\n"
            "LT_INPTERR String 8 in object.sav was not parsed!\n");
  EXPECT_FALSE(parser.LoadObjectFile(hero, "missing.sav"));
  EXPECT_FALSE(parser.LoadObjectFile(hero, nullptr));
  EXPECT_FALSE(parser.LoadObjectFile(nullptr, "object.sav"));
  // All three calls give false, but only the null object is reported; a missing file and a null
  // name are not.
  EXPECT_EQ(CountReports("_pObj"), 1);
  EXPECT_EQ(parser.GetReadMode(), INI_READ_HEADER);
}

TEST_F(IniParser, FilesThatCannotBeReadGiveFalseWithoutALogLine) {
  gwtest::TempDir dir;
  dir.Write("folder/x", "");
  EXPECT_FALSE(parser.LoadFile(nullptr));
  EXPECT_FALSE(parser.LoadFile(""));
  EXPECT_FALSE(parser.LoadFile("missing.cfg"));
  // This folder exists because folder/x was written into it, so the case covers a path that is
  // found but is a directory.
  EXPECT_FALSE(parser.LoadFile("folder"));
  EXPECT_EQ(Console()->GetLinesCount(), 0);
  EXPECT_EQ(fw->GetLoadedFilesCount(), 0);
  // Paths are found whatever their case and slashes.
  dir.Write("Text/Skils.txt", "[ListOfHeroSkills]\nStrength\n");
  EXPECT_TRUE(parser.LoadFile("text\\skils.txt"));
  EXPECT_STREQ(fw->GetListEntry(48, 0), "Strength");
}

// Files are read from the data tree only: a link leading outside it, a link
// to a device and a FIFO are refused, by both readers, without waiting.
TEST_F(IniParser, OnlyRegularFilesOfTheTreeAreRead) {
  gwtest::TempDir dir;
  const std::string text = "[ListOfHeroSkills]\nStrength\n";
  // The callback answers true if the load succeeds or if the text took effect despite a false
  // result. The list entry stays once set, so after one file gets through, every later call
  // answers true as well.
  gwtest::ExpectRefusesFilesOutsideTheTree(".cfg", text, [&](const std::string& name) {
    return parser.LoadFile(name.c_str()) || fw->GetListEntry(48, 0) != nullptr;
  });
  auto* object = static_cast<TestObject*>(fw->CreateObject(TYPE_OBJECT, true));
  gwtest::ExpectRefusesFilesOutsideTheTree(".sav", "Level=12\n", [&](const std::string& name) {
    return parser.LoadObjectFile(object, name.c_str()) || object->GetParam(2) == 12;
  });
}

TEST_F(IniParser, ObjectsNeverContinueAcrossFiles) {
  parser.LoadText("a.cfg", "Weapon=Gun\nLevel=1\n");
  parser.LoadText("b.cfg", "Level=7\n");
  EXPECT_EQ(fw->FindObject("Gun", false)->GetParam(2), 1);
  EXPECT_EQ(CountLog("String Level is unparsable!!!"), 1);
  EXPECT_EQ(fw->GetFileVersion("a.cfg"), 0);
}

TEST_F(IniParser, ATypeWithoutAClassDropsItsLinesSilently) {
  qScopedRPGObjectCreator noArmor(TYPE_ARMOR, nullptr);
  // Level=3 belongs to the armor that could not be made. It must be neither logged as unknown nor
  // given to another object, and the next object line ends the skipping.
  parser.LoadText("a.cfg", "Armor=Vest\nLevel=3\nWeapon=Gun\nLevel=2\n");
  EXPECT_EQ(fw->FindObject("Vest", false), nullptr);
  EXPECT_EQ(CountReports("NewObject"), 1);
  EXPECT_EQ(Console()->GetLinesCount(), 1);  // the report's own line only
  EXPECT_EQ(fw->FindObject("Gun", false)->GetParam(2), 2);
}

// An overlong line is split and nothing is lost: 1000 characters give a line of 999 and a line of
// 1. Exactly 999 followed by "\r\n" gives no extra empty line. A zero byte hides the rest of its
// line, so that case passes its length of 5 explicitly; a plain literal would already end at the
// zero.
TEST(IniLines, LinesAreCutAt999CharactersAndTheLastLineIsRead) {
  std::string long1(1000, 'a');
  std::string exact(999, 'b');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\nb", {"a", "b"}},
      {"\n\n", {"", ""}},
      {"", {}},
      {std::string("a\0b\nc", 5), {"a", "c"}},
      {long1 + "\nz", {std::string(999, 'a'), "a", "z"}},
      {exact + "\r\nz", {exact, "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(qIniParser::SplitLines(c.text), c.lines) << c.text.substr(0, 20);
}

// Leading blanks and a sign are accepted, reading stops at the first character that is not a
// digit, and text without digits gives 0. Values too large for an int are clamped to its limits
// instead of wrapping.
TEST(IniLines, TextToIntReadsLikeTheDecimalConversion) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12", 12},    {"  -7x", -7},  {"+3", 3},       {"abc", 0}, {"", 0},
               {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}, {"5\t6", 5}};
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
  EXPECT_EQ(TextToInt(nullptr), 0);
}

TEST_F(IniParser, GroupsAndValuesSplitAsTheGrammarSays) {
  parser.LoadText("a.cfg", "Weapon=Gun\nMonsters=1 |2 \t3\t| 4\nMonsters=\nDamage=5  6\n");
  TestObject* gun = static_cast<TestObject*>(fw->FindObject("Gun", false));
  ASSERT_NE(gun, nullptr);
  // Three groups: "1", then "2" and "3", then "4"; the empty command opens an
  // entry and sets nothing.
  EXPECT_EQ(gun->listEntries, (std::vector<int>{0, 0, 0, 0}));
  // Each value of the list command is written to the same index, so the last one, 4, remains; the
  // empty command after it does not reset it.
  EXPECT_EQ(gun->GetParam(0), 4);
  EXPECT_EQ(gun->GetParam(3) * 10 + gun->GetParam(4), 56);
  EXPECT_EQ(CountReports("strlen( CurStr ) > 0"), 1);
}

// The "=" inside <Font=07> does not make a command, and the Level=3 behind the markup is not
// picked out either: the whole line is unparsable. Under [Gun] the lines are description text, so
// "x=1" is kept as written.
TEST_F(IniParser, MarkupInsideBracketsIsNeverACommand) {
  parser.LoadText("a.cfg", "Weapon=Gun\n<Font=07>Level=3\n[Gun]\nx=1 <b=2>\n");
  TestObject* gun = static_cast<TestObject*>(fw->FindObject("Gun", false));
  EXPECT_EQ(gun->GetParam(2), 0);
  EXPECT_EQ(CountLog("String <Font=07>Level=3 is unparsable!!!"), 1);
  ASSERT_NE(fw->GetDescriptions().GetLines("Gun"), nullptr);
  EXPECT_STREQ(fw->GetDescriptions().GetLines("Gun")[0], "x=1 <b=2>");
}

// A hero that carries items and can or cannot afford them.
class TakerHero : public qItemTaker, public lwtest::StubHero {
 public:
  bool affords = true;
  std::vector<int> unmet;
  // Answers for the two interfaces this hero implements and gives null for any other id.
  void* CastTo(int _iId) override {
    LW_ANSWER(qItemTaker);
    LW_ANSWER(qRPGHeroIface);
    return nullptr;
  }
  void Destroy() override {}
  void OnItemRemoved(qInventoryItemIface*, qInventoryIface*, bool) override {}
  void OnItemPlaced(qInventoryItemIface*, qInventoryIface*) override {}
  bool MeetsRequirements(qInventoryItemIface*) override { return true; }
  bool CanUse(qInventoryItemIface*) override { return true; }
  // The count is returned even when codes is null. Otherwise every code is written without a
  // bound, so the caller's array must have room for all of them.
  int GetUnmetRequirements(qInventoryItemIface*, int* codes) override {
    for (size_t i = 0; i < unmet.size(); ++i)
      if (codes) codes[i] = unmet[i];
    return static_cast<int>(unmet.size());
  }
  void OnItemDropped(qInventoryItemIface*) override {}
  bool CanAffordShopItem(qInventoryItemIface*) override { return affords; }
};

class AimHost : public qScriptHost {
 public:
  int CallScriptFunction(int, const char*, int, int, int) override { return 0; }
  int FindScriptFunction(const char*) override { return -1; }
  // The result points into a member, so it stays valid after the return but only until the next
  // call. Echoing section and key lets a test see which text was asked for.
  const char* GetText(const char* section, const char* key) override {
    text = std::string(section) + "/" + key;
    return text.c_str();
  }
  void Notify(int, int) override {}
  int GetValue() override { return 0; }
  void Update() override {}
  int Query(int, int) override { return 0; }
  std::string text;
};

TEST_F(IniParser, TemplatesReplaceKeysWithTheObjectsValues) {
  TestObject* item = static_cast<TestObject*>(fw->CreateObject(TYPE_OBJECT, true));
  item->ParseIntCommand("Cost", 1, std::vector<int>{40}.data());
  item->SetNumInCell(3);  // stack price 120
  item->SetParam(2, 4);
  item->SetParam(3, 7);
  item->SetParam(4, 9);
  item->infoEntries = {"e0", "e1"};
  fw->SetPlayerName("Ivan");
  // An entry of -1 expands the object's own values; from 0 up the key goes to that info entry,
  // which is why <PlayerName> gives "Ivan" in one row and "PlayerName:e0" in another. Font markup
  // passes through with a closing slash added, an unclosed key drops the rest of the line, and a
  // key with two values joins them with a dash.
  struct Case {
    const char* src;
    int entry;
    const char* out;
  } cases[] = {
      {"Price: <Cost>", -1, "Price: 120$"},
      {"<Font=07>red", -1, "<Font=07/>red"},
      {"open <Cost", -1, "open "},
      {"a > b <Cost>", -1, "a > b 120$"},
      {"[Cost] and <x>", -1, "120$ and <x>"},
      {"<Level>/<Damage>", -1, "4/7-9"},
      {"<PlayerName>!", -1, "Ivan!"},
      {"<PlayerName>", 0, "PlayerName:e0"},
      {"* <Param>", 1, "* Param:e1"},
      {"<Unknown>", -1, ""},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    parser.ExpandTemplate(c.src, item, out, c.entry);
    EXPECT_EQ(out, c.out) << c.src;
  }
  std::string out;
  parser.ExpandTemplate("<Cost>", nullptr, out, -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(CountReports("_pObj"), 1);
}

TEST_F(IniParser, TemplatesMarkWhatTheHeroLacks) {
  TestObject* item = static_cast<TestObject*>(fw->CreateObject(TYPE_OBJECT, true));
  item->ParseIntCommand("Cost", 1, std::vector<int>{120}.data());
  item->SetParam(2, 4);
  TakerHero hero;
  lwtest::FakeInventory inv;
  // The hero is reached through the item: its inventory names the taker, and the taker is asked
  // what is unmet and whether the price can be paid.
  inv.taker = &hero;
  inv.Put(item);
  // Code 2 is the index of Level. Listed twice, it puts two markers before the 4, while the price
  // gets a single one from affords.
  hero.unmet = {2, 2};
  hero.affords = false;
  std::string out;
  parser.ExpandTemplate("<Level> <Cost>", item, out, -1);
  EXPECT_EQ(out, "<Font=07/><Font=07/>4 <Font=07/>120$");
  // The inventory is a local that ends with this test, but the item lives in the framework until
  // TearDown, so the link between them is cut here.
  item->SetInventory(nullptr);
}

TEST_F(IniParser, ArmourHitPointsAndWeaponAccuracyHaveTheirOwnForms) {
  // The parameter counts are set before the objects are created and must cover the highest index
  // used below: 6 for the armor, 9 for the weapon.
  lwtest::TestTypes::paramsByType[TYPE_ARMOR] = 7;
  lwtest::TestTypes::paramsByType[TYPE_WEAPON] = 23;
  TestObject* armor = static_cast<TestObject*>(fw->CreateObject(TYPE_ARMOR, true));
  armor->SetParam(2, 100);
  // Index 6 holds the current points and index 2 the maximum. Below the maximum both are shown, at
  // 0 a marker comes first, and at the maximum a single number is enough.
  struct Case {
    int current;
    const char* out;
  } cases[] = {{40, "40 / 100"}, {0, "<Font=07/>0 / 100"}, {100, "100"}};
  for (const Case& c : cases) {
    armor->SetParam(6, c.current);
    std::string out;
    parser.ExpandTemplate("<Hp>", armor, out, -1);
    EXPECT_EQ(out, c.out);
  }
  TestObject* weapon = static_cast<TestObject*>(fw->CreateObject(TYPE_WEAPON, true));
  AimHost host;
  fw->SetScriptHost(&host);
  // The values sit on the edges of the ranges: 5 is the last of range 0 and 6 the first of range
  // 1, 25 the last of range 2 and 26 the first of range 3.
  struct Aim {
    int value;
    const char* out;
  } aims[] = {{5, "items/Aimrange0"}, {6, "items/Aimrange1"}, {25, "items/Aimrange2"}, {26, "items/Aimrange3"}};
  for (const Aim& a : aims) {
    weapon->SetParam(9, a.value);
    std::string out;
    parser.ExpandTemplate("<wp_ACCURACY>", weapon, out, -1);
    EXPECT_EQ(out, a.out);
  }
  // The host is a local too, so the framework must let go of it before the test returns.
  fw->SetScriptHost(nullptr);
}

TEST_F(IniParser, ParsersKeepTheirOwnLineState) {
  qIniParser other;
  other.SetMainFramework(fw);
  other.SetTargetFramework(fw);
  parser.LoadText("a.cfg", "Weapon=A\n");
  other.LoadText("b.cfg", "Weapon=B\nLevel=2");
  // A was the last object this parser opened, and the other parser has read B since. Level=3 comes
  // before any object of its own file, so it must reach neither of them.
  parser.LoadText("c.cfg", "Level=3\nWeapon=C\nLevel=4");
  EXPECT_EQ(fw->FindObject("B", false)->GetParam(2), 2);
  EXPECT_EQ(fw->FindObject("C", false)->GetParam(2), 4);
  EXPECT_EQ(fw->FindObject("A", false)->GetParam(2), 0);
  qIniParserIface* made = nullptr;
  CreateIniParser(&made);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(cast_to<qIniParserIface>(made), made);
  // The factory hands over a parser that the caller has to release through Destroy.
  made->Destroy();
}

}  // namespace
