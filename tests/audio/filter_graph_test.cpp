/*
 * Tests the media graph on two backends, and the CD commands. The null backend plays scripted
 * media against a clock that the test moves by hand, so positions can be compared exactly. The
 * GStreamer backend decodes real files made by the fixtures, so lengths are compared with a
 * tolerance and the end of a movie is waited for. Positions and durations count units of 100
 * nanoseconds, 10000000 to the second.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/audio/dsound.h"
#include "platform/audio/filter_graph.h"
#include "platform/audio/mci.h"
#include "platform/audio/null/null_audio.h"
#include "platform/base/codepage.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/audio/movie_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The null backend's scripts and faults are global, so they are reset both before and after each
// test.
class NullGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAudioBackend("null");
    plat::nullaudio::Reset();
  }
  void TearDown() override { plat::nullaudio::Reset(); }

  gwtest::TempDir dir;
  gwtest::ManualClock clock{100};
};

TEST_F(NullGraph, PlaysAtTheClockUntilItsStopPosition) {
  // The file is written with a capital and a slash but opened in lower case with a backslash, so
  // the lookup has to ignore both differences.
  dir.Write("music/Theme.mp3", "scripted");
  plat::nullaudio::MediaScript s;
  s.duration = 3 * 10000000LL;
  plat::nullaudio::ScriptMedia("music\\theme.mp3", s);
  plat::FilterGraph* g = nullptr;
  ASSERT_EQ(plat::CreateFilterGraph(&g), S_OK);
  EXPECT_EQ(g->RenderFile(plat::Cp1251ToUtf16("music\\missing.mp3")), VFW_E_NOT_FOUND);
  ASSERT_EQ(g->RenderFile(plat::Cp1251ToUtf16("music\\theme.mp3")), S_OK);
  // Starts at a value that is no state, so a call that writes nothing would fail the check.
  OAFilterState st = -1;
  g->GetState(3000, &st);
  EXPECT_EQ(st, State_Stopped);
  ASSERT_EQ(g->Run(), S_OK);
  clock.Advance(1000);
  LONGLONG cur = 0, stop = 0;
  g->GetCurrentPosition(&cur);
  g->GetStopPosition(&stop);
  EXPECT_EQ(cur, 10000000LL);
  EXPECT_EQ(stop, 30000000LL);
  g->Pause();
  // Time that passes while paused must not count: the position stays at one second.
  clock.Advance(5000);
  g->GetCurrentPosition(&cur);
  EXPECT_EQ(cur, 10000000LL);
  g->Run();
  // One second played plus five more would be six, but the media lasts three, so the position is
  // held at the stop position.
  clock.Advance(5000);
  g->GetCurrentPosition(&cur);
  EXPECT_EQ(cur, stop);  // at the end it stays running at the stop position
  g->GetState(0, &st);
  EXPECT_EQ(st, State_Running);
  LONGLONG zero = 0;
  // Only the current position is given; the stop position keeps its value, which the check after
  // FinishGraph needs.
  g->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  g->GetCurrentPosition(&cur);
  EXPECT_EQ(cur, 0);
  plat::nullaudio::FinishGraph(g);
  g->GetCurrentPosition(&cur);
  EXPECT_EQ(cur, stop);
  // The count must reach zero here, so none of the calls above may have kept a reference.
  EXPECT_EQ(g->Release(), 0u);
}

TEST_F(NullGraph, VolumeOfAFileWithoutSoundIsNotImplemented) {
  dir.Write("movie.avi", "x");
  dir.Write("song.wma", "x");
  plat::nullaudio::MediaScript silent;
  silent.hasAudio = false;
  plat::nullaudio::ScriptMedia("movie.avi", silent);
  plat::FilterGraph* g = nullptr;
  plat::CreateFilterGraph(&g);
  ASSERT_EQ(g->RenderFile(u"movie.avi"), S_OK);
  LONG v = 0;
  EXPECT_EQ(g->get_Volume(&v), E_NOTIMPL);
  EXPECT_EQ(g->put_Volume(-100), E_NOTIMPL);
  g->Release();
  // The movie's graph is released first, and the same pointer then takes a new one. The song has
  // no script, yet it is expected to have sound.
  plat::CreateFilterGraph(&g);
  ASSERT_EQ(g->RenderFile(u"song.wma"), S_OK);
  EXPECT_EQ(g->put_Volume(-1500), S_OK);
  EXPECT_EQ(g->get_Volume(&v), S_OK);
  EXPECT_EQ(v, -1500);
  // Index 0 must be the song's graph, although the movie's was created earlier: only the song was
  // given -1500.
  EXPECT_EQ(plat::nullaudio::Graphs().at(0).volume, -1500);
  g->Release();
}

TEST_F(NullGraph, QueriesAndCreationCanFail) {
  plat::nullaudio::Faults f;
  f.noBasicAudio = true;
  plat::nullaudio::SetFaults(f);
  plat::FilterGraph* g = nullptr;
  ASSERT_EQ(plat::CreateFilterGraph(&g), S_OK);
  plat::FilterGraph* q = nullptr;
  EXPECT_EQ(g->QueryInterface(plat::MediaInterface::MediaControl, &q), S_OK);
  EXPECT_EQ(q, g);
  // The query handed out the same object with one more reference, so this release leaves the one
  // from creation.
  EXPECT_EQ(q->Release(), 1u);
  // A refused query must also clear the pointer, which still holds the graph from the query
  // before.
  EXPECT_EQ(g->QueryInterface(plat::MediaInterface::BasicAudio, &q), E_NOINTERFACE);
  EXPECT_EQ(q, nullptr);
  g->Release();
  f.noGraph = true;
  plat::nullaudio::SetFaults(f);
  EXPECT_EQ(plat::CreateFilterGraph(&g), REGDB_E_CLASSNOTREG);
}

// The GStreamer graph, on a sink that needs no sound card and a picture sink
// that does not keep to the clock: a movie plays out as fast as it decodes.
class GstGraph : public ::testing::Test {
 protected:
  // The environment is set before the graph is created, so that it is there when the sinks are
  // chosen.
  void SetUp() override {
    setenv("GW_GST_AUDIOSINK", "fakesink", 1);
    setenv("GW_GST_VIDEOSYNC", "0", 1);
    plat::SetAudioBackend("sdl");
    if (plat::CreateFilterGraph(&graph) != S_OK) GTEST_SKIP() << "no GStreamer playbin";
  }
  // Runs after a skipped SetUp too, hence the null check. The graph is released here, while the
  // temporary directory still exists.
  void TearDown() override {
    if (graph) graph->Release();
    plat::SetAudioBackend("null");
  }
  gwtest::TempDir dir;
  plat::FilterGraph* graph = nullptr;
};

TEST_F(GstGraph, RendersAWaveFileAndKnowsItsLength) {
  // 4000 frames at 8000 per second last 0.5 seconds, or 5000000 units; the tolerance of 10000
  // below is one millisecond.
  dir.Write("Music/Loop.wav", gwtest::MakeWave(1, 8000, gwtest::Tone(1, 8000, 4000, 440, 8000)));
  ASSERT_EQ(graph->RenderFile(u"music\\loop.wav"), S_OK);
  LONGLONG stop = 0;
  graph->GetStopPosition(&stop);
  EXPECT_NEAR(static_cast<double>(stop), 5000000.0, 10000.0);  // half a second
  OAFilterState st = -1;
  graph->GetState(3000, &st);
  EXPECT_EQ(st, State_Stopped);
  EXPECT_EQ(graph->put_Volume(-2000), S_OK);
  LONG v = 0;
  EXPECT_EQ(graph->get_Volume(&v), S_OK);
  EXPECT_EQ(v, -2000);
  // Volume is in hundredths of a decibel with 0 as the loudest, so any positive value is refused.
  EXPECT_EQ(graph->put_Volume(1), E_INVALIDARG);
}

// A file opened and checked by the caller is played from that open file: the
// name, meanwhile given to a file nothing can play, is not opened again.
TEST_F(GstGraph, PlaysTheOpenedFileWhateverItsNameNowHolds) {
  dir.Write("loop.wav", gwtest::MakeWave(1, 8000, gwtest::Tone(1, 8000, 4000, 440, 8000)));
  const int fd = open("loop.wav", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  dir.Write("junk.wav", std::string(3000, 'z'));
  // The rename replaces only the directory entry; the descriptor still refers to the wave file
  // opened before.
  ASSERT_EQ(std::rename("junk.wav", "loop.wav"), 0);  // a new file under the name
  ASSERT_EQ(graph->RenderOpenedFile(u"loop.wav", fd), S_OK);
  // Closed before the length is asked, so the graph must not depend on the caller's descriptor
  // once rendering has returned.
  close(fd);
  LONGLONG stop = 0;
  graph->GetStopPosition(&stop);
  EXPECT_NEAR(static_cast<double>(stop), 5000000.0, 10000.0);
  EXPECT_EQ(graph->RenderOpenedFile(u"loop.wav", -1), VFW_E_NOT_FOUND);
}

// A missing file and one that exists but holds no media must give different errors.
TEST_F(GstGraph, RefusesWhatItCannotPlay) {
  EXPECT_EQ(graph->RenderFile(u"nothing.mp3"), VFW_E_NOT_FOUND);
  dir.Write("text.mp3", std::string(3000, 'z'));
  EXPECT_EQ(graph->RenderFile(u"text.mp3"), VFW_E_CANNOT_RENDER);
}

// Waits (at most ten seconds) for the graph's media event to report the end.
bool WaitForEnd(plat::FilterGraph* graph) {
  // A timeout of zero makes each call a poll; 1000 polls with 10 milliseconds between them give
  // the limit. Other results just lead to the next poll.
  for (int i = 0; i < 1000; ++i) {
    LONG code = 0;
    if (SUCCEEDED(graph->WaitForCompletion(0, &code)) && code == plat::EC_COMPLETE) return true;
    usleep(10000);
  }
  return false;
}

// Rows lie one after another from the top: in a frame 32 wide, pixel (0, 12) is index 384. A
// position past the end of the pixels throws instead of reading beyond them.
uint32_t At(const plat::VideoFrame& f, int x, int y) { return f.argb.at(size_t(y) * size_t(f.width) + size_t(x)); }

TEST_F(GstGraph, TheVideoWindowGetsTheFirstFrameAtOnceAndEachNewOneAfter) {
  std::string error;
  ASSERT_TRUE(gwtest::MakeTestMovie("Intro.avi", error)) << error;
  plat::VideoFrame frame;
  EXPECT_FALSE(graph->TakeVideoFrame(frame));  // nothing rendered yet
  ASSERT_EQ(graph->RenderFile(u"intro.avi"), S_OK);
  // The graph has not been run yet, so this frame has to come from rendering alone.
  ASSERT_TRUE(graph->TakeVideoFrame(frame));
  ASSERT_EQ(frame.width, gwtest::kMovieWidth);
  ASSERT_EQ(frame.height, gwtest::kMovieHeight);
  EXPECT_EQ(At(frame, 0, 0), gwtest::kMovieGreen);
  EXPECT_EQ(At(frame, 31, 23), gwtest::kMovieGreen);
  EXPECT_FALSE(graph->TakeVideoFrame(frame)) << "the same frame is not taken twice";
  ASSERT_TRUE(SUCCEEDED(graph->Run()));
  ASSERT_TRUE(WaitForEnd(graph));
  // No frame was taken during playback, so this single take must give the newest one, not the
  // oldest still waiting.
  ASSERT_TRUE(graph->TakeVideoFrame(frame));
  // The last frame: red above, blue below, rows from the top.
  EXPECT_EQ(At(frame, 0, 0), gwtest::kMovieRed);
  // Row 11 is the last red one and row 12 the first blue, so a picture upside down or shifted by a
  // row would fail.
  EXPECT_EQ(At(frame, 31, 11), gwtest::kMovieRed);
  EXPECT_EQ(At(frame, 0, 12), gwtest::kMovieBlue);
  EXPECT_EQ(At(frame, 31, 23), gwtest::kMovieBlue);
}

TEST_F(GstGraph, MusicHasNoPicture) {
  dir.Write("loop.wav", gwtest::MakeWave(1, 8000, gwtest::Tone(1, 8000, 800, 440, 8000)));
  ASSERT_EQ(graph->RenderFile(u"loop.wav"), S_OK);
  plat::VideoFrame frame;
  EXPECT_FALSE(graph->TakeVideoFrame(frame));
  // The refused call must leave the frame empty.
  EXPECT_EQ(frame.width, 0);
}

TEST(CdAudio, ThereIsNoDrive) {
  // Starts non-empty, so the check below shows that the failed command cleared the reply.
  char reply[64] = "x";
  EXPECT_EQ(plat::MciSendString("open cdaudio alias GWMUSIC shareable", reply, sizeof reply, nullptr),
            MCIERR_CANNOT_LOAD_DRIVER);
  EXPECT_EQ(reply[0], '\0');
  // The open above failed, so the alias was never made, and commands that name it find no device.
  EXPECT_EQ(plat::MciSendString("play GWMUSIC from 2 to 3 notify", nullptr, 0, nullptr), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(plat::MciSendString("stop GWMUSIC", nullptr, 0, nullptr), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(plat::MciSendString("eject", nullptr, 0, nullptr), MCIERR_UNRECOGNIZED_COMMAND);
}

}  // namespace
