// The text files of map scripts and the texts a demo keeps for them: lines
// end in CR LF and are read back without them, handles that name no file are
// refused on every call, a cleared script loses its files, and a playback
// runs out of recorded texts into the empty text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/map/builtins/script_files.h"
#include "engine/map/demo.h"
#include "engine/script/script.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class ScriptFilesTest : public ::testing::Test {
 protected:
  ~ScriptFilesTest() override { files_.CloseAll(nullptr); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  SCRIPT script_;
  SCRIPT_FILES& files_ = ScriptFiles();
};

TEST_F(ScriptFilesTest, LinesEndInCrLfAndReadBackWithoutThem) {
  dir_.Write("Text/keep.txt", "");
  const int32_t out = files_.OpenWrite(script_, "text\\Notes.txt");
  ASSERT_NE(out, 0);
  files_.WriteLine(script_, out, "first line");
  files_.WriteLine(script_, out, "");
  files_.WriteLine(script_, out, STRING("cut\0here", 8));
  files_.Close(script_, out);
  EXPECT_EQ(dir_.Read("Text/Notes.txt"), "first line\r\n\r\ncut\r\n");

  dir_.Write("text/mixed.txt", "one\r\ntwo\nthree\r\r\nlast");
  const int32_t in = files_.OpenRead(script_, "TEXT\\MIXED.TXT");
  ASSERT_NE(in, 0);
  std::vector<std::string> lines;
  STRING line;
  while (files_.IsEof(script_, in) == 0) {
    ASSERT_TRUE(files_.ReadLine(script_, in, line));
    lines.emplace_back(line.c_str());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "last"}));
  EXPECT_EQ(files_.IsEof(script_, in), SCRIPT_FILES::kEofFlag);
  // At the end every further line is empty.
  ASSERT_TRUE(files_.ReadLine(script_, in, line));
  EXPECT_EQ(line, "");

  // A file that ends in its line end meets the end one read later.
  dir_.Write("text/two.txt", "a\r\nb\r\n");
  const int32_t two = files_.OpenRead(script_, "text\\two.txt");
  std::vector<std::string> read;
  while (files_.IsEof(script_, two) == 0) {
    files_.ReadLine(script_, two, line);
    read.emplace_back(line.c_str());
  }
  EXPECT_EQ(read, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_FALSE(log_.Contains("!!!ERROR")) << log_.Text();
}

// A file the user may only read opens for reading; a write to it is refused
// and leaves it as it was.
TEST_F(ScriptFilesTest, ReadOnlyFilesOpenForReading) {
  dir_.Write("locked.txt", "kept\r\n");
  ASSERT_EQ(chmod("locked.txt", 0444), 0);
  const int32_t h = files_.OpenRead(script_, "locked.txt");
  ASSERT_NE(h, 0);
  files_.WriteLine(script_, h, "over");
  EXPECT_EQ(log_.Count("WriteLine to a file opened for reading"), 1);
  STRING line;
  files_.ReadLine(script_, h, line);
  EXPECT_EQ(line, "kept");
  files_.Close(script_, h);
  EXPECT_EQ(dir_.Read("locked.txt"), "kept\r\n");
  EXPECT_EQ(files_.OpenRead(script_, "missing.txt"), 0);
}

// Every call checks its handle: 0 is no file quietly; a closed handle, one
// of an earlier file in the same slot, one of another script, and numbers
// never given out are each reported once and act on no file.
TEST_F(ScriptFilesTest, HandlesThatNameNoFileAreRefused) {
  dir_.Write("a.txt", "line\r\n");
  const int32_t closed = files_.OpenRead(script_, "a.txt");
  files_.Close(script_, closed);
  const int32_t open = files_.OpenRead(script_, "a.txt");
  ASSERT_NE(open, 0);
  ASSERT_NE(open, closed);
  SCRIPT other;
  const int32_t others = files_.OpenRead(other, "a.txt");
  ASSERT_NE(others, 0);

  EXPECT_EQ(files_.IsEof(script_, 0), 1);
  STRING line("before");
  EXPECT_FALSE(files_.ReadLine(script_, 0, line));
  files_.WriteLine(script_, 0, "x");
  files_.Close(script_, 0);
  EXPECT_FALSE(log_.Contains("!!!ERROR"));

  for (int32_t forged : {closed, others, open + SCRIPT_FILES::kMaxFiles, 1, -1, INT32_MIN, INT32_MAX}) {
    const int errors = log_.Count("!!!ERROR");
    EXPECT_EQ(files_.IsEof(script_, forged), 1) << forged;
    EXPECT_FALSE(files_.ReadLine(script_, forged, line)) << forged;
    files_.WriteLine(script_, forged, "x");
    files_.Close(script_, forged);
    EXPECT_EQ(log_.Count("!!!ERROR"), errors + 4) << forged;
  }
  EXPECT_EQ(line, "before");
  EXPECT_TRUE(log_.Contains("Invalid file handle for CloseFile"));
  EXPECT_EQ(dir_.Read("a.txt"), "line\r\n");
  // The real handles still work.
  EXPECT_TRUE(files_.ReadLine(script_, open, line));
  EXPECT_EQ(line, "line");
  EXPECT_TRUE(files_.ReadLine(other, others, line));
}

