// The engine's dialog server: dialog text files made here, read into the
// server, their numbers, phrases, comments, look tags and text forms, the
// writer's round trip, and the files that cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "engine/dialog/dialog_server.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives a test its own folder, log and server. Load passes the server the same bare name the
// folder wrote, so the two must resolve names to the same place.
class DialogServer : public ::testing::Test {
 protected:
  // Writes the text as "dialogs.txt" and loads it.
  bool Load(const std::string& text) {
    dir.Write("dialogs.txt", text);
    return server.Load("dialogs.txt");
  }
  // Asks IsDlgNumValid first because GetDialog logs an unknown number, which would disturb tests
  // that look at the log. An unknown number records a failure and gives null, so a caller that
  // goes on using the pointer should ASSERT on it.
  DIALOG_ENTRY* Dialog(int n) {
    EXPECT_TRUE(server.IsDlgNumValid(n)) << n;
    return server.IsDlgNumValid(n) ? server.GetDialog(n) : nullptr;
  }

  // Keep the folder before the log: members are built in this order, and the log capture is
  // constructed from the folder.
  gwtest::TempDir dir;
  gwtest::LogCapture log{dir};
  qDlgSrv server;
};

TEST_F(DialogServer, HeadersNumberTheirDialogs) {
  // A header's key is first number * 1000 + second: <12_3> gives 12003 and <3_999> gives 3999.
  // Hexadecimal is read too, so <0x10> is 16 and gives 16000.
  ASSERT_TRUE(Load("<12_3>\nA\n<12>\nB\n<0x10>\nC\n<7_0>\nD\n<12_0>\nE\n<0>\n<0_5>\n<3_999>\nF\n"));
  struct Case {
    int number;
    const char* text;
  } cases[] = {{12003, "A"}, {16000, "C"}, {7000, "D"}, {12000, "E"}, {3999, "F"}};
  for (const Case& c : cases) {
    DIALOG_ENTRY* d = Dialog(c.number);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCount(), 1) << c.number;
    EXPECT_STREQ(d->GetText(0), c.text) << c.number;
  }
  // <12_0> replaced the dialog <12> read before; <0> and <0_5> store an empty
  // dialog 0.
  EXPECT_TRUE(server.IsDlgNumValid(0));
  EXPECT_EQ(server.GetDialog(0)->GetCount(), 0);
  EXPECT_FALSE(server.IsDlgNumValid(5));
  // 999 is the highest second number accepted without a complaint.
  EXPECT_FALSE(log.Contains("Invalid"));
}

TEST_F(DialogServer, ASecondNumberOf1000OrMoreIsLoggedAndFormedAllTheSame) {
  // <1_1000> forms 1 * 1000 + 1000 = 2000, the key of <2>, so the later dialog takes the place of
  // the first.
  ASSERT_TRUE(Load("<2>\nFirst\n<1_1000>\nSecond\n"));
  EXPECT_STREQ(Dialog(2000)->GetText(0), "Second");
  // The log shows the rejected second number in hexadecimal: 0x3E8 is 1000.
  EXPECT_TRUE(log.Contains("DIALOG: 0x3E8 Invalid second number in MakeDlgNum"));
  EXPECT_EQ(qDlgSrv::MakeDlgNum(4, 999), 4999);
  // 2147483 * 1000 + 1000 = 2147484000 lies above the int range; less 4294967296 it is
  // -2147483296.
  EXPECT_EQ(qDlgSrv::MakeDlgNum(2147483, 1000), -2147483296);  // wraps, never traps
}

