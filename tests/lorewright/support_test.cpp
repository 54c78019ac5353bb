// The quest library's support classes: qString, qRefObject with iref, the log
// console, the assertion handler, the file helpers, hashes and random draws.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "lorewright/utils/file_utils.h"
#include "lorewright/utils/hash.h"
#include "lorewright/utils/qstring.h"
#include "lorewright/utils/random.h"
#include "lorewright/utils/ref_object.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;
using lwtest::LwTest;

// Only names the test suite, as do the other empty fixtures here; the class under test is
// lw::qString. Deriving from LwTest lets the tests count assertion reports.
class QString : public LwTest {};

TEST_F(QString, EmptyTextsAreANullBuffer) {
  qString s("abc");
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    // Refilled on each pass, so the second empty text also has something to clear.
    s.Assign("abc");
    EXPECT_EQ(s.Assign(empty), nullptr);
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetAt(0), 0);
  }
  qString t;
  t.Append("x");
  EXPECT_STREQ(t.c_str(), "x");
  // Appending a terminator must not count as a character, or the 'y' that follows would be hidden
  // behind it.
  t.AppendChar('\0');
  EXPECT_STREQ(t.c_str(), "x");
  t.AppendChar('y');
  t.Append(nullptr);
  EXPECT_STREQ(t.c_str(), "xy");
  EXPECT_EQ(t.GetAt(1), 'y');
  EXPECT_EQ(t.GetAt(2), 0);
  EXPECT_EQ(t.GetLength(), 2u);
}

TEST_F(QString, AssignNCopiesAtMostNAndPadsAShorterSource) {
  struct Case {
    const char* src;
    size_t n;
    // Null stands for the null buffer that an empty result leaves, here for a length of 0 and for
    // a null source.
    const char* want;
  } cases[] = {{"abcdef", 3, "abc"}, {"ab", 5, "ab"}, {"abc", 0, nullptr}, {nullptr, 4, nullptr}};
  for (const Case& c : cases) {
    qString s("old");
    const char* r = s.AssignN(c.src, c.n);
    if (c.want)
      EXPECT_STREQ(r, c.want);
    else
      EXPECT_EQ(r, nullptr);
  }
  qString s("hello");
  // Left doesn't shorten the string itself: the next call still finds all of "hello".
  EXPECT_STREQ(s.Left(2), "he");
  EXPECT_STREQ(s.Left(9), "hello");
}

TEST_F(QString, AssigningItsOwnTextReadsLiveMemory) {
  // Under AddressSanitizer a copy from the freed buffer would stop the test.
  qString s("quest text");
  // Passing the string's own buffer is reported as a failed assertion, yet the text must survive.
  s.Assign(s.c_str());
  EXPECT_STREQ(s.c_str(), "quest text");
  EXPECT_EQ(CountReports("!m_pBuf || _sStr != m_pBuf"), 1);
  // A pointer into the middle of the buffer differs from m_pBuf, so that assertion's condition
  // holds, but the source still lies in memory being replaced. Offset 6 of "quest text" is "text".
  s.Assign(s.c_str() + 6);
  EXPECT_STREQ(s.c_str(), "text");
  s = s;
  EXPECT_STREQ(s.c_str(), "text");
  s.AssignN(s.c_str() + 1, 2);
  EXPECT_STREQ(s.c_str(), "ex");
}