// Clearing a script (a new script, a map load, the map's end) closes the
// files it opened and no others.
TEST_F(ScriptFilesTest, ClearingAScriptClosesItsFiles) {
  SCRIPT other;
  const int32_t mine = files_.OpenWrite(script_, "mine.txt");
  const int32_t theirs = files_.OpenWrite(other, "theirs.txt");
  files_.WriteLine(script_, mine, "written before the clear");
  ASSERT_EQ(files_.OpenCount(), 2);
  script_.Clear();
  EXPECT_EQ(files_.OpenCount(), 1);
  EXPECT_EQ(dir_.Read("mine.txt"), "written before the clear\r\n");  // flushed by the close
  EXPECT_EQ(files_.IsEof(script_, mine), 1);
  EXPECT_EQ(files_.IsEof(other, theirs), 0);
  {
    SCRIPT gone;
    files_.OpenWrite(gone, "gone.txt");
    EXPECT_EQ(files_.OpenCount(), 2);
  }
  EXPECT_EQ(files_.OpenCount(), 1);
}

TEST_F(ScriptFilesTest, TheTableHoldsALimitedNumberOfFiles) {
  std::vector<int32_t> handles;
  for (int i = 0; i < SCRIPT_FILES::kMaxFiles; ++i) {
    handles.push_back(files_.OpenWrite(script_, STRING(("f" + std::to_string(i) + ".txt").c_str())));
    ASSERT_NE(handles.back(), 0) << i;
  }
  EXPECT_EQ(files_.OpenWrite(script_, "one_more.txt"), 0);
  EXPECT_EQ(log_.Count("script file: all 32 are open"), 1);
  files_.Close(script_, handles[7]);
  EXPECT_NE(files_.OpenWrite(script_, "one_more.txt"), 0);
}

// A file opened for writing is read back through the same handle: the
// stream is positioned between the two kinds of access.
TEST_F(ScriptFilesTest, WritingThenReadingOneHandle) {
  const int32_t h = files_.OpenWrite(script_, "both.txt");
  files_.WriteLine(script_, h, "one");
  STRING line("x");
  ASSERT_TRUE(files_.ReadLine(script_, h, line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(files_.IsEof(script_, h), SCRIPT_FILES::kEofFlag);
  files_.WriteLine(script_, h, "two");
  files_.Close(script_, h);
  EXPECT_EQ(dir_.Read("both.txt"), "one\r\ntwo\r\n");
}

// The texts a recording keeps come back in order; past them the playback
// gives the empty text and stays at the end mark.
TEST_F(ScriptFilesTest, DemoTextsPlayBackInOrderThenEmpty) {
  struct Case {
    bool endMark;
    std::vector<std::string> texts;
  } cases[] = {
      {true, {"first", "", "\xFF\xFF\xFF", "with\rreturn"}},
      {false, {"abc"}},  // a recording cut short: the last text still counts
  };
  for (const Case& c : cases) {
    RESOURCE demo;
    ASSERT_EQ(demo.Create("t.dem", kDemoType), 0);
    ASSERT_TRUE(BeginDemoElement(demo, "maps\\m.map", 7, 10));
    for (const std::string& t : c.texts) ASSERT_TRUE(WriteDemoText(demo, STRING(t.c_str())));
    if (c.endMark) demo.WriteInt32(kDemoEndMark);
    demo.EndElement();
    ASSERT_EQ(demo.Close(), 0);

    RESOURCE play;
    STRING mapName;
    uint32_t seed = 0;
    int32_t clock = 0;
    ASSERT_TRUE(OpenDemoPlayback(play, "t.dem", mapName));
    ASSERT_TRUE(ReadDemoSeed(play, seed) && ReadDemoClock(play, clock));
    for (const std::string& t : c.texts) {
      const std::string want = t == "with\rreturn" ? "withreturn" : t;
      EXPECT_EQ(std::string(ReadDemoText(play).c_str()), want);
    }
    const int at = play.Tell();
    EXPECT_EQ(ReadDemoText(play), "");
    EXPECT_EQ(ReadDemoText(play), "");
    EXPECT_EQ(play.Tell(), at);
    if (c.endMark) {
      DEMO_FRAME frame;
      bool endMark = false;
      EXPECT_FALSE(ReadDemoFrame(play, frame, &endMark));
      EXPECT_TRUE(endMark);
    }
  }
}

}  // namespace
