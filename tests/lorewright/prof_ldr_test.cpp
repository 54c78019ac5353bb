// Player profiles in a temporary folder and a temporary registry store: the
// save-file names, the names between files and registry, the options files,
// the level counters, and deleting a profile into ".bak" files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/foundation/registry.h"
#include "lorewright/profile/prof_ldr.h"
#include "platform/base/paths.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_registry.h"

namespace {

using namespace lw;

// The names of the profiles lie in the subkey "Profiles" below this key, and the options and level
// counters of profile 2, for example, in "Profile2".
const char kRoot[] = "HKEY_CURRENT_USER\\SOFTWARE\\Pellwick\\ProfTest";

// Gives each test a loader over an empty folder and an empty registry store, with the global
// SettingsRegistry pointing at the test's root.
class Profiles : public lwtest::LwTest {
 protected:
  void SetUp() override {
    LwTest::SetUp();
    // The global is shared by the whole test program, so its old value is kept and put back at the
    // end.
    old_ = SettingsRegistry;
    SettingsRegistry = new REGISTRY(kRoot);
  }
  // The loader must go first: its destructor saves the options of the current profile, and that
  // has to happen while the test's registry and folder still stand.
  void TearDown() override {
    delete loader;
    delete SettingsRegistry;
    SettingsRegistry = old_;
    LwTest::TearDown();
  }
  // A name file for profile i, as a previous run left it.
  void Named(int i, const std::string& name) { dir.Write("Saves/Profile" + std::to_string(i) + "/_profilename.txt", name + "\r\n"); }
  REGISTRY Key(const std::string& sub) { return REGISTRY(STRING(kRoot) + "\\" + sub.c_str()); }
  // Comparing as std::string checks the characters and prints them on failure.
  std::string Str(const STRING& s) { return s.c_str(); }

  // The registry store is built on the folder, so dir must be declared before it. Members end in
  // reverse order, which removes the store before its folder.
  gwtest::TempDir dir;
  gwtest::TempRegistry registry{dir};
  // A plain pointer, so that a test can delete the loader early and watch what its destructor
  // writes; it must then be set to null for TearDown.
  qProfLdr* loader = new qProfLdr();

