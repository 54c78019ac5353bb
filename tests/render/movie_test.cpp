// The renderer's movie player on the null media graph: the video window over
// the viewport, the captured mouse, completion by the media event, and the
// failures of each step; on the GStreamer graph with a movie made here: the
// picture in its texture and over the viewport.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/render/graph.h"
#include "platform/audio/dsound.h"
#include "platform/audio/null/null_audio.h"
#include "platform/win/cursor.h"
#include "tests/audio/movie_fixture.h"
#include "tests/render/graph_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"

namespace {

class MovieTest : public rendertest::GraphTest {
 protected:
  void SetUp() override {
    rendertest::GraphTest::SetUp();
    if (HasFatalFailure()) return;
    plat::SetAudioBackend("null");
    plat::nullaudio::Reset();
    dir_.Write("intro.avi", "video");
    plat::nullaudio::MediaScript script;
    script.completeOnPoll = 3;
    plat::nullaudio::ScriptMedia("intro.avi", script);
  }
  void TearDown() override {
    rendertest::GraphTest::TearDown();
    plat::nullaudio::Reset();
  }
};

TEST_F(MovieTest, PlaysOverTheViewportUntilTheEventSaysComplete) {
  GRAPH& g = Open();
  g.SetViewPort(VECTOR2(10, 20), VECTOR2(110, 70));
  g.GetMovie().Play(g, "intro.avi");
  ASSERT_EQ(g.IsMoviePlaying(), 1) << log_.Text();
  std::vector<plat::nullaudio::GraphInfo> graphs = plat::nullaudio::Graphs();
  ASSERT_EQ(graphs.size(), 1u);
  EXPECT_EQ(graphs[0].state, State_Running);
  EXPECT_EQ(graphs[0].graph->GetVideoOwner(), window_);
  EXPECT_EQ(graphs[0].graph->GetVideoStyle(), 0x44000000);
  RECT place = graphs[0].graph->GetVideoPosition();
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 20);
  EXPECT_EQ(place.right - place.left, 101);
  EXPECT_EQ(place.bottom - place.top, 51);
  EXPECT_EQ(plat::GetCapture(), window_);
  POINT cursor{};
  plat::GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 640);
  EXPECT_EQ(cursor.y, 480);
  MOVIE& movie = g.GetMovie();
  EXPECT_EQ(movie.Update(), 0);
  EXPECT_EQ(movie.Update(), 0);
  EXPECT_EQ(movie.Update(), 1);
  g.StopMovie();
  EXPECT_EQ(g.IsMoviePlaying(), 0);
  EXPECT_EQ(plat::GetCapture(), nullptr);
  EXPECT_TRUE(plat::nullaudio::Graphs().empty());
}

TEST_F(MovieTest, EachFailedStepIsReportedAndLeavesNoMovie) {
  GRAPH& g = Open();
  g.GetMovie().Play(g, "missing.avi");
  EXPECT_EQ(g.IsMoviePlaying(), 0);
  EXPECT_TRUE(log_.Contains("MOVIE: 0x80040216 Invalid RenderFile")) << log_.Text();
  EXPECT_TRUE(plat::nullaudio::Graphs().empty());

  plat::nullaudio::Faults f;
  f.noMediaControl = true;
  plat::nullaudio::SetFaults(f);
  g.GetMovie().Play(g, "intro.avi");
  EXPECT_EQ(g.IsMoviePlaying(), 0);
  EXPECT_TRUE(log_.Contains("MOVIE: 0x80004002 Couldn't create the MediaControl"));

  f = {};
  f.noGraph = true;
  plat::nullaudio::SetFaults(f);
  g.GetMovie().Play(g, "intro.avi");
  EXPECT_TRUE(log_.Contains("Couldn't create the GraphBuilder"));
  EXPECT_EQ(g.GetMovie().Update(), 1);  // no media event: nothing to wait for
}

// A movie is a data-tree file: a link out of the tree (to a movie that would
// play from inside), a device and a FIFO play nothing.
TEST_F(MovieTest, MoviesThatLeadOutsideTheDataTreeAreNotPlayed) {
  GRAPH& g = Open();
  gwtest::ExpectRefusesFilesOutsideTheTree(".avi", "video", [&](const std::string& name) {
    g.GetMovie().Play(g, name.c_str());
    const bool playing = g.IsMoviePlaying() == 1;
    g.StopMovie();
    return playing;
  });
  EXPECT_TRUE(plat::nullaudio::Graphs().empty());
}

