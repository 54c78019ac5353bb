// The quest library's dialog server: the test village's dialog file read into
// it, its dialogs listed in key order with their names and tag texts (golden,
// CR LF), the per-phrase speech and pause tags, and the checks of the lookups.
#include <memory>
#include <string>

#include "lorewright/dialog/dialog_server.h"
#include "tests/foundation/log_capture.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/quest_tree.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;

// Each test drives one server over a temporary data folder: text is written to dialogs.txt, loaded
// under that name and checked through lookups by key or by index. Loading again replaces what was
// held, so a test may load several texts in turn. Failed lookups are judged by the reports and
// console lines they leave.
class QuestDialogs : public lwtest::LwTest {
 protected:
  // Made once the test's log console is in place (it would make its own).
  void SetUp() override {
    LwTest::SetUp();
    server = std::make_unique<qDlgSrv>();
  }
  // The test village's dialog file, copied into the working folder: the
  // server reads only files of the data tree.
  bool LoadVillage() {
    lwtest::WriteQuestTree(dir);
    return server->Load("dialogs.txt");
  }
  bool Load(const std::string& text) {
    dir.Write("dialogs.txt", text);
    return server->Load("dialogs.txt");
  }
  // Gives "(none)" for a key that is not held, so a missing dialog cannot be taken for one with
  // empty text.
  std::string TagText(int key, bool crlf = true) {
    DIALOG_ENTRY* d = server->GetDialog(key);
    return d ? std::string(d->GetTagText(crlf).c_str()) : "(none)";
  }

  gwtest::TempDir dir;
  gwtest::LogCapture log{dir};
  std::unique_ptr<qDlgSrv> server;
};

TEST_F(QuestDialogs, TheVillageFileListsItsDialogsInKeyOrderWithTheirTagTexts) {
  ASSERT_TRUE(LoadVillage());
  std::string out;
  STRING name;
  for (int i = 0; i < server->GetDialogsCount(); ++i) {
    DIALOG_ENTRY* d = server->GetDialogByIndex(i);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(server->GetDialogIndex(d), i);
    out += "== " + std::to_string(i) + " " + server->GetDialogNameByIndex(i, name) + " key " +
           std::to_string(server->GetDialogKeyByIndex(i)) + " phrases " + std::to_string(d->GetCount()) + "\n";
    for (int k = 0; k < d->GetCount(); ++k)
      out += "phrase " + std::to_string(k) + ": speech '" + d->GetSpeech(k) + "' pause type " +
             std::to_string(d->GetPauseType(k)) + " own pause " + std::to_string(d->GetPhrasePauseDuration(k)) + "\n";
    out += d->GetTagText(true).c_str();
  }
  out += "log:\n" + LogDump();
  lwtest::ExpectGolden("dialogs.golden", out);
  EXPECT_EQ(server->GetComments().Count(), 4);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(QuestDialogs, NamesOfKeysAndTheirOrder) {
  // A header's key is its first number times 1000 plus the second, or plus 0 when there is none:
  // 1_10 gives 1010 and 2 gives 2000. The dialogs stand out of order in the text, so the order
  // below can only come from sorting.
  ASSERT_TRUE(Load("<2>\nB\n<1_10>\nC\n<1_1>\nA\n<7>\nD\n<5_1>\nE\n"));
  const char* names[] = {"1_1", "1_10", "2", "5_1", "7"};
  const int keys[] = {1001, 1010, 2000, 5001, 7000};
  ASSERT_EQ(server->GetDialogsCount(), 5);
  STRING name;
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(server->GetDialogNameByIndex(i, name), names[i]);
    EXPECT_STREQ(name, names[i]);
    EXPECT_EQ(server->GetDialogKeyByIndex(i), keys[i]);
    EXPECT_EQ(server->GetDialogByIndex(i), server->GetDialog(keys[i]));
  }
  // Outside the dialogs: reported, nothing.
  EXPECT_EQ(server->GetDialogByIndex(5), nullptr);
  EXPECT_EQ(server->GetDialogKeyByIndex(-1), 0);
  EXPECT_STREQ(server->GetDialogNameByIndex(9, name), "");
  // With five dialogs the valid indexes are 0 to 4, so 5, -1 and 9 give one report each.
  EXPECT_EQ(CountReports("_iIndex >= 0 && _iIndex < GetDialogsCount()"), 3);
  // A reload gives the new file's order.
  ASSERT_TRUE(Load("<9>\nZ\n"));
  EXPECT_EQ(server->GetDialogsCount(), 1);
  EXPECT_EQ(server->GetDialogKeyByIndex(0), 9000);
}