TEST_F(DialogServer, PhrasesCloseAtPausesHeadersAndTheEnd) {
  ASSERT_TRUE(Load(
      "Text before the first dialog is dropped\r\n"
      "<pause>\r\n"
      "<1>\r\n"
      "First line\r\n"
      "  second line  \r\n"
      "<pause>\r\n"
      "<pause>\r\n"
      "Wait for me\r\n"
      "<click or pause>\r\n"
      "Last words\r\n"
      "\r\n"
      "<2>\r\n"
      "Only one\r\n"));
  DIALOG_ENTRY* d = Dialog(1000);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->GetCount(), 4);
  // Lines join with the file's own line end; the phrase end is trimmed.
  EXPECT_STREQ(d->GetText(0), "First line\r\n  second line");
  EXPECT_STREQ(d->GetText(1), "");  // "<pause>" after "<pause>"
  EXPECT_STREQ(d->GetText(2), "Wait for me");
  EXPECT_STREQ(d->GetText(3), "Last words");
  // Type 1 comes from "<pause>", type 2 from "<click or pause>". "Last words" is closed by the
  // header <2> and has no tag of its own, so it takes the 2 of "Wait for me".
  const int types[] = {1, 1, 2, 2};  // the last takes the type of the one before
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d->GetPauseType(i), types[i]) << i;
  // An index past the end still answers with the type of the last phrase, while the text of such
  // an index, or of a negative one, is empty.
  EXPECT_EQ(d->GetPauseType(9), 2);
  EXPECT_STREQ(d->GetText(4), "");
  EXPECT_STREQ(d->GetText(-1), "");
  DIALOG_ENTRY* only = Dialog(2000);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->GetPauseType(0), 1);  // no phrase before it
  DIALOG_ENTRY empty;
  EXPECT_EQ(empty.GetPauseType(0), 1);
  // The text and the pause before the first header did not create a dialog 0.
  EXPECT_FALSE(server.IsDlgNumValid(0));
}

TEST_F(DialogServer, FileAppliesToTheRestOfTheDialogAndSfxToTheNextPhrase) {
  // The tag "<File=speech.wav" lacks its closing bracket on purpose and must still be read. The
  // file named before <1> must not reach that dialog.
  ASSERT_TRUE(Load(
      "<File=before.wav>\n"
      "<1>\n<SFX=0x1F>\nA\n<pause>\n<File=speech.wav\nB\n<pause>\nC\n<pause>\n<File=other.wav>\n<SFX=4>\nD\n"
      "<2>\nE\n"));
  DIALOG_ENTRY* d = Dialog(1000);
  ASSERT_NE(d, nullptr);
  // speech.wav stays in force for C, which names no file, until other.wav replaces it for D.
  const char* files[] = {"", "speech.wav", "speech.wav", "other.wav"};
  // 0x1F is 31. The sound is used up by phrase A, so B and C have 0.
  const int sfx[] = {31, 0, 0, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(d->GetFile(i), files[i]) << i;
    EXPECT_EQ(d->GetSFX(i), sfx[i]) << i;
  }
  EXPECT_EQ(d->GetSFX(4), 0);
  EXPECT_STREQ(Dialog(2000)->GetFile(0), "");  // a header starts without a file
}

TEST_F(DialogServer, LookTagsSetTheDialogOrTheDefaults) {
  // Tags before the first header, or under <0>, set the defaults; under another header they set
  // that dialog. The defaults are taken at the time of the header: dialog 1 keeps font 3 although
  // <Font=6> changes the default later, and dialog 4 starts with 6.
  ASSERT_TRUE(Load(
      "<Font=3>\n<PauseDuration=2500>\n<Coor=1.5, -2, 30>\n<Icon=0, 9>\n"
      "<1>\nPlain\n"
      "<2>\n<Font=5>\n<DefaultFontForRadio=8>\n<PauseDuration=100>\n<Coor=10.7, 20>\n<Icon=1,0>\nRadio\n"
      "<3>\n<Icon=abc>\nBad numbers\n"
      "<0>\n<Font=6>\nDropped text\n"
      "<4>\nAfter zero\n"));
  DIALOG_ENTRY* plain = Dialog(1000);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetFont(0), 3);
  EXPECT_EQ(plain->GetFont(1), 0);  // the default radio font stays 0
  EXPECT_EQ(plain->GetPauseDuration(), 2500);
  EXPECT_EQ(plain->GetCoor(), VECTOR3(1.5f, -2.0f, 30.0f));
  EXPECT_EQ(plain->GetIconX(), 0);
  EXPECT_EQ(plain->GetIconY(), 9);
  EXPECT_FALSE(plain->IsRadio());
  // A dialog that is not radio uses font 0 for its channel, here 3.
  EXPECT_EQ(plain->GetChannelFont(), 3);

  DIALOG_ENTRY* radio = Dialog(2000);
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->GetFont(0), 5);
  // Inside a dialog <Font=5> sets both fonts, whereas among the defaults it sets the plain one and
  // leaves the radio font alone. The 8 from <DefaultFontForRadio=8> goes to the defaults, so it
  // does not show here.
  EXPECT_EQ(radio->GetFont(1), 5);
  EXPECT_EQ(radio->GetPauseDuration(), 100);
  EXPECT_EQ(radio->GetCoor(), VECTOR3(10.7f, 20.0f, 0.0f));  // a missing number reads 0
  // The first icon number makes the difference: <Icon=1,0> is radio on channel 1, while <Icon=0,
  // 9> above is not.
  EXPECT_TRUE(radio->IsRadio());
  EXPECT_EQ(radio->GetChannel(), 1);
  EXPECT_EQ(Dialog(3000)->GetIconX(), 0);

  // "<DefaultFontForRadio=" inside dialog 2 set the defaults; dialog 0's tags
  // changed the defaults and its text went nowhere.
  const DIALOG_ENTRY& defaults = *server.GetDefaults();
  EXPECT_EQ(defaults.GetFont(0), 6);
  EXPECT_EQ(defaults.GetFont(1), 8);
  DIALOG_ENTRY* after = Dialog(4000);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->GetFont(0), 6);
  EXPECT_EQ(after->GetFont(1), 8);
  EXPECT_EQ(server.GetDialog(0)->GetCount(), 0);
}