 private:
  REGISTRY* old_ = nullptr;
};

// A name is the profile's folder, the level in at least two digits and an ending for the kind:
// level 7 of ST_SURVIVE gives "07_surv.cfg". ST_INPUT has one file per profile and ignores the
// level, so -1 is allowed there.
TEST_F(Profiles, SaveFileNamesMakeTheFolder) {
  Named(3, "Ann");
  ASSERT_TRUE(loader->Load(false));
  struct Case {
    int kind, level;
    const char* name;
  } cases[] = {{ST_SURVIVE, 7, "Saves\\Profile3\\07_surv.cfg"}, {ST_INPUT, 7, "Saves\\Profile3\\input.cfg"},
               {ST_INPUT, -1, "Saves\\Profile3\\input.cfg"},   {ST_NORMAL, 12, "Saves\\Profile3\\12.cfg"},
               {ST_QUEST, 0, "Saves\\Profile3\\00_quest.cfg"}, {ST_LOG, 5, "Saves\\Profile3\\05_log.cfg"}};
  for (const Case& c : cases) EXPECT_EQ(Str(loader->GetSaveFileName(3, c.kind, c.level)), c.name);
  EXPECT_TRUE(Reports().empty());
  // A negative level is reported but still gives a name, the sign followed by two digits.
  EXPECT_EQ(Str(loader->GetSaveFileName(3, ST_NORMAL, -1)), "Saves\\Profile3\\-01.cfg");
  // Reports are found by the exact text of the condition, so renaming a variable inside the
  // loader's assertion changes what this test must look for.
  EXPECT_EQ(CountReports("_iLevNum >= 0 || _eSType == ST_INPUT"), 1);
  // An unused slot or a wrong number gives no name.
  EXPECT_EQ(Str(loader->GetSaveFileName(4, ST_NORMAL, 1)), "");
  EXPECT_EQ(CountReports("m_aProfs[_iProfileNum].Length() > 0"), 1);
  EXPECT_EQ(Str(loader->GetSaveFileName(10, ST_NORMAL, 1)), "");
  EXPECT_EQ(CountReports("_iProfileNum >= 0 && _iProfileNum < MAX_PROF_NUM"), 1);
  EXPECT_TRUE(plat::DirectoryExists("Saves\\Profile3"));
}

// The name files lie in the data tree: one that a link takes outside, a link
// to a device and a FIFO give no name, and loading does not wait for them.
TEST_F(Profiles, NameFilesAreReadOnlyFromRegularFilesOfTheTree) {
  // The one good file, placed after the three bad ones, shows that loading goes on past them.
  Named(3, "Ann");
  gwtest::OutsideLink link("Saves/Profile0/_profilename.txt", "Eve\r\n");
  std::filesystem::create_directories("Saves/Profile1");
  std::filesystem::create_directories("Saves/Profile2");
  // Profile 1's name file is a device where the test may make one, else missing.
  gwtest::MakeDevice("Saves/Profile1/_profilename.txt", gwtest::Device::Zero);
  // Opening a FIFO to read normally waits until someone opens it to write, and nobody does here.
  ASSERT_EQ(mkfifo("Saves/Profile2/_profilename.txt", 0600), 0);
  // Run under a time limit, so that a loader which waits fails this test instead of hanging the
  // whole run.
  ASSERT_TRUE(gwtest::EndsWithin(10, [&] { loader->Load(false); }));
  ASSERT_TRUE(loader->Load(false));
  // EXPECT_STREQ tells null from an empty string: an unused slot must give "".
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(loader->GetProfileName(i), "") << i;
  EXPECT_STREQ(loader->GetProfileName(3), "Ann");
  EXPECT_TRUE(link.Refused());
}

TEST_F(Profiles, TheFirstProfileMakesTheSavesFolder) {
  ASSERT_TRUE(loader->Load(false));
  // Set after Load, because Load rewrites the names in the registry from the folders and would
  // wipe it.
  Key("Profiles").SetString("Profile4", "Dan");
  ASSERT_TRUE(loader->Save(false));
  EXPECT_EQ(dir.Read("Saves/Profile4/_profilename.txt"), "Dan\r\n");
}

TEST_F(Profiles, LoadRebuildsTheRegistryFromTheFolders) {
  Named(0, "Ann");
  Named(2, "Cid");
  // Options saved by an earlier run, and a stale key of an unused profile.
  Key("Profile2").SetInt("Volume", 7);
  Key("Profile2").SetString("giCurLevCmpgn", "4");
  // The file keeps Volume as 7 while the next line sets the registry to 1, so a 7 after loading
  // can only have come from the file.
  REGISTRY(kRoot).SaveToFile("Profile2", "Saves\\Profile2\\ProfileOptions");
  Key("Profile2").SetInt("Volume", 1);
  Key("Profile6").SetInt("Stale", 1);
  ASSERT_TRUE(loader->Load(true));
  EXPECT_TRUE(loader->IsLoaded());
  EXPECT_STREQ(loader->GetProfileName(0), "Ann");
  EXPECT_STREQ(loader->GetProfileName(1), "");
  EXPECT_STREQ(loader->GetProfileName(2), "Cid");
  REGISTRY names = Key("Profiles");
  // The default "missing" differs from an empty name, so an unused slot must hold an empty value
  // and not merely lack one.
  for (int i = 0; i < MAX_PROF_NUM; ++i)
    EXPECT_EQ(Str(names.GetString(qProfLdr::GetProfileKeyName(i), "missing")), Str(loader->GetProfileName(i))) << i;
  EXPECT_EQ(Key("Profile2").GetInt("Volume", 0), 7);
  // Profile 6 has no name file, so its old key must be gone and the default comes back.
  EXPECT_EQ(Key("Profile6").GetInt("Stale", 0), 0);
  EXPECT_EQ(CountLog("qx_options: LoadOptions Profile2 Saves\\Profile2\\ProfileOptions"), 1);
  // Loading is logged for profile 0 although it has no options file.
  EXPECT_EQ(CountLog("qx_options: LoadOptions Profile0 Saves\\Profile0\\ProfileOptions"), 1);
  // Only once per object.
  Named(4, "Dee");
  // The second call succeeds without reading the folders again, so the new name file of profile 4
  // is not seen.
  EXPECT_TRUE(loader->Load(true));
  EXPECT_STREQ(loader->GetProfileName(4), "");
}

// Covers the three changes that Save finds between the registry and the loaded names: a new name
// for a used slot, an emptied one, and a name for an unused slot.
TEST_F(Profiles, NamesTheGameChangesReachTheNameFilesAtSave) {
  Named(1, "Old");
  Named(3, "Gone");
  ASSERT_TRUE(loader->Load(false));
  Key("Profiles").SetString("Profile1", "New");
  Key("Profiles").SetString("Profile3", "");
  Key("Profiles").SetString("Profile7", "Eve");
  ASSERT_TRUE(loader->Save(false));
  EXPECT_EQ(dir.Read("Saves/Profile1/_profilename.txt"), "New\r\n");
  EXPECT_EQ(dir.Read("Saves/Profile7/_profilename.txt"), "Eve\r\n");
  EXPECT_FALSE(dir.Exists("Saves/Profile3/_profilename.txt"));
  // An emptied name does not erase the file but moves it to ".bak" with its old text.
  EXPECT_EQ(dir.Read("Saves/Profile3/_profilename.txt.bak"), "Gone\r\n");
  // The mark is still set after Save has written the name.
  EXPECT_TRUE(loader->IsChanged(1));
  EXPECT_FALSE(loader->IsChanged(0));
  EXPECT_STREQ(loader->GetProfileName(7), "Eve");
  qProfLdr unloaded;
  // Without Load there are no names to compare with, so Save refuses and reports it.
  EXPECT_FALSE(unloaded.Save(false));
  EXPECT_EQ(CountReports("m_bLoaded"), 1);
}

TEST_F(Profiles, ASaveThatCannotWriteItsFilesFails) {
  Named(0, "Ann");
  Named(1, "Bob");
  ASSERT_TRUE(loader->Load(false));
  // Save(true) also writes the options of the current profile, so the blocked file must belong to
  // that one.
  loader->SetCurrentProfile(0);
  Key("Profile0").SetInt("Volume", 5);
  // A folder where the options file should go: the file cannot be written.
  ASSERT_TRUE(plat::CreateDirectory("Saves/Profile0/ProfileOptions"));
  EXPECT_FALSE(loader->SaveOptions(0));
  EXPECT_FALSE(loader->Save(true));
  ASSERT_TRUE(std::filesystem::remove("Saves/Profile0/ProfileOptions"));
  // With the folder gone the same call succeeds, so a failed save leaves nothing that blocks the
  // next.
  EXPECT_TRUE(loader->Save(true));
  // The same for a changed name.
  Key("Profiles").SetString("Profile1", "Bea");
  // The name file must go first, since a folder cannot be made over it.
  plat::RemoveFile("Saves/Profile1/_profilename.txt");
  ASSERT_TRUE(plat::CreateDirectory("Saves/Profile1/_profilename.txt"));
  EXPECT_FALSE(loader->Save(false));
  EXPECT_EQ(CountLog("Can't write file Saves\\Profile1\\_profilename.txt"), 1);
}

TEST_F(Profiles, CurrentProfileLevelsAndTheirSaveFiles) {
  Named(2, "Ann");
  ASSERT_TRUE(loader->Load(false));
  EXPECT_EQ(loader->GetCurLevel(2, false), 0);  // no current profile
  EXPECT_EQ(Str(loader->GetCurrentSaveFile(ST_NORMAL)), "");
  EXPECT_EQ(loader->SetCurrentProfile(2), 2);
  // The same question gave 0 before a profile was chosen. Now -1 means that the profile has no
  // level stored, and a level file gets no name then.
  EXPECT_EQ(loader->GetCurLevel(2, false), -1);
  EXPECT_EQ(Str(loader->GetCurrentSaveFile(ST_NORMAL)), "");  // no level yet
  EXPECT_EQ(Str(loader->GetCurrentSaveFile(ST_INPUT)), "Saves\\Profile2\\input.cfg");
  // One counter is stored as a number and the other as text, and both must be read. Quest files
  // use the campaign counter, 3, and survive files their own, 8.
  Key("Profile2").SetInt("giCurLevCmpgn", 3);
  Key("Profile2").SetString("giCurLevSurv", "8");
  EXPECT_EQ(Str(loader->GetCurrentSaveFile(ST_QUEST)), "Saves\\Profile2\\03_quest.cfg");
  EXPECT_EQ(Str(loader->GetCurrentSaveFile(ST_SURVIVE)), "Saves\\Profile2\\08_surv.cfg");
  // No highest level is stored yet, so it counts as 0.
  EXPECT_EQ(Str(loader->GetMaxSaveFile(ST_NORMAL)), "Saves\\Profile2\\00.cfg");
  EXPECT_EQ(loader->GetMaxLevel(-1, false), 0);
  loader->GetMaxSaveFile(ST_LOG);
  EXPECT_EQ(CountReports("_eSType == ST_NORMAL || _eSType == ST_SURVIVE"), 1);
  // A wrong number is reported and leaves the current profile, 2, in place. The condition below
  // also lets -1 through, which stands for no profile.
  EXPECT_EQ(loader->SetCurrentProfile(11), 2);
  EXPECT_EQ(CountReports("_iCurProf >= 0 && _iCurProf < MAX_PROF_NUM || _iCurProf == -1"), 1);
}

// The steps build on each other. In the campaign 9 stores 9, 5 keeps it, 1 is the first level and
// resets it to 1, and 4 raises it again. The survive counter is separate and resets at 0.
TEST_F(Profiles, TheHighestLevelFollowsTheCurrentOneAndResetsAtTheFirst) {
  Named(0, "Ann");
  ASSERT_TRUE(loader->Load(false));
  loader->SetCurrentProfile(0);
  REGISTRY key = Key("Profile0");
  struct Step {
    bool survive;
    int cur, wantMax;
  } steps[] = {{false, 9, 9}, {false, 5, 9}, {false, 1, 1}, {false, 4, 4},
               {true, 3, 3},  {true, 2, 3},  {true, 0, 0}};
  for (const Step& s : steps) {
    key.SetInt(s.survive ? "giCurLevSurv" : "giCurLevCmpgn", s.cur);
    loader->UpdateMaxLevel(s.survive);
    EXPECT_EQ(loader->GetMaxLevel(0, s.survive), s.wantMax) << s.survive << " " << s.cur;
  }
  // Written as decimal text.
  EXPECT_EQ(Str(key.GetString("giMaxLevCmpgn", "")), "4");
}

TEST_F(Profiles, ChangingTheCurrentProfileSavesTheOldOnesOptions) {
  Named(0, "Ann");
  Named(1, "Bob");
  ASSERT_TRUE(loader->Load(false));
  loader->SetCurrentProfile(0);
  Key("Profile0").SetInt("Volume", 5);
  loader->SetCurrentProfile(1);
  EXPECT_TRUE(dir.Exists("Saves/Profile0/ProfileOptions"));
  EXPECT_EQ(CountLog("qx_options: SaveOptions Profile0 Saves\\Profile0\\ProfileOptions"), 1);
  EXPECT_EQ(CountLog("qx_options: end save"), 1);
  // Overwrites the value in the registry, so the 5 read below must come from the file.
  Key("Profile0").SetInt("Volume", 0);
  ASSERT_TRUE(loader->LoadOptions(0));
  EXPECT_EQ(Key("Profile0").GetInt("Volume", 0), 5);
  // The destructor saves the current profile's options too.
  Key("Profile1").SetInt("Volume", 9);
  delete loader;
  // TearDown deletes the loader again, which does nothing on null.
  loader = nullptr;
  EXPECT_TRUE(dir.Exists("Saves/Profile1/ProfileOptions"));
}

// Removing a profile first saves its registry options and then moves each file to the same name
// with ".bak", replacing an older backup.
TEST_F(Profiles, DeletingAProfileKeepsEverythingAsBackups) {
  Named(3, "Ann");
  dir.Write("Saves/Profile3/ProfileOptions", "old options");
  dir.Write("Saves/Profile3/07_surv.cfg", "survive 7");
  dir.Write("Saves/Profile3/00.cfg", "level 0");
  dir.Write("Saves/Profile3/49_log.cfg", "log 49");
  dir.Write("Saves/Profile3/input.cfg", "input");
  dir.Write("Saves/Profile3/00.cfg.bak", "an older backup");
  ASSERT_TRUE(loader->Load(false));
  loader->SetCurrentProfile(3);
  // Only in the registry, so finding 4 in the backup shows that the options were saved before the
  // file was moved.
  Key("Profile3").SetInt("Volume", 4);
  ASSERT_TRUE(loader->RemoveProfile(3));
  EXPECT_EQ(CountLog("Deleting profile Profile3"), 1);
  for (const char* f : {"ProfileOptions", "07_surv.cfg", "00.cfg", "49_log.cfg", "input.cfg", "_profilename.txt"}) {
    EXPECT_FALSE(dir.Exists(std::string("Saves/Profile3/") + f)) << f;
    EXPECT_TRUE(dir.Exists(std::string("Saves/Profile3/") + f + ".bak")) << f;
  }
  EXPECT_EQ(dir.Read("Saves/Profile3/00.cfg.bak"), "level 0");
  EXPECT_EQ(dir.Read("Saves/Profile3/_profilename.txt.bak"), "Ann\r\n");
  // The registry options went into the options file's backup, and the key.
  EXPECT_EQ(Key("Profile3").GetInt("Volume", 0), 0);
  // Asking with two different defaults and getting each one back proves that no value is stored.
  ASSERT_EQ(Key("Profile3").GetInt("Volume", -1), -1);
  // Loads the backup into the key of an unused profile, where its content can be read.
  REGISTRY(kRoot).RestoreFromFile("Profile9", "Saves\\Profile3\\ProfileOptions.bak");
  EXPECT_EQ(Key("Profile9").GetInt("Volume", 0), 4);
  EXPECT_EQ(loader->GetCurrentProfile(), -1);
  EXPECT_STREQ(loader->GetProfileName(3), "");
  EXPECT_EQ(Str(Key("Profiles").GetString("Profile3", "missing")), "");
  // Both calls fail on the emptied slot, but only one report comes from the two.
  EXPECT_FALSE(loader->RemoveProfile(3));  // now an unused slot
  EXPECT_FALSE(loader->DeleteProfile(3));
  EXPECT_EQ(CountReports("m_aProfs[_iProfileNum].Length() > 0"), 1);
}

TEST_F(Profiles, TheLoaderAnswersItsOwnIdOnly) {
  EXPECT_EQ(cast_to<qProfLdrIface>(loader), static_cast<qProfLdrIface*>(loader));
  EXPECT_TRUE(Reports().empty());
  // An id of another class gives null and a report whose condition is "0".
  EXPECT_EQ(loader->CastTo(IID_qSurviveIface), nullptr);
  EXPECT_EQ(CountReports("0"), 1);
}

}  // namespace