TEST_F(QuestDialogs, SpeechAndPauseDurationBelongToTheNextPhraseOnly) {
  // Speech and pause tags wait for the phrase that follows and are then used up. first.ogg and 300
  // go to One, Two gets neither, and third.ogg goes to Three.
  ASSERT_TRUE(Load(
      "<PauseDuration=300>\n<Speech=early.ogg>\n"
      "<1>\n<Speech=first.ogg>\n<PauseDuration=300>\nOne\n<pause>\nTwo\n<pause>\n"
      "<Speech=third.ogg>\nThree\n<2>\nFour\n"));
  DIALOG_ENTRY* d = server->GetDialog(1000);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->GetCount(), 3);
  const char* speech[] = {"first.ogg", "", "third.ogg"};
  const int pause[] = {300, 0, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(d->GetSpeech(i), speech[i]) << i;
    EXPECT_EQ(d->GetPhrasePauseDuration(i), pause[i]) << i;
  }
  EXPECT_STREQ(server->GetDialog(2000)->GetSpeech(0), "");  // cleared at the header
  // Before the first dialog the pause changes nothing and is logged once.
  EXPECT_EQ(CountLog("default <PauseDuration> not used any more"), 1);
  EXPECT_EQ(Console()->GetLine(0).m_iLevel, LT_WARN);
  // The tag text writes a phrase's own pause but not its speech file, so third.ogg leaves no trace
  // before Three.
  EXPECT_EQ(TagText(1000, false), "<PauseDuration=300>\nOne\n<pause>\nTwo\n<pause>\nThree\n");
  // The engine's "<File=" is no tag here: it is phrase text.
  ASSERT_TRUE(Load("<1>\n<File=x.wav>\nHello\n"));
  EXPECT_STREQ(server->GetDialog(1000)->GetText(0), "<File=x.wav>\nHello");
}

TEST_F(QuestDialogs, TagTextsShowTheLookWhereItDiffersFromTheDefaults) {
  // A Coor tag before the first header sets the defaults. Dialog 1 has nothing that differs from
  // them and so shows no tags, while 10.7 in dialog 2 loses its fraction and comes back as 10.
  ASSERT_TRUE(Load(
      "<Coor=0, 0, 0>\n"
      "<1>\nSame place\n"
      "<2>\n<Coor=10.7, 20, 50>\nMoved\n"
      "<3>\n<Font=7>\n<Icon=4,5>\n<SFX=9>\nFirst\r\nline two\r\n<click or pause>\nSecond\n"));
  EXPECT_EQ(TagText(1000), "Same place\r\n");
  EXPECT_EQ(TagText(2000), "<Coor=10,20,50>\r\nMoved\r\n");
  // Every phrase is separated by "<pause>"; carriage returns in the text go.
  EXPECT_EQ(TagText(3000), "<Font=7>\r\n<Icon=4,5>\r\n<SFX=9>\r\nFirst\nline two\r\n<pause>\r\nSecond\r\n");
  // The flag picks the line ends around tags and phrases only; the break inside the first phrase
  // is a bare LF in both forms.
  EXPECT_EQ(std::string(server->GetDialog(3000)->GetTagText(false).c_str()),
            "<Font=7>\n<Icon=4,5>\n<SFX=9>\nFirst\nline two\n<pause>\nSecond\n");
}

TEST_F(QuestDialogs, LookupsOfDialogsNotHeldAreReportedAndAddNothing) {
  ASSERT_TRUE(Load("<1>\nA\n<2>\nB\n"));
  EXPECT_EQ(server->GetDialog(5), nullptr);
  EXPECT_EQ(CountReports("IsDlgNumValid(_iDlgKey)"), 1);
  EXPECT_EQ(CountLog("invalid dialog 5 in GetDialog"), 1);
  EXPECT_EQ(Console()->GetLine(Console()->GetLinesCount() - 1).m_iLevel, LT_ERR);
  EXPECT_FALSE(server->IsDlgNumValid(5));
  EXPECT_EQ(server->GetDialogsCount(), 2);

  // An entry the server does not hold and a null pointer both give -1, but they trip different
  // checks.
  DIALOG_ENTRY stranger;
  EXPECT_EQ(server->GetDialogIndex(&stranger), -1);
  EXPECT_EQ(CountReports("0"), 1);
  EXPECT_EQ(server->GetDialogIndex(nullptr), -1);
  EXPECT_EQ(CountReports("_pDlg"), 1);

  // 1 * 1000 + 1000 is 2000, the key of dialog 2. The second number must stay below 1000 or two
  // dialogs would share a key; the breach is reported and the sum is still returned.
  EXPECT_EQ(qDlgSrv::MakeDlgNum(1, 1000), 2000);
  EXPECT_EQ(CountReports("var2 < 1000"), 1);
}