TEST_F(QString, FormatIsBoundedAndFailureEmptiesTheString) {
  qString s;
  std::string big(5000, 'x');
  const char* r = s.Format("%s!", big.c_str());
  ASSERT_NE(r, nullptr);
  // 5001 characters are asked for. The result is cut to one less than the limit, which leaves room
  // for the terminator.
  EXPECT_EQ(std::strlen(r), qString::FORMAT_LIMIT - 1);
  EXPECT_STREQ(s.Format("%d-%s", 7, "a"), "7-a");
  s.Format(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(QString, CopiesAreIndependentAndCaseFollowsCodePage1251) {
  qString a("\xe0\xe1z");  // Cyrillic a, b and a Latin z
  qString b(a);
  // In this code page the capitals lie 0x20 below the small letters, so E0 and E1 become C0 and
  // C1. The unchanged text of a shows that b has its own buffer.
  b.MakeUpper();
  EXPECT_STREQ(a.c_str(), "\xe0\xe1z");
  EXPECT_STREQ(b.c_str(), "\xc0\xc1Z");
  EXPECT_TRUE(a.Differs(b.c_str()));
  EXPECT_FALSE(a.Differs("\xe0\xe1z"));
  qString c = a + "!";
  EXPECT_STREQ(c.c_str(), "\xe0\xe1z!");
}

// An object with a reference list, and a listener that counts.
class Target : public qObject {
 public:
  // An iref finds the reference list by asking its target for this id, so a target must answer it
  // to be bound.
  void* CastTo(int _iId) override {
    if (_iId == IID_qRefObjectIface) return static_cast<qRefObjectIface*>(&refs);
    return nullptr;
  }
  // Suits only heap objects. Since it does nothing but delete, it is the destruction of refs that
  // unbinds the irefs.
  void Destroy() override { delete this; }
  qRefObject refs{this};
};

class Listener : public qIrefListener {
 public:
  void* CastTo(int) override { return nullptr; }
  void Destroy() override {}
  void OnRefReleased(irefBase* ref) override { released.push_back(ref); }
  std::vector<irefBase*> released;
};

class RefObject : public LwTest {};

TEST_F(RefObject, DestroyingTheTargetNullsEveryIrefAndTellsEachListenerOnce) {
  Target* t = new Target();
  Listener l1, l2;
  iref<Target> a(&l1), b(&l2);
  a = t;
  b.Set(t);
  EXPECT_EQ(t->refs.GetCount(), 2);
  t->Destroy();
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(b.get(), nullptr);
  ASSERT_EQ(l1.released.size(), 1u);
  // The listener is told which iref was released, so one listener could serve several.
  EXPECT_EQ(l1.released[0], &a);
  ASSERT_EQ(l2.released.size(), 1u);
  EXPECT_EQ(l2.released[0], &b);
  a.Release();  // unbound: nothing happens
  EXPECT_EQ(l1.released.size(), 1u);
}

TEST_F(RefObject, RemovingTheMiddleOfThreeMovesTheLastIntoItsPlace) {
  Target t;
  iref<Target> a, b, c;
  a = &t;
  b = &t;
  c = &t;
  ASSERT_EQ(t.refs.GetCount(), 3);
  // The list goes from a, b, c to a, c.
  b.Release();
  ASSERT_EQ(t.refs.GetCount(), 2);
  EXPECT_EQ(t.refs.GetRef(0), &a);
  EXPECT_EQ(t.refs.GetRef(1), &c);
  // Rebinding leaves the old target's list; destroying an iref leaves too.
  Target u;
  c = &u;
  EXPECT_EQ(t.refs.GetCount(), 1);
  EXPECT_EQ(u.refs.GetCount(), 1);
  // b has already left this list, so removing it again fails the "success" assertion once.
  t.refs.RemoveRef(&b);
  EXPECT_EQ(CountReports("success"), 1);
  // u is declared last and so destroyed first; releasing here unbinds the irefs while both targets
  // are alive.
  a.Release();
  c.Release();
}

TEST_F(RefObject, ATargetWithoutAReferenceListLeavesTheIrefUnbound) {
  // Its CastTo returns null for every id, so no reference list can be found and the iref reports
  // that and stays null.
  Listener target;  // answers no id
  iref<Listener> r;
  r = &target;
  EXPECT_EQ(r.get(), nullptr);
  EXPECT_EQ(CountReports("m_pRefObject"), 1);
}

class LogConsole : public LwTest {};

TEST_F(LogConsole, LinesCarryTheTimeAndLevelAndTheOldestLesserLineMakesRoom) {
  qLogConsole c;
  // Ten errors fill the console. None of them may be evicted, so the info line makes it grow to
  // 11.
  for (int i = 0; i < 10; ++i) c.Print(LT_ERR, "err %d", i);
  c.Print(LT_INFO, "info");
  EXPECT_EQ(c.GetLinesCount(), 11);  // warnings and worse are never evicted
  EXPECT_STREQ(c.GetLine(10).m_sText.c_str(), "12:34:56:info");
  EXPECT_EQ(c.GetLine(10).m_iLevel, LT_INFO);
  EXPECT_EQ(c.GetLine(10).m_iTime, 0);

  qLogConsole d;
  // Nine infos and one error make ten lines. The notice then pushes out "info 0" and the warning
  // "info 1", while the error stays.
  for (int i = 0; i < 9; ++i) d.Print(LT_INFO, "info %d", i);
  d.Print(LT_ERR, "err");
  d.Print(LT_NOTICE, "new");
  ASSERT_EQ(d.GetLinesCount(), 10);
  EXPECT_STREQ(d.GetLine(0).m_sText.c_str(), "12:34:56:info 1");
  EXPECT_STREQ(d.GetLine(9).m_sText.c_str(), "12:34:56:new");
  d.Print(LT_WARN, "w");
  EXPECT_STREQ(d.GetLine(0).m_sText.c_str(), "12:34:56:info 2");
}

TEST_F(LogConsole, ModesAndSettingsAreStored) {
  qLogConsole c;
  c.SetMode(1);
  c.NextMode();
  EXPECT_EQ(c.GetMode(), 2);
  c.NextMode();
  EXPECT_EQ(c.GetMode(), 0);
  c.SetArea(1, 2, 3, 4);
  int x, y, w, h;
  c.GetArea(&x, &y, &w, &h);
  // Each value gets its own decimal place, so a swapped pair would change 4321.
  EXPECT_EQ(x + y * 10 + w * 100 + h * 1000, 4321);
  EXPECT_EQ(c.Print(LT_INFO, nullptr), -1);
  EXPECT_EQ(c.GetLinesCount(), 0);
  EXPECT_STREQ(g_asLogLevelNames[LT_INPTERR], "LT_INPTERR");
  // Names are padded on the left to the width of "LT_INPTERR", so levels line up in a log.
  EXPECT_STREQ(g_asLogLevelNames[LT_INFO], "   LT_INFO");
}

TEST_F(LogConsole, AssertFailedLogsWhenThereIsAConsoleAndAlwaysReports) {
  AssertFailed(LT_ERR, "x > 0", "lorewright/a.cpp", 12);
  EXPECT_EQ(LogLines().back(), "Assert(x > 0) in file lorewright/a.cpp line 12");
  EXPECT_EQ(Console()->GetLine(Console()->GetLinesCount() - 1).m_iLevel, LT_ERR);
  qLogConsoleIface* saved = g_pLogConsole;
  // With no console, the second assertion still reaches the handler but leaves no line: two
  // reports, one line.
  g_pLogConsole = nullptr;
  AssertFailed(LT_CRIT, "y", "b.cpp", 3);
  LogPrint(LT_INFO, "nothing to print to");
  g_pLogConsole = saved;
  EXPECT_EQ(Console()->GetLinesCount(), 1);
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[1].expr, "y");
  EXPECT_EQ(Reports()[1].level, LT_CRIT);
  EXPECT_EQ(Reports()[1].line, 3);
}

TEST_F(LogConsole, ReportsNameTheSourceFileRelativeToTheTree) {
  qString s;
  // Asks for an interface that qString doesn't have, simply to raise an assertion inside the
  // library.
  s.CastTo(IID_qInventoryIface);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].file, "lorewright/utils/qstring.cpp");
}

