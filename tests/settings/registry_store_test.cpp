/*
 * Checks a registry kept in a text file: keys and values are changed through handles in memory,
 * written out by a flush and read back. The fixture points the store at a file in a temporary
 * folder, and most tests set values, force a reread with Reload and query again. The file path,
 * the changes not yet written and the open handles are state of the whole process, so tests close
 * their handles and put back a path they change. Other tests write the file themselves, to play a
 * second process or to feed in damaged lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/paths.h"
#include "platform/settings/registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_registry.h"

namespace {

// Setting the path again, even to the same file, makes the store drop what it has read. Changes
// that were not flushed yet are not lost by this, and open handles go on working: several tests
// query a handle from before the Reload.
class RegistryStore : public ::testing::Test {
 protected:
  // Forces the next call to read the store from its file again.
  void Reload() { plat::SetRegistryFile(registry_.file()); }

  // The caller closes the returned handle. After a failure it is null and the test goes on, since
  // this is an EXPECT.
  HKEY Create(HKEY root, const char* path) {
    HKEY k = nullptr;
    EXPECT_EQ(plat::RegCreateKey(root, path, &k), ERROR_SUCCESS) << path;
    return k;
  }
  // Returns the raw bytes, so a text comes back with its terminating zero, which is why the tests
  // compare with strings such as "old\0" and an explicit length. Any error gives "<missing>", and
  // that includes a value longer than 256 bytes.
  std::string Query(HKEY k, const char* name, DWORD* type = nullptr) {
    BYTE buf[256];
    DWORD size = sizeof buf;
    if (plat::RegQueryValue(k, name, type, buf, &size) != ERROR_SUCCESS) return "<missing>";
    return std::string(reinterpret_cast<char*>(buf), size);
  }
  // The size counts the terminating zero, as is usual for REG_SZ. A failed ASSERT here leaves this
  // helper but not the test that called it.
  void SetText(HKEY k, const char* name, std::string_view text) {
    std::string data(text);
    ASSERT_EQ(plat::RegSetValue(k, name, REG_SZ, data.c_str(), static_cast<DWORD>(data.size() + 1)), ERROR_SUCCESS);
  }

  // The order matters: registry_ is built from dir_, so the folder has to be made first, and it is
  // destroyed last.
  gwtest::TempDir dir_;
  gwtest::TempRegistry registry_{dir_};
};

TEST_F(RegistryStore, ValuesOfEachTypeSurviveARereadOfTheFile) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellwick\\gridwright");
  SetText(k, "Font", "Arial");
  DWORD detail = 10;
  ASSERT_EQ(plat::RegSetValue(k, "GraphDetail", REG_DWORD, &detail, 4), ERROR_SUCCESS);
  // A quote, a backslash and a line feed would all disturb a line of text if the bytes were
  // written as they are.
  const BYTE blob[] = {0, 1, 0xFF, '"', '\\', '\n'};
  ASSERT_EQ(plat::RegSetValue(k, "Blob", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  // An empty name is a valid value name. The type number 7 has to come back unchanged, as do the
  // four bytes with a zero in the middle.
  ASSERT_EQ(plat::RegSetValue(k, "", 7, "a\0b\0", 4), ERROR_SUCCESS);
  ASSERT_EQ(plat::RegSetValue(k, "Empty", REG_SZ, nullptr, 0), ERROR_SUCCESS);
  plat::RegCloseKey(k);
  EXPECT_FALSE(dir_.Exists("registry.reg")) << "written when the store is flushed";

  Reload();
  // The path is spelled with different case than at creation and must still find the key.
  ASSERT_EQ(plat::RegOpenKey(HKEY_LOCAL_MACHINE, "software\\PELLWICK\\GridWright", &k), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(Query(k, "font", &type), std::string("Arial\0", 6));
  EXPECT_EQ(type, REG_SZ);
  // A DWORD is compared as bytes, lowest first: 10 is 0a 00 00 00.
  EXPECT_EQ(Query(k, "GraphDetail", &type), std::string("\x0a\0\0\0", 4));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(Query(k, "Blob", &type), std::string(reinterpret_cast<const char*>(blob), sizeof blob));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(Query(k, "", &type), std::string("a\0b\0", 4));
  EXPECT_EQ(type, 7u);
  EXPECT_EQ(Query(k, "Empty", &type), "");
  EXPECT_EQ(type, REG_SZ);
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, NamesWithQuotesBackslashesControlAndHighBytesRoundTrip) {
  // The names contain characters that have a meaning in the file, such as the quote, the bracket
  // and the percent sign, as well as a control byte. Each must be escaped on writing and restored
  // on reading.
  const std::string keyName = "K\"ey]%\x01\xC0\xE0";  // code page 1251 letters
  const std::string valueName = "v\\a\"l\tue\xFF";
  HKEY k = Create(HKEY_CURRENT_USER, ("A\\" + keyName).c_str());
  const std::string text = "text \"quoted\" \\ \r\n end\x7F\xC9";
  SetText(k, valueName.c_str(), text);
  plat::RegCloseKey(k);
  Reload();
  // In code page 1251 the byte E0 is the small letter of C0, so C0 C0 has to match the stored C0
  // E0.
  ASSERT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, "a\\k\"EY]%\x01\xC0\xC0", &k), ERROR_SUCCESS)
      << "key names match without regard to case, also in code page 1251";
  EXPECT_EQ(Query(k, valueName.c_str()), text + '\0');
  char name[64];
  DWORD nameSize = sizeof name;
  HKEY a;
  ASSERT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, "A", &a), ERROR_SUCCESS);
  ASSERT_EQ(plat::RegEnumKey(a, 0, name, &nameSize), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, nameSize), keyName) << "the spelling of creation is kept";
  plat::RegCloseKey(a);
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, QueryReportsMissingValuesAndShortBuffers) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "S");
  SetText(k, "Name", "abcdef");
  BYTE buf[4];
  DWORD size = sizeof buf, type = 0;
  EXPECT_EQ(plat::RegQueryValue(k, "Name", &type, buf, &size), ERROR_MORE_DATA);
  // After ERROR_MORE_DATA the size tells what is needed: six letters and the zero make 7, although
  // the buffer has 4.
  EXPECT_EQ(size, 7u);
  size = 0;
  // A null buffer asks for the size alone and succeeds, even with a size of 0 passed in.
  EXPECT_EQ(plat::RegQueryValue(k, "Name", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(plat::RegQueryValue(k, "Other", &type, buf, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(plat::RegQueryValue(k, "Name", &type, buf, nullptr), ERROR_INVALID_PARAMETER);
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, OpenNeedsEveryKeyWhileCreateMakesThem) {
  HKEY k = nullptr;
  EXPECT_EQ(plat::RegOpenKey(HKEY_LOCAL_MACHINE, "A\\B", &k), ERROR_FILE_NOT_FOUND);
  // A failed open leaves the handle as it was.
  EXPECT_EQ(k, nullptr);
  k = Create(HKEY_LOCAL_MACHINE, "A\\\\B\\");  // empty parts are skipped
  plat::RegCloseKey(k);
  ASSERT_EQ(plat::RegOpenKey(HKEY_LOCAL_MACHINE, "A", &k), ERROR_SUCCESS);
  HKEY b = nullptr;
  EXPECT_EQ(plat::RegOpenKey(k, "b", &b), ERROR_SUCCESS) << "a path below an open key";
  plat::RegCloseKey(b);
  plat::RegCloseKey(k);
  EXPECT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, "A", &k), ERROR_FILE_NOT_FOUND) << "each root is a tree of its own";
  // A single key name of 256 characters is too long and is refused as a bad parameter.
  EXPECT_EQ(plat::RegCreateKey(HKEY_LOCAL_MACHINE, std::string(256, 'x'), &k), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryStore, StaleAndForgedHandlesAreRefused) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A\\B");
  HKEY a = Create(HKEY_LOCAL_MACHINE, "A");
  EXPECT_EQ(plat::RegDeleteKey(HKEY_LOCAL_MACHINE, "A"), ERROR_ACCESS_DENIED) << "it still has a key of its own";
  EXPECT_EQ(plat::RegDeleteKey(a, "B"), ERROR_SUCCESS);
  EXPECT_EQ(plat::RegDeleteKey(a, "B"), ERROR_FILE_NOT_FOUND);
  DWORD size = 0;
  // The key is gone but its handle is still open, so its use gives ERROR_KEY_DELETED. It can be
  // closed once; after that the same handle is merely invalid.
  EXPECT_EQ(plat::RegQueryValue(k, "x", nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(plat::RegSetValue(k, "x", REG_DWORD, &size, 4), ERROR_KEY_DELETED);
  EXPECT_EQ(plat::RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(plat::RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(plat::RegQueryValue(k, "x", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  // This number was not handed out by the store. It must be looked up among the open handles and
  // not followed as a pointer.
  HKEY forged = reinterpret_cast<HKEY>(uintptr_t{0x1234});
  EXPECT_EQ(plat::RegSetValue(forged, "x", REG_DWORD, &size, 4), ERROR_INVALID_HANDLE);
  // An empty path names the key itself, here the root.
  EXPECT_EQ(plat::RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED) << "a root key stays";
  plat::RegCloseKey(a);
}

TEST_F(RegistryStore, DeleteValueRemovesOnlyThatValue) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A");
  SetText(k, "x", "1");
  SetText(k, "y", "2");
  EXPECT_EQ(plat::RegDeleteValue(k, "X"), ERROR_SUCCESS);
  EXPECT_EQ(plat::RegDeleteValue(k, "x"), ERROR_FILE_NOT_FOUND);
  Reload();
  // The handle dates from before the Reload and must find its key in the newly read store.
  EXPECT_EQ(Query(k, "x"), "<missing>");
  EXPECT_EQ(Query(k, "y"), std::string("2\0", 2));
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, EnumerationFollowsCreationOrderAndReportsWhatDoesNotFit) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A");
  SetText(k, "zeta", "1");
  SetText(k, "alpha", "22");
  SetText(k, "Zeta", "333");  // replaces the first, keeps its place and spelling
  char name[8];
  BYTE data[8];
  // Both sizes are in-out: the calls overwrite them with the lengths found, so they are set again
  // before each call. A size left over from a short name would make the next call fail.
  DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
  ASSERT_EQ(plat::RegEnumValue(k, 0, name, &nameSize, &type, data, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, nameSize), "zeta");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), std::string("333\0", 4));
  nameSize = sizeof name;
  dataSize = sizeof data;
  ASSERT_EQ(plat::RegEnumValue(k, 1, name, &nameSize, &type, data, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name), "alpha");
  nameSize = 5;  // no room for the terminating zero of "alpha"
  dataSize = sizeof data;
  EXPECT_EQ(plat::RegEnumValue(k, 1, name, &nameSize, &type, data, &dataSize), ERROR_MORE_DATA);
  nameSize = sizeof name;
  dataSize = 2;
  EXPECT_EQ(plat::RegEnumValue(k, 1, name, &nameSize, &type, data, &dataSize), ERROR_MORE_DATA);
  // The needed size is reported here too: "22" and its zero are 3 bytes, while 2 were offered.
  EXPECT_EQ(dataSize, 3u);
  nameSize = sizeof name;
  EXPECT_EQ(plat::RegEnumValue(k, 2, name, &nameSize, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  plat::RegCloseKey(Create(k, "b"));
  plat::RegCloseKey(Create(k, "C"));
  plat::RegCloseKey(Create(k, "a"));
  // Keys, unlike values, are listed in alphabetical order and not in that of creation. Case does
  // not count, since plain byte order would put "C" before "a".
  const char* expected[] = {"a", "b", "C"};
  for (DWORD i = 0; i < 3; ++i) {
    nameSize = sizeof name;
    ASSERT_EQ(plat::RegEnumKey(k, i, name, &nameSize), ERROR_SUCCESS);
    EXPECT_STREQ(name, expected[i]);
  }
  nameSize = sizeof name;
  EXPECT_EQ(plat::RegEnumKey(k, 3, name, &nameSize), ERROR_NO_MORE_ITEMS);
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, AChangeByAnotherWriterIsSeen) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A");
  SetText(k, "x", "old");
  EXPECT_EQ(Query(k, "x"), std::string("old\0", 4));
  ASSERT_TRUE(plat::FlushRegistry());
  // Another process replaces the file.
  std::string text = dir_.Read("registry.reg");
  // The quotes are part of the search, so just the stored text matches; the 5 below is the length
  // of "old" with both quotes.
  size_t at = text.find("\"old\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 5, "\"newer\"");
  ASSERT_TRUE(plat::WriteFileAtomic(registry_.file(), text));
  // No Reload comes before this query: the store itself has to notice that the file was replaced.
  EXPECT_EQ(Query(k, "x"), std::string("newer\0", 6));
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, ChangesAreWrittenOnceWhenTheStoreIsFlushedAndOnlyRealOnes) {
  const std::string& file = registry_.file();
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A\\B");
  SetText(k, "x", "same");
  // y is set and deleted again, and C is created and deleted again. Both must leave no trace in
  // the file that is read at the end.
  DWORD v = 7;
  ASSERT_EQ(plat::RegSetValue(k, "y", REG_DWORD, &v, 4), ERROR_SUCCESS);
  ASSERT_EQ(plat::RegDeleteValue(k, "y"), ERROR_SUCCESS);
  plat::RegCloseKey(Create(k, "C"));
  ASSERT_EQ(plat::RegDeleteKey(k, "C"), ERROR_SUCCESS);
  // ReplacementsOf counts how often the file was put in place, so the test can tell a skipped
  // write from one that wrote the same text.
  EXPECT_EQ(plat::ReplacementsOf(file), 0) << "nothing is written before the flush";
  EXPECT_TRUE(plat::FlushRegistry());
  EXPECT_EQ(plat::ReplacementsOf(file), 1);
  EXPECT_TRUE(plat::FlushRegistry());
  EXPECT_EQ(plat::ReplacementsOf(file), 1) << "nothing changed since";

  // The value again, as it stands, is no change; the same bytes of another
  // type are one.
  SetText(k, "x", "same");
  EXPECT_TRUE(plat::FlushRegistry());
  EXPECT_EQ(plat::ReplacementsOf(file), 1);
  // The five bytes are the four letters and the literal's zero, exactly what SetText stored; the
  // type is the single difference.
  ASSERT_EQ(plat::RegSetValue(k, "x", REG_BINARY, "same", 5), ERROR_SUCCESS);
  EXPECT_TRUE(plat::FlushRegistry());
  EXPECT_EQ(plat::ReplacementsOf(file), 2);
  plat::RegCloseKey(k);

  Reload();
  ASSERT_EQ(plat::RegOpenKey(HKEY_LOCAL_MACHINE, "A\\B", &k), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(Query(k, "x", &type), std::string("same\0", 5));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(Query(k, "y"), "<missing>");
  HKEY c = nullptr;
  EXPECT_EQ(plat::RegOpenKey(k, "C", &c), ERROR_FILE_NOT_FOUND);
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, ChangesNotYetWrittenAreMadeAgainOnAFileAnotherProcessPutInPlace) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A");
  SetText(k, "x", "first");
  SetText(k, "gone", "soon");
  ASSERT_TRUE(plat::FlushRegistry());
  // This process's changes, kept in memory.
  SetText(k, "x", "mine");
  ASSERT_EQ(plat::RegDeleteValue(k, "gone"), ERROR_SUCCESS);
  // This key is unknown to the other process. It must be made again on top of the file put in
  // place below, and the handle d must stay usable.
  HKEY d = Create(k, "Deep\\er");
  SetText(d, "z", "new");
  // Another process replaces the file: it changes a value this process also
  // changed, sets one of its own and takes the key A\B away.
  std::string text = dir_.Read("registry.reg");
  text.replace(text.find("\"first\""), 7, "\"theirs\"");
  text += "\n[HKEY_LOCAL_MACHINE\\A\\Theirs]\n\"t\"=dword:00000005\n";
  ASSERT_TRUE(plat::WriteFileAtomic(registry_.file(), text));
  // What this process reads is their file with its own changes on top.
  EXPECT_EQ(Query(k, "x"), std::string("mine\0", 5));
  EXPECT_EQ(Query(k, "gone"), "<missing>");
  EXPECT_EQ(Query(d, "z"), std::string("new\0", 4));
  HKEY t = nullptr;
  ASSERT_EQ(plat::RegOpenKey(k, "Theirs", &t), ERROR_SUCCESS);
  EXPECT_EQ(Query(t, "t"), std::string("\x05\0\0\0", 4));
  // And so is what the flush writes.
  ASSERT_TRUE(plat::FlushRegistry());
  Reload();
  EXPECT_EQ(Query(k, "x"), std::string("mine\0", 5));
  EXPECT_EQ(Query(k, "gone"), "<missing>");
  EXPECT_EQ(Query(d, "z"), std::string("new\0", 4));
  EXPECT_EQ(Query(t, "t"), std::string("\x05\0\0\0", 4));
  // All three handles have lived through the replaced file, the flush and the Reload.
  for (HKEY h : {k, d, t}) plat::RegCloseKey(h);
}

TEST_F(RegistryStore, AScriptSettingValuesInALoopKeepsTheChangesInMemoryBounded) {
  // Thousands of changes: the file is written on the way now and then, and
  // what the flush writes holds every last value.
  HKEY k = Create(HKEY_CURRENT_USER, "Loop");
  for (int i = 0; i < 5000; ++i) {
    DWORD v = DWORD(i);
    ASSERT_EQ(plat::RegSetValue(k, ("v" + std::to_string(i % 100)).c_str(), REG_DWORD, &v, 4), ERROR_SUCCESS);
  }
  // A limit on the waiting changes forces some writes before the flush, but few: at least 1 and at
  // most 5 for 5000 changes. A write for each change would be far above that.
  const int onTheWay = plat::ReplacementsOf(registry_.file());
  EXPECT_GE(onTheWay, 1);
  EXPECT_LE(onTheWay, 5);
  ASSERT_TRUE(plat::FlushRegistry());
  Reload();
  // The loop sets each of 100 names 50 times, so the last round, 4900 to 4999, holds the final
  // values: v0 ends as 4900 and v99 as 4999.
  for (int i = 4900; i < 5000; ++i)
    EXPECT_EQ(Query(k, ("v" + std::to_string(i % 100)).c_str()), std::string(reinterpret_cast<const char*>(&i), 4));
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, BadLinesOfTheFileAreSkippedAndTheRestKept) {
  dir_.Write("registry.reg",
             "; comment\r\n"
             "\"orphan\"=dword:00000001\n"
             "[HKEY_LOCAL_MACHINE\\A]\r\n"
             "\"good\"=dword:0000002a\r\n"
             "\"bad\"=dword:12\n"
             "\"bad2\"=hex:1,2\n"
             "\"bad3\"=\"unterminated\n"
             "\"bin\"=hex:01,02\n"
             "[NOT_A_ROOT\\B]\n"
             "\"lost\"=dword:00000001\n"
             "[HKEY_CURRENT_USER\\%zz]\n"
             "[HKEY_CURRENT_USER\\C%25]\n"
             "\"t\"=hex(4):05,00,00,00\n");
  // What must be skipped: a value before any key, a dword without its eight digits, hex bytes of
  // one digit, a text without a closing quote, a key under an unknown root with its value, and a
  // name with a broken % escape. Reading goes on after each of them.
  Reload();
  HKEY k = nullptr;
  ASSERT_EQ(plat::RegOpenKey(HKEY_LOCAL_MACHINE, "A", &k), ERROR_SUCCESS);
  EXPECT_EQ(Query(k, "good"), std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(Query(k, "bin"), "\x01\x02");
  EXPECT_EQ(Query(k, "bad"), "<missing>");
  EXPECT_EQ(Query(k, "bad2"), "<missing>");
  EXPECT_EQ(Query(k, "bad3"), "<missing>");
  plat::RegCloseKey(k);
  // %25 in the file is the escape for the percent sign, so the key is called "C%".
  ASSERT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, "C%", &k), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(Query(k, "t", &type), std::string("\x05\0\0\0", 4));
  // The number in hex(4) is the type, and 4 is REG_DWORD: bytes written in this form are read like
  // a dword line.
  EXPECT_EQ(type, REG_DWORD);
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, AKeyNameWithABackslashStaysOneKeyWhenTheStoreIsWritten) {
  dir_.Write("registry.reg", "[HKEY_CURRENT_USER\\A%5cB]\n\"v\"=dword:00000001\n");
  Reload();
  // This key is made so that there is a change to write; a flush without one leaves the file
  // alone.
  HKEY k = Create(HKEY_CURRENT_USER, "Other");
  plat::RegCloseKey(k);
  ASSERT_TRUE(plat::FlushRegistry());  // writes the whole store back
  EXPECT_NE(dir_.Read("registry.reg").find("[HKEY_CURRENT_USER\\A%5cB]"), std::string::npos) << dir_.Read("registry.reg");
  Reload();
  // If the backslash were written unescaped, the next read would take it as a separator and make
  // two nested keys out of one.
  EXPECT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, "A", &k), ERROR_FILE_NOT_FOUND) << "no key A with a key B below";
  char name[16];
  DWORD size = sizeof name;
  ASSERT_EQ(plat::RegEnumKey(HKEY_CURRENT_USER, 0, name, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "A\\B");
}

TEST_F(RegistryStore, KeysNestedDeeperThanTheStoreAllowsAreRefused) {
  std::string deep = "[HKEY_CURRENT_USER";
  // The header names 200000 nested keys. It has to be refused as a whole, and the valid key before
  // it must stay readable and writable.
  for (int i = 0; i < 200000; ++i) deep += "\\k";
  dir_.Write("registry.reg", "[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000001\n" + deep + "]\n\"y\"=dword:00000002\n");
  Reload();
  HKEY k = nullptr;
  ASSERT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, "A", &k), ERROR_SUCCESS);
  EXPECT_EQ(Query(k, "x"), std::string("\x01\0\0\0", 4));
  DWORD v = 3;
  EXPECT_EQ(plat::RegSetValue(k, "z", REG_DWORD, &v, 4), ERROR_SUCCESS);
  plat::RegCloseKey(k);
  // Not even the first level of the refused path may be left behind.
  EXPECT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, "k", &k), ERROR_FILE_NOT_FOUND);

  std::string path = "k";
  // The path starts with one part and gets 511 more, so it has 512 levels, the deepest the store
  // accepts; the next create fails at level 513.
  for (int i = 1; i < 512; ++i) path += "\\k";
  k = Create(HKEY_CURRENT_USER, path.c_str());
  HKEY deeper = nullptr;
  EXPECT_EQ(plat::RegCreateKey(k, "one more", &deeper), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(deeper, nullptr);
  plat::RegCloseKey(k);
  // The deepest allowed path must also survive writing and reading, so the limit has to be the
  // same in memory and in the file.
  Reload();
  ASSERT_EQ(plat::RegOpenKey(HKEY_CURRENT_USER, path, &k), ERROR_SUCCESS);
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, AFailedWriteChangesNothing) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A");
  SetText(k, "x", "kept");
  plat::RegCloseKey(k);
  dir_.Write("blocker", "a file where a folder would have to be");
  // The path leads through an ordinary file as if it were a folder, so the store cannot be written
  // there. The call returns the earlier path, which is needed to switch back.
  std::string old = plat::SetRegistryFile(dir_.path() + "/blocker/registry.reg");
  k = nullptr;
  // With a file that cannot be written, the create itself reports the fault instead of leaving it
  // to a later flush.
  ASSERT_EQ(plat::RegCreateKey(HKEY_LOCAL_MACHINE, "A", &k), ERROR_WRITE_FAULT);
  EXPECT_EQ(k, nullptr);
  ASSERT_EQ(plat::RegOpenKey(HKEY_LOCAL_MACHINE, "", &k), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(plat::RegSetValue(k, "y", REG_DWORD, &v, 4), ERROR_WRITE_FAULT);
  // The refused value must not stay in memory either, or reads would show something that was not
  // stored.
  EXPECT_EQ(Query(k, "y"), "<missing>");
  plat::RegCloseKey(k);
  plat::SetRegistryFile(old);
  ASSERT_EQ(plat::RegOpenKey(HKEY_LOCAL_MACHINE, "A", &k), ERROR_SUCCESS);
  // The value was set before the switch and not flushed by the test, yet it is there after
  // switching back.
  EXPECT_EQ(Query(k, "x"), std::string("kept\0", 5));
  plat::RegCloseKey(k);
}

TEST_F(RegistryStore, TheDefaultFileLiesInTheUserConfigFolderAndItsFoldersAreMade) {
  // An empty path selects the default file. Just its name is asked for before the next switch, so
  // the test stores nothing in the user's own registry file.
  std::string old = plat::SetRegistryFile("");
  EXPECT_EQ(plat::RegistryFile(), plat::UserConfigDir() + "/registry.reg");
  // Neither "deep" nor "er" exists yet; the folders have to be made when the file is written.
  plat::SetRegistryFile(dir_.path() + "/deep/er/registry.reg");
  HKEY k = Create(HKEY_CURRENT_USER, "A");
  plat::RegCloseKey(k);
  EXPECT_TRUE(plat::FlushRegistry());
  EXPECT_TRUE(dir_.Exists("deep/er/registry.reg"));
  // The checks above are EXPECTs, so this line runs even if one of them fails and the next test
  // gets its path back.
  plat::SetRegistryFile(old);
}

}  // namespace