TEST_F(MovieTest, AnUnscriptedMovieCompletesAtItsEnd) {
  dir_.Write("outro.avi", "video");
  GRAPH& g = Open();
  g.GetMovie().Play(g, "outro.avi");
  ASSERT_EQ(g.IsMoviePlaying(), 1);
  EXPECT_EQ(g.GetMovie().Update(), 0);
  plat::nullaudio::FinishGraph(plat::nullaudio::Graphs().at(0).graph);
  EXPECT_EQ(g.GetMovie().Update(), 1);
}

// The GStreamer graph with a picture sink that does not keep to the clock,
// so that the movie plays out as fast as it decodes.
class MoviePictureTest : public rendertest::GraphTest {
 protected:
  void SetUp() override {
    rendertest::GraphTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("GW_GST_AUDIOSINK", "fakesink", 1);
    setenv("GW_GST_VIDEOSYNC", "0", 1);
    plat::SetAudioBackend("sdl");
    plat::FilterGraph* probe = nullptr;
    if (plat::CreateFilterGraph(&probe) != S_OK) GTEST_SKIP() << "no GStreamer playbin";
    probe->Release();
    std::string error;
    ASSERT_TRUE(gwtest::MakeTestMovie("intro.avi", error)) << error;
  }
  void TearDown() override {
    rendertest::GraphTest::TearDown();
    plat::SetAudioBackend("null");
  }

  // Waits (at most ten seconds) for the movie's media event to report the end.
  static bool PlayOut(MOVIE& movie) {
    for (int i = 0; i < 1000; ++i) {
      if (movie.Update() == 1) return true;
      usleep(10000);
    }
    return false;
  }

  static uint32_t Texel(TEXTURE& t, int x, int y) {
    int pitch = 0;
    auto* bits = static_cast<const uint8_t*>(t.Lock(pitch, nullptr));
    if (!bits) return 0;
    const uint32_t texel = reinterpret_cast<const uint32_t*>(bits + size_t(y) * size_t(pitch))[x];
    t.Unlock();
    return texel;
  }
};

TEST_F(MoviePictureTest, TheNewestFrameCoversTheVideoWindowAtTheEndOfEachFrame) {
  GRAPH& g = Open();
  g.SetViewPort(VECTOR2(40, 30), VECTOR2(240, 180));
  MOVIE& movie = g.GetMovie();
  movie.Play(g, "INTRO.AVI");
  ASSERT_EQ(g.IsMoviePlaying(), 1) << log_.Text();
  ASSERT_TRUE(PlayOut(movie));
  EXPECT_EQ(movie.GetPicture(), nullptr) << "the picture is taken as a frame ends";

  // The rest of the frame draws over the whole back buffer; the video window
  // stays where the viewport was when the movie started.
  g.SetViewPort(VECTOR2(0, 0), VECTOR2(640, 480));
  ASSERT_EQ(g.PreTact(), GRAPH::PRETACT_OK);
  g.Clear(COLOR(0xFF303030));
  g.FillRect(VECTOR2(20, 100), VECTOR2(300, 120), COLOR(0xFFFFFF00));
  g.DrawRect(VECTOR2(38, 28), VECTOR2(243, 183), COLOR(0xFFFFFFFF));
  g.PostTact(1);

  TEXTURE* picture = movie.GetPicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(movie.GetPictureWidth(), gwtest::kMovieWidth);
  EXPECT_EQ(movie.GetPictureHeight(), gwtest::kMovieHeight);
  // The last frame, rows from the top: red above, blue below.
  EXPECT_EQ(Texel(*picture, 0, 0), gwtest::kMovieRed);
  EXPECT_EQ(Texel(*picture, 31, 11), gwtest::kMovieRed);
  EXPECT_EQ(Texel(*picture, 0, 12), gwtest::kMovieBlue);
  EXPECT_EQ(Texel(*picture, 31, 23), gwtest::kMovieBlue);

  int width = 0;
  std::vector<uint32_t> back = BackPixels(&width);
  auto at = [&](int x, int y) { return back.at(size_t(y) * size_t(width) + size_t(x)) & 0xFFFFFFu; };
  EXPECT_EQ(at(41, 31), gwtest::kMovieRed & 0xFFFFFFu);
  EXPECT_EQ(at(239, 110), gwtest::kMovieBlue & 0xFFFFFFu) << "the picture covers the yellow bar";
  EXPECT_EQ(at(239, 179), gwtest::kMovieBlue & 0xFFFFFFu);
  EXPECT_EQ(at(30, 110), 0xFFFF00u);
  EXPECT_EQ(at(300, 300), 0x303030u);
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("movie_picture", g.GetBackBuffer()));
  EXPECT_FALSE(log_.Contains("MOVIE")) << log_.Text();

  g.StopMovie();
  EXPECT_EQ(movie.GetPicture(), nullptr);
}

}  // namespace