TEST_F(DialogServer, CommentsAndRunsOfBlankLinesAreKeptWithTheirDialog) {
  ASSERT_TRUE(Load("; top\n\n<5_1>\nText\n\n\n\n; inside 5_1\n<pause>\n\n<6>\n"));
  const LIST<DIALOG_COMMENT>& c = server.GetComments();
  // Entries are in file order, with the key of the dialog being read, or 0 before the first
  // header. The three blank lines after "Text" give three empty entries, not one, and the blank
  // line after "<pause>" still belongs to 5001.
  struct Want {
    const char* text;
    int number;
  } want[] = {{"; top", 0}, {"", 0}, {"", 5001}, {"", 5001}, {"", 5001}, {"; inside 5_1", 5001}, {"", 5001}};
  // The loop indexes seven entries, so a wrong count must stop the test here.
  ASSERT_EQ(c.Count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(c[i].text, want[i].text) << i;
    EXPECT_EQ(c[i].number, want[i].number) << i;
  }
  // Blank lines are phrase text as well; the trimmed end drops them.
  EXPECT_STREQ(Dialog(5001)->GetText(0), "Text");
}

TEST_F(DialogServer, ALongLineIsReadIn1023CharacterPieces) {
  // The w's fill one piece exactly, which leaves "<pause>" at the start of the next piece. Read as
  // one line, the tag would stand in the middle of text and close nothing.
  const std::string words(DIALOG_READER::kMaxLine, 'w');
  ASSERT_TRUE(Load("<1>\n" + words + "<pause>\nNext\n"));
  DIALOG_ENTRY* d = Dialog(1000);
  ASSERT_NE(d, nullptr);
  // The piece after the first 1023 characters is a line of its own: a tag.
  ASSERT_EQ(d->GetCount(), 2);
  // No line end was read between the two pieces, so the phrase is the w's alone.
  EXPECT_STREQ(d->GetText(0), words.c_str());
  EXPECT_STREQ(d->GetText(1), "Next");
}

TEST_F(DialogServer, ZeroBytesAreLeftOutAndKeepTheLineEnd) {
  // The length is given because a string built from the bare literal would stop at its first zero
  // byte. 30 counts the whole text, the three zeros and the last line end included; change it
  // together with the text.
  ASSERT_TRUE(Load(std::string("<1_1\0\0>\nText\0 one\n<pause>\nTwo\n", 30)));
  DIALOG_ENTRY* d = Dialog(1001);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->GetCount(), 2);
  EXPECT_STREQ(d->GetText(0), "Text one");
  EXPECT_STREQ(d->GetText(1), "Two");
}