class FileHelpers : public LwTest {};

TEST_F(FileHelpers, BackupMovesTheFileToItsBakName) {
  // The helpers get bare names, which resolve inside this folder while it exists.
  gwtest::TempDir dir;
  BackupFile("missing.cfg");
  EXPECT_FALSE(dir.Exists("missing.cfg.bak"));
  BackupFile(nullptr);
  dir.Write("levels.cfg", "new");
  // An earlier backup is replaced, so "older" is lost.
  dir.Write("levels.cfg.bak", "older");
  BackupFile("levels.cfg");
  EXPECT_FALSE(dir.Exists("levels.cfg"));
  EXPECT_EQ(dir.Read("levels.cfg.bak"), "new");
  EXPECT_TRUE(FileExists("levels.cfg.bak"));
  EXPECT_FALSE(FileExists("levels.cfg"));
  EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(FileHelpers, SaveWithBackupNeverLeavesTheFileMissing) {
  gwtest::TempDir dir;
  ASSERT_TRUE(SaveWithBackup("text.txt", "one"));
  EXPECT_EQ(dir.Read("text.txt"), "one");
  // The first save has no old file to keep, so no backup appears; the second keeps "one".
  EXPECT_FALSE(dir.Exists("text.txt.bak"));
  ASSERT_TRUE(SaveWithBackup("text.txt", "two"));
  EXPECT_EQ(dir.Read("text.txt"), "two");
  EXPECT_EQ(dir.Read("text.txt.bak"), "one");
  // A folder that cannot be written to: the old files stay as they were.
  dir.Write("ro/text.txt", "kept");
  ASSERT_EQ(chmod((dir.path() + "/ro").c_str(), 0555), 0);
  // Permissions don't bind root, so the failing save is checked only when the folder really
  // refuses writing.
  if (access((dir.path() + "/ro").c_str(), W_OK) != 0) {  // root can write anyway
    EXPECT_FALSE(SaveWithBackup("ro/text.txt", "lost"));
    EXPECT_EQ(dir.Read("ro/text.txt"), "kept");
  }
}

TEST_F(FileHelpers, TimeTextAndLineEnds) {
  EXPECT_STREQ(FormatCurrentTime(), "12:34:56");
  EXPECT_STREQ(GetCurrentTimeString(), "12:34:56");
  // A line end that is already CR LF must not get a second CR.
  EXPECT_EQ(ToCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
}

TEST(Hashes, ElfHashTakesCharactersAsSignedBytes) {
  struct Case {
    const char* s;
    uint32_t h;
  } cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 1650},
      {"bR", 1650},
      {"Pistol", 91269980},
      {"\xc0", 268435248},
      {"\x80\xff", 268432911},
      {"\xcf\xe8\xf1\xf2\xee\xeb\xe5\xf2", 150944354},
      {"VeryLongObjectNameForHashing", 260708775},
  };
  // "ab" and "bR" collide: 97 * 16 + 98 and 98 * 16 + 82 are both 1650. For "\xc0" the signed byte
  // -64 widens to FFFFFFC0; folding the top four bits in and clearing them gives 0FFFFF30, which
  // is 268435248.
  for (const Case& c : cases) EXPECT_EQ(HashString(c.s), c.h) << c.s;
  EXPECT_EQ(HashString(nullptr), 0u);
}

