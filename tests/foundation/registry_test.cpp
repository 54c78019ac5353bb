/*
 * Checks the registry class against a registry kept for the test: path parsing, typed reads and
 * writes, error reports, and the dump files that save a key and restore it. The fixture supplies a
 * folder, a registry, a captured error log and a REGISTRY on the test's key. Put and Raw go around
 * the class through the plat functions, so stored types and bytes are checked independently of the
 * code under test. The dump tests write a key out, restore it under another name and compare the
 * values, or feed in dumps built by hand.
 */
#include "engine/foundation/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/edition.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_registry.h"

namespace {

const char kPath[] = "SOFTWARE\\Pellwick\\gridwright";

class Registry : public ::testing::Test {
 protected:
  // Writes a raw value below the test's key.
  void Put(const char* sub, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    // The sub path is appended as it stands, so a key below the test's own must begin with a
    // backslash; an empty one means the key itself.
    ASSERT_EQ(plat::RegCreateKey(HKEY_LOCAL_MACHINE, std::string(kPath) + sub, &key), ERROR_SUCCESS);
    ASSERT_EQ(plat::RegSetValue(key, name, type, data, size), ERROR_SUCCESS);
    plat::RegCloseKey(key);
  }
  // Returns the stored bytes with nothing stripped, so a text value keeps its terminating zero. A
  // key that can't be opened and a value that can't be read give two different marker texts, which
  // tells the two failures apart in a test's output.
  std::string Raw(const char* name, DWORD* type) {
    HKEY key;
    if (plat::RegOpenKey(HKEY_LOCAL_MACHINE, kPath, &key) != ERROR_SUCCESS) return "<no key>";
    BYTE buf[64];
    DWORD size = sizeof buf;
    LONG r = plat::RegQueryValue(key, name, type, buf, &size);
    plat::RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(buf), size) : "<missing>";
  }

  // The order of these members matters: the registry and the log are built from the folder, and
  // they are destroyed before it.
  gwtest::TempDir dir_;
  gwtest::TempRegistry registry_{dir_};
  gwtest::LogCapture log_{dir_};
  REGISTRY reg_{kPath};
};