TEST_F(DialogServer, TagTextsWithEitherLineEnd) {
  ASSERT_TRUE(Load(
      "<PauseDuration=3000>\n"
      "<1>\n<SFX=7>\nHello\r\nthere\n<pause>\nBye\n"
      "<2>\n<Font=4>\n<Icon=1,2>\n<Coor=10.7, 20, 50>\n<PauseDuration=100>\nOver\n"
      "<3>\n<Font=0>\n"
      "<4>\n<Font=9>\n"));
  // The argument picks the line end: true gives CR LF, false gives LF. The mixed ends inside the
  // phrase come out uniform. The 3000 taken from the defaults does not appear in the text, while
  // dialog 2's own 100 does.
  EXPECT_EQ(std::string(Dialog(1000)->GetTagText(true).c_str()), "<SFX=7>\r\nHello\r\nthere\r\n<pause>\r\nBye\r\n");
  EXPECT_EQ(std::string(Dialog(1000)->GetTagText(false).c_str()), "<SFX=7>\nHello\nthere\n<pause>\nBye\n");
  // This form drops the fraction of a coordinate, so 10.7 becomes 10. The saved file has to keep
  // it, as the round trip test below requires.
  EXPECT_EQ(std::string(Dialog(2000)->GetTagText(false).c_str()),
            "<Font=4>\n<Icon=1,2>\n<Coor=10,20,50>\n<PauseDuration=100>\nOver\n");
  EXPECT_EQ(std::string(Dialog(3000)->GetTagText(true).c_str()), "");  // no phrase, no font: invalid
  EXPECT_FALSE(Dialog(3000)->IsValid());
  // A font other than 0 is enough to make a dialog without phrases valid; its missing text is
  // written as an empty line.
  EXPECT_EQ(std::string(Dialog(4000)->GetTagText(true).c_str()), "<Font=9>\r\n\r\n");
}

TEST_F(DialogServer, WrittenFilesReadBackToTheSameDialogs) {
  // The text mixes what is easy to lose on writing: defaults, an empty phrase between two pauses,
  // both pause types, comments and blank lines. 0.1, 0.2 and 0.3 have no exact binary form, so the
  // writer must print enough digits for them to read back equal.
  const std::string text =
      "; the gate\r\n"
      "<Font=3>\r\n<DefaultFontForRadio=4>\r\n<PauseDuration=2000>\r\n<Coor=1.25, 2, 3>\r\n"
      "<12_3>\r\n<File=a.wav>\r\n<SFX=5>\r\nHalt!\r\nWho goes there?\r\n<click or pause>\r\n"
      "<pause>\r\n<File=b.wav>\r\nPass.\r\n<pause>\r\n\r\n; end of 12_3\r\n"
      "<40>\r\n<Font=7>\r\n<Icon=2, 3>\r\n<Coor=0.1, 0.2, 0.3>\r\n<PauseDuration=10>\r\nRadio\r\n";
  ASSERT_TRUE(Load(text));
  ASSERT_TRUE(server.Save("saved.txt"));
  // A second server reads the saved file, so nothing left in the first one can hide a loss.
  qDlgSrv again;
  ASSERT_TRUE(again.Load("saved.txt"));
  for (int n : {12003, 40000}) {
    ASSERT_TRUE(again.IsDlgNumValid(n)) << n;
    DIALOG_ENTRY* a = server.GetDialog(n);
    DIALOG_ENTRY* b = again.GetDialog(n);
    // Equal file text is not enough: a value that the writer left out would be absent from both
    // strings. The checks that follow therefore compare the values themselves.
    EXPECT_EQ(std::string(a->GetFileText().c_str()), std::string(b->GetFileText().c_str())) << n;
    ASSERT_EQ(a->GetCount(), b->GetCount());
    for (int i = 0; i < a->GetCount(); ++i) {
      EXPECT_STREQ(a->GetText(i), b->GetText(i));
      EXPECT_STREQ(a->GetFile(i), b->GetFile(i));
      EXPECT_EQ(a->GetPauseType(i), b->GetPauseType(i));
      EXPECT_EQ(a->GetSFX(i), b->GetSFX(i));
    }
    EXPECT_EQ(a->GetCoor(), b->GetCoor());
    EXPECT_EQ(a->GetIconY(), b->GetIconY());
    EXPECT_EQ(a->GetFont(1), b->GetFont(1));
    EXPECT_EQ(a->GetPauseDuration(), b->GetPauseDuration());
  }
  EXPECT_EQ(again.GetComments().Count(), server.GetComments().Count());
  EXPECT_EQ(again.GetDefaults()->GetCoor(), server.GetDefaults()->GetCoor());
  // Settings taken from the defaults are not repeated in the dialog. The empty second phrase is
  // written as a blank line before its "<pause>", which keeps the phrase count.
  EXPECT_EQ(std::string(server.GetDialog(12003)->GetFileText().c_str()),
            "<File=a.wav>\r\n<SFX=5>\r\nHalt!\r\nWho goes there?\r\n<click or pause>\r\n"
            "\r\n<pause>\r\n<File=b.wav>\r\nPass.\r\n<pause>\r\n");
}