TEST(Hashes, TheUnusedHashes) {
  EXPECT_EQ(HashStringAdler32(""), 1u);
  // The low sum is 1 + 97 = 98, and the high sum adds that to 0, giving 98 too.
  EXPECT_EQ(HashStringAdler32("a"), (98u << 16) | 98u);
  // A high byte counts as negative: 1 + (-64) wraps modulo 65521.
  EXPECT_EQ(HashStringAdler32("\xc0"), (65458u << 16) | 65458u);
  EXPECT_EQ(HashStringSum("a"), 97u);   // 97 * (1 + 0)
  // Each character is multiplied by its position plus the sum so far: 97, then 98 * 99.
  EXPECT_EQ(HashStringSum("ab"), 97u + 98u * (2 + 97));
  // Here a high byte counts as positive 255, unlike in the two hashes above.
  EXPECT_EQ(HashStringSum("\xff"), 255u);
}

TEST(RandomDraws, RuntimeGeneratorSequenceAndRanges) {
  SrandCrt(1);
  EXPECT_EQ(RandCrt(), 41);
  EXPECT_EQ(RandCrt(), 18467);
  EXPECT_EQ(RandCrt(), 6334);
  SrandCrt(1);
  EXPECT_EQ(RandomCrt(-1), 0);
  EXPECT_EQ(RandomCrt(0), 0);
  // The two calls before this one use up a single draw between them, so this result comes from the
  // second, 18467. The limit is inclusive, hence % 6, which gives 5.
  EXPECT_EQ(RandomCrt(5), 18467 % 6);
  for (int i = 0; i < 50; ++i) {
    int r = RandomCrt(5);
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 5);
  }
  // Adding 1 to this limit would overflow an int, and the result must still not be negative.
  EXPECT_GE(RandomCrt(2147483647), 0);
  SrandCrt(1);
  // 32767 is the generator's largest draw, so with this limit the scaled result equals the raw
  // first draw.
  EXPECT_FLOAT_EQ(RandomCrtFloat(32767.0f), 41.0f);
}

}  // namespace