TEST_F(QuestDialogs, PhrasePausesFallBackToTheDefaultForTheNumberOfLines) {
  ASSERT_TRUE(Load("<1>\nOne line\n<pause>\nTwo\nlines\n<pause>\n<PauseDuration=70>\nOwn\n<pause>\n"
                   "1\n2\n3\n4\n5\n6\n7\n"));
  DIALOG_ENTRY* d = server->GetDialog(1000);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(server->GetPhrasePause(d, 0), 0);  // no defaults are set
  // Each line count from 1 to 5 gets its own default, 1000 to 5000, so the result tells which
  // count was used.
  for (int lines = 1; lines <= qDlgSrv::MAX_PAUSE_LINES; ++lines) server->SetLinesPause(lines, lines * 1000);
  EXPECT_EQ(server->GetPhrasePause(d, 0), 1000);
  EXPECT_EQ(server->GetPhrasePause(d, 1), 2000);
  EXPECT_EQ(server->GetPhrasePause(d, 2), 70);
  EXPECT_EQ(server->GetPhrasePause(d, 3), 5000);  // seven lines count as five
  EXPECT_EQ(server->GetPhrasePause(d, 4), 0);
  server->SetLinesPause(6, 1);
  EXPECT_EQ(CountReports("_iLines >= 1 && _iLines <= MAX_PAUSE_LINES"), 1);
}

TEST_F(QuestDialogs, WrittenFilesReadBackToTheSameTagTexts) {
  ASSERT_TRUE(LoadVillage());
  ASSERT_TRUE(server->Save("saved.txt"));
  qDlgSrv again;
  ASSERT_TRUE(again.Load("saved.txt"));
  ASSERT_EQ(again.GetDialogsCount(), server->GetDialogsCount());
  for (int i = 0; i < server->GetDialogsCount(); ++i) {
    DIALOG_ENTRY* a = server->GetDialogByIndex(i);
    DIALOG_ENTRY* b = again.GetDialogByIndex(i);
    // Tag texts leave out speech files, so the file texts are compared as well.
    EXPECT_EQ(std::string(a->GetTagText(true).c_str()), std::string(b->GetTagText(true).c_str())) << i;
    EXPECT_EQ(std::string(a->GetFileText().c_str()), std::string(b->GetFileText().c_str())) << i;
  }
  EXPECT_EQ(again.GetComments().Count(), server->GetComments().Count());
  // The writer leaves out the defaults' pause, which is not used any more.
  EXPECT_EQ(dir.Read("saved.txt").find("PauseDuration=300"), std::string::npos);
}

TEST_F(QuestDialogs, AFolderOrAMissingFileIsAFailedOpen) {
  ASSERT_TRUE(Load("<1>\nA\n"));
  // Writing a file below it makes text\dialogs an existing folder, so the open fails on a folder
  // and not on a missing name.
  dir.Write("text/dialogs/x.txt", "");
  EXPECT_FALSE(server->Load("text\\dialogs"));
  EXPECT_TRUE(log.Contains("!!!DIALOG: 0x0 Load text\\dialogs"));
  // The failed load has also dropped the dialog that was loaded before.
  EXPECT_EQ(server->GetDialogsCount(), 0);
  EXPECT_FALSE(server->Load("nothing.txt"));
  EXPECT_TRUE(log.Contains("!!!DIALOG: 0x0 Load nothing.txt"));
}

TEST_F(QuestDialogs, TheServerMakesTheLogConsoleWhenThereIsNone) {
  qLogConsoleIface* old = g_pLogConsole;
  g_pLogConsole = nullptr;
  {
    // The inner block ends both servers before the console they use is destroyed.
    qDlgSrv made;
    ASSERT_NE(g_pLogConsole, nullptr);
    qLogConsoleIface* console = g_pLogConsole;
    qDlgSrv second;
    EXPECT_EQ(g_pLogConsole, console);
  }
  // The console outlives the servers, so the test destroys it before putting the old one back.
  g_pLogConsole->Destroy();
  g_pLogConsole = old;
}

}  // namespace