TEST(DialogHeaders, EveryKeyHasAHeaderThatReadsBackToIt) {
  // A first number of 0 means dialog 0 whatever follows, so the keys 1 to 999 count down from
  // 1000: 999 is 1 * 1000 - 1. Negative keys need a first number of -1, written 0xFFFFFFFF: -1 is
  // -1 * 1000 + 999.
  struct Case {
    int key;
    const char* header;
  } cases[] = {{1000, "<1>"},         {5001, "<5_1>"},       {12003, "<12_3>"},      {999, "<1_-1>"},
               {1, "<1_-999>"},       {-1, "<0xFFFFFFFF_999>"}, {-1000, "<0xFFFFFFFF>"},
               {-1001, "<0xFFFFFFFF_-1>"}, {2147483647, "<2147483_647>"}};
  for (const Case& c : cases) EXPECT_STREQ(DialogHeader(c.key), c.header) << c.key;
  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int before the
  // minus is applied.
  for (int key : {1000, 5001, 999, 1, -1, -1000, -1001, -2147483647 - 1, 2147483647, 2147483000}) {
    const STRING header = DialogHeader(key);
    ASSERT_TRUE(IsDialogHeader(header)) << key;
    int a = 0, b = 0;
    ParseDialogHeader(header, &a, &b);
    EXPECT_EQ(DialogKey(a, b), key) << header.c_str();
    // A second number of 1000 or more would be logged as invalid when the header is read back.
    EXPECT_LT(b, 1000) << header.c_str();
  }
  EXPECT_STREQ(DialogName(5001), "5_1");
  EXPECT_STREQ(DialogName(7000), "7");
}

TEST_F(DialogServer, UnknownNumbersAreLoggedAndAddNothing) {
  ASSERT_TRUE(Load("<1>\nA\n"));
  // 2000 is the 0x7D0 of the log line. Asking for it must not create an entry, which the check of
  // its validity afterwards confirms.
  EXPECT_EQ(server.GetDialog(2000), nullptr);
  EXPECT_TRUE(log.Contains("DIALOG: 0x7D0 Invalid dialog in GetDialog"));
  EXPECT_FALSE(server.IsDlgNumValid(2000));
  EXPECT_TRUE(server.IsDlgNumValid(1000));
  server.Clear();
  EXPECT_FALSE(server.IsDlgNumValid(1000));
}

TEST_F(DialogServer, FilesThatCannotBeReadLeaveTheServerEmpty) {
  // A good file with a dialog and a comment goes in first, so the empty server below is the work
  // of the failed load.
  ASSERT_TRUE(Load("; kept\n<1>\nA\n"));
  // A missing file is logged with the path; the old content is gone.
  EXPECT_FALSE(server.Load("text\\missing.txt"));
  EXPECT_TRUE(log.Contains("!!!DIALOG: 0x0 Load text\\missing.txt"));
  EXPECT_FALSE(server.IsDlgNumValid(1000));
  EXPECT_EQ(server.GetComments().Count(), 0);
  // A folder is no dialog file, though it opens on this system.
  dir.Write("text/dialogs/readme.txt", "");
  EXPECT_FALSE(server.Load("text\\dialogs"));
  EXPECT_TRUE(log.Contains("!!!DIALOG: 0x0 Load text\\dialogs"));
  // An empty name (no "Dialogs" key) opens nothing and logs nothing.
  const std::string before = log.Text();
  EXPECT_FALSE(server.Load(""));
  EXPECT_EQ(log.Text(), before);
}

TEST_F(DialogServer, DialogLinksThatLeadOutsideTheTreeAreNotRead) {
  // The linked text has a normal header and phrase, so the refusal comes from where the link leads
  // and not from the format.
  gwtest::OutsideLink link("text/away.txt", "<1>\nA\n");
  EXPECT_FALSE(server.Load("text\\away.txt"));
  EXPECT_TRUE(link.Refused());
  EXPECT_TRUE(log.Contains("!!!DIALOG: 0x0 Load text\\away.txt"));
  EXPECT_FALSE(server.IsDlgNumValid(1));
}

}  // namespace