TEST(ParseRegistryPath, RootPrefixesAreMatchedWithRegardToCase) {
  // A prefix counts only in capitals and with a backslash after it. Otherwise the whole text is a
  // path below HKEY_LOCAL_MACHINE, as the last two cases show.
  struct Case {
    const char* path;
    HKEY root;
    const char* sub;
  } cases[] = {
      {"SOFTWARE\\Pellwick\\x", HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellwick\\x"},
      {"HKEY_CURRENT_USER\\A\\B", HKEY_CURRENT_USER, "A\\B"},
      {"HKEY_USERS\\A", HKEY_USERS, "A"},
      {"HKEY_CLASSES_ROOT\\A", HKEY_CLASSES_ROOT, "A"},
      {"HKEY_CURRENT_CONFIG\\A", HKEY_CURRENT_CONFIG, "A"},
      {"HKEY_LOCAL_MACHINE\\A", HKEY_LOCAL_MACHINE, "A"},
      {"hkey_current_user\\A", HKEY_LOCAL_MACHINE, "hkey_current_user\\A"},
      {"HKEY_CURRENT_USER", HKEY_LOCAL_MACHINE, "HKEY_CURRENT_USER"},
  };
  for (const auto& c : cases) {
    // Reset for each case, so that a root left over from the case before can't make the check
    // pass.
    HKEY root = nullptr;
    EXPECT_EQ(ParseRegistryPath(c.path, &root), c.sub) << c.path;
    EXPECT_EQ(root, c.root) << c.path;
  }
}

TEST_F(Registry, ReadsConvertBetweenTypes) {
  // Binary data is read as a little-endian number of at most four bytes: 0x0110 = 272, with the
  // 0xAA ignored. The two-byte value below gives 0x0105 = 261.
  const BYTE bin[] = {0x10, 0x01, 0, 0, 0xAA};
  const BYTE shortBin[] = {0x05, 0x01};
  const DWORD dword = 255;
  // With its terminating zero this takes 601 bytes, more than a read accepts, so the default comes
  // back instead of a shortened text.
  const std::string longText(600, 'x');
  Put("", "Text", REG_SZ, "12abc", 6);
  Put("", "Word", REG_SZ, "abc", 4);
  Put("", "Number", REG_DWORD, &dword, 4);
  Put("", "Bin", REG_BINARY, bin, sizeof bin);
  Put("", "Short", REG_BINARY, shortBin, sizeof shortBin);
  Put("", "Multi", REG_MULTI_SZ, "a\0\0", 3);
  Put("", "Long", REG_SZ, longText.c_str(), static_cast<DWORD>(longText.size() + 1));
  struct Case {
    const char* name;
    int asInt;
    const char* asString;
  } cases[] = {
      {"Text", 12, "12abc"}, {"Word", 0, "abc"},   {"Number", 255, "255"}, {"Bin", 272, "272"},
      {"Short", 261, "261"}, {"Multi", -1, "dflt"}, {"Long", -1, "dflt"},  {"Missing", -1, "dflt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reg_.GetInt(c.name, -1), c.asInt) << c.name;
    EXPECT_EQ(reg_.GetString(c.name, "dflt"), c.asString) << c.name;
  }
  // A key that doesn't exist reads like a missing value: the default, and no report.
  REGISTRY missing("SOFTWARE\\Nobody");
  EXPECT_EQ(missing.GetInt("Text", 7), 7);
  EXPECT_EQ(missing.GetString("Text", "d"), "d");
  EXPECT_TRUE(log_.Text().empty()) << "reads never report";
}

TEST_F(Registry, WritesStoreTypedValuesAndCreateTheKey) {
  reg_.SetString("Empty", "");
  reg_.SetString("Name", "abc");
  reg_.SetInt("Detail", -2);
  reg_.SetData("Blob", "\x01\x02\x03", 3);
  DWORD type = 0;
  // An empty text is stored as its terminating zero, one byte, and not as a value without data.
  EXPECT_EQ(Raw("Empty", &type), std::string(1, '\0'));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(Raw("Name", &type), std::string("abc\0", 4));
  // -2 as a little-endian 32-bit word.
  EXPECT_EQ(Raw("Detail", &type), "\xFE\xFF\xFF\xFF");
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(Raw("Blob", &type), "\x01\x02\x03");
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(reg_.GetInt("Detail", 0), -2);
  EXPECT_EQ(reg_.GetPath(), kPath);

  char buf[8] = {};
  EXPECT_EQ(reg_.GetData("Blob", buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "\x01\x02\x03");
  // The buffer takes 2 bytes but the result is 3, so a caller must compare the result with its
  // buffer size before using the data.
  EXPECT_EQ(reg_.GetData("Blob", buf, 2), 3) << "the size the registry reports";
  EXPECT_EQ(reg_.GetData("Missing", buf, sizeof buf), 0);
  EXPECT_EQ(REGISTRY("SOFTWARE\\Nobody").GetData("Blob", buf, sizeof buf), 0);

  reg_.DeleteValue("Name");
  EXPECT_EQ(reg_.GetString("Name", "gone"), "gone");
  // The write creates the Profile1 key; the deletion further down then has something to remove.
  REGISTRY(std::string(kPath).append("\\Profile1").c_str()).SetInt("giCurLevCmpgn", 3);
  REGISTRY(std::string(kPath).append("\\Profile1").c_str()).DeleteValue("nothing");  // nothing reported
  reg_.DeleteKey("Profile1");
  EXPECT_EQ(REGISTRY(std::string(kPath).append("\\Profile1").c_str()).GetInt("giCurLevCmpgn", -1), -1);
  EXPECT_TRUE(log_.Text().empty());
}

TEST_F(Registry, FailedWritesAreReportedWithTheModuleTag) {
  dir_.Write("blocker", "");
  // "blocker" is a file, so nothing can be created below it and the registry can't be stored. That
  // makes the writes below fail.
  plat::SetRegistryFile(dir_.path() + "/blocker/registry.reg");
  reg_.SetInt("x", 1);
  reg_.SetString("x", "1");
  reg_.SetData("x", "1", 1);
  EXPECT_TRUE(log_.Contains("!!!REGISTRY: 0x1D Couldn't create the key for SetInt"));
  EXPECT_TRUE(log_.Contains("!!!REGISTRY: 0x1D Couldn't create the key for SetString"));
  EXPECT_TRUE(log_.Contains("!!!REGISTRY: 0x1D Couldn't create the key for SetData"));
  // In this edition the report's tag also carries the key's path. The edition outlives the call,
  // so it is set back before the expectation.
  SetEdition(Edition::Later);
  reg_.SetInt("x", 1);
  SetEdition(Edition::First);
  EXPECT_TRUE(log_.Contains("!!!REGISTRY(SOFTWARE\\Pellwick\\gridwright): 0x1D Couldn't create the key for SetInt"));
}

TEST_F(Registry, AFailedValueWriteIsReportedAsASet) {
  // This write succeeds and creates the key, so the next failure can only come from setting the
  // value.
  reg_.SetInt("ok", 1);
  std::string name(20000, 'n');  // longer than a value name may be
  reg_.SetInt(name.c_str(), 1);
  EXPECT_TRUE(log_.Contains("!!!REGISTRY: 0x57 Couldn't set the int"));
}

TEST_F(Registry, TheDumpFileHoldsOneRecordPerValue) {
  REGISTRY sub(std::string(kPath).append("\\Profile0").c_str());
  sub.SetString("Name", "abc");
  reg_.SaveToFile("Profile0", "Saves\\options");  // no folder: nothing written
  EXPECT_FALSE(dir_.Exists("Saves/options"));
  dir_.Write("Saves/keep", "");
  // The folder was made as "Saves": the lookup accepts another case and a backslash as separator.
  reg_.SaveToFile("Profile0", "saves\\ProfileOptions");
  // One record is the type word, the name length, the name without a zero, the data length and the
  // data: 4 + 4 + 4 + 4 + 4 = 20 bytes.
  EXPECT_EQ(dir_.Read("Saves/ProfileOptions"),
            std::string("\x01\0\0\0\x04\0\0\0Name\x04\0\0\0abc\0", 20));

  sub.SetInt("giCurLevCmpgn", 4);
  sub.SetData("Blob", "\x00\x01", 2);
  reg_.SaveToFile("Profile0", "dump");
  reg_.DeleteKey("Profile0");
  EXPECT_EQ(sub.GetString("Name", "gone"), "gone");
  // Restoring under another name shows that the dump holds no key name of its own.
  reg_.RestoreFromFile("Profile1", "dump");
  REGISTRY restored(std::string(kPath).append("\\Profile1").c_str());
  EXPECT_EQ(restored.GetString("Name", ""), "abc");
  EXPECT_EQ(restored.GetInt("giCurLevCmpgn", 0), 4);
  char buf[4];
  // The data begin with a zero byte, so both bytes come back only if the stored length is used.
  EXPECT_EQ(restored.GetData("Blob", buf, 4), 2);

  reg_.SaveToFile("Missing", "other");
  EXPECT_TRUE(log_.Contains("!!!REGISTRY: 0x2 Couldn't create the Missing key for SaveToFile"));
  EXPECT_FALSE(dir_.Exists("other"));
  // A missing dump leaves the key without values.
  reg_.RestoreFromFile("Profile2", "no such file");
  EXPECT_EQ(REGISTRY(std::string(kPath).append("\\Profile2").c_str()).GetInt("x", -1), -1);
}

TEST_F(Registry, ADumpSkipsOnlyTheValuesThatDoNotFitItsRecords) {
  REGISTRY sub(std::string(kPath).append("\\Profile0").c_str());
  sub.SetInt("First", 1);
  const std::string blob(5000, 'b');  // more data than a record holds
  sub.SetData("Blob", blob.data(), static_cast<int>(blob.size()));
  sub.SetInt("Last", 2);
  reg_.SaveToFile("Profile0", "dump");
  EXPECT_TRUE(log_.Contains("Blob")) << "the value left out is reported";
  reg_.RestoreFromFile("Profile1", "dump");
  REGISTRY restored(std::string(kPath).append("\\Profile1").c_str());
  EXPECT_EQ(restored.GetInt("First", 0), 1);
  EXPECT_EQ(restored.GetInt("Last", 0), 2) << "the values after it are kept";
  char buf[8];
  EXPECT_EQ(restored.GetData("Blob", buf, 8), 0);
}

TEST_F(Registry, ADumpThatCannotBeWrittenIsReported) {
  REGISTRY sub(std::string(kPath).append("\\Profile0").c_str());
  sub.SetInt("First", 1);
  reg_.SaveToFile("Profile0", "no folder\\dump");
  EXPECT_FALSE(dir_.Exists("no folder/dump"));
  EXPECT_TRUE(log_.Contains("no folder\\dump")) << log_.Text();
}

// The dump lies in the data tree (a profile's folder): a link leading
// outside, a link to a device and a FIFO restore nothing, without waiting.
TEST_F(Registry, RestoreReadsOnlyRegularFilesOfTheTree) {
  // One record: type 4 (REG_DWORD), a name of length 1, "a", then 4 bytes of data holding 7.
  const std::string dump = std::string("\x04\0\0\0\x01\0\0\0a\x04\0\0\0\x07\0\0\0", 17);
  int n = 0;
  gwtest::ExpectRefusesFilesOutsideTheTree("_options.dat", dump, [&](const std::string& name) {
    // A key of its own for each name, so a value restored by one attempt can't be mistaken for the
    // result of the next.
    const std::string sub = "Case" + std::to_string(n++);
    reg_.RestoreFromFile(sub.c_str(), name.c_str());
    return REGISTRY(std::string(kPath).append("\\").append(sub).c_str()).GetInt("a", 0) == 7;
  });
  dir_.Write("Saves/options.dat", dump);
  reg_.RestoreFromFile("Inside", "saves\\options.dat");
  EXPECT_EQ(REGISTRY(std::string(kPath).append("\\Inside").c_str()).GetInt("a", 0), 7);
}

TEST_F(Registry, RestoreRejectsLengthsThatDoNotFit) {
  // Copies the word as it lies in memory, which matches the dump's byte order on a little-endian
  // machine.
  auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const std::string good = word(4) + word(1) + "a" + word(4) + word(7);
  // A name may have at most 4095 characters and the data at most 4096 bytes; the "one too long"
  // cases sit just above these limits. The good record in front shows that a bad one doesn't undo
  // what was restored before it.
  struct Case {
    const char* what;
    std::string dump;
    const char* report;
  } cases[] = {
      {"huge name", good + word(1) + word(0x7FFFFFF0) + "x", "name length in RestoreFromFile"},
      {"name one too long", good + word(1) + word(4096) + std::string(4096, 'n'), "name length in RestoreFromFile"},
      {"huge data", good + word(3) + word(1) + "b" + word(0xFFFFFFFF) + "x", "data length in RestoreFromFile"},
      {"data one too long", good + word(3) + word(1) + "b" + word(4097) + std::string(4097, 'd'),
       "data length in RestoreFromFile"},
      {"cut in the name", good + word(3) + word(10) + "bc", nullptr},
      {"cut in the data", good + word(3) + word(1) + "b" + word(8) + "abc", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string sub = "Case" + std::to_string(n++);
    dir_.Write("dump", c.dump);
    reg_.RestoreFromFile(sub.c_str(), "dump");
    REGISTRY key(std::string(kPath).append("\\").append(sub).c_str());
    EXPECT_EQ(key.GetInt("a", 0), 7) << c.what << ": the records before it are kept";
    EXPECT_EQ(key.GetInt("b", -1), -1) << c.what;
    // A file that merely ends inside a record has no report to look for.
    if (c.report) {
      EXPECT_TRUE(log_.Contains(c.report)) << c.what;
    }
  }
  // The largest name and data that fit are written and read back.
  reg_.RestoreFromFile("Big", "none");
  // Both lengths at their limits, 4095 and 4096, must survive a restore followed by a save without
  // a changed byte.
  std::string big = word(3) + word(4095) + std::string(4095, 'n') + word(4096) + std::string(4096, 'd');
  dir_.Write("big", big);
  reg_.RestoreFromFile("Big", "big");
  reg_.SaveToFile("Big", "big2");
  EXPECT_EQ(dir_.Read("big2"), big);
}

}  // namespace
